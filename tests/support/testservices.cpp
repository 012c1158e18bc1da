#include "testservices.h"

#include <QCoreApplication>
#include <QEvent>

TestServices::TestServices(BaseServices::Network network)
    : m_services(std::make_unique<BaseServices>(network))
{
}

TestServices::~TestServices()
{
    m_services.reset();
    // Records and actions handed to deleteLater by the services go now, not in the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
