#include "connectionmanager.h"

#include "device.h"
#include "devicecommands.h"
#include "devicefiles.h"
#include "devicemanager.h"
#include "devicenetworkconfiguration.h"
#include "discoverysender.h"
#include "ftpclient.h"
#include "logging.h"
#include "playerfiles.h"
#include "tcpclient.h"
#include "udpsocket.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUdpSocket>

namespace {
const QString unselected = QStringLiteral("UNSELECTED");
QPointer<ConnectionManager> sharedManager;
}

ConnectionManager* ConnectionManager::instance()
{
    return sharedManager;
}

ConnectionManager::ConnectionManager(QObject* parent)
    : QObject(parent)
    , udpSocket(new UdpSocket(this))
    , tcpClient(new TcpClient(this))
    , ftpClient(new FtpClient(this))
    , deviceManager(DeviceManager::instance())
    , playerFiles(new PlayerFiles(this))
    , discoverySender(new DiscoverySender(this))
    , stageTimer(new QTimer(this))
{
    if (!sharedManager)
        sharedManager = this;
    connect(this, &ConnectionManager::deviceFound, deviceManager, &DeviceManager::addNewDevice);
    // Runs where the record lives (GUI thread): only its values go on to this thread.
    connect(deviceManager, &DeviceManager::networkConfigurationChanged, this,
            &ConnectionManager::sendNewNetworkConfiguration, Qt::DirectConnection);
    connect(udpSocket, &UdpSocket::discoverReceived, this, &ConnectionManager::addDiscoveredDevice);
    connect(tcpClient, &TcpClient::loginSucceeded, this, &ConnectionManager::parseAuthenticationResponse);
    connect(tcpClient, &TcpClient::networkConfigurationReceived, deviceManager,
            &DeviceManager::setNetworkConfiguration);
    connect(tcpClient, &TcpClient::startSearchDevice, this, [this] {
        QTimer::singleShot(SearchDelayMs, this, [this] { emit startSearchDevices(); });
    });
    connect(tcpClient, &TcpClient::filesListReceived, this, &ConnectionManager::saveReceivedFiles);
    connect(tcpClient, &TcpClient::fileSent, this, &ConnectionManager::onPlayerAnswer);
    connect(ftpClient, &FtpClient::filesDownloaded, this, &ConnectionManager::onFilesDownloaded);
    connect(ftpClient, &FtpClient::transferProgress, this, &ConnectionManager::ftpTransferProgress);
    connect(ftpClient, &FtpClient::filesUploaded, this, &ConnectionManager::onFilesUploaded);

    connect(ftpClient, &FtpClient::transferFailed, this, [this](QString reason) { lastFtpError = reason; });
    connect(tcpClient, &TcpClient::notification, this, &ConnectionManager::notification);
    connect(tcpClient, &TcpClient::messageWritten, this, &ConnectionManager::onMessageWritten);
    connect(tcpClient, &TcpClient::connectionFailed, this, &ConnectionManager::onConnectionFailed);
    connect(tcpClient, &TcpClient::unauthorized, this, &ConnectionManager::onUnauthorized);
    connect(tcpClient, &TcpClient::networkConfigurationReceived, this,
            [this](QByteArray sn, QByteArray, QByteArray, uint8_t, bool, uint16_t port) {
                onNetworkConfiguration(sn, port);
            });

    stageTimer->setSingleShot(true);
    stageTimer->setInterval(CommandStageTimeoutMs);
    connect(stageTimer, &QTimer::timeout, this, [this] {
        if (transfer.kind != Transfer::None && transfer.stage != Transfer::Ftp)
            finishTransfer(false, TcpClient::noAnswerText());
    });
}

ConnectionManager::~ConnectionManager() = default;

void ConnectionManager::setCommandPort(quint16 port)
{
    tcpClient->setPort(port);
}

void ConnectionManager::setFtpPort(quint16 port)
{
    ftpClient->setPort(port);
}

void ConnectionManager::setTimeouts(int connectMs, int replyMs, int ftpMs)
{
    tcpClient->setConnectTimeout(connectMs);
    tcpClient->setReplyTimeout(replyMs);
    ftpClient->setTimeout(ftpMs);
}

bool ConnectionManager::onOwnThread() const
{
    return QThread::currentThread() == thread();
}

