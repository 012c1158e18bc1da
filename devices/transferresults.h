#pragma once

#include <QObject>
#include <QString>

class ConfigFilesList;

// Turns what the connection manager reports at the end of a transfer into one outcome per player.
// A download passes only when the player's configuration arrived and reads correctly; only such a
// configuration is added to the configuration list.
class TransferResults : public QObject {
    Q_OBJECT
public:
    explicit TransferResults(ConfigFilesList* configs, QObject* parent = nullptr);

signals:
    void transferEnded(QString sn, bool ok, QString reason);

public slots:
    // The downloaded-configuration handler; it comes just before the download's end.
    void onConfigDownloaded(bool ok, QString configPath);
    void onTransferFinished(QString sn, bool ok, QString reason);

private:
    ConfigFilesList* m_configs;
    bool m_haveConfigResult = false;
    bool m_configOk = false;
    QString m_configReason;
};
