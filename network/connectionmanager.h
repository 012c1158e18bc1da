#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QVector>
#include <atomic>
#include <cstdint>

class Device;
class DeviceManager;
class DiscoverySender;
class FtpClient;
class PlayerFiles;
class QTemporaryDir;
class QTimer;
class TcpClient;
class UdpSocket;

// What the network thread may know of a player: plain values, read from the record on the GUI
// thread when an operation starts. Records themselves never cross to the network thread.
struct DeviceSnapshot {
    QString sn;
    QString ip;
    QString deviceName;
    QString label; // newLabel
    QString configuration; // newConfiguration: empty, "UNSELECTED" or a configuration's name
    qint32 dmx = 0; // newDmx
    quint16 udpControlPort = 0;
    QString filesPath; // download directory
    QString backgroundPath; // background image
};
Q_DECLARE_METATYPE(DeviceSnapshot)

// The single entry point for every network operation on players. It lives on a network thread of
// its own with the discovery listener, the command client and the file transfer client.
//
// The slots the device actions call (authenticateDevice, sendNewPassword, controlDevice,
// requestDownloadFiles, uploadFiles, uploadBackground) run on the GUI thread: they read the device
// record there and hand a DeviceSnapshot to the network thread by queued invocation.
//
// Every transfer (upload with or without a configuration, background, download) ends exactly once
// with transferFinished for the player it was started for, also when the player is silent,
// refuses, drops the connection, or vanished before the transfer ran. Uploads (with or without a
// configuration, background) also emit fileSent once, just before; downloads configDownloaded.
//
// Up to parallelTransfers() transfers run at once, each to another player with an FTP connection
// of its own; transfers asked for beyond that wait in order and start as running ones end. The
// commands of all of them share the one command connection, which keeps each player's commands in
// order. A new transfer for a player that already has one ends the earlier one.
class ConnectionManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(int parallelTransfers READ parallelTransfers WRITE setParallelTransfers)
public:
    static constexpr int SearchDelayMs = 3000;
    static constexpr int UploadPauseMs = 100;
    // A player whose control port is unknown gets this long to tell it.
    static constexpr int ControlPortWaitMs = 5000;
    // Longest wait for the command connection within a transfer; the command client's own
    // time-outs normally end it earlier.
    static constexpr int CommandStageTimeoutMs = 25000;
    static constexpr int MaxParallelTransfers = 16;
    // Per-player progress is reported at most this often (and at the end of each file).
    static constexpr int ProgressIntervalMs = 100;

    // The one made by the program's services (the first one made), while it lives; null before.
    static ConnectionManager* instance();
    // Needs the device manager and the configuration list to exist.
    explicit ConnectionManager(QObject* parent = nullptr);
    ~ConnectionManager() override;

    // Tests point the manager at their own servers; players use 50000 and 21.
    void setCommandPort(quint16 port);
    void setFtpPort(quint16 port);
    // Tests only: shorter waits for silent or unreachable players.
    void setTimeouts(int connectMs, int replyMs, int ftpMs);
    // The command connection, for a caller that follows each player's answers itself (the command-line
    // tool). It lives on the network thread: connect to it and invoke it queued only.
    TcpClient* commandClient() const { return m_tcpClient; }

    // How many transfers run at once (1 to MaxParallelTransfers; 1: one player after another).
    // May be called from any thread; a lower value lets running transfers finish.
    int parallelTransfers() const { return m_parallelTransfers; }
    void setParallelTransfers(int count);

    // Download folder name for a player: its name unless that could leave the chosen directory or
    // is not a usable name; then its serial number.
    static QString downloadFolderName(const QString& deviceName, const QString& sn);
    // The reason a transfer ends with when the user cancels it; the progress dialogue gives it to
    // the players it has not run as well.
    static QString cancelledReason() { return tr("cancelled"); }

signals:
    void startSearchDevices();
    void deviceFound(Device* device);
    void deviceLoggedIn();
    void configDownloaded(bool ok, QString configPath);
    void fileSent(bool ok);
    void ftpTransferProgress(double progress);

    // The end of one transfer for the player with serial number `sn`: once per transfer.
    // `reason` says what went wrong, in the user's language; empty on success.
    void transferFinished(QString sn, bool ok, QString reason);
    // Bytes of the running transfer for player `sn` moved so far, of `total` (0: not known yet).
    void transferProgress(QString sn, qint64 done, qint64 total);
    // A message for the user (the network layer shows none itself).
    void notification(bool error, QString title, QString text);

