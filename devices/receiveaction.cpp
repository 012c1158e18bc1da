#include "receiveaction.h"
#include "connectionmanager.h"

ReceiveAction::ReceiveAction(QString host)
    : DeviceAction(3)
    , host(std::move(host))
{
}

bool ReceiveAction::run()
{
    connectionManager->requestDownloadFiles(host);
    return true;
}

bool ReceiveAction::ignore()
{
    // The transfer was waited for: it ends as failed.
    connectionManager->abandonTransfer(host);
    return true;
}
