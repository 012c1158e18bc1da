/*
 * A queued login that, when run, passes the stored host and password to the connection manager's
 * authentication call.
 */
#include "loginaction.h"
#include "connectionmanager.h"
#include "logging.h"

LoginAction::LoginAction(QPair<QString, QString> hostAndPassword)
    : DeviceAction(0)
    , m_login(std::move(hostAndPassword))
{
}

bool LoginAction::run()
{
    m_connectionManager->authenticateDevice(m_login.first, m_login.second);
    return true;
}

bool LoginAction::ignore()
{
    qCDebug(lcTcp) << "Ignore login action";
    return true;
}
