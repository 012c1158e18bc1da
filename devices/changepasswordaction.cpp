#include "changepasswordaction.h"
#include "connectionmanager.h"
#include "logging.h"


ChangePasswordAction::ChangePasswordAction(std::tuple<QString, QString, QString> change)
    : DeviceAction(1)
    , change(std::move(change))
{
}

bool ChangePasswordAction::run()
{
    connectionManager->sendNewPassword(std::get<0>(change), std::get<1>(change), std::get<2>(change));
    return true;
}

bool ChangePasswordAction::ignore()
{
    qCDebug(lcTcp) << "Ignore changing password";
    return true;
}
