#include "deviceaction.h"
#include "connectionmanager.h"

DeviceAction::DeviceAction(qint32 type)
    : QObject(nullptr)
    , connectionManager(ConnectionManager::instance())
    , type(type)
{
}
