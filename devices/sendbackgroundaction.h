#pragma once

#include "deviceaction.h"

#include <QPointer>
#include <QString>

class Device;

// Uploads a player's background image (the path kept in its record when the action runs).
class SendBackgroundAction : public DeviceAction {
    Q_OBJECT
public:
    explicit SendBackgroundAction(Device* device);

    bool isIgnored() const override;
    bool run() override;
    bool ignore() override;

private:
    QPointer<Device> m_device;
    QString m_sn;
};
