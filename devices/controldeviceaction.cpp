#include "controldeviceaction.h"
#include "connectionmanager.h"
#include "device.h"
#include "logging.h"


ControlDeviceAction::ControlDeviceAction(QVector<Device*> devices, QByteArray packet)
    : DeviceAction(5)
    , packet(std::move(packet))
{
    for (Device* device : devices)
        this->devices.append(device);
}

bool ControlDeviceAction::run()
{
    QVector<Device*> present;
    for (const QPointer<Device>& device : qAsConst(devices)) {
        if (device)
            present.append(device);
    }
    connectionManager->controlDevice(present, packet);
    return true;
}

bool ControlDeviceAction::ignore()
{
    qCDebug(lcTcp) << "Ignore device control...";
    packet.clear();
    return true;
}
