#include "sendaction.h"
#include "connectionmanager.h"
#include "device.h"
#include "logging.h"


SendAction::SendAction(Device* device)
    : DeviceAction(2)
    , device(device)
    , sn(device ? device->sn() : QString())
{
}

bool SendAction::isIgnored() const
{
    return DeviceAction::isIgnored() || device.isNull();
}

bool SendAction::run()
{
    connectionManager->uploadFiles(device);
    return true;
}

bool SendAction::ignore()
{
    qCDebug(lcFtp) << "Ignore device files send";
    device = nullptr;
    connectionManager->abandonTransfer(sn);
    return true;
}
