#include "loginaction.h"
#include "connectionmanager.h"
#include "logging.h"


LoginAction::LoginAction(QPair<QString, QString> hostAndPassword)
    : DeviceAction(0)
    , login(std::move(hostAndPassword))
{
}

bool LoginAction::run()
{
    connectionManager->authenticateDevice(login.first, login.second);
    return true;
}

bool LoginAction::ignore()
{
    qCDebug(lcTcp) << "Ignore login action";
    return true;
}
