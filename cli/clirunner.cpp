/*
 * Runs one command-line command against players on the network and reports through the report
 * object. First it checks local files, then finds players by broadcast search and/or direct
 * requests to named addresses, matching each new row of the found-devices model to a target. It
 * then works through the found targets one at a time: login, then waiting for the network
 * settings, then the command itself, with a watchdog on each waiting stage. Uploads and downloads
 * with more than one parallel slot are only logged in during that pass and are then handed to the
 * connection manager together. Answers arrive queued from the network thread, and each handler
 * checks the stage and the player so that late or foreign answers are dropped.
 */
#include "clirunner.h"

#include "baseservices.h"
#include "changepasswordaction.h"
#include "cliarguments.h"
#include "configfileslist.h"
#include "connectionmanager.h"
#include "controldeviceaction.h"
#include "controlpacket.h"
#include "device.h"
#include "deviceactionqueue.h"
#include "devicecommands.h"
#include "devicefiles.h"
#include "devicemanager.h"
#include "devicenetworkconfiguration.h"
#include "discoverysender.h"
#include "founddevicemodel.h"
#include "loginaction.h"
#include "playerfiles.h"
#include "receiveaction.h"
#include "ryconfig.h"
#include "sendaction.h"
#include "tcpclient.h"

#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonArray>
#include <QPointer>
#include <QUdpSocket>

#include <cmath>

namespace {
// Sent as the new configuration name when an upload carries no configuration file and changes only
// label and DMX address.
const QString kUnselected = QStringLiteral("UNSELECTED");
}

int CliRunner::commandWaitMs()
{
    // The wait for a command covers a full connect timeout plus a reply timeout, with five seconds
    // of margin.
    return TcpClient::ConnectTimeoutMs + TcpClient::ReplyTimeoutMs + 5000;
}

CliRunner::CliRunner(const CliOptions& options, CliReport* report, QObject* parent)
    : QObject(parent)
    , m_options(options)
    , m_report(report)
{
    // Both timers are single-shot. The search timer ends the search once the timeout has passed
    // without every named player being found.
    m_searchTimer.setSingleShot(true);
    connect(&m_searchTimer, &QTimer::timeout, this, &CliRunner::endSearch);
    m_watchdog.setSingleShot(true);
    connect(&m_watchdog, &QTimer::timeout, this, &CliRunner::onWatchdog);
}

CliRunner::~CliRunner()
{
    // The network thread goes first, with it every queued call into this object.
    m_services.reset();
}

bool CliRunner::prepare(QString* error)
{
    // Only an upload with a configuration file needs local checks here. An upload without one
    // sends only the label and DMX values.
    if (m_options.command == CliOptions::Command::Upload && !m_options.configPath.isEmpty()) {
        const QFileInfo file(m_options.configPath);
        m_config = std::make_unique<RyConfig>();
        if (!file.isFile() || !file.isReadable() || !m_config->readFromFile(file.absoluteFilePath())) {
            *error = tr("Cannot read the configuration %1").arg(m_options.configPath);
            return false;
        }
        if (m_options.labelGiven)
            m_config->setDeviceName(m_options.label);
        // A DMX value of zero or below means none was given, and the configuration's channel is
        // kept.
        if (m_options.dmx > 0)
            m_config->setChannel(quint16(m_options.dmx));
        QVector<QString> media;
        const QString placeholder = RyConfig::placeholder();
        for (const QString& track : m_config->tracks()) {
            if (track != placeholder)
                media << track;
        }
        PlayerFiles::resolveRelativePaths(m_config->filePath(), media);
        QStringList missing;
        for (const QString& path : qAsConst(media)) {
            const QFileInfo info(path);
            if (!info.isFile())
                missing << path;
            // A size is recorded for every medium, including missing ones, so that fileAt sees the
            // media in upload order.
            m_mediaSizes << info.size();
        }
        if (!missing.isEmpty()) {
            *error = tr("Media files of the configuration are missing: %1").arg(missing.join(QStringLiteral(", ")));
            return false;
        }
        // The upload count includes the configuration itself. For example, three media make four
        // files.
        m_uploadFileCount = media.size() + 1; // config.ini first
    }
    if (m_options.command == CliOptions::Command::Download) {
        m_downloadDir = QFileInfo(m_options.downloadDir).absoluteFilePath();
        if (!QDir().mkpath(m_downloadDir) || !QFileInfo(m_downloadDir).isWritable()) {
            *error = tr("Cannot write to the folder %1").arg(m_options.downloadDir);
            return false;
        }
    }
    return true;
}

