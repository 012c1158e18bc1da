#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QVector>
#include <cstdint>

class Device;
class DeviceManager;
class FtpClient;
class PlayerFiles;
class TcpClient;
class UdpSocket;

// What the network thread may know of a player: plain values, read from the record on the GUI
// thread when an operation starts. Records themselves never cross to the network thread.
struct DeviceSnapshot
{
    QString sn;
    QString ip;
    QString deviceName;
    QString label;          // newLabel
    QString configuration;  // newConfiguration: empty, "UNSELECTED" or a configuration's name
    qint32 dmx = 0;         // newDmx
    quint16 udpControlPort = 0;
    QString filesPath;       // download directory
    QString backgroundPath;  // background image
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
// refuses, drops the connection, or vanished before the transfer ran.
class ConnectionManager : public QObject
{
    Q_OBJECT
public:
    static ConnectionManager* instance(QObject* parent = nullptr);
    ~ConnectionManager() override;

    // Tests point the manager at their own servers; players use 50000 and 21.
    void setCommandPort(quint16 port);
    void setFtpPort(quint16 port);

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

    // Ends the running transfer as failed ("cancelled"); later results of it are dropped.
    void abortTransfer();

private slots:
    void saveReceivedFiles(QByteArray sn, QVector<QByteArray> files);

private:
    explicit ConnectionManager(QObject* parent);

    UdpSocket* udpSocket;
    TcpClient* tcpClient;
    FtpClient* ftpClient;
    DeviceManager* deviceManager;
    PlayerFiles* playerFiles;
};
