#pragma once

#include "deviceaction.h"

#include <QByteArray>
#include <QPointer>
#include <QVector>

class Device;

// Sends one control packet to a set of players; players whose record has gone are left out.
class ControlDeviceAction : public DeviceAction {
    Q_OBJECT
public:
    ControlDeviceAction(QVector<Device*> devices, QByteArray packet);

    bool run() override;
    bool ignore() override;

private:
    QVector<QPointer<Device>> m_devices;
    QByteArray m_packet;
};
