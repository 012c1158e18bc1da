/*
 * Binds every action to the connection manager existing when it is constructed.
 */
#include "deviceaction.h"
#include "connectionmanager.h"

DeviceAction::DeviceAction(qint32 type)
    : QObject(nullptr)
    , m_connectionManager(ConnectionManager::instance())
    , m_type(type)
{
}