void CliRunner::start()
{
    QString error;
    if (!prepare(&error)) {
        m_report->error(error);
        // A local problem is reported before any network work and exits with status 2, unlike
        // player failures, which give 1.
        finish(2);
        return;
    }
    for (const QString& given : qAsConst(m_options.players)) {
        Target target;
        target.given = given;
        // A name that parses as an IPv4 address is matched by address; anything else is treated as
        // a serial number.
        target.byAddress = CliArguments::isIpv4Address(given);
        if (target.byAddress)
            target.address = given;
        else
            target.serial = given;
        m_targets.append(target);
    }

    // The services and their network thread are created only after the local checks pass. All
    // signal connections are made before the search starts, so no early answer is lost.
    m_services = std::make_unique<BaseServices>(BaseServices::Network::OwnThread);
    ConnectionManager* manager = m_services->connectionManager();
    if (m_config) {
        m_services->configFiles()->append(new RyConfig(*m_config));
    }

    // Everything from the network thread arrives queued, in the order it was sent.
    connect(manager, &ConnectionManager::notification, this,
        [this](bool failure, QString, QString text) { onNotification(failure, text); });
    connect(manager, &ConnectionManager::transferFinished, this, &CliRunner::onTransferFinished);
    connect(manager, &ConnectionManager::configDownloaded, this, &CliRunner::onConfigDownloaded);
    connect(manager, &ConnectionManager::ftpTransferProgress, this, &CliRunner::onTransferProgress);
    connect(manager, &ConnectionManager::transferProgress, this, &CliRunner::onPlayerProgress);
    TcpClient* client = manager->commandClient();
    connect(client, &TcpClient::loginSucceeded, this, &CliRunner::onLoginAnswer);
    connect(client, &TcpClient::networkConfigurationReceived, this,
        [this](QByteArray sn, QByteArray, QByteArray, uint8_t, bool, uint16_t) { onNetworkConfiguration(sn); });
    connect(client, &TcpClient::connectionFailed, this, &CliRunner::onConnectionFailed);
    connect(client, &TcpClient::unauthorized, this, &CliRunner::onUnauthorized);
    connect(client, &TcpClient::startSearchDevice, this, &CliRunner::onAcknowledged);
    connect(client, &TcpClient::filesListReceived, this, &CliRunner::onFilesList);
    // The device manager has taken a found player when its row appears.
    connect(m_services->foundDevices(), &FoundDeviceModel::rowsInserted, this,
        [this](const QModelIndex&, int first, int last) { onRowsInserted(first, last); });

    startSearch();
}

// ---- finding the players ----

void CliRunner::startSearch()
{
    setStage(Stage::Search);
    // A broadcast is needed for --all, for discovery, or when any player is named by serial.
    // Players named only by address are reached by direct requests alone.
    bool broadcast = m_options.all || m_options.command == CliOptions::Command::Discover;
    for (const Target& target : qAsConst(m_targets))
        broadcast = broadcast || !target.byAddress;
    if (broadcast) {
        // The timeout is shown in seconds, so 3000 ms appears as "3".
        m_report->step(tr("Searching for players (%1 s)").arg(m_options.timeoutMs / 1000.0));
        m_services->connectionManager()->searchDevices();
    }
    // After the search has cleared the device list, or its answers would go with it.
    afterNetworkPass([this] { sendDirectRequests(); });
    // The timer runs even when broadcast is skipped, so unanswered direct requests still end the
    // search.
    m_searchTimer.start(m_options.timeoutMs);
}

void CliRunner::sendDirectRequests()
{
    // One discovery request is sent to each player named by address, and none to players named by
    // serial.
    QUdpSocket socket;
    for (const Target& target : qAsConst(m_targets)) {
        // Only that player answers; its reply reaches the listener like any other.
        if (target.byAddress)
            socket.writeDatagram(
                DiscoverySender::request(), QHostAddress(target.address), DiscoverySender::RequestPort);
    }
}

void CliRunner::onRowsInserted(int first, int last)
{
    // Rows added after the search has ended are ignored.
    if (m_stage != Stage::Search)
        return;
    const FoundDeviceModel* model = m_services->foundDevices();
    for (int row = first; row <= last; ++row) {
        const QString sn = model->serialNumber(row);
        const QString address = model->address(row);
        const QModelIndex index = model->index(row);
        const QString name = model->data(index, FoundDeviceModel::DeviceName).toString();
        const int dmx = model->data(index, FoundDeviceModel::NewDmx).toInt();
        bool taken = false;
        // The row goes to every unfound target it matches. A player named both by serial and by
        // address fills both targets, and startTransfers later rejects the duplicate.
        for (Target& target : m_targets) {
            if (target.found || (target.byAddress ? target.address != address : target.serial != sn))
                continue;
            target.found = true;
            target.serial = sn;
            target.address = address;
            target.name = name;
            target.dmx = dmx;
            taken = true;
        }
        // Unmatched players are added only with --all or discovery, and only if their serial is
        // not already listed.
        if (!taken && (m_options.all || m_options.command == CliOptions::Command::Discover)) {
            bool known = false;
            for (const Target& target : qAsConst(m_targets))
                known = known || target.serial == sn;
            if (!known) {
                Target target;
                target.found = true;
                target.serial = sn;
                target.address = address;
                target.name = name;
                target.dmx = dmx;
                m_targets.append(target);
            }
        }
    }
    // With named players only, the search ends as soon as each one is found. With --all or
    // discovery, it always waits for the timeout.
    if (!m_options.all && m_options.command != CliOptions::Command::Discover && allFound())
        endSearch();
}

