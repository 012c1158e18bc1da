#pragma once

#include "deviceaction.h"

#include <QString>
#include <tuple>

// Changes the password of the player at a host: (host, old password, new password).
class ChangePasswordAction : public DeviceAction {
    Q_OBJECT
public:
    explicit ChangePasswordAction(std::tuple<QString, QString, QString> change);

    bool run() override;
    bool ignore() override;

private:
    std::tuple<QString, QString, QString> m_change;
};
