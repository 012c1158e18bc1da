#include "sendbackgroundaction.h"
#include "connectionmanager.h"
#include "device.h"
#include "devicefiles.h"
#include "logging.h"


SendBackgroundAction::SendBackgroundAction(Device* device)
    : DeviceAction(4)
    , device(device)
    , sn(device ? device->sn() : QString())
{
}

bool SendBackgroundAction::isIgnored() const
{
    return DeviceAction::isIgnored() || device.isNull();
}

bool SendBackgroundAction::run()
{
    if (!device)
        return ignore();
    connectionManager->uploadBackground(device->ip(), device->backgroundFiles()->path());
    return true;
}

bool SendBackgroundAction::ignore()
{
    qCDebug(lcFtp) << "Ignore device background path";
    if (device)
        device->backgroundFiles()->clearPath();
    connectionManager->abandonTransfer(sn);
    return true;
}
