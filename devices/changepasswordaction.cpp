/*
 * Action of type 1 that hands a host, old and new password to the connection manager.
 */
#include "changepasswordaction.h"
#include "connectionmanager.h"
#include "logging.h"

ChangePasswordAction::ChangePasswordAction(std::tuple<QString, QString, QString> change)
    : DeviceAction(1)
    , m_change(std::move(change))
{
}

bool ChangePasswordAction::run()
{
    // The tuple's order (host, old, new) is passed through unchanged.
    m_connectionManager->sendNewPassword(std::get<0>(m_change), std::get<1>(m_change), std::get<2>(m_change));
    return true;
}

bool ChangePasswordAction::ignore()
{
    // Nothing is sent; the change is only logged.
    qCDebug(lcTcp) << "Ignore changing password";
    return true;
}
