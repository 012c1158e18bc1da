#include "transferresults.h"

#include "configfileslist.h"
#include "logging.h"
#include "ryconfig.h"

#include <QFileInfo>

#include <memory>

TransferResults::TransferResults(ConfigFilesList* configs, QObject* parent)
    : QObject(parent)
    , configs(configs)
{
}

void TransferResults::onConfigDownloaded(bool ok, QString configPath)
{
    haveConfigResult = true;
    configOk = false;
    configReason.clear();
    if (!ok) {
        configReason = tr("The player's configuration was not downloaded.");
        return;
    }
    // Reading a file that is not there gives the defaults without an error; such a configuration
    // was never on the player.
    const QFileInfo file(configPath);
    auto config = std::make_unique<RyConfig>();
    if (!file.isFile() || file.size() == 0 || !config->readFromFile(configPath)) {
        qCWarning(lcStorage) << "Downloaded configuration unreadable:" << configPath;
        configReason = tr("The downloaded configuration could not be read.");
        return;
    }
    configs->append(config.release());
    configOk = true;
}

void TransferResults::onTransferFinished(QString sn, bool ok, QString reason)
{
    if (haveConfigResult) {
        haveConfigResult = false;
        if (!configOk) {
            ok = false;
            if (reason.isEmpty())
                reason = configReason;
        }
    }
    emit transferEnded(sn, ok, reason);
}
