#include "appfixture.h"

#include <QCoreApplication>
#include <QEvent>

AppFixture::AppFixture(BaseServices::Network network)
    : m_services(std::make_unique<AppServices>(network))
{
}

AppFixture::~AppFixture()
{
    m_services.reset();
    // Records and actions handed to deleteLater by the services go now, not in the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
