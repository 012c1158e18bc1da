/*
 * Action of type 5 that sends one packet to the players still alive when it runs.
 */
#include "controldeviceaction.h"
#include "connectionmanager.h"
#include "device.h"
#include "logging.h"

ControlDeviceAction::ControlDeviceAction(QVector<Device*> devices, QByteArray packet)
    : DeviceAction(5)
    , m_packet(std::move(packet))
{
    // Each pointer is wrapped in a QPointer, so a player deleted before run() reads as null.
    for (Device* device : devices)
        this->m_devices.append(device);
}

bool ControlDeviceAction::run()
{
    QVector<Device*> present;
    for (const QPointer<Device>& device : qAsConst(m_devices)) {
        // Null entries are dropped, so the connection manager gets only live players.
        if (device)
            present.append(device);
    }
    m_connectionManager->controlDevice(present, m_packet);
    return true;
}

bool ControlDeviceAction::ignore()
{
    qCDebug(lcTcp) << "Ignore device control...";
    // The packet is dropped when the action is given up, since it will not be sent.
    m_packet.clear();
    return true;
}
