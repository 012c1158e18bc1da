#pragma once

#include "deviceaction.h"

#include <QPair>
#include <QString>

// Logs in to the player at a host with a password.
class LoginAction : public DeviceAction {
    Q_OBJECT
public:
    explicit LoginAction(QPair<QString, QString> hostAndPassword);

    bool run() override;
    bool ignore() override;

private:
    QPair<QString, QString> m_login;
};