QString ConnectionManager::downloadFolderName(const QString& deviceName, const QString& sn)
{
    // The name comes from an unauthenticated discovery reply.
    auto clean = [](const QString& text) {
        QString name;
        for (const QChar c : text) {
            const bool bad = c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20
                || c.unicode() == 0x7f;
            name.append(bad ? QLatin1Char('_') : c);
        }
        name = name.trimmed();
        bool onlyDots = true;
        for (const QChar c : name)
            onlyDots = onlyDots && c == QLatin1Char('.');
        return onlyDots ? QString() : name;  // also empty
    };
    QString name = clean(deviceName);
    if (name.isEmpty() || name != deviceName.trimmed())
        name = clean(sn);
    if (name.isEmpty())
        name = QStringLiteral("RY512");
    return name;
}

// ---- commands ----

void ConnectionManager::sendQueued(const QString& host, const QByteArray& message)
{
    QMetaObject::invokeMethod(tcpClient, "connectToHost", Qt::QueuedConnection, Q_ARG(QString, host));
    QMetaObject::invokeMethod(tcpClient, "sendDatagram", Qt::QueuedConnection, Q_ARG(QByteArray, message));
}

void ConnectionManager::sendCommand(const QString& host, quint8 code)
{
    sendQueued(host, DeviceCommands::single(DeviceCommands::Code(code)));
}

void ConnectionManager::searchDevices()
{
    if (!onOwnThread()) {
        QMetaObject::invokeMethod(this, &ConnectionManager::searchDevices, Qt::QueuedConnection);
        return;
    }
    // The records a running transfer was started for are about to go.
    if (transfer.kind != Transfer::None) {
        ftpClient->abort();
        finishTransfer(false, tr("A new device search interrupted the transfer"));
    }
    for (auto it = pendingControls.cbegin(); it != pendingControls.cend(); ++it)
        emit notification(true, tr("Device control"),
                          tr("The packet for device %1 was not sent: a new device search started").arg(it.key()));
    pendingControls.clear();
    hosts.clear();
    QPointer<DeviceManager> manager(deviceManager);
    QMetaObject::invokeMethod(deviceManager, [manager] {
        if (manager)
            manager->removeAllDevices();
    }, Qt::QueuedConnection);
    tcpClient->disconnectFromHost();
    discoverySender->send();
}

void ConnectionManager::addDiscoveredDevice(QByteArray devName, QByteArray sn, uint8_t dmxChannel, QString ip)
{
    qCDebug(lcDiscovery) << "device:" << devName;
    const QString name = QString::fromUtf8(devName);
    auto* device = new Device(name, name, QString::fromUtf8(sn), ip);
    device->foundDevice()->newDmx = dmxChannel;
    hosts.insert(device->sn(), ip);
    // The record belongs to the GUI thread from the start.
    device->moveToThread(deviceManager ? deviceManager->thread() : qApp->thread());
    emit deviceFound(device);
}

void ConnectionManager::authenticateDevice(QString host, QString password)
{
    qCDebug(lcTcp) << "Try login to player...";
    const QByteArray message = DeviceCommands::login(password);
    QMetaObject::invokeMethod(this, [this, host, message] { sendQueued(host, message); }, Qt::QueuedConnection);
}

void ConnectionManager::parseAuthenticationResponse(bool succedded, QByteArray sn)
{
    qCInfo(lcTcp) << "device(sn):" << sn << "authenticated:" << succedded;
    if (!succedded)
        return;
    const QString ip = hosts.value(QString::fromUtf8(sn));
    if (ip.isEmpty()) {
        qCWarning(lcTcp) << "login answer from a device not listed:" << sn;
        return;
    }
    QPointer<DeviceManager> manager(deviceManager);
    QMetaObject::invokeMethod(deviceManager, [manager, sn] {
        if (manager)
            manager->markDeviceAsAuthenticated(sn);
    }, Qt::QueuedConnection);
    emit deviceLoggedIn();
    sendCommand(ip, DeviceCommands::GetNetwork);
    qCDebug(lcTcp) << "Try getting network configuration for:" << sn;
}

void ConnectionManager::sendNewNetworkConfiguration(const Device* device)
{
    if (!device || !device->networkConfiguration())
        return;
    const DeviceNetworkConfiguration* config = device->networkConfiguration();
    const QByteArray message = DeviceCommands::setNetwork(config->ip(), config->gw(), quint8(config->mask()),
                                                          config->dhcp(), device->sn());
    const QString host = device->ip();
    QMetaObject::invokeMethod(this, [this, host, message] {
        tcpClient->connectToHost(host);
        tcpClient->sendDatagram(message);
    }, Qt::QueuedConnection);
}

