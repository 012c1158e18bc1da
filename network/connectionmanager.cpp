/*
 * Runs discovery, login, single commands, UDP control packets and per-player FTP transfers on the
 * manager's own thread. Entry points that may be called from elsewhere copy the values they need
 * and queue the work onto that thread. A transfer waits in m_waiting until fewer than
 * m_parallelTransfers are in m_running, then moves through stages driven by the command client's
 * and its FTP client's signals, bounded by a stage timer. Every transfer ends through
 * finishTransfer, which emits configDownloaded or fileSent and then transferFinished. Control
 * packets for players whose port is unknown wait in m_pendingControls until the network
 * configuration answer gives the port.
 */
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
// Value of newConfiguration meaning that only the label message is sent, without any files (see
// uploadFiles).
const QString unselected = QStringLiteral("UNSELECTED");
// Guarded pointer, so instance() gives null once the registered manager is destroyed; only the
// first manager constructed while none is registered becomes the shared one.
QPointer<ConnectionManager> sharedManager;
} // namespace

ConnectionManager* ConnectionManager::instance()
{
    return sharedManager;
}

ConnectionManager::ConnectionManager(QObject* parent)
    : QObject(parent)
    , m_udpSocket(new UdpSocket(this))
    , m_tcpClient(new TcpClient(this))
    , m_deviceManager(DeviceManager::instance())
    , m_playerFiles(new PlayerFiles(this))
    , m_discoverySender(new DiscoverySender(this))
{
    // Time base for throttling progress reports in onBytesTransferred.
    m_clock.start();
    if (!sharedManager)
        sharedManager = this;
    // Devices are moved to the manager's thread before this signal is emitted
    // (addDiscoveredDevice).
    connect(this, &ConnectionManager::deviceFound, m_deviceManager, &DeviceManager::addNewDevice);
    // Runs where the record lives (GUI thread): only its values go on to this thread.
    connect(m_deviceManager, &DeviceManager::networkConfigurationChanged, this,
        &ConnectionManager::sendNewNetworkConfiguration, Qt::DirectConnection);
    connect(m_udpSocket, &UdpSocket::discoverReceived, this, &ConnectionManager::addDiscoveredDevice);
    connect(m_tcpClient, &TcpClient::loginSucceeded, this, &ConnectionManager::parseAuthenticationResponse);
    connect(m_tcpClient, &TcpClient::networkConfigurationReceived, m_deviceManager,
        &DeviceManager::setNetworkConfiguration);
    // The new search is not started at once: startSearchDevices is emitted only after
    // SearchDelayMs.
    connect(m_tcpClient, &TcpClient::startSearchDevice, this,
        [this] { QTimer::singleShot(SearchDelayMs, this, [this] { emit startSearchDevices(); }); });
    connect(m_tcpClient, &TcpClient::filesListReceived, this, &ConnectionManager::saveReceivedFiles);
    connect(m_tcpClient, &TcpClient::fileSent, this, &ConnectionManager::onPlayerAnswer);
    // Each transfer's own FTP client is connected when it is made (makeFtpClient).

    connect(m_tcpClient, &TcpClient::notification, this, &ConnectionManager::notification);
    connect(m_tcpClient, &TcpClient::messageWritten, this, &ConnectionManager::onMessageWritten);
    connect(m_tcpClient, &TcpClient::connectionFailed, this, &ConnectionManager::onConnectionFailed);
    connect(m_tcpClient, &TcpClient::unauthorized, this, &ConnectionManager::onUnauthorized);
    // A second connection to the same signal: besides storing the configuration, its control port
    // may release a packet waiting in m_pendingControls.
    connect(m_tcpClient, &TcpClient::networkConfigurationReceived, this,
        [this](
            QByteArray sn, QByteArray, QByteArray, uint8_t, bool, uint16_t port) { onNetworkConfiguration(sn, port); });
}

ConnectionManager::~ConnectionManager()
{
    // The transfers' FTP clients are children; nothing is reported any more.
    for (const TransferPtr& t : qAsConst(m_running)) {
        if (t->ftp)
            t->ftp->abort();
    }
}

void ConnectionManager::setCommandPort(quint16 port)
{
    m_tcpClient->setPort(port);
}

void ConnectionManager::setFtpPort(quint16 port)
{
    m_ftpPort = port;
}

