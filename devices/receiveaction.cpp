#include "receiveaction.h"
#include "connectionmanager.h"

ReceiveAction::ReceiveAction(QString host)
    : DeviceAction(3)
    , m_host(std::move(host))
{
}

bool ReceiveAction::run()
{
    m_connectionManager->requestDownloadFiles(m_host);
    return true;
}

bool ReceiveAction::ignore()
{
    // The transfer was waited for: it ends as failed.
    m_connectionManager->abandonTransfer(m_host);
    return true;
}