void ConnectionManager::sendNewPassword(QString host, QString oldPassword, QString newPassword)
{
    const QByteArray message = DeviceCommands::changePassword(oldPassword, newPassword);
    QMetaObject::invokeMethod(this, [this, host, message] { sendQueued(host, message); }, Qt::QueuedConnection);
}

void ConnectionManager::rebootDevice(QVector<QString> hosts)
{
    const QByteArray message = DeviceCommands::single(DeviceCommands::Reboot);
    // The command client moves to the next host only once the previous one has answered.
    auto send = [this, hosts, message] {
        for (const QString& host : hosts) {
            tcpClient->connectToHost(host);
            tcpClient->sendDatagram(message);
        }
    };
    if (onOwnThread())
        send();
    else
        QMetaObject::invokeMethod(this, send, Qt::QueuedConnection);
}

// ---- control packets ----

void ConnectionManager::controlDevice(QVector<Device*> devices, QByteArray packet)
{
    struct Target { QString sn; QString ip; quint16 port; };
    QVector<Target> targets;
    for (Device* device : devices) {
        if (device)
            targets.append({device->sn(), device->ip(), device->udpControlPort()});
    }
    QMetaObject::invokeMethod(this, [this, targets, packet] {
        for (const Target& t : targets) {
            if (t.port != 0) {
                sendControl(t.sn, t.ip, t.port, packet);
                continue;
            }
            // Port 0 would not reach the player: ask for its configuration first.
            const quint64 id = ++nextId;
            pendingControls.insert(t.sn, {t.ip, packet, id});
            sendCommand(t.ip, DeviceCommands::GetNetwork);
            const QString sn = t.sn;
            QTimer::singleShot(ControlPortWaitMs, this, [this, sn, id] {
                if (pendingControls.value(sn).id == id)
                    skipControl(sn, tr("the device did not tell its control port"));
            });
        }
    }, Qt::QueuedConnection);
}

void ConnectionManager::sendControl(const QString& sn, const QString& ip, quint16 port, const QByteArray& packet)
{
    QUdpSocket socket;
    const qint64 sent = socket.writeDatagram(packet, QHostAddress(ip), port);
    qCDebug(lcTcp) << "control: sent" << sent << "bytes to" << sn << ip << port;
}

void ConnectionManager::skipControl(const QString& sn, const QString& reason)
{
    pendingControls.remove(sn);
    qCWarning(lcTcp) << "control: skipped" << sn << reason;
    emit notification(true, tr("Device control"), tr("Device %1 was skipped: %2").arg(sn, reason));
}

void ConnectionManager::onNetworkConfiguration(const QByteArray& snBytes, uint16_t port)
{
    const QString sn = QString::fromUtf8(snBytes);
    if (!pendingControls.contains(sn))
        return;
    const PendingControl pending = pendingControls.take(sn);
    if (port == 0) {
        emit notification(true, tr("Device control"),
                          tr("Device %1 was skipped: %2").arg(sn, tr("the device has no control port")));
        return;
    }
    sendControl(sn, pending.ip, port, pending.packet);
}

// ---- transfers ----

void ConnectionManager::emitQueued(const QString& sn, bool ok, const QString& reason)
{
    QMetaObject::invokeMethod(this, [this, sn, ok, reason] { emit transferFinished(sn, ok, reason); },
                              Qt::QueuedConnection);
}

void ConnectionManager::beginTransfer(Transfer next)
{
    if (transfer.kind != Transfer::None) {
        ftpClient->abort();
        finishTransfer(false, tr("Another transfer was started"));
    }
    next.id = ++nextId;
    transfer = next;
    lastFtpError.clear();
}

void ConnectionManager::setStage(Transfer::Stage stage)
{
    transfer.stage = stage;
    if (stage == Transfer::Ftp || stage == Transfer::Idle)
        stageTimer->stop();
    else
        stageTimer->start();
}

bool ConnectionManager::transferWaitsOn(const QString& host) const
{
    return transfer.kind != Transfer::None && transfer.ip == host;
}

void ConnectionManager::finishTransfer(bool ok, const QString& reason)
{
    if (transfer.kind == Transfer::None)
        return;
    const Transfer done = transfer;
    transfer = Transfer();
    stageTimer->stop();
    qCInfo(lcFtp) << "transfer finished:" << done.sn << ok << reason;
    if (done.kind == Transfer::Download) {
        const QString config = QStringLiteral("%1/config.ini").arg(ok ? done.filesPath : QString());
        emit configDownloaded(ok, config);
    } else {
        emit fileSent(ok);
    }
    emit transferFinished(done.sn, ok, reason);
    // done.tempDir goes with the last copy of the record: the private files are removed.
}

