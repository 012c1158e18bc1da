#pragma once

#include "deviceaction.h"

#include <QPointer>
#include <QString>

class Device;

// Uploads the configuration chosen for a player (or only its label and DMX address).
class SendAction : public DeviceAction {
    Q_OBJECT
public:
    explicit SendAction(Device* device);

    bool isIgnored() const override;
    bool run() override;
    bool ignore() override;

private:
    QPointer<Device> m_device;
    QString m_sn; // still known when the record has gone
};
