#pragma once

#include "deviceaction.h"

#include <QString>

// Downloads the files of the player at a host.
class ReceiveAction : public DeviceAction {
    Q_OBJECT
public:
    explicit ReceiveAction(QString host);

    bool run() override;
    bool ignore() override;

private:
    QString m_host;
};