void ConnectionManager::abortTransfer()
{
    if (!onOwnThread()) {
        QMetaObject::invokeMethod(this, &ConnectionManager::abortTransfer, Qt::QueuedConnection);
        return;
    }
    if (transfer.kind == Transfer::None)
        return;
    ftpClient->abort();
    finishTransfer(false, cancelledReason());
}

void ConnectionManager::abandonTransfer(QString sn)
{
    qCInfo(lcFtp) << "transfer abandoned:" << sn;
    emitQueued(sn, false, tr("The device is no longer in the device list"));
}

void ConnectionManager::uploadFiles(Device* device)
{
    qCDebug(lcFtp) << "Try upload files...";
    if (!device) {
        emitQueued(QString(), false, tr("The device is no longer in the device list"));
        return;
    }
    const QSharedPointer<FoundDevice> record = device->foundDevice();
    Transfer next;
    next.kind = Transfer::Upload;
    next.sn = device->sn();
    next.ip = device->ip();
    next.deviceName = device->deviceName();
    const QString configuration = record->newConfiguration;
    const qint32 dmx = record->newDmx;
    const QString label = record->newLabel;

    QString failure;
    if (configuration.isEmpty()) {
        qCDebug(lcFtp) << "Empty config selected!";
        failure = tr("No configuration is chosen for the device");
    } else if (configuration == unselected) {
        qCDebug(lcFtp) << "send without configuration";
        next.kind = Transfer::Label;
        next.files = {};
    } else {
        qCDebug(lcFtp) << "send with configuration";
        // The configuration list belongs to this (GUI) thread; its config.ini goes to a folder of this
        // transfer only.
        next.tempDir = QSharedPointer<QTemporaryDir>::create();
        if (next.tempDir->isValid())
            next.files = playerFiles->filesForUpload(configuration, next.tempDir->path());
        if (next.files.isEmpty())
            failure = tr("The configuration \"%1\" cannot be prepared for upload").arg(configuration);
    }
    const QByteArray labelMessage = DeviceCommands::setLabel(dmx, label);
    QMetaObject::invokeMethod(this, [this, next, failure, labelMessage] {
        beginTransfer(next);
        if (!failure.isEmpty()) {
            finishTransfer(false, failure);
            return;
        }
        if (transfer.kind == Transfer::Label) {
            setStage(Transfer::AwaitWritten);
            sendQueued(transfer.ip, labelMessage);
            return;
        }
        setStage(Transfer::AwaitWritten);
        sendCommand(transfer.ip, DeviceCommands::UploadStarting);
    }, Qt::QueuedConnection);
}

void ConnectionManager::uploadBackground(QString host, QString path)
{
    qCDebug(lcFtp) << "Try upload background file...";
    const Device* device = deviceManager ? deviceManager->deviceByHost(host) : nullptr;
    Transfer next;
    next.kind = Transfer::Background;
    next.sn = device ? device->sn() : host;
    next.ip = host;
    QMetaObject::invokeMethod(this, [this, next, path]() mutable {
        next.tempDir = QSharedPointer<QTemporaryDir>::create();
        const QString target = QStringLiteral("%1/SKINDEFAULT.jpg").arg(next.tempDir->path());
        beginTransfer(next);
        if (!transfer.tempDir->isValid() || path.isEmpty() || !PlayerFiles::copyReplacing(path, target)) {
            qCWarning(lcFtp) << "Cannot copy file to:" << target;
            finishTransfer(false, tr("The background image cannot be read"));
            return;
        }
        setStage(Transfer::Ftp);
        ftpClient->sendFile(transfer.ip, target);
    }, Qt::QueuedConnection);
}

void ConnectionManager::requestDownloadFiles(QString host)
{
    const Device* device = deviceManager ? deviceManager->deviceByHost(host) : nullptr;
    if (!device) {
        emitQueued(host, false, tr("The device is no longer in the device list"));
        return;
    }
    Transfer next;
    next.kind = Transfer::Download;
    next.sn = device->sn();
    next.ip = host;
    next.deviceName = device->deviceName();
    next.filesPath = device->files()->path();
    QMetaObject::invokeMethod(this, [this, next] {
        beginTransfer(next);
        setStage(Transfer::AwaitList);
        sendCommand(transfer.ip, DeviceCommands::FileList);
    }, Qt::QueuedConnection);
}