bool CliRunner::allFound() const
{
    for (const Target& target : m_targets) {
        if (!target.found)
            return false;
    }
    return true;
}

void CliRunner::endSearch()
{
    // Guards against running twice, for example after an early end followed by the timer, or after
    // an interrupt.
    if (m_stage != Stage::Search)
        return;
    m_searchTimer.stop();
    setStage(Stage::Idle);
    const QString seconds = QString::number(m_options.timeoutMs / 1000.0);
    if (m_options.command == CliOptions::Command::Discover) {
        QVector<CliReport::Player> found;
        for (const Target& target : qAsConst(m_targets))
            found.append(target);
        m_report->printFound(found);
        finish(0);
        return;
    }
    // No targets at all means nobody answered a broadcast-only search, which is reported as an
    // overall failure with exit status 1.
    if (m_targets.isEmpty()) {
        finish(m_report->printSummary({}, tr("No player answered the device search within %1 s").arg(seconds)));
        return;
    }
    for (Target& target : m_targets) {
        if (target.found)
            continue;
        target.reason = target.byAddress ? tr("No player answered at %1 within %2 s").arg(target.address, seconds)
                                         : tr("Not found by the device search within %1 s").arg(seconds);
        // Unfound targets keep found false, so nextPlayer skips them, but they still appear in the
        // final summary with this reason.
        m_report->playerFailed(target);
    }
    // Starting at -1 lets nextPlayer's pre-increment land on the first target.
    m_current = -1;
    nextPlayer();
}

// ---- one player after another ----

CliRunner::Target* CliRunner::current()
{
    // Returns null before the first target, where the index is -1, and after the last, where it
    // equals the size.
    return m_current >= 0 && m_current < m_targets.size() ? &m_targets[m_current] : nullptr;
}

bool CliRunner::isCurrent(const QByteArray& sn) const
{
    return m_current >= 0 && m_current < m_targets.size() && m_targets.at(m_current).serial == QString::fromUtf8(sn);
}

Device* CliRunner::currentDevice() const
{
    if (m_current < 0 || m_current >= m_targets.size())
        return nullptr;
    // The device is looked up by serial each time, because the device manager may have dropped it
    // since the search.
    return m_services->deviceManager()->deviceBySn(m_targets.at(m_current).serial.toUtf8());
}

QString CliRunner::position() const
{
    return position(m_current);
}

QString CliRunner::position(int index) const
{
    // Gives a 1-based progress prefix. For example, index 1 of five targets gives "[2/5] "
    // followed by the title.
    return QStringLiteral("[%1/%2] %3").arg(index + 1).arg(m_targets.size()).arg(m_targets.at(index).title());
}

bool CliRunner::waitsOnCommand() const
{
    return m_stage == Stage::Login || m_stage == Stage::AwaitNetwork || m_stage == Stage::Command;
}

void CliRunner::setStage(Stage stage)
{
    m_stage = stage;
    // Each waiting stage restarts the watchdog with the full command wait. The Transfer stage has
    // no watchdog unless interrupt starts one.
    if (stage == Stage::Login || stage == Stage::AwaitNetwork || stage == Stage::Command)
        m_watchdog.start(commandWaitMs());
    else
        m_watchdog.stop();
}

