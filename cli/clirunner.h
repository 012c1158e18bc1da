#pragma once

#include "clioptions.h"
#include "clireport.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVector>

#include <functional>
#include <memory>

class BaseServices;
class Device;
class DeviceAction;
class RyConfig;

// Runs one player command of rydeck-cli on the services of the base layer: finds the players (a
// device search, or a direct request to a player named by its address), then, one player after
// another, logs in, waits for its network settings and carries out the command. Every player ends
// exactly once, passed or failed with a reason, in bounded time: the command connection's own
// time-outs end a silent player, a watchdog backs them up. Uploads and downloads with --parallel above
// 1 log in to every player first, then hand all their transfers to the connection manager at once;
// each player ends on its own transfer's outcome.
class CliRunner : public QObject {
    Q_OBJECT
public:
    // Longest wait for one answer outside a file transfer: the command connection gives up earlier.
    static int commandWaitMs();

    CliRunner(const CliOptions& options, CliReport* report, QObject* parent = nullptr);
    ~CliRunner() override;

    // Starts the work; finished comes once, with the exit status.
    void start();
    // Stops the run: the running transfer is cancelled, players not yet begun are left out, and the
    // summary says so. A second call ends the run at once.
    void interrupt();

signals:
    void finished(int exitCode);

private:
    enum class Stage { Idle, Search, Login, AwaitNetwork, Command, Transfer };
    struct Target : CliReport::Player {
        bool found = false;
        bool byAddress = false;
        // Several at once: logged in, its transfer not yet handed over / handed over and not ended.
        bool loggedIn = false;
        bool transferring = false;
        bool waits = false; // behind the others' transfers, not yet told as begun
        int fileCount = 0; // 0: not known yet
        int fileIndex = 0; // the file being moved, from 1
        int percent = -1; // of the player's bytes; -1: nothing moved yet
    };

    // What must hold before any player is addressed; false with *error (a wrong argument).
    bool prepare(QString* error);
    void startSearch();
    void sendDirectRequests();
    void onRowsInserted(int first, int last);
    bool allFound() const;
    void endSearch();

    void nextPlayer();
    void startLogin();
    void startCommand();
    // Fills in the device record for the transfer; the action that starts it.
    DeviceAction* transferAction(Target* target, Device* device);
    void announceTransfer(int index);
    bool batched() const;
    bool startTransfers();
    void endTransfer(int index, bool ok, const QString& reason);
    void endAllTransfers(const QString& reason);
    void onWatchdog();
    void showTransfers();
    int fileAt(qint64 done, qint64 total) const;
    int targetIndex(const QString& sn) const;
    void succeed(const QString& detail = QString());
    void fail(const QString& reason);
    void endPlayer();
    void finish(int exitCode);
    void setStage(Stage stage);
    // Runs `then` on this thread once the network thread has handled everything posted to it so far.
    void afterNetworkPass(std::function<void()> then);
    Device* currentDevice() const;
    Target* current();
    bool isCurrent(const QByteArray& sn) const;
    bool waitsOnCommand() const;
    QString position() const;
    QString position(int index) const;

    void onNotification(bool error, const QString& text);
    void onLoginAnswer(bool ok, const QByteArray& sn);
    void onNetworkConfiguration(const QByteArray& sn);
    void onConnectionFailed(const QString& host);
    void onUnauthorized(const QString& host);
    void onAcknowledged();
    void onFilesList(const QByteArray& sn, const QVector<QByteArray>& files);
    void onConfigDownloaded(bool ok, const QString& configPath);
    void onTransferFinished(const QString& sn, bool ok, const QString& reason);
    void onTransferProgress(double share);
    void onPlayerProgress(const QString& sn, qint64 done, qint64 total);

    CliOptions m_options;
    CliReport* m_report;
    std::unique_ptr<BaseServices> m_services;
    std::unique_ptr<RyConfig> m_config; // upload: what is sent
    int m_uploadFileCount = 0;
    QVector<qint64> m_mediaSizes; // upload: the media in the order sent, after config.ini
    int m_transferFileCount = 0; // of the running transfer; 0 while unknown
    QString m_downloadDir;
    QVector<Target> m_targets;
    int m_current = -1;
    Stage m_stage = Stage::Idle;
    QTimer m_searchTimer;
    QTimer m_watchdog;
    QString m_lastError;
    QString m_downloadFolder;
    int m_fileIndex = 0;
    double m_lastShare = 0;
    bool m_finished = false;
    bool m_interrupted = false;
    bool m_transfersStarted = false; // several at once: handed to the connection manager
    int m_transferCount = 0;
};
