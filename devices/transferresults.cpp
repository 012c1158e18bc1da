/*
 * Merges the configuration-download report with the end report that follows it. onConfigDownloaded
 * records whether a readable configuration arrived, and the next onTransferFinished uses that
 * record, turning a reported success into a failure when the configuration was missing or
 * unreadable.
 */
#include "transferresults.h"

#include "configfileslist.h"
#include "logging.h"
#include "ryconfig.h"

#include <QFileInfo>

#include <memory>

TransferResults::TransferResults(ConfigFilesList* configs, QObject* parent)
    : QObject(parent)
    , m_configs(configs)
{
}

void TransferResults::onConfigDownloaded(bool ok, QString configPath)
{
    m_haveConfigResult = true;
    m_configOk = false;
    m_configReason.clear();
    if (!ok) {
        m_configReason = tr("The player's configuration was not downloaded.");
        return;
    }
    // Reading a file that is not there gives the defaults without an error; such a configuration
    // was never on the player.
    const QFileInfo file(configPath);
    auto config = std::make_unique<RyConfig>();
    if (!file.isFile() || file.size() == 0 || !config->readFromFile(configPath)) {
        qCWarning(lcStorage) << "Downloaded configuration unreadable:" << configPath;
        m_configReason = tr("The downloaded configuration could not be read.");
        return;
    }
    m_configs->append(config.release());
    m_configOk = true;
}

void TransferResults::onTransferFinished(QString sn, bool ok, QString reason)
{
    // The flag is cleared here, so a configuration result affects only the one end report after
    // it. An end report with no configuration result before it passes through unchanged.
    if (m_haveConfigResult) {
        m_haveConfigResult = false;
        if (!m_configOk) {
            ok = false;
            if (reason.isEmpty())
                reason = m_configReason;
        }
    }
    emit transferEnded(sn, ok, reason);
}