void CliRunner::afterNetworkPass(std::function<void()> then)
{
    QPointer<CliRunner> self(this);
    // The first queued call runs on the connection manager's thread after everything already
    // queued there, and it then queues the callback back to this object. The callback therefore
    // sees the effects of earlier network work. It is skipped if the runner has been destroyed.
    QMetaObject::invokeMethod(
        m_services->connectionManager(),
        [self, then] {
            if (self)
                QMetaObject::invokeMethod(self.data(), then, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void CliRunner::interrupt()
{
    if (m_finished)
        return;
    // A second interrupt stops at once. The running player and any running transfers are marked
    // failed, and the index is moved to the last target so that nextPlayer goes straight to the
    // summary. startTransfers refuses after an interrupt.
    if (m_interrupted) {
        m_report->error(tr("Stopped without waiting for the running player"));
        if (Target* target = current(); target && m_stage != Stage::Idle) {
            target->ok = false;
            target->reason = tr("Interrupted before the player answered");
        }
        for (Target& target : m_targets) {
            if (!target.transferring)
                continue;
            target.transferring = false;
            target.ok = false;
            target.reason = tr("Interrupted before the transfer ended");
        }
        setStage(Stage::Idle);
        m_current = m_targets.size() - 1;
        nextPlayer();
        return;
    }
    m_interrupted = true;
    m_report->error(tr("Interrupted: players not yet begun are left out"));
    switch (m_stage) {
    case Stage::Search:
        // Players already found are still visited, but nextPlayer marks each one that has no
        // result as not begun.
        m_searchTimer.stop();
        setStage(Stage::Idle);
        m_current = -1;
        nextPlayer();
        return;
    case Stage::Transfer:
        // Every running and waiting transfer ends as failed ("cancelled"); their ends are still
        // waited for, though not for long.
        m_services->connectionManager()->abortTransfer();
        // The five seconds also become the watchdog interval, so onWatchdog reports "No answer
        // within 5 s" and ends every transfer still open.
        m_watchdog.start(5000);
        return;
    case Stage::Idle:
        return; // the next player is about to be looked at
    default:
        // Login, waiting for the network settings, and command stages fail only the current
        // player.
        fail(tr("Interrupted before the player answered"));
        return;
    }
}

void CliRunner::nextPlayer()
{
    if (m_finished)
        return;
    if (m_interrupted) {
        for (Target& target : m_targets) {
            // Targets that already failed keep their reason. Only those with no result are set
            // unfound, so the loop below passes over them.
            if (!target.ok && target.reason.isEmpty()) {
                target.found = false;
                target.reason = tr("Not begun: interrupted");
            }
        }
    }
    while (++m_current < m_targets.size()) {
        if (m_targets.at(m_current).found)
            break;
    }
    if (m_current >= m_targets.size()) {
        // In batched mode, passing the last target starts the transfers once. The summary comes
        // when they have all ended.
        if (startTransfers())
            return;
        QVector<CliReport::Player> players;
        for (const Target& target : qAsConst(m_targets))
            players.append(target);
        finish(m_report->printSummary(players, m_interrupted ? tr("Interrupted") : QString()));
        return;
    }
    // Clears the error of a previous player, so it is not reused as the reason for this player's
    // connection failure.
    m_lastError.clear();
    startLogin();
}

void CliRunner::startLogin()
{
    Target* target = current();
    if (!currentDevice()) {
        fail(tr("The device is no longer in the device list"));
        return;
    }
    m_report->step(tr("%1: logging in").arg(position()));
    setStage(Stage::Login);
    // Without --password, the player's serial number is used as its password.
    const QString password = m_options.passwordGiven ? m_options.password : target->serial;
    m_services->actionQueue()->addAction(new LoginAction(qMakePair(target->address, password)));
}

void CliRunner::onLoginAnswer(bool ok, const QByteArray& sn)
{
    if (m_stage != Stage::Login || !isCurrent(sn))
        return;
    if (!ok) {
        fail(tr("Wrong password"));
        return;
    }
    // Logged in; the connection manager asks for the network settings at once.
    setStage(Stage::AwaitNetwork);
}

void CliRunner::onNetworkConfiguration(const QByteArray& sn)
{
    if (m_stage != Stage::AwaitNetwork || !isCurrent(sn))
        return;
    startCommand();
}

void CliRunner::startCommand()
{
    using C = CliOptions::Command;
    Target* target = current();
    Device* device = currentDevice();
    if (!device) {
        fail(tr("The device is no longer in the device list"));
        return;
    }
    DeviceActionQueue* queue = m_services->actionQueue();
    ConnectionManager* manager = m_services->connectionManager();
    switch (m_options.command) {
    case C::Login:
        // A login command succeeds as soon as the network settings have arrived.
        succeed();
        return;
    case C::SetPassword: {
        setStage(Stage::Command);
        // The old password defaults to the serial, as at login. The outcome arrives only as a
        // notification, handled in onNotification.
        const QString old = m_options.passwordGiven ? m_options.password : target->serial;
        queue->addAction(new ChangePasswordAction(std::make_tuple(target->address, old, m_options.newPassword)));
        return;
    }
    case C::SetNetwork: {
        const DeviceNetworkConfiguration* now = device->networkConfiguration();
        if (!now) {
            fail(tr("The device did not tell its network settings"));
            return;
        }
        setStage(Stage::Command);
        // The device manager hands the change on to the connection manager.
        if (m_options.dhcp)
            device->updateNetworkConfiguration(now->ip(), quint8(now->mask()), now->gw(), true);
        else
            device->updateNetworkConfiguration(m_options.ip, quint8(m_options.maskPrefix), m_options.gateway, false);
        return;
    }
    case C::Reboot:
        setStage(Stage::Command);
        manager->rebootDevice({target->address});
        return;
    case C::Files: {
        setStage(Stage::Command);
        TcpClient* client = manager->commandClient();
        // Both calls are queued on the client's thread in this order, so the file-list request
        // follows the connection. The answer arrives in onFilesList.
        QMetaObject::invokeMethod(client, "connectToHost", Qt::QueuedConnection, Q_ARG(QString, target->address));
        QMetaObject::invokeMethod(client, "sendDatagram", Qt::QueuedConnection,
            Q_ARG(QByteArray, DeviceCommands::single(DeviceCommands::FileList)));
        return;
    }
    case C::Upload:
    case C::Download:
        if (batched()) {
            // Its transfer starts with the others' once every player has been logged in to.
            target->loggedIn = true;
            m_report->step(tr("%1: logged in").arg(position()));
            endPlayer();
            return;
        }
        m_fileIndex = 0;
        m_lastShare = 0;
        // Only an upload with a configuration knows its file count in advance. A download learns
        // its count from the file list, and an upload without a configuration counts none.
        m_transferFileCount = m_options.command == C::Upload && m_config ? m_uploadFileCount : 0;
        m_downloadFolder.clear();
        setStage(Stage::Transfer);
        queue->addAction(transferAction(target, device));
        return;
    case C::Control: {
        if (device->udpControlPort() == 0) {
            fail(tr("The device has no control port"));
            return;
        }
        setStage(Stage::Command);
        const QByteArray packet
            = ControlPacket::build(m_options.playback, m_options.track, m_options.mode, m_options.volume);
        queue->addAction(new ControlDeviceAction({device}, packet));
        const int index = m_current;
        const quint16 port = device->udpControlPort();
        // Sent without answer: done once the network thread has sent it.
        afterNetworkPass([this, index, port, packet] {
            if (m_current != index || m_stage != Stage::Command)
                return;
            const QString hex = QString::fromLatin1(packet.toHex());
            current()->extra.insert(QStringLiteral("packet"), hex);
            current()->extra.insert(QStringLiteral("port"), port);
            succeed(tr("packet %1 sent to port %2").arg(hex).arg(port));
        });
        return;
    }
    default:
        fail(tr("Not a player command"));
        return;
    }
}

DeviceAction* CliRunner::transferAction(Target* target, Device* device)
{
    // The index comes from pointer arithmetic, so the target must be an element of the target
    // list.
    const int index = int(target - m_targets.data());
    if (m_options.command == CliOptions::Command::Download) {
        device->files()->setPath(m_downloadDir);
        // A target waiting for a free slot is announced later, at its first progress or file list.
        if (!target->waits)
            announceTransfer(index);
        return new ReceiveAction(target->address);
    }
    const QSharedPointer<FoundDevice> record = device->foundDevice();
    // The configuration name, label and DMX value are stored on the device record that the send
    // action uses.
    record->newConfiguration = m_config ? m_config->deviceName() : kUnselected;
    if (m_options.labelGiven)
        record->newLabel = m_options.label;
    if (m_options.dmx > 0)
        record->newDmx = m_options.dmx;
    target->fileCount = m_config ? m_uploadFileCount : 0;
    if (!target->waits)
        announceTransfer(index);
    return new SendAction(device);
}

void CliRunner::announceTransfer(int index)
{
    Target& target = m_targets[index];
    // Clearing the wait flag makes each transfer announced only once.
    target.waits = false;
    if (m_options.command == CliOptions::Command::Download) {
        m_report->step(tr("%1: fetching the files").arg(position(index)));
        return;
    }
    if (m_config) {
        m_report->step(tr("%1: sending %n file(s)", nullptr, m_uploadFileCount).arg(position(index)));
        return;
    }
    Device* device = m_services->deviceManager()->deviceBySn(target.serial.toUtf8());
    const QSharedPointer<FoundDevice> record = device ? device->foundDevice() : nullptr;
    if (record) {
        m_report->step(tr("%1: sending label \"%2\" and DMX address %3")
                           .arg(position(index), record->newLabel)
                           .arg(record->newDmx));
    }
}

// ---- several players at once ----

bool CliRunner::batched() const
{
    // Parallel transfers need more than one slot and apply only to uploads and downloads. Every
    // other command runs one player at a time.
    return m_options.parallel > 1
        && (m_options.command == CliOptions::Command::Upload || m_options.command == CliOptions::Command::Download);
}

int CliRunner::targetIndex(const QString& sn) const
{
    for (int i = 0; i < m_targets.size(); ++i) {
        // Only running transfers are searched, and the first match wins. That is what exposes a
        // player named twice.
        if (m_targets.at(i).transferring && m_targets.at(i).serial == sn)
            return i;
    }
    return -1;
}

bool CliRunner::startTransfers()
{
    // Returns false when there is nothing to start, so nextPlayer prints the summary instead. This
    // also holds on the second pass after the transfers have ended.
    if (!batched() || m_interrupted || m_transfersStarted)
        return false;
    QVector<int> ready;
    for (int i = 0; i < m_targets.size(); ++i) {
        if (m_targets.at(i).loggedIn)
            ready << i;
    }
    if (ready.isEmpty())
        return false;
    m_transfersStarted = true;
    // The total is kept as the denominator of the live line, "left of total".
    m_transferCount = ready.size();
    m_downloadFolder.clear();
    m_services->connectionManager()->setParallelTransfers(m_options.parallel);
    m_report->step(tr("Transferring to %n player(s), up to %1 at once", nullptr, ready.size())
                       .arg(qMin(m_options.parallel, int(ready.size()))));
    setStage(Stage::Transfer);
    // All count as running before the first can end.
    for (const int index : qAsConst(ready)) {
        m_targets[index].loggedIn = false;
        m_targets[index].transferring = true;
    }
    int handedOver = 0;
    for (const int index : qAsConst(ready)) {
        Target& target = m_targets[index];
        // Both targets of a doubly named player are marked transferring, but targetIndex returns
        // only the first. The second one therefore finds a different index and ends as failed.
        if (targetIndex(target.serial) != index) {
            // Named twice (by serial number and by address): a second transfer would end the first.
            endTransfer(index, false, tr("The player was named more than once"));
            continue;
        }
        Device* device = m_services->deviceManager()->deviceBySn(target.serial.toUtf8());
        if (!device) {
            endTransfer(index, false, tr("The device is no longer in the device list"));
            continue;
        }
        // The connection manager starts them in this order as places become free.
        target.waits = handedOver++ >= m_options.parallel;
        if (target.waits)
            m_report->step(tr("%1: waits for a free place").arg(position(index)));
        m_services->actionQueue()->addAction(transferAction(&target, device));
    }
    // Returns true even if every target ended as failed here. In that case the last endTransfer
    // has already queued nextPlayer.
    return true;
}

void CliRunner::endTransfer(int index, bool ok, const QString& reason)
{
    Target& target = m_targets[index];
    // Ignores targets that are not running, so endAllTransfers can simply walk every target.
    if (!target.transferring)
        return;
    target.transferring = false;
    target.ok = ok;
    if (ok) {
        if (m_options.command == CliOptions::Command::Download) {
            target.extra.insert(QStringLiteral("folder"), m_downloadFolder);
            target.details << tr("files in %1").arg(m_downloadFolder);
        }
        m_report->step(tr("%1: done").arg(position(index)));
    } else {
        target.reason = reason;
        m_report->playerFailed(target);
    }
    for (const Target& other : qAsConst(m_targets)) {
        if (other.transferring) {
            showTransfers();
            return;
        }
    }
    // The last transfer to end leaves the stage. nextPlayer then finds the index past the end and,
    // since the transfers have started, prints the summary.
    setStage(Stage::Idle);
    // Not from within the handler of the answer that ended this player.
    QMetaObject::invokeMethod(this, &CliRunner::nextPlayer, Qt::QueuedConnection);
}

void CliRunner::endAllTransfers(const QString& reason)
{
    for (int i = 0; i < m_targets.size(); ++i)
        endTransfer(i, false, reason);
}

void CliRunner::onWatchdog()
{
    // The interval is shown in whole seconds, so it reads 5 after an interrupt and the full
    // command wait otherwise.
    const QString reason = tr("No answer within %1 s").arg(m_watchdog.interval() / 1000);
    if (m_transfersStarted)
        endAllTransfers(reason);
    else
        fail(reason);
}

// Gives the 1-based file that the byte count has reached. For example, with media of 100 and 200
// bytes and 350 in total, the configuration is 50 bytes, so done 40 gives 1, done 120 gives 2, and
// done 300 or 350 gives 3.
int CliRunner::fileAt(qint64 done, qint64 total) const
{
    // config.ini goes first; it is made for the transfer, so its size is what the media leave over.
    qint64 end = total;
    for (const qint64 size : m_mediaSizes)
        end -= size;
    if (done < end || m_mediaSizes.isEmpty())
        return 1;
    for (int i = 0; i < m_mediaSizes.size(); ++i) {
        end += m_mediaSizes.at(i);
        if (done < end)
            return i + 2;
    }
    return m_mediaSizes.size() + 1;
}

void CliRunner::onPlayerProgress(const QString& sn, qint64 done, qint64 total)
{
    // Used only for parallel transfers. A single transfer reports through onTransferProgress
    // instead.
    if (!m_transfersStarted || m_stage != Stage::Transfer)
        return;
    const int index = targetIndex(sn);
    if (index < 0)
        return;
    Target& target = m_targets[index];
    if (target.waits)
        announceTransfer(index);
    // With an unknown total, a negative percent is raised to 0, so the target shows as moving
    // rather than waiting.
    target.percent = total > 0 ? int(qBound<qint64>(0, done * 100 / total, 100)) : qMax(target.percent, 0);
    // Upload sizes are known here, so the file is told by the bytes; a download's are not.
    if (m_options.command == CliOptions::Command::Upload && total > 0) {
        const int file = fileAt(done, total);
        // Prints one step for each file passed, so a jump across several files still lists each of
        // them.
        while (target.fileIndex < file) {
            ++target.fileIndex;
            m_report->step(tr("%1: file %2 of %3").arg(position(index)).arg(target.fileIndex).arg(target.fileCount));
        }
    }
    showTransfers();
}

void CliRunner::showTransfers()
{
    // The live summary exists only on a terminal. Elsewhere only the step lines appear.
    if (!m_report->terminal())
        return;
    int running = 0;
    QStringList parts;
    for (const Target& target : qAsConst(m_targets)) {
        if (!target.transferring)
            continue;
        ++running;
        // A negative percent means the transfer has no slot yet. It still counts as running but is
        // left out of the list.
        if (target.percent < 0)
            continue; // waits for a place
        const QString name = target.serial.isEmpty() ? target.title() : target.serial;
        if (target.fileIndex > 0)
            parts << tr("%1 file %2/%3 %4%").arg(name).arg(target.fileIndex).arg(target.fileCount).arg(target.percent);
        else if (target.fileCount > 0)
            parts << tr("%1 %2% of %n file(s)", nullptr, target.fileCount).arg(name).arg(target.percent);
        else
            parts << QStringLiteral("%1 %2%").arg(name).arg(target.percent);
    }
    if (parts.isEmpty())
        m_report->live(tr("%1 of %2 transfer(s) left, none moving yet").arg(running).arg(m_transferCount));
    else
        m_report->live(tr("%1 of %2 transfer(s) left: %3")
                           .arg(running)
                           .arg(m_transferCount)
                           .arg(parts.join(QStringLiteral(", "))));
}

void CliRunner::succeed(const QString& detail)
{
    Target* target = current();
    // A stage of Idle means the player has already ended, so a second, late answer for it changes
    // nothing.
    if (!target || m_stage == Stage::Idle)
        return;
    target->ok = true;
    if (!detail.isEmpty())
        target->details << detail;
    m_report->step(tr("%1: done").arg(position()));
    endPlayer();
}

void CliRunner::fail(const QString& reason)
{
    Target* target = current();
    if (!target || m_stage == Stage::Idle)
        return;
    target->ok = false;
    target->reason = reason;
    m_report->playerFailed(*target);
    endPlayer();
}

void CliRunner::endPlayer()
{
    // Leaving the stage stops the watchdog and makes the stage-checking handlers ignore further
    // answers for this player.
    setStage(Stage::Idle);
    // Not from within the handler of the answer that ended this player.
    QMetaObject::invokeMethod(this, &CliRunner::nextPlayer, Qt::QueuedConnection);
}

void CliRunner::finish(int exitCode)
{
    // The exit status is emitted only once, whatever path ends the run first.
    if (m_finished)
        return;
    m_finished = true;
    m_searchTimer.stop();
    m_watchdog.stop();
    emit finished(exitCode);
}

// ---- answers ----

void CliRunner::onNotification(bool error, const QString& text)
{
    if (error)
        m_lastError = text;
    // A password change is told only in words; its text names the player.
    if (m_options.command != CliOptions::Command::SetPassword || m_stage != Stage::Command)
        return;
    const Target* target = current();
    // The notification counts only if its text contains the current player's serial.
    if (!target || !text.contains(target->serial))
        return;
    if (error)
        fail(text);
    else
        succeed();
}

void CliRunner::onConnectionFailed(const QString& host)
{
    const Target* target = current();
    // Failures are taken only while waiting on a command, and only for the current player's
    // address.
    if (!waitsOnCommand() || !target || host != target->address)
        return;
    fail(m_lastError.isEmpty() ? tr("The device cannot be reached") : m_lastError);
}

void CliRunner::onUnauthorized(const QString& host)
{
    const Target* target = current();
    if (!waitsOnCommand() || !target || host != target->address)
        return;
    fail(tr("The device refused the command: not logged in"));
}

void CliRunner::onAcknowledged()
{
    // A network change or a reboot was accepted; only one player is ever waited on.
    if (m_stage != Stage::Command)
        return;
    if (m_options.command == CliOptions::Command::Reboot) {
        succeed(tr("restarting"));
    } else if (m_options.command == CliOptions::Command::SetNetwork) {
        Target* target = current();
        const QString detail = m_options.dhcp
            ? tr("address from DHCP")
            : tr("address now %1/%2, gateway %3").arg(m_options.ip).arg(m_options.maskPrefix).arg(m_options.gateway);
        if (target)
            target->extra.insert(QStringLiteral("network"), detail);
        succeed(detail);
    }
}

void CliRunner::onFilesList(const QByteArray& sn, const QVector<QByteArray>& files)
{
    // During parallel downloads, the list gives that player's file count for the live line and
    // announces it if it was waiting.
    if (m_transfersStarted && m_options.command == CliOptions::Command::Download) {
        const int index = targetIndex(QString::fromUtf8(sn));
        if (index >= 0) {
            if (m_targets.at(index).waits)
                announceTransfer(index);
            m_targets[index].fileCount = files.size();
            showTransfers();
        }
        return;
    }
    if (!isCurrent(sn))
        return;
    // A download starts with the list: it tells how many files the progress is counted in.
    if (m_options.command == CliOptions::Command::Download && m_stage == Stage::Transfer) {
        m_transferFileCount = files.size();
        return;
    }
    if (m_options.command != CliOptions::Command::Files || m_stage != Stage::Command)
        return;
    QJsonArray names;
    QStringList lines;
    for (const QByteArray& path : files) {
        // The player lists full paths; the file is known by its name.
        const QString name = QString::fromUtf8(path.mid(path.lastIndexOf('/') + 1));
        names.append(name);
        lines << name;
    }
    Target* target = current();
    target->extra.insert(QStringLiteral("files"), names);
    target->details << lines;
    succeed();
}

void CliRunner::onConfigDownloaded(bool ok, const QString& configPath)
{
    // Comes just before the transferFinished of the same player, with nothing between.
    if (m_stage != Stage::Transfer)
        return;
    // The folder of the downloaded configuration becomes the result folder. A failed configuration
    // leaves it empty.
    m_downloadFolder = ok ? QFileInfo(configPath).absolutePath() : QString();
}

void CliRunner::onTransferFinished(const QString& sn, bool ok, const QString& reason)
{
    if (m_transfersStarted) {
        const int index = targetIndex(sn);
        // In parallel mode the serial selects the target. Any answer for a target that is not
        // running is dropped.
        if (m_stage == Stage::Transfer && index >= 0)
            endTransfer(index, ok, reason);
        return;
    }
    if (m_stage != Stage::Transfer || !isCurrent(sn.toUtf8()))
        return;
    if (!ok) {
        fail(reason);
        return;
    }
    if (m_options.command == CliOptions::Command::Download) {
        current()->extra.insert(QStringLiteral("folder"), m_downloadFolder);
        succeed(tr("files in %1").arg(m_downloadFolder));
        return;
    }
    succeed();
}

void CliRunner::onTransferProgress(double share)
{
    // Several at once: each player's progress comes with its serial number instead.
    if (m_stage != Stage::Transfer || m_transfersStarted)
        return;
    const int count = m_transferFileCount;
    // Each file reports its own share of the set from 0 up; a smaller value starts the next file.
    if (m_fileIndex == 0 || share + 0.5 < m_lastShare) {
        ++m_fileIndex;
        // The known count is raised to the current file number, so the text never reads "file 5 of
        // 4".
        const QString file = count > 0 ? tr("file %1 of %2").arg(m_fileIndex).arg(qMax(m_fileIndex, count))
                                       : tr("file %1").arg(m_fileIndex);
        m_report->step(QStringLiteral("%1: %2").arg(position(), file));
    }
    m_lastShare = share;
    if (count > 0) {
        // The share is added to the whole files already done. For example, a count of 4 at file 3
        // with share 10 gives 50 plus 10, so 60 percent, clamped to 0 through 100.
        const double whole = qBound(0.0, (m_fileIndex - 1) * 100.0 / count + share, 100.0);
        m_report->live(tr("%1: file %2 of %3, %4%")
                           .arg(position())
                           .arg(m_fileIndex)
                           .arg(qMax(m_fileIndex, count))
                           .arg(int(std::floor(whole))));
    } else {
        m_report->live(tr("%1: file %2").arg(position()).arg(m_fileIndex));
    }
}