public slots:
    void searchDevices();
    void rebootDevice(QVector<QString> hosts);
    void controlDevice(QVector<Device*> devices, QByteArray packet);
    void addDiscoveredDevice(QByteArray devName, QByteArray sn, uint8_t dmxChannel, QString ip);
    void authenticateDevice(QString host, QString password);
    void parseAuthenticationResponse(bool succedded, QByteArray sn);
    void sendNewNetworkConfiguration(const Device* device);
    void sendNewPassword(QString host, QString oldPassword, QString newPassword);
    void requestDownloadFiles(QString host);
    void uploadFiles(Device* device);
    void uploadBackground(QString host, QString path);

    // Ends every running and waiting transfer as failed ("cancelled"); later results of them are
    // dropped.
    void abortTransfer();
    // The same for the transfer of player `sn` only.
    void abortTransferOf(QString sn);
    // A transfer for player `sn` that was given up before it started (its record is gone).
    void abandonTransfer(QString sn);

private slots:
    void saveReceivedFiles(QByteArray sn, QVector<QByteArray> files);

private:
    struct Transfer {
        enum Kind { None, Label, Upload, Background, Download };
        enum Stage { Idle, AwaitWritten, Pause, Ftp, AwaitAnswer, AwaitList };
        Kind kind = None;
        Stage stage = Idle;
        quint64 id = 0;
        QString sn;
        QString ip;
        QString deviceName;
        QString filesPath;
        QVector<QString> files;
        QSharedPointer<QTemporaryDir> tempDir;
        QString failure; // known before it starts: it ends at once
        QByteArray labelMessage; // Label
        QString sourcePath; // Background: the chosen image
        FtpClient* ftp = nullptr;
        QTimer* stageTimer = nullptr;
        QString lastFtpError;
        qint64 lastProgressMs = -1;
    };
    using TransferPtr = QSharedPointer<Transfer>;
    struct PendingControl {
        QString ip;
        QByteArray packet;
        quint64 id = 0;
    };

    // Network thread.
    void sendCommand(const QString& host, quint8 code);
    void sendQueued(const QString& host, const QByteArray& message);
    void beginTransfer(Transfer transfer);
    void startTransfer(const TransferPtr& transfer);
    void startWaitingTransfers();
    void setStage(const TransferPtr& transfer, Transfer::Stage stage);
    void finishTransfer(const TransferPtr& transfer, bool ok, const QString& reason = QString());
    // Ends every running and waiting transfer; none of the waiting ones starts meanwhile.
    void finishAllTransfers(const QString& reason);
    FtpClient* makeFtpClient(const TransferPtr& transfer);
    TransferPtr transferById(quint64 id) const;
    TransferPtr transferBySn(const QString& sn) const;
    QVector<TransferPtr> transfersOn(const QString& host) const;
    void onMessageWritten(const QString& host, quint8 code);
    void onFilesUploaded(const TransferPtr& transfer, bool ok);
    void onFilesDownloaded(const TransferPtr& transfer, bool ok, const QString& path);
    void onBytesTransferred(const TransferPtr& transfer, qint64 done, qint64 total);
    void onPlayerAnswer(bool ok);
    void onConnectionFailed(const QString& host);
    void onUnauthorized(const QString& host);
    void onNetworkConfiguration(const QByteArray& sn, uint16_t port);
    void sendControl(const QString& sn, const QString& ip, quint16 port, const QByteArray& packet);
    void skipControl(const QString& sn, const QString& reason);
    void emitQueued(const QString& sn, bool ok, const QString& reason);
    bool onOwnThread() const;

    UdpSocket* m_udpSocket;
    TcpClient* m_tcpClient;
    DeviceManager* m_deviceManager;
    PlayerFiles* m_playerFiles;
    DiscoverySender* m_discoverySender;

    // Network thread only: serial number -> address of the players of the current search.
    QHash<QString, QString> m_hosts;
    QHash<QString, PendingControl> m_pendingControls;
    QVector<TransferPtr> m_running;
    QVector<TransferPtr> m_waiting;
    std::atomic<int> m_parallelTransfers {1};
    QElapsedTimer m_clock; // paces progress reports
    quint16 m_ftpPort = 21;
    int m_ftpTimeoutMs = 30000;
    quint64 m_nextId = 0;
};