void ConnectionManager::setTimeouts(int connectMs, int replyMs, int ftpMs)
{
    m_tcpClient->setConnectTimeout(connectMs);
    m_tcpClient->setReplyTimeout(replyMs);
    m_ftpTimeoutMs = ftpMs;
}

void ConnectionManager::setParallelTransfers(int count)
{
    // The count is clamped, so 0 or a negative value still allows one transfer. The start is
    // queued so that a call from another thread does not touch the transfer lists outside the
    // manager's thread.
    m_parallelTransfers = qBound(1, count, int(MaxParallelTransfers));
    // A higher limit lets waiting transfers start now.
    QMetaObject::invokeMethod(
        this, [this] { startWaitingTransfers(); }, Qt::QueuedConnection);
}

bool ConnectionManager::onOwnThread() const
{
    return QThread::currentThread() == thread();
}

// Worked case: "Stage/Left" cleans to "Stage_Left", which differs from the trimmed original, so
// the serial number is cleaned and used instead. A name with only surrounding spaces, such as "
// Foo ", keeps "Foo". Blank names and names of dots only, such as "..", also fall back to the
// serial number, and if that is empty too, the fixed name RY512 is used.
QString ConnectionManager::downloadFolderName(const QString& deviceName, const QString& sn)
{
    // The name comes from an unauthenticated discovery reply.
    auto clean = [](const QString& text) {
        QString name;
        for (const QChar c : text) {
            const bool bad
                = c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7f;
            name.append(bad ? QLatin1Char('_') : c);
        }
        name = name.trimmed();
        bool onlyDots = true;
        for (const QChar c : name)
            onlyDots = onlyDots && c == QLatin1Char('.');
        return onlyDots ? QString() : name; // also empty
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
    // Both calls are queued to the command client in this order, so the connection request is
    // handled before the message. This works from any thread.
    QMetaObject::invokeMethod(m_tcpClient, "connectToHost", Qt::QueuedConnection, Q_ARG(QString, host));
    QMetaObject::invokeMethod(m_tcpClient, "sendDatagram", Qt::QueuedConnection, Q_ARG(QByteArray, message));
}

void ConnectionManager::sendCommand(const QString& host, quint8 code)
{
    sendQueued(host, DeviceCommands::single(DeviceCommands::Code(code)));
}

void ConnectionManager::searchDevices()
{
    // Runs only on the manager's thread; a call from elsewhere posts itself there and returns.
    if (!onOwnThread()) {
        QMetaObject::invokeMethod(this, &ConnectionManager::searchDevices, Qt::QueuedConnection);
        return;
    }
    // The records the transfers were started for are about to go.
    finishAllTransfers(tr("A new device search interrupted the transfer"));
    // Each waiting control packet is reported as not sent before the waiting list is dropped.
    for (auto it = m_pendingControls.cbegin(); it != m_pendingControls.cend(); ++it)
        emit notification(true, tr("Device control"),
            tr("The packet for device %1 was not sent: a new device search started").arg(it.key()));
    m_pendingControls.clear();
    // With the address map empty, login answers from earlier devices are ignored until they are
    // found again.
    m_hosts.clear();
    QPointer<DeviceManager> manager(m_deviceManager);
    // The removal runs on the device manager's thread and checks through a guarded pointer that
    // the manager still exists when it runs.
    QMetaObject::invokeMethod(
        m_deviceManager,
        [manager] {
            if (manager)
                manager->removeAllDevices();
        },
        Qt::QueuedConnection);
    m_tcpClient->disconnectFromHost();
    m_discoverySender->send();
}

void ConnectionManager::addDiscoveredDevice(QByteArray devName, QByteArray sn, uint8_t dmxChannel, QString ip)
{
    qCDebug(lcDiscovery) << "device:" << devName;
    const QString name = QString::fromUtf8(devName);
    auto* device = new Device(name, name, QString::fromUtf8(sn), ip);
    // The DMX channel from the discovery reply becomes the record's new DMX value.
    device->foundDevice()->newDmx = dmxChannel;
    // parseAuthenticationResponse later finds the address here by serial number. A later reply
    // with the same serial number replaces the address.
    m_hosts.insert(device->sn(), ip);
    // The record belongs to the GUI thread from the start.
    device->moveToThread(m_deviceManager ? m_deviceManager->thread() : qApp->thread());
    emit deviceFound(device);
}

void ConnectionManager::authenticateDevice(QString host, QString password)
{
    qCDebug(lcTcp) << "Try login to player...";
    // The message is built in the caller's thread; only the host and the bytes go to the queued
    // call.
    const QByteArray message = DeviceCommands::login(password);
    QMetaObject::invokeMethod(
        this, [this, host, message] { sendQueued(host, message); }, Qt::QueuedConnection);
}

void ConnectionManager::parseAuthenticationResponse(bool succedded, QByteArray sn)
{
    qCInfo(lcTcp) << "device(sn):" << sn << "authenticated:" << succedded;
    // Only success is acted on, and only for a serial number found by discovery. The GetNetwork
    // command then sent is answered through networkConfigurationReceived, which reaches
    // setNetworkConfiguration and onNetworkConfiguration.
    if (!succedded)
        return;
    const QString ip = m_hosts.value(QString::fromUtf8(sn));
    if (ip.isEmpty()) {
        qCWarning(lcTcp) << "login answer from a device not listed:" << sn;
        return;
    }
    QPointer<DeviceManager> manager(m_deviceManager);
    QMetaObject::invokeMethod(
        m_deviceManager,
        [manager, sn] {
            if (manager)
                manager->markDeviceAsAuthenticated(sn);
        },
        Qt::QueuedConnection);
    emit deviceLoggedIn();
    sendCommand(ip, DeviceCommands::GetNetwork);
    qCDebug(lcTcp) << "Try getting network configuration for:" << sn;
}

void ConnectionManager::sendNewNetworkConfiguration(const Device* device)
{
    if (!device || !device->networkConfiguration())
        return;
    const DeviceNetworkConfiguration* config = device->networkConfiguration();
    // Built in the caller's thread, where the record lives, so the queued call carries only the
    // host and the message bytes.
    const QByteArray message
        = DeviceCommands::setNetwork(config->ip(), config->gw(), quint8(config->mask()), config->dhcp(), device->sn());
    const QString host = device->ip();
    QMetaObject::invokeMethod(
        this,
        [this, host, message] {
            // Already on the manager's thread, so the client is called directly, connect first and
            // then send.
            m_tcpClient->connectToHost(host);
            m_tcpClient->sendDatagram(message);
        },
        Qt::QueuedConnection);
}

void ConnectionManager::sendNewPassword(QString host, QString oldPassword, QString newPassword)
{
    const QByteArray message = DeviceCommands::changePassword(oldPassword, newPassword);
    QMetaObject::invokeMethod(
        this, [this, host, message] { sendQueued(host, message); }, Qt::QueuedConnection);
}

void ConnectionManager::rebootDevice(QVector<QString> targets)
{
    const QByteArray message = DeviceCommands::single(DeviceCommands::Reboot);
    // The command client moves to the next host only once the previous one has answered.
    auto send = [this, targets, message] {
        for (const QString& host : targets) {
            m_tcpClient->connectToHost(host);
            m_tcpClient->sendDatagram(message);
        }
    };
    // The sends happen directly on the manager's own thread; otherwise the whole loop is posted,
    // keeping the hosts in the order of targets.
    if (onOwnThread())
        send();
    else
        QMetaObject::invokeMethod(this, send, Qt::QueuedConnection);
}

// ---- control packets ----

void ConnectionManager::controlDevice(QVector<Device*> devices, QByteArray packet)
{
    // Values copied from each record in the caller's thread, so the queued work needs no Device
    // pointer. Null entries are skipped.
    struct Target {
        QString sn;
        QString ip;
        quint16 port;
    };
    QVector<Target> targets;
    for (Device* device : devices) {
        if (device)
            targets.append({device->sn(), device->ip(), device->udpControlPort()});
    }
    QMetaObject::invokeMethod(
        this,
        [this, targets, packet] {
            for (const Target& t : targets) {
                if (t.port != 0) {
                    sendControl(t.sn, t.ip, t.port, packet);
                    continue;
                }
                // Port 0 would not reach the player: ask for its configuration first.
                const quint64 id = ++m_nextId;
                m_pendingControls.insert(t.sn, {t.ip, packet, id});
                sendCommand(t.ip, DeviceCommands::GetNetwork);
                const QString sn = t.sn;
                // After ControlPortWaitMs, the timer skips the packet only if the map entry is
                // still the one it was set for. An answered entry has already been taken out by
                // onNetworkConfiguration.
                QTimer::singleShot(ControlPortWaitMs, this, [this, sn, id] {
                    if (m_pendingControls.value(sn).id == id)
                        skipControl(sn, tr("the device did not tell its control port"));
                });
            }
        },
        Qt::QueuedConnection);
}

void ConnectionManager::sendControl(const QString& sn, const QString& ip, quint16 port, const QByteArray& packet)
{
    // A fresh socket per packet. The result of writeDatagram (-1 on failure) is only logged; no
    // notification follows.
    QUdpSocket socket;
    const qint64 sent = socket.writeDatagram(packet, QHostAddress(ip), port);
    qCDebug(lcTcp) << "control: sent" << sent << "bytes to" << sn << ip << port;
}

void ConnectionManager::skipControl(const QString& sn, const QString& reason)
{
    m_pendingControls.remove(sn);
    qCWarning(lcTcp) << "control: skipped" << sn << reason;
    emit notification(true, tr("Device control"), tr("Device %1 was skipped: %2").arg(sn, reason));
}

void ConnectionManager::onNetworkConfiguration(const QByteArray& snBytes, uint16_t port)
{
    const QString sn = QString::fromUtf8(snBytes);
    // Every network configuration answer comes here; only serial numbers with a waiting packet
    // matter.
    if (!m_pendingControls.contains(sn))
        return;
    // Taking the entry out before sending means the wait timer later finds nothing to skip. A port
    // of 0 in the answer drops the packet with a notice instead.
    const PendingControl pending = m_pendingControls.take(sn);
    if (port == 0) {
        emit notification(
            true, tr("Device control"), tr("Device %1 was skipped: %2").arg(sn, tr("the device has no control port")));
        return;
    }
    sendControl(sn, pending.ip, port, pending.packet);
}

// ---- transfers ----

void ConnectionManager::emitQueued(const QString& sn, bool ok, const QString& reason)
{
    // Queued, so listeners hear of the failure only after the caller has returned, even when no
    // transfer record exists.
    QMetaObject::invokeMethod(
        this, [this, sn, ok, reason] { emit transferFinished(sn, ok, reason); }, Qt::QueuedConnection);
}

// Searches only the running transfers; a waiting one is not found by id, sn or host.
ConnectionManager::TransferPtr ConnectionManager::transferById(quint64 id) const
{
    for (const TransferPtr& t : m_running) {
        if (t->id == id)
            return t;
    }
    return {};
}

ConnectionManager::TransferPtr ConnectionManager::transferBySn(const QString& sn) const
{
    // Returns the first match. beginTransfer keeps at most one transfer per serial number.
    for (const TransferPtr& t : m_running) {
        if (t->sn == sn)
            return t;
    }
    return {};
}

QVector<ConnectionManager::TransferPtr> ConnectionManager::transfersOn(const QString& host) const
{
    QVector<TransferPtr> found;
    for (const TransferPtr& t : m_running) {
        if (t->ip == host)
            found << t;
    }
    return found;
}

void ConnectionManager::beginTransfer(Transfer next)
{
    // One transfer per player: the commands of two would interleave on its connection.
    for (const TransferPtr& waiting : QVector<TransferPtr>(m_waiting)) {
        if (waiting->sn == next.sn)
            finishTransfer(waiting, false, tr("Another transfer was started"));
    }
    if (const TransferPtr earlier = transferBySn(next.sn))
        finishTransfer(earlier, false, tr("Another transfer was started"));

    // Ids are never reused, so the FTP and timer callbacks that hold only an id cannot reach a
    // later transfer.
    next.id = ++m_nextId;
    auto t = TransferPtr::create(next);
    // A failure set by the caller is placed among the running ones only so that finishTransfer
    // takes it as not yet ended. It leaves at once and frees its place again.
    if (!t->failure.isEmpty()) {
        // Ends at once without taking a place among the running ones.
        m_running << t;
        finishTransfer(t, false, t->failure);
        return;
    }
    m_waiting << t;
    startWaitingTransfers();
}

void ConnectionManager::startWaitingTransfers()
{
    // Waiting transfers start in the order they came. startTransfer can end a transfer at once,
    // which calls this method again; the condition is checked on every round, so the limit still
    // holds.
    while (!m_waiting.isEmpty() && m_running.size() < m_parallelTransfers) {
        const TransferPtr t = m_waiting.takeFirst();
        m_running << t;
        startTransfer(t);
    }
}

FtpClient* ConnectionManager::makeFtpClient(const TransferPtr& t)
{
    // The client is a child of the manager. Every callback captures only the transfer id and looks
    // the transfer up again.
    auto* ftp = new FtpClient(this);
    ftp->setPort(m_ftpPort);
    ftp->setTimeout(m_ftpTimeoutMs);
    const quint64 id = t->id;
    // Reports of a client whose transfer has ended are dropped: transferById finds nothing.
    connect(ftp, &FtpClient::transferFailed, this, [this, id](QString reason) {
        if (const TransferPtr running = transferById(id))
            running->lastFtpError = reason;
    });
    connect(ftp, &FtpClient::transferProgress, this, [this, id](double progress) {
        if (transferById(id))
            emit ftpTransferProgress(progress);
    });
    connect(ftp, &FtpClient::bytesTransferred, this, [this, id](qint64 done, qint64 total) {
        if (const TransferPtr running = transferById(id))
            onBytesTransferred(running, done, total);
    });
    connect(ftp, &FtpClient::filesUploaded, this, [this, id](bool ok, QString) {
        if (const TransferPtr running = transferById(id))
            onFilesUploaded(running, ok);
    });
    connect(ftp, &FtpClient::filesDownloaded, this, [this, id](bool ok, QString path) {
        if (const TransferPtr running = transferById(id))
            onFilesDownloaded(running, ok, path);
    });
    t->ftp = ftp;
    return ftp;
}

void ConnectionManager::startTransfer(const TransferPtr& t)
{
    const quint64 id = t->id;
    // When the timer fires outside the FTP stage, the transfer ends with the command client's
    // no-answer text; the FTP stage relies on the FTP client's own time-out.
    t->stageTimer = new QTimer(this);
    t->stageTimer->setSingleShot(true);
    t->stageTimer->setInterval(CommandStageTimeoutMs);
    connect(t->stageTimer, &QTimer::timeout, this, [this, id] {
        const TransferPtr running = transferById(id);
        if (running && running->stage != Transfer::Ftp)
            finishTransfer(running, false, TcpClient::noAnswerText());
    });
    // Label and Upload wait for their command to be written, Download waits for the player's file
    // list, and Background goes straight to FTP.
    switch (t->kind) {
    case Transfer::Label:
        setStage(t, Transfer::AwaitWritten);
        sendQueued(t->ip, t->labelMessage);
        break;
    case Transfer::Upload:
        setStage(t, Transfer::AwaitWritten);
        sendCommand(t->ip, DeviceCommands::UploadStarting);
        break;
    case Transfer::Background: {
        // The image is copied into a folder of this transfer under the fixed name SKINDEFAULT.jpg,
        // and that copy is what is sent. A bad folder, an empty path or a failed copy ends the
        // transfer before any connection.
        t->tempDir = QSharedPointer<QTemporaryDir>::create();
        const QString target = QStringLiteral("%1/SKINDEFAULT.jpg").arg(t->tempDir->path());
        if (!t->tempDir->isValid() || t->sourcePath.isEmpty() || !PlayerFiles::copyReplacing(t->sourcePath, target)) {
            qCWarning(lcFtp) << "Cannot copy file to:" << target;
            finishTransfer(t, false, tr("The background image cannot be read"));
            return;
        }
        setStage(t, Transfer::Ftp);
        makeFtpClient(t)->sendFile(t->ip, target);
        break;
    }
    case Transfer::Download:
        setStage(t, Transfer::AwaitList);
        sendCommand(t->ip, DeviceCommands::FileList);
        break;
    case Transfer::None:
        finishTransfer(t, false, tr("Nothing to transfer"));
        break;
    }
}

void ConnectionManager::setStage(const TransferPtr& t, Transfer::Stage stage)
{
    t->stage = stage;
    // There is no timer before startTransfer has made one or after finishTransfer has deleted it;
    // only the stage changes then.
    if (!t->stageTimer)
        return;
    // The Ftp and Idle stages stop the timer. Any other stage restarts it, scaled by the number of
    // running transfers; three running transfers give three times CommandStageTimeoutMs.
    if (stage == Transfer::Ftp || stage == Transfer::Idle) {
        t->stageTimer->stop();
        return;
    }
    // A command waits on the shared command connection behind those of the other running players,
    // each bounded by the command client's own time-outs.
    t->stageTimer->start(CommandStageTimeoutMs * qMax(1, m_running.size()));
}

void ConnectionManager::finishTransfer(const TransferPtr& t, bool ok, const QString& reason)
{
    // Removal from either list is the single-end guard: a second call for the same transfer finds
    // it in neither and returns without emitting anything.
    const bool wasRunning = m_running.removeOne(t);
    if (!wasRunning && !m_waiting.removeOne(t))
        return; // already ended
    if (t->stageTimer) {
        t->stageTimer->stop();
        t->stageTimer->deleteLater();
        t->stageTimer = nullptr;
    }
    if (t->ftp) {
        // Leaves the FTP connection closed; nothing more comes from it.
        t->ftp->disconnect(this);
        t->ftp->abort();
        t->ftp->deleteLater();
        t->ftp = nullptr;
    }
    // The private copies (config.ini, the background) are removed before anyone hears that the transfer
    // ended, not when the last queued reference to it happens to go.
    t->tempDir.reset();
    qCInfo(lcFtp) << "transfer finished:" << t->sn << ok << reason;
    if (t->kind == Transfer::Download) {
        // On failure the path is "/config.ini", as the folder part is empty. configDownloaded
        // comes before transferFinished, the order TransferResults depends on.
        const QString config = QStringLiteral("%1/config.ini").arg(ok ? t->filesPath : QString());
        emit configDownloaded(ok, config);
    } else {
        emit fileSent(ok);
    }
    emit transferFinished(t->sn, ok, reason);
    // Only a running transfer frees a place for a waiting one.
    if (wasRunning)
        startWaitingTransfers();
}

void ConnectionManager::finishAllTransfers(const QString& reason)
{
    // The waiting list is emptied first, so ending the running ones, which starts waiting
    // transfers, cannot start one of them. Each waiting transfer is then put back alone just
    // before it is ended.
    const QVector<TransferPtr> waiting = m_waiting;
    m_waiting.clear();
    const QVector<TransferPtr> running = m_running;
    for (const TransferPtr& t : running)
        finishTransfer(t, false, reason);
    for (const TransferPtr& t : waiting) {
        m_waiting << t; // so that finishTransfer takes it as one not ended yet
        finishTransfer(t, false, reason);
    }
}

void ConnectionManager::abortTransfer()
{
    if (!onOwnThread()) {
        QMetaObject::invokeMethod(this, &ConnectionManager::abortTransfer, Qt::QueuedConnection);
        return;
    }
    // Ends every waiting and running transfer with the cancellation reason.
    finishAllTransfers(cancelledReason());
}

void ConnectionManager::abortTransferOf(QString sn)
{
    if (!onOwnThread()) {
        QMetaObject::invokeMethod(
            this, [this, sn] { abortTransferOf(sn); }, Qt::QueuedConnection);
        return;
    }
    // Ends the waiting and the running transfer of this serial number, if any.
    for (const TransferPtr& t : QVector<TransferPtr>(m_waiting)) {
        if (t->sn == sn)
            finishTransfer(t, false, cancelledReason());
    }
    if (const TransferPtr t = transferBySn(sn))
        finishTransfer(t, false, cancelledReason());
}

void ConnectionManager::abandonTransfer(QString sn)
{
    qCInfo(lcFtp) << "transfer abandoned:" << sn;
    // Only reports a queued failure for the serial number; it does not touch the transfer lists.
    emitQueued(sn, false, tr("The device is no longer in the device list"));
}

void ConnectionManager::uploadFiles(Device* device)
{
    qCDebug(lcFtp) << "Try upload files...";
    if (!device) {
        emitQueued(QString(), false, tr("The device is no longer in the device list"));
        return;
    }
    // Runs in the caller's thread: the record's chosen configuration, DMX value and label are read
    // here, and only the filled Transfer goes to the queued beginTransfer.
    const QSharedPointer<FoundDevice> record = device->foundDevice();
    Transfer next;
    next.kind = Transfer::Upload;
    next.sn = device->sn();
    next.ip = device->ip();
    next.deviceName = device->deviceName();
    const QString configuration = record->newConfiguration;
    const qint32 dmx = record->newDmx;
    const QString label = record->newLabel;

    if (configuration.isEmpty()) {
        qCDebug(lcFtp) << "Empty config selected!";
        next.failure = tr("No configuration is chosen for the device");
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
            next.files = m_playerFiles->filesForUpload(configuration, next.tempDir->path());
        // An invalid temporary folder leaves the file list empty, which also sets the failure.
        if (next.files.isEmpty())
            next.failure = tr("The configuration \"%1\" cannot be prepared for upload").arg(configuration);
    }
    // Built in every case; startTransfer sends it only for the Label kind.
    next.labelMessage = DeviceCommands::setLabel(dmx, label);
    QMetaObject::invokeMethod(
        this, [this, next] { beginTransfer(next); }, Qt::QueuedConnection);
}

void ConnectionManager::uploadBackground(QString host, QString path)
{
    qCDebug(lcFtp) << "Try upload background file...";
    const Device* device = m_deviceManager ? m_deviceManager->deviceByHost(host) : nullptr;
    Transfer next;
    next.kind = Transfer::Background;
    // For an address not in the device list, the outcome is reported under the address instead of
    // a serial number.
    next.sn = device ? device->sn() : host;
    next.ip = host;
    next.sourcePath = path;
    QMetaObject::invokeMethod(
        this, [this, next] { beginTransfer(next); }, Qt::QueuedConnection);
}

void ConnectionManager::requestDownloadFiles(QString host)
{
    const Device* device = m_deviceManager ? m_deviceManager->deviceByHost(host) : nullptr;
    if (!device) {
        emitQueued(host, false, tr("The device is no longer in the device list"));
        return;
    }
    Transfer next;
    next.kind = Transfer::Download;
    next.sn = device->sn();
    next.ip = host;
    next.deviceName = device->deviceName();
    // The device's files folder is the base; saveReceivedFiles makes the player's own folder
    // inside it.
    next.filesPath = device->files()->path();
    QMetaObject::invokeMethod(
        this, [this, next] { beginTransfer(next); }, Qt::QueuedConnection);
}

void ConnectionManager::saveReceivedFiles(QByteArray sn, QVector<QByteArray> files)
{
    qCDebug(lcFtp) << "Try to download file from:" << sn << "...";
    const TransferPtr t = transferBySn(QString::fromUtf8(sn));
    // A file list is accepted only by a Download waiting in AwaitList. Lists that come late or
    // unasked for are logged and dropped.
    if (!t || t->kind != Transfer::Download || t->stage != Transfer::AwaitList) {
        qCInfo(lcFtp) << "file list nobody waits for:" << sn;
        return;
    }
    const QString base = t->filesPath;
    if (base.isEmpty() || !QFileInfo(base).isDir()) {
        finishTransfer(t, false, tr("Cannot create a folder for the device in %1").arg(base));
        return;
    }
    const QString made
        = PlayerFiles::createUniqueDirectory(base + QLatin1Char('/'), downloadFolderName(t->deviceName, t->sn));
    const QString baseReal = QFileInfo(base).canonicalFilePath();
    const QString madeReal = QFileInfo(made).canonicalFilePath();
    // The folder name derives from the discovery reply, so after links are resolved the new folder
    // must lie strictly inside the base. For example, base /data and new folder /data/Player pass
    // because "/data/Player" starts with "/data/".
    if (baseReal.isEmpty() || madeReal.isEmpty() || !madeReal.startsWith(baseReal + QLatin1Char('/'))) {
        finishTransfer(t, false, tr("Cannot create a folder for the device in %1").arg(base));
        return;
    }
    // From here filesPath names the player's own folder, which finishTransfer uses for the
    // config.ini path.
    t->filesPath = made;
    setStage(t, Transfer::Ftp);
    makeFtpClient(t)->getFiles(t->ip, files, made);
}

void ConnectionManager::onMessageWritten(const QString& host, quint8 code)
{
    for (const TransferPtr& t : transfersOn(host)) {
        // Only UploadFinished restarts the answer wait. A command for another player on the same
        // host does not.
        if (t->stage == Transfer::AwaitAnswer && code == DeviceCommands::UploadFinished && t->stageTimer) {
            // The wait for the answer counts from the moment the command left, not from the moment
            // it was queued behind other players' commands.
            t->stageTimer->start(CommandStageTimeoutMs);
            continue;
        }
        if (t->stage != Transfer::AwaitWritten)
            continue;
        // A label transfer needs no answer: it succeeds as soon as its message has been written.
        if (t->kind == Transfer::Label && code == DeviceCommands::SetLabel) {
            finishTransfer(t, true);
            continue;
        }
        if (t->kind == Transfer::Upload && code == DeviceCommands::UploadStarting) {
            // The player gets a moment between the announcement and the FTP connection.
            setStage(t, Transfer::Pause);
            const quint64 id = t->id;
            QTimer::singleShot(UploadPauseMs, this, [this, id] {
                const TransferPtr running = transferById(id);
                // The pause may outlive the transfer or see it moved on; only a transfer still in
                // Pause goes on to FTP.
                if (!running || running->stage != Transfer::Pause)
                    return;
                setStage(running, Transfer::Ftp);
                makeFtpClient(running)->sendFiles(running->ip, running->files);
            });
        }
    }
}

void ConnectionManager::onBytesTransferred(const TransferPtr& t, qint64 done, qint64 total)
{
    // Many small blocks a second per player: the window needs a few reports, and always the last.
    const qint64 now = m_clock.elapsed();
    // A negative lastProgressMs lets the first report through, and a report with done equal to
    // total always passes. Reports closer together than ProgressIntervalMs are dropped.
    if (t->lastProgressMs >= 0 && now - t->lastProgressMs < ProgressIntervalMs && done < total)
        return;
    t->lastProgressMs = now;
    emit transferProgress(t->sn, done, total);
}

void ConnectionManager::onFilesUploaded(const TransferPtr& t, bool ok)
{
    // Uploads and backgrounds both finish their FTP stage here. On success UploadFinished is sent
    // and onPlayerAnswer ends the transfer when the player answers.
    if (t->stage != Transfer::Ftp || (t->kind != Transfer::Upload && t->kind != Transfer::Background))
        return;
    if (!ok) {
        finishTransfer(t, false, tr("File transfer failed: %1").arg(t->lastFtpError));
        return;
    }
    setStage(t, Transfer::AwaitAnswer);
    sendCommand(t->ip, DeviceCommands::UploadFinished);
}

void ConnectionManager::onFilesDownloaded(const TransferPtr& t, bool ok, const QString& path)
{
    if (t->kind != Transfer::Download || t->stage != Transfer::Ftp)
        return;
    if (!ok) {
        finishTransfer(t, false, tr("File transfer failed: %1").arg(t->lastFtpError));
        return;
    }
    // Success also requires a config.ini in the folder the FTP client reports.
    if (!QFileInfo(QStringLiteral("%1/config.ini").arg(path)).isFile()) {
        finishTransfer(t, false, tr("The device sent no config.ini"));
        return;
    }
    finishTransfer(t, true);
}

void ConnectionManager::onPlayerAnswer(bool ok)
{
    // The answer belongs to the connection it came on.
    for (const TransferPtr& t : transfersOn(m_tcpClient->currentHost())) {
        if (t->stage == Transfer::AwaitAnswer)
            finishTransfer(t, ok, ok ? QString() : tr("The device did not accept the files"));
    }
}

void ConnectionManager::onConnectionFailed(const QString& host)
{
    // Control packets waiting on the unreachable host are dropped with a notice each.
    for (auto it = m_pendingControls.begin(); it != m_pendingControls.end();) {
        if (it->ip == host) {
            const QString sn = it.key();
            it = m_pendingControls.erase(it);
            emit notification(true, tr("Device control"),
                tr("Device %1 was skipped: %2").arg(sn, tr("the device cannot be reached")));
        } else {
            ++it;
        }
    }
    for (const TransferPtr& t : transfersOn(host)) {
        // Transfers already in FTP keep going; only their command stages depend on this
        // connection.
        if (t->stage != Transfer::Ftp)
            finishTransfer(t, false, tr("The device cannot be reached"));
    }
}

void ConnectionManager::onUnauthorized(const QString& host)
{
    QStringList refused;
    for (auto it = m_pendingControls.cbegin(); it != m_pendingControls.cend(); ++it) {
        if (it->ip == host)
            refused << it.key();
    }
    for (const QString& sn : refused)
        skipControl(sn, tr("not logged in"));
    // Every transfer on the host ends here, including one in its FTP stage.
    for (const TransferPtr& t : transfersOn(host))
        finishTransfer(t, false, tr("The device refused the command: log in first"));
}
