/*
 * Extends the base services with a notification manager, deleted explicitly in the destructor, and
 * a 10-point item font for the configuration list.
 */
#include "appservices.h"

#include "configfileslist.h"
#include "notificationmanager.h"

#include <QFont>

AppServices::AppServices(Network network, QObject* parent)
    : BaseServices(network, parent)
    , m_notifications(new NotificationManager(this))
{
    QFont configFont;
    configFont.setPointSize(10);
    configFiles()->setItemFont(configFont);
}

AppServices::~AppServices()
{
    // Made last, goes first.
    delete m_notifications;
}