void ConnectionManager::saveReceivedFiles(QByteArray sn, QVector<QByteArray> files)
{
    qCDebug(lcFtp) << "Try to download file from:" << sn << "...";
    if (transfer.kind != Transfer::Download || transfer.stage != Transfer::AwaitList
        || transfer.sn != QString::fromUtf8(sn)) {
        qCInfo(lcFtp) << "file list nobody waits for:" << sn;
        return;
    }
    const QString base = transfer.filesPath;
    if (base.isEmpty() || !QFileInfo(base).isDir()) {
        finishTransfer(false, tr("Cannot create a folder for the device in %1").arg(base));
        return;
    }
    const QString made = PlayerFiles::createUniqueDirectory(
        base + QLatin1Char('/'), downloadFolderName(transfer.deviceName, transfer.sn));
    const QString baseReal = QFileInfo(base).canonicalFilePath();
    const QString madeReal = QFileInfo(made).canonicalFilePath();
    if (baseReal.isEmpty() || madeReal.isEmpty() || !madeReal.startsWith(baseReal + QLatin1Char('/'))) {
        finishTransfer(false, tr("Cannot create a folder for the device in %1").arg(base));
        return;
    }
    transfer.filesPath = made;
    setStage(Transfer::Ftp);
    ftpClient->getFiles(transfer.ip, files, made);
}

void ConnectionManager::onMessageWritten(const QString& host, quint8 code)
{
    if (!transferWaitsOn(host) || transfer.stage != Transfer::AwaitWritten)
        return;
    if (transfer.kind == Transfer::Label && code == DeviceCommands::SetLabel) {
        finishTransfer(true);
        return;
    }
    if (transfer.kind == Transfer::Upload && code == DeviceCommands::UploadStarting) {
        // The player gets a moment between the announcement and the FTP connection.
        setStage(Transfer::Pause);
        const quint64 id = transfer.id;
        QTimer::singleShot(UploadPauseMs, this, [this, id] {
            if (transfer.id != id || transfer.stage != Transfer::Pause)
                return;
            setStage(Transfer::Ftp);
            ftpClient->sendFiles(transfer.ip, transfer.files);
        });
    }
}

void ConnectionManager::onFilesUploaded(bool ok, const QString& host)
{
    if (transfer.stage != Transfer::Ftp || !transferWaitsOn(host)
        || (transfer.kind != Transfer::Upload && transfer.kind != Transfer::Background))
        return;
    if (!ok) {
        finishTransfer(false, tr("File transfer failed: %1").arg(lastFtpError));
        return;
    }
    setStage(Transfer::AwaitAnswer);
    sendCommand(transfer.ip, DeviceCommands::UploadFinished);
}

void ConnectionManager::onFilesDownloaded(bool ok, const QString& path)
{
    if (transfer.kind != Transfer::Download || transfer.stage != Transfer::Ftp)
        return;
    if (!ok) {
        finishTransfer(false, tr("File transfer failed: %1").arg(lastFtpError));
        return;
    }
    if (!QFileInfo(QStringLiteral("%1/config.ini").arg(path)).isFile()) {
        finishTransfer(false, tr("The device sent no config.ini"));
        return;
    }
    finishTransfer(true);
}

void ConnectionManager::onPlayerAnswer(bool ok)
{
    // The answer belongs to the connection it came on.
    if (transfer.stage != Transfer::AwaitAnswer || !transferWaitsOn(tcpClient->currentHost()))
        return;
    finishTransfer(ok, ok ? QString() : tr("The device did not accept the files"));
}

void ConnectionManager::onConnectionFailed(const QString& host)
{
    for (auto it = pendingControls.begin(); it != pendingControls.end();) {
        if (it->ip == host) {
            const QString sn = it.key();
            it = pendingControls.erase(it);
            emit notification(true, tr("Device control"),
                              tr("Device %1 was skipped: %2").arg(sn, tr("the device cannot be reached")));
        } else {
            ++it;
        }
    }
    if (!transferWaitsOn(host) || transfer.stage == Transfer::Ftp)
        return;
    finishTransfer(false, tr("The device cannot be reached"));
}

void ConnectionManager::onUnauthorized(const QString& host)
{
    QStringList refused;
    for (auto it = pendingControls.cbegin(); it != pendingControls.cend(); ++it) {
        if (it->ip == host)
            refused << it.key();
    }
    for (const QString& sn : refused)
        skipControl(sn, tr("not logged in"));
    if (!transferWaitsOn(host))
        return;
    if (transfer.stage == Transfer::Ftp)
        ftpClient->abort();
    finishTransfer(false, tr("The device refused the command: log in first"));
}
