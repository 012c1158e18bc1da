// Every player operation through the connection manager, on its own thread as in the program,
// against emulated players in the test network; checked against the players' event logs.
#include "changepasswordaction.h"
#include "configfileslist.h"
#include "connectionmanager.h"
#include "controldeviceaction.h"
#include "device.h"
#include "deviceactionqueue.h"
#include "devicefiles.h"
#include "devicemanager.h"
#include "devicenetworkconfiguration.h"
#include "loginaction.h"
#include "playeremulator.h"
#include "receiveaction.h"
#include "ryconfig.h"
#include "sendaction.h"
#include "sendbackgroundaction.h"
#include "signalrecorder.h"
#include "testservices.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

// Lowercase hex MD5 of the UTF-8 password, the form the emulator logs for a login and keeps as
// password_md5.
QByteArray md5Hex(const QString& password)
{
    return QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Md5).toHex();
}

// A configuration the emulated player accepts after 0x09.
QByteArray playerIni(const QString& name)
{
    // Minimal configuration text with the name as devname; tests also compare downloaded
    // config.ini files with it byte for byte.
    return QStringLiteral("[General]\ndevname=%1\nchannel=1\nudpport=5555\n\n[playlist]\nsize=85\n").arg(name).toUtf8();
}

// Deterministic bytes that differ by seed: byte i is seed + 7i + i/251, truncated to a char. For
// seed 1, bytes 0, 1 and 251 are 1, 8 and (1 + 1757 + 1) mod 256 = 223.
QByteArray pattern(int size, char seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char(seed + i * 7 + i / 251);
    return bytes;
}

// Returns the marker text when the file cannot be opened, so a missing file fails a comparison
// with real contents instead of matching an empty array.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}
} // namespace

// Uses one set of services for every test. Each test starts its own emulator, finds and logs in
// its players through the queue, runs actions, and compares the manager's signals with the
// emulator's event log.
class TestConnectionManager : public QObject {
    Q_OBJECT

    std::unique_ptr<TestServices> m_services;
    // These three pointers come from m_services and are used only while it exists; cleanupTestCase
    // resets it at the end.
    ConnectionManager* m_manager = nullptr;
    DeviceManager* m_devices = nullptr;
    DeviceActionQueue* m_queue = nullptr;
    // Holds the media files made by makeConfiguration and the per-kind download folders of
    // failures.
    QTemporaryDir m_media;
    // The temporary folder of this process only, so what the transfers leave there can be seen.
    QTemporaryDir m_privateTemp;
    // Counts the configurations made so far. Names, file names and pattern seeds derive from it,
    // and tests read it right after makeConfiguration to learn that configuration's number.
    int m_configs = 0;

    // Null when no record has the serial.
    Device* device(const QString& sn) { return m_devices->deviceBySn(sn.toUtf8()); }

    // Finds every player of `emu`; false when one is missing.
    bool search(PlayerEmulator& emu)
    {
        // The records of an earlier search go first; only new ones count.
        QVector<QPointer<Device>> earlier;
        // A QPointer turns null when its record is deleted, so replaced records stop matching.
        for (const QString& sn : emu.serials())
            earlier << QPointer<Device>(device(sn));
        // Queued, since the manager lives on the network thread.
        QMetaObject::invokeMethod(m_manager, "searchDevices", Qt::QueuedConnection);
        QElapsedTimer t;
        t.start();
        // Polls every 20 ms for up to 10 s while the event loop runs.
        while (t.elapsed() < 10000) {
            bool all = true;
            for (const QString& sn : emu.serials()) {
                Device* d = device(sn);
                // A serial counts only when its record exists and is none of the earlier ones. A
                // null earlier pointer never equals a found record, so deleted records do not
                // block success.
                all = all && d;
                for (const QPointer<Device>& old : qAsConst(earlier))
                    all = all && old != d;
            }
            if (all)
                return true;
            QTest::qWait(20);
        }
        return false;
    }

    // Queues a login with the player's address and password. It then waits up to 10 s for the
    // record to be logged in and to know its UDP control port.
    bool login(PlayerEmulator& emu, const QString& sn, const QString& password)
    {
        m_queue->addAction(new LoginAction(qMakePair(emu.address(sn), password)));
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 10000) {
            Device* d = device(sn);
            if (d && d->isLoggedIn() && d->udpControlPort() != 0)
                return true;
            QTest::qWait(20);
        }
        return false;
    }

    // A configuration with `files` media files of `size` bytes each; returns its name.
    QString makeConfiguration(int files, int size, QVector<QByteArray>* contents = nullptr)
    {
        // Names run Show 1, Show 2, and so on.
        const QString name = QStringLiteral("Show %1").arg(++m_configs);
        auto* config = new RyConfig;
        config->setDeviceName(name);
        QStringList tracks;
        for (int i = 0; i < files; ++i) {
            // Files are named c<configuration>-clip<i>.mp4, e.g. c3-clip1.mp4 for the second file
            // of the third configuration.
            const QString path = m_media.filePath(QStringLiteral("c%1-clip%2.mp4").arg(m_configs).arg(i));
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            // Seeded with i + m_configs, so files within and across configurations differ.
            const QByteArray bytes = pattern(size, char(i + m_configs));
            f.write(bytes);
            if (contents)
                contents->append(bytes);
            tracks << path;
        }
        config->setTracks(tracks);
        // Added to the global list so that a record's newConfiguration can name it later.
        ConfigFilesList::instance()->append(config);
        return name;
    }

    void setTimeouts(int connectMs, int replyMs, int ftpMs)
    {
        // Runs on the manager's thread and waits for it, so the new timeouts hold before the test
        // goes on.
        QMetaObject::invokeMethod(
            m_manager, [=] { m_manager->setTimeouts(connectMs, replyMs, ftpMs); }, Qt::BlockingQueuedConnection);
    }

    // Eight players of serial numbers `prefix` + 00..07, logged in; `change` may alter a profile.
    QStringList eightPlayers(
        PlayerEmulator& emu, const QString& prefix, const std::function<void(int, PlayerEmulator::Player&)>& change)
    {
        // Serials are the prefix plus a two-digit index, so SNP1 and 5 give SNP105, which keeps
        // them in ascending order.
        for (int i = 0; i < 8; ++i) {
            PlayerEmulator::Player p;
            p.serial = QStringLiteral("%1%2").arg(prefix).arg(i, 2, 10, QLatin1Char('0'));
            // Set before change runs; the login below always uses pw.
            p.password = "pw";
            change(i, p);
            emu.addPlayer(p);
        }
        // Any failure gives an empty list, which callers see as a size other than 8.
        if (!emu.start() || !search(emu))
            return {};
        for (const QString& sn : emu.serials()) {
            if (!login(emu, sn, "pw"))
                return {};
        }
        return emu.serials();
    }

    // Most players whose upload ran at the same time: from 0x0A to the answer to 0x09.
    static int mostAtOnce(PlayerEmulator& emu, const QStringList& serials)
    {
        // The largest number of players whose intervals, from upload-starting to an accept or a
        // reject, overlapped at one moment.
        return emu.overlap(serials, "tcp", "upload-starting", "tcp", {"upload-accepted", "upload-rejected"}).most;
    }

    // Most players whose files were being sent at the same time: from the file list to its last file.
    static int mostAtOnceDownloading(PlayerEmulator& emu, const QStringList& serials)
    {
        // The largest number of players whose intervals, from the file list to the last file-sent,
        // overlapped at one moment.
        return emu.overlap(serials, "tcp", "file-list", "ftp", {"file-sent"}).most;
    }

    // Outcomes stay single: nothing more arrives once the players are done.
    static void expectNoMore(SignalRecorder& spy, int count)
    {
        // Lets late queued signals arrive for 400 ms before counting.
        QTest::qWait(400);
        QCOMPARE(spy.size(), count);
    }

private slots:
    void initTestCase()
    {
        // The services as the application makes them: the connection manager on the network thread.
        m_services = std::make_unique<TestServices>();
        // Pointers into the services created above.
        m_devices = (*m_services)->deviceManager();
        m_queue = (*m_services)->actionQueue();
        m_manager = (*m_services)->connectionManager();
        QVERIFY(m_media.isValid());
        QVERIFY(m_privateTemp.isValid());
        // Points QDir::tempPath at a folder of this process alone, so files the transfers leave in
        // the temporary folder can be listed; the next line checks that Qt uses it.
        qputenv("TMPDIR", QFile::encodeName(m_privateTemp.path()));
        QCOMPARE(QDir::tempPath(), m_privateTemp.path());
    }

    void cleanupTestCase() { m_services.reset(); }

    // Runs before each test. It skips when the emulator cannot run here, and restores the default
    // timeouts and a single parallel transfer, which several tests change.
    void init()
    {
        QString why;
        if (!PlayerEmulator::available(&why))
            QSKIP(qPrintable(why));
        // Connect, reply and FTP timeouts, in milliseconds.
        setTimeouts(5000, 15000, 30000);
        m_manager->setParallelTransfers(1);
    }

    // One named player with a non-ASCII name and a DMX address plus four generated ones; each
    // found record must match the emulator's state.
    void searchFindsEveryPlayer()
    {
        PlayerEmulator emu;
        PlayerEmulator::Player p;
        p.name = QString::fromUtf8("Scena główna");
        p.serial = "SN000001";
        p.dmx = 200;
        emu.addPlayer(p);
        emu.addPlayers(4);
        QVERIFY2(emu.start(), qPrintable(emu.errorString()));
        QVERIFY(search(emu));
        // state() holds one object per player, with serial, name and dmx.
        for (const QJsonValue& v : emu.state()) {
            const QJsonObject player = v.toObject();
            Device* d = device(player.value("serial").toString());
            QVERIFY(d);
            QCOMPARE(d->deviceName(), player.value("name").toString());
            QCOMPARE(d->foundDevice()->newLabel, player.value("name").toString());
            QCOMPARE(d->foundDevice()->newDmx, player.value("dmx").toInt());
            QCOMPARE(d->ip(), emu.address(d->sn()));
            // Records belong to the GUI thread.
            QCOMPARE(d->thread(), QThread::currentThread());
            QCOMPARE(d->files()->thread(), QThread::currentThread());
        }
        QCOMPARE(device("SN000001")->deviceName(), QString::fromUtf8("Scena główna"));

        // A second search replaces the records.
        QPointer<Device> old = device("SN000001");
        // The QPointer to the old record turns null once the second search deletes it.
        QVERIFY(search(emu));
        QTRY_VERIFY(!old);
        QVERIFY(device("SN000001"));
    }

    void loginRightAndWrongPassword()
    {
        // With one right and one wrong password, only the right one logs in, sends its MD5 and
        // fetches the network configuration.
        PlayerEmulator emu;
        PlayerEmulator::Player right;
        right.serial = "SN000011";
        right.password = "right";
        right.udpPort = 6011;
        const QString a = emu.addPlayer(right);
        PlayerEmulator::Player other;
        other.serial = "SN000012";
        other.password = "other";
        const QString b = emu.addPlayer(other);
        QVERIFY2(emu.start(), qPrintable(emu.errorString()));
        QVERIFY(search(emu));

        // Queued recorders receive the manager's signals on this thread.
        SignalRecorder loggedIn(m_manager, &ConnectionManager::deviceLoggedIn, Qt::QueuedConnection);
        SignalRecorder notes(m_manager, &ConnectionManager::notification, Qt::QueuedConnection);
        QVERIFY(login(emu, a, "right"));
        QCOMPARE(loggedIn.size(), 1);
        // 6011 is the port given to this player, known to the record once it is logged in.
        QCOMPARE(device(a)->udpControlPort(), quint16(6011));
        QCOMPARE(device(a)->networkConfiguration()->ip(), emu.address(a));
        QCOMPARE(emu.events(a, "tcp", "login").size(), 1);
        QCOMPARE(emu.events(a, "tcp", "login").first().value("md5").toString().toUtf8(), md5Hex("right"));
        QCOMPARE(emu.events(a, "tcp", "get-network").size(), 1);

        m_queue->addAction(new LoginAction(qMakePair(emu.address(b), QString("wrong"))));
        QVERIFY(emu.waitForEvent(b, "tcp", "login-refused"));
        // The refused login shows up as a notification; the last one carries true first and the
        // text Login failed.
        QTRY_VERIFY(notes.size() >= 2);
        QCOMPARE(notes.last().at(0).toBool(), true);
        QCOMPARE(notes.last().at(1).toString(), QString("Login failed"));
        // Gives a late login signal time to arrive before checking that none came.
        QTest::qWait(300);
        QCOMPARE(loggedIn.size(), 1);
        QVERIFY(!device(b)->isLoggedIn());
        QCOMPARE(emu.events(b, "tcp", "get-network").size(), 0);
        QCOMPARE(emu.events(a, "tcp", "get-network").size(), 1);
    }

    void networkChangeThenSearch()
    {
        // A network change is sent and applied by the player. One search follows no sooner than
        // about 2.8 s later, and the player is then found at its new address.
        PlayerEmulator emu;
        PlayerEmulator::Player p;
        p.serial = "SN000021";
        p.password = "pw";
        const QString sn = emu.addPlayer(p);
        QVERIFY2(emu.start(), qPrintable(emu.errorString()));
        QVERIFY(search(emu));
        QVERIFY(login(emu, sn, "pw"));

        SignalRecorder searches(m_manager, &ConnectionManager::startSearchDevices, Qt::QueuedConnection);
        // Address, prefix length, gateway and DHCP off; the emulator logs each of them in
        // set-network.
        device(sn)->updateNetworkConfiguration("198.18.0.77", 16, "198.18.0.1", false);
        QVERIFY(emu.waitForEvent(sn, "tcp", "network-applied"));
        // Started only after network-applied, so the measured time is a lower bound of the delay.
        QElapsedTimer since;
        since.start();
        const auto change = emu.events(sn, "tcp", "set-network");
        QCOMPARE(change.size(), 1);
        QCOMPARE(change[0].value("ip").toString(), QString("198.18.0.77"));
        QCOMPARE(change[0].value("gateway").toString(), QString("198.18.0.1"));
        QCOMPARE(change[0].value("prefix").toInt(), 16);
        QCOMPARE(change[0].value("dhcp").toBool(), false);
        QCOMPARE(change[0].value("sn").toString(), sn);
        QVERIFY(searches.wait(5000));
        QVERIFY2(since.elapsed() >= 2800, qPrintable(QString::number(since.elapsed())));
        // Exactly one search in that time.
        QCOMPARE(searches.size(), 1);
        // The player is found at its new address by the search the window starts then.
        QVERIFY(emu.waitForEvent(sn, "player", "address-changed"));
        QVERIFY(search(emu));
        QTRY_COMPARE(device(sn)->ip(), QString("198.18.0.77"));
    }

    void passwordChange()
    {
        PlayerEmulator emu;
        PlayerEmulator::Player p;
        p.serial = "SN000031";
        p.password = "old";
        const QString sn = emu.addPlayer(p);
        QVERIFY2(emu.start(), qPrintable(emu.errorString()));
        QVERIFY(search(emu));
        QVERIFY(login(emu, sn, "old"));
        // The action carries the address, the old password and the new one; the emulator then
        // stores the new one's MD5 as password_md5.
        m_queue->addAction(new ChangePasswordAction(std::make_tuple(emu.address(sn), QString("old"), QString("n3w"))));
        QVERIFY(emu.waitForEvent(sn, "tcp", "password-changed"));
        QCOMPARE(emu.state(sn).at(0).toObject().value("password_md5").toString().toUtf8(), md5Hex("n3w"));
    }

    void rebootThreePlayers()
    {
        // Three players with a reboot delay passed to the emulator; each gets one reboot command,
        // and the manager starts one search per player.
        PlayerEmulator emu;
        emu.addPlayers(3);
        emu.setExtraArguments({"--reboot-seconds", "30"});
        QVERIFY2(emu.start(), qPrintable(emu.errorString()));
        QVERIFY(search(emu));
        QVector<QString> hosts;
        for (const QString& sn : emu.serials()) {
            // Players made by addPlayers are logged in here with their serial as the password.
            QVERIFY(login(emu, sn, sn));
            hosts << emu.address(sn);
        }
        SignalRecorder searches(m_manager, &ConnectionManager::startSearchDevices, Qt::QueuedConnection);
        // All three hosts go in one queued call.
        QMetaObject::invokeMethod(m_manager, "rebootDevice", Qt::QueuedConnection, Q_ARG(QVector<QString>, hosts));
        for (const QString& sn : emu.serials())
            QVERIFY(emu.waitForEvent(sn, "tcp", "reboot-accepted"));
        for (const QString& sn : emu.serials()) {
            const auto reboots = emu.events(sn, "tcp", "reboot");
            QCOMPARE(reboots.size(), 1);
            QCOMPARE(reboots[0].value("hex").toString(), QString("08"));
        }
        // Three searches within 6 s, one for each rebooted host.
        QTRY_COMPARE_WITH_TIMEOUT(searches.size(), 3, 6000);
    }

    void controlPacketsReachEachPort()
    {
        // Three players: a with its port known, b logged in but with its port cleared, c never
        // logged in. a and b still get the packet at their own ports; c is skipped and named in a
        // notification.
        PlayerEmulator emu;
        PlayerEmulator::Player known;
        known.serial = "SN000041";
        known.password = "pw";
        known.udpPort = 6041;
        const QString a = emu.addPlayer(known);
        PlayerEmulator::Player unknownPort;
        unknownPort.serial = "SN000042";
        unknownPort.password = "pw";
        unknownPort.udpPort = 6042;
        const QString b = emu.addPlayer(unknownPort);
        PlayerEmulator::Player notLoggedIn;
        notLoggedIn.serial = "SN000043";
        notLoggedIn.udpPort = 6043;
        const QString c = emu.addPlayer(notLoggedIn);
        QVERIFY2(emu.start(), qPrintable(emu.errorString()));
        QVERIFY(search(emu));
        QVERIFY(login(emu, a, "pw"));
        QVERIFY(login(emu, b, "pw"));
        // As before its network configuration arrived.
        device(b)->setUdpControlPort(0);

        SignalRecorder notes(m_manager, &ConnectionManager::notification, Qt::QueuedConnection);
        const QByteArray packet = QByteArray::fromHex("7279353132010300ff");
        // One action for all three records; the packet is compared only as hex.
        m_queue->addAction(new ControlDeviceAction({device(a), device(b), device(c)}, packet));
        QVERIFY(emu.waitForEvent(a, "control", "packet"));
        QVERIFY(emu.waitForEvent(b, "control", "packet"));
        for (const QString& sn : {a, b}) {
            const auto packets = emu.events(sn, "control", "packet");
            QCOMPARE(packets.size(), 1);
            QCOMPARE(packets[0].value("hex").toString().toUtf8(), packet.toHex());
        }
        // Each packet reaches the port configured for its player, including b, whose record held
        // port 0.
        QCOMPARE(emu.events(a, "control", "packet")[0].value("port").toInt(), 6041);
        QCOMPARE(emu.events(b, "control", "packet")[0].value("port").toInt(), 6042);
        // The player that cannot tell its port is skipped and the user told so.
        QTRY_VERIFY(!notes.isEmpty());
        QVERIFY(notes.last().at(2).toString().contains(c));
        QCOMPARE(emu.events(c, "control", "packet").size(), 0);
    }

    void uploadWithConfiguration()
    {
        // An announcement, then the files over FTP, then the finishing command. The player ends up
        // with config.ini plus the three clips, and the temporary folder is as it was.
        PlayerEmulator emu;
        PlayerEmulator::Player p;
        p.serial = "SN000051";
        p.password = "pw";
        const QString sn = emu.addPlayer(p);
        QVERIFY2(emu.start(), qPrintable(emu.errorString()));
        QVERIFY(search(emu));
        QVERIFY(login(emu, sn, "pw"));

        QVector<QByteArray> contents;
        // Three 200 KiB clips; contents keeps their bytes for the checks at the end.
        const QString config = makeConfiguration(3, 200 * 1024, &contents);
        device(sn)->foundDevice()->newConfiguration = config;
        // Snapshot of the private temporary folder before the transfer.
        const QStringList tempBefore = QDir(m_privateTemp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        QVERIFY(!tempBefore.contains("config.ini"));
        SignalRecorder finished(m_manager, &ConnectionManager::transferFinished, Qt::QueuedConnection);
        SignalRecorder sent(m_manager, &ConnectionManager::fileSent, Qt::QueuedConnection);
        SignalRecorder progress(m_manager, &ConnectionManager::ftpTransferProgress, Qt::QueuedConnection);
        // Queued through the meta-object, where other tests call addAction directly, so both paths
        // get used.
        QMetaObject::invokeMethod(
            m_queue, "addAction", Qt::QueuedConnection, Q_ARG(DeviceAction*, new SendAction(device(sn))));
        QVERIFY(finished.wait(20000));
        // transferFinished carries the serial, success and an empty reason.
        QCOMPARE(finished[0], (QVariantList {sn, true, QString()}));
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0][0].toBool(), true);
        QVERIFY(!progress.isEmpty());

        // 0x0A, then the files over FTP, then 0x09; the player accepted them.
        const auto tcp = emu.events(sn, "tcp");
        const auto ftp = emu.events(sn, "ftp", "file-received");
        const auto starting = emu.events(sn, "tcp", "upload-starting");
        const auto finishing = emu.events(sn, "tcp", "upload-finished");
        QCOMPARE(starting.size(), 1);
        QCOMPARE(finishing.size(), 1);
        QCOMPARE(emu.events(sn, "tcp", "upload-accepted").size(), 1);
        // config.ini first, then the three clips.
        QCOMPARE(ftp.size(), 4);
        QCOMPARE(ftp[0].value("name").toString(), QString("config.ini"));
        const auto ftpConnect = emu.events(sn, "ftp", "connect");
        QVERIFY(!ftpConnect.isEmpty());
        // The announcement comes before the FTP connection in the emulator's sequence numbers.
        QVERIFY(starting[0].value("seq").toInt() < ftpConnect[0].value("seq").toInt());
        // 0x09 follows the last file's upload command (the player may log a file's arrival later).
        const auto stores = emu.events(sn, "ftp", "command");
        // Sequence number of the last STOR command, or -1 when there is none.
        int lastStore = -1;
        for (const QJsonObject& c : stores) {
            if (c.value("cmd").toString() == "STOR")
                lastStore = c.value("seq").toInt();
        }
        QVERIFY(lastStore > 0);
        QVERIFY(lastStore < finishing[0].value("seq").toInt());
        // The pause between the announcement and the FTP connection.
        QVERIFY2(ftpConnect[0].value("t").toDouble() - starting[0].value("t").toDouble() >= 0.095,
            qPrintable(QString::number(ftpConnect[0].value("t").toDouble() - starting[0].value("t").toDouble())));
        const QDir home(emu.homeDir(sn));
        for (int i = 0; i < contents.size(); ++i)
            QCOMPARE(readAll(home.filePath(QStringLiteral("c%1-clip%2.mp4").arg(m_configs).arg(i))), contents[i]);
        QVERIFY(readAll(home.filePath("config.ini")).contains("devname="));
        // config.ini was written into a folder of this transfer, not under a fixed name, and is gone with it.
        QCOMPARE(QDir(m_privateTemp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), tempBefore);
        expectNoMore(finished, 1);
        // Still a single fileSent after the quiet wait.
        QCOMPARE(sent.size(), 1);
    }

    void uploadWithoutConfiguration()
    {
        // UNSELECTED means no files are sent. Only the label change goes over TCP, with no FTP
        // connection and no announcement.
        PlayerEmulator emu;
        PlayerEmulator::Player p;
        p.serial = "SN000061";
        p.password = "pw";
        const QString sn = emu.addPlayer(p);
        QVERIFY2(emu.start(), qPrintable(emu.errorString()));
        QVERIFY(search(emu));
        QVERIFY(login(emu, sn, "pw"));
        // A reference into the record's found-device data, changed before the action is queued.
        FoundDevice& record = *device(sn)->foundDevice();
        record.newConfiguration = "UNSELECTED";
        record.newLabel = "Foyer east";
        record.newDmx = 300;
        SignalRecorder finished(m_manager, &ConnectionManager::transferFinished, Qt::QueuedConnection);
        SignalRecorder sent(m_manager, &ConnectionManager::fileSent, Qt::QueuedConnection);
        m_queue->addAction(new SendAction(device(sn)));
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished[0], (QVariantList {sn, true, QString()}));
        QCOMPARE(sent.size(), 1);
        QVERIFY(emu.waitForEvent(sn, "tcp", "set-label"));
        const auto label = emu.events(sn, "tcp", "set-label");
        QCOMPARE(label.size(), 1);
        // The text follows three leading bytes and is padded with 23 zero bytes: 10 characters
        // plus 23 gives 33.
        QCOMPARE(label[0].value("hex").toString().toUtf8(),
            (QByteArray::fromHex("022c00") + "Foyer east" + QByteArray(23, '\0')).toHex());
        QCOMPARE(emu.events(sn, "ftp", "connect").size(), 0);
        QCOMPARE(emu.events(sn, "tcp", "upload-starting").size(), 0);
        expectNoMore(finished, 1);
    }

    void backgroundUpload()
    {
        // The chosen image reaches the player as SKINDEFAULT.jpg, followed by one finishing
        // command.
        PlayerEmulator emu;
        PlayerEmulator::Player p;
        p.serial = "SN000071";
        p.password = "pw";
        // The player already holds a configuration.
        p.files.insert("config.ini", playerIni("Lobby"));
        const QString sn = emu.addPlayer(p);
        QVERIFY2(emu.start(), qPrintable(emu.errorString()));
        QVERIFY(search(emu));
        QVERIFY(login(emu, sn, "pw"));
        const QString image = m_media.filePath("holiday.jpg");
        const QByteArray bytes = pattern(50000, 3);
        {
            QFile f(image);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        device(sn)->backgroundFiles()->setPath(image);
        SignalRecorder finished(m_manager, &ConnectionManager::transferFinished, Qt::QueuedConnection);
        SignalRecorder sent(m_manager, &ConnectionManager::fileSent, Qt::QueuedConnection);
        QMetaObject::invokeMethod(
            m_queue, "addAction", Qt::QueuedConnection, Q_ARG(DeviceAction*, new SendBackgroundAction(device(sn))));
        QVERIFY(finished.wait(15000));
        QCOMPARE(finished[0], (QVariantList {sn, true, QString()}));
        QCOMPARE(sent.size(), 1);
        // The image's bytes arrive unchanged under the fixed name.
        QCOMPARE(readAll(QDir(emu.homeDir(sn)).filePath("SKINDEFAULT.jpg")), bytes);
        QCOMPARE(emu.events(sn, "tcp", "upload-finished").size(), 1);
        expectNoMore(finished, 1);
    }

    void downloadIntoPlayerFolders()
    {
        // Downloads a, b, then a again into one folder. a's folder takes its name, and b's unsafe
        // name ../escaped falls back to its serial. a's second download gets Stage(1) rather than
        // overwriting Stage.
        PlayerEmulator emu;
        PlayerEmulator::Player plain;
        plain.name = "Stage";
        plain.serial = "SN000081";
        plain.password = "pw";
        plain.files.insert("config.ini", playerIni("Stage"));
        plain.files.insert("a.mp4", pattern(70000, 1));
        const QString a = emu.addPlayer(plain);
        PlayerEmulator::Player hostile;
        hostile.name = "../escaped";
        hostile.serial = "SN000082";
        hostile.password = "pw";
        hostile.files.insert("config.ini", playerIni("x"));
        const QString b = emu.addPlayer(hostile);
        QVERIFY2(emu.start(), qPrintable(emu.errorString()));
        QVERIFY(search(emu));
        QVERIFY(login(emu, a, "pw"));
        QVERIFY(login(emu, b, "pw"));

        // outer surrounds the target, so anything written beside the target can be seen.
        QTemporaryDir outer;
        const QString target = outer.filePath("downloads");
        QVERIFY(QDir().mkpath(target));
        SignalRecorder finished(m_manager, &ConnectionManager::transferFinished, Qt::QueuedConnection);
        SignalRecorder configs(m_manager, &ConnectionManager::configDownloaded, Qt::QueuedConnection);
        // One download at a time, each waiting for its own end before the next starts.
        for (const QString& sn : {a, b, a}) {
            // Each record is given the target before its action runs.
            device(sn)->files()->setPath(target);
            const int before = finished.size();
            m_queue->addAction(new ReceiveAction(emu.address(sn)));
            QTRY_COMPARE_WITH_TIMEOUT(finished.size(), before + 1, 15000);
            QCOMPARE(finished.last(), (QVariantList {sn, true, QString()}));
        }
        QCOMPARE(configs.size(), 3);
        QCOMPARE(configs[0], (QVariantList {true, target + "/Stage/config.ini"}));
        QCOMPARE(configs[1], (QVariantList {true, target + "/SN000082/config.ini"}));
        QCOMPARE(configs[2], (QVariantList {true, target + "/Stage(1)/config.ini"}));
        QCOMPARE(readAll(target + "/Stage/a.mp4"), pattern(70000, 1));
        QCOMPARE(readAll(target + "/Stage/config.ini"), playerIni("Stage"));
        QCOMPARE(readAll(target + "/SN000082/config.ini"), playerIni("x"));
        // Nothing beside the chosen folder.
        QCOMPARE(QDir(outer.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList {"downloads"});
        expectNoMore(finished, 3);
    }

    // Eight players, four at once, all asked for together: each receives exactly its own files
    // between its own 0x0A and 0x09, each has one outcome, and the one that rejects fails alone.
    void parallelUploadsToEightPlayers()
    {
        PlayerEmulator emu;
        // Index of the player told to reject uploads.
        const int rejecting = 5;
        const QStringList serials = eightPlayers(emu, "SNP1", [](int i, PlayerEmulator::Player& p) {
            p.ftpRate = 2e6; // slow players, as in the field: the transfers overlap
            if (i == rejecting)
                p.faults = QJsonObject {{"reject_uploads", true}};
        });
        // Eight logged-in players, or an empty list when setup failed.
        QCOMPARE(serials.size(), 8);
        QMap<QString, int> configOf;
        QMap<QString, QVector<QByteArray>> contentsOf;
        for (const QString& sn : serials) {
            QVector<QByteArray> contents;
            // Each player gets its own configuration, so configOf maps its serial to the number in
            // its file names.
            device(sn)->foundDevice()->newConfiguration = makeConfiguration(2, 300 * 1024, &contents);
            configOf.insert(sn, m_configs);
            contentsOf.insert(sn, contents);
        }
        m_manager->setParallelTransfers(4);
        // Read back so the limit is known to hold before the actions run.
        QCOMPARE(m_manager->parallelTransfers(), 4);
        SignalRecorder finished(m_manager, &ConnectionManager::transferFinished, Qt::QueuedConnection);
        SignalRecorder sent(m_manager, &ConnectionManager::fileSent, Qt::QueuedConnection);
        SignalRecorder progress(m_manager, &ConnectionManager::transferProgress, Qt::QueuedConnection);
        for (const QString& sn : serials)
            m_queue->addAction(new SendAction(device(sn)));
        // Waits up to 30 s for eight outcomes.
        QVERIFY(finished.waitFor(8, 30000));

        QMap<QString, QVariantList> outcomes;
        for (int i = 0; i < finished.size(); ++i)
            outcomes.insert(finished[i][0].toString(), finished[i]);
        // QMap keys are sorted, and serials SNP100 to SNP107 already are; with eight outcomes
        // recorded, eight equal keys mean one outcome per player.
        QCOMPARE(outcomes.keys(), serials); // one each, for every player
        for (int i = 0; i < 8; ++i) {
            const QVariantList& outcome = outcomes.value(serials[i]);
            // Only the rejecting player fails, and only it carries a reason.
            QCOMPARE(outcome[1].toBool(), i != rejecting);
            QCOMPARE(outcome[2].toString().isEmpty(), i != rejecting);
        }
        // fileSent fires for all eight, the failed one included.
        QCOMPARE(sent.size(), 8);

        for (const QString& sn : serials) {
            const auto starting = emu.events(sn, "tcp", "upload-starting");
            const auto finishing = emu.events(sn, "tcp", "upload-finished");
            const auto ftpConnect = emu.events(sn, "ftp", "connect");
            QCOMPARE(starting.size(), 1);
            QCOMPARE(finishing.size(), 1);
            QCOMPARE(ftpConnect.size(), 1);
            // Sequence bounds of this player's announcement and finishing command.
            const int from = starting[0].value("seq").toInt();
            const int to = finishing[0].value("seq").toInt();
            QVERIFY(from < ftpConnect[0].value("seq").toInt());
            QStringList stored;
            for (const QJsonObject& c : emu.events(sn, "ftp", "command")) {
                if (c.value("cmd").toString() != "STOR")
                    continue;
                stored << c.value("arg").toString();
                // Every STOR falls between this player's own two commands.
                QVERIFY2(from < c.value("seq").toInt() && c.value("seq").toInt() < to, qPrintable(sn));
            }
            const int n = configOf.value(sn);
            // The order the uploads go out in: config.ini, then clips 0 and 1.
            const QStringList own {
                "config.ini", QStringLiteral("c%1-clip0.mp4").arg(n), QStringLiteral("c%1-clip1.mp4").arg(n)};
            QCOMPARE(stored, own);
            const QDir home(emu.homeDir(sn));
            // Sorted listings compare contents, since the directory order is not the upload order.
            QStringList there = home.entryList(QDir::Files);
            there.sort();
            QStringList expected = own;
            expected.sort();
            QCOMPARE(there, expected);
            for (int i = 0; i < 2; ++i)
                QCOMPARE(readAll(home.filePath(own[i + 1])), contentsOf.value(sn)[i]);
            QVERIFY(readAll(home.filePath("config.ini")).contains("devname="));
            // Each player's own progress, ending with all of its bytes.
            qint64 done = -1;
            qint64 total = -1;
            for (int i = 0; i < progress.size(); ++i) {
                if (progress[i][0].toString() == sn) {
                    done = progress[i][1].toLongLong();
                    total = progress[i][2].toLongLong();
                }
            }
            QVERIFY2(total >= 2 * 300 * 1024 && done == total,
                qPrintable(QStringLiteral("%1 %2 %3").arg(sn).arg(done).arg(total)));
        }
        // Four overlapped at some moment and never more, the limit set above.
        QCOMPARE(mostAtOnce(emu, serials), 4);
        expectNoMore(finished, 8);
    }

    // A player that stops answering among four at once fails alone, in bounded time; the others'
    // commands get through after it.
    void silentPlayerAmongFourFailsAlone()
    {
        // Four players, the first of which stops answering. With 1.5 s connect and reply timeouts
        // and a 3 s FTP timeout, it fails within 20 s while the other three succeed.
        PlayerEmulator emu;
        QStringList serials;
        for (int i = 0; i < 4; ++i) {
            PlayerEmulator::Player p;
            p.serial = QStringLiteral("SNP30%1").arg(i);
            p.password = "pw";
            p.ftpRate = 2e6;
            serials << emu.addPlayer(p);
        }
        QVERIFY2(emu.start(), qPrintable(emu.errorString()));
        QVERIFY(search(emu));
        for (const QString& sn : serials)
            QVERIFY(login(emu, sn, "pw"));
        const QString config = makeConfiguration(2, 300 * 1024);
        for (const QString& sn : serials)
            device(sn)->foundDevice()->newConfiguration = config;
        setTimeouts(1500, 1500, 3000);
        // Set after login, so only the transfer meets the silence.
        emu.setFaults(serials[0], {{"no_answer", true}});
        m_manager->setParallelTransfers(4);
        SignalRecorder finished(m_manager, &ConnectionManager::transferFinished, Qt::QueuedConnection);
        QElapsedTimer clock;
        clock.start();
        for (const QString& sn : serials)
            m_queue->addAction(new SendAction(device(sn)));
        QVERIFY(finished.waitFor(4, 20000));
        QVERIFY2(clock.elapsed() < 20000, "bounded time");
        QMap<QString, QVariantList> outcomes;
        for (int i = 0; i < finished.size(); ++i)
            outcomes.insert(finished[i][0].toString(), finished[i]);
        QCOMPARE(outcomes.size(), 4);
        QCOMPARE(outcomes.value(serials[0])[1].toBool(), false);
        QVERIFY(!outcomes.value(serials[0])[2].toString().isEmpty());
        // Every other player succeeds with its own outcome and one accepted upload.
        for (const QString& sn : serials.mid(1)) {
            QCOMPARE(outcomes.value(sn), (QVariantList {sn, true, QString()}));
            QCOMPARE(emu.events(sn, "tcp", "upload-accepted").size(), 1);
        }
        expectNoMore(finished, 4);
    }

    // Four downloads at once: each player's files land in its own folder, and each player's
    // configuration report comes right before its own end, as the window pairs them.
    void parallelDownloads()
    {
        // Each player has a distinct name and clip, so its folder and files show which download
        // wrote them.
        PlayerEmulator emu;
        QStringList serials;
        for (int i = 0; i < 4; ++i) {
            PlayerEmulator::Player p;
            p.name = QStringLiteral("Stage %1").arg(i);
            p.serial = QStringLiteral("SNP40%1").arg(i);
            p.password = "pw";
            p.ftpRate = 2e6;
            p.files.insert("config.ini", playerIni(p.name));
            p.files.insert(QStringLiteral("clip%1.mp4").arg(i), pattern(400000, char(i)));
            serials << emu.addPlayer(p);
        }
        QVERIFY2(emu.start(), qPrintable(emu.errorString()));
        QVERIFY(search(emu));
        QTemporaryDir target;
        for (const QString& sn : serials) {
            QVERIFY(login(emu, sn, "pw"));
            device(sn)->files()->setPath(target.path());
        }
        m_manager->setParallelTransfers(4);
        // Records both signals as text lines in arrival order, so each config line can be paired
        // with the end line after it.
        SignalRecorder ends(this);
        ends.record(
            m_manager, &ConnectionManager::configDownloaded,
            [](bool ok, QString path) { return QStringLiteral("config %1 %2").arg(ok).arg(path); },
            Qt::QueuedConnection);
        ends.record(
            m_manager, &ConnectionManager::transferFinished,
            [](QString sn, bool ok, QString) { return QStringLiteral("end %1 %2").arg(sn).arg(ok); },
            Qt::QueuedConnection);
        for (const QString& sn : serials)
            m_queue->addAction(new ReceiveAction(emu.address(sn)));
        // Eight lines: a config and an end for each of four players.
        QVERIFY(ends.waitFor(8, 20000));
        QStringList names;
        // Lines come in pairs, config then end; the end line names the player whose folder the
        // config line must point to.
        for (int i = 0; i < 8; i += 2) {
            const QString end = ends.lines()[i + 1];
            QVERIFY2(end.startsWith("end SNP40") && end.endsWith(" 1"), qPrintable(end));
            // "end SNP40" is nine characters, so for "end SNP402 1", mid(9, 1) gives 2.
            const int n = end.mid(9, 1).toInt();
            QCOMPARE(ends.lines()[i], QStringLiteral("config 1 %1/Stage %2/config.ini").arg(target.path()).arg(n));
            names << QStringLiteral("Stage %1").arg(n);
            const QDir folder(target.filePath(names.last()));
            // entryList sorts by name, so clipN.mp4 comes before config.ini.
            QCOMPARE(folder.entryList(QDir::Files), (QStringList {QStringLiteral("clip%1.mp4").arg(n), "config.ini"}));
            QCOMPARE(readAll(folder.filePath(QStringLiteral("clip%1.mp4").arg(n))), pattern(400000, char(n)));
        }
        names.sort();
        // Every player appears in exactly one pair.
        QCOMPARE(names, (QStringList {"Stage 0", "Stage 1", "Stage 2", "Stage 3"}));
        // All four downloads overlapped at some moment.
        QCOMPARE(mostAtOnceDownloading(emu, serials), 4);
    }

    // Cancelling while four players run ends all eight at once; no FTP connection stays open, no
    // player is told the upload finished, and the ones that had not started never heard of it.
    void cancelWithFourRunning()
    {
        // Eight slow players, four at a time, each with one 4 MiB clip, so the first four are
        // still storing it when the cancel arrives.
        PlayerEmulator emu;
        const QStringList serials = eightPlayers(emu, "SNP2", [](int, PlayerEmulator::Player& p) { p.ftpRate = 1e6; });
        QCOMPARE(serials.size(), 8);
        const QString config = makeConfiguration(1, 4 * 1024 * 1024);
        for (const QString& sn : serials)
            device(sn)->foundDevice()->newConfiguration = config;
        m_manager->setParallelTransfers(4);
        SignalRecorder finished(m_manager, &ConnectionManager::transferFinished, Qt::QueuedConnection);
        for (const QString& sn : serials)
            m_queue->addAction(new SendAction(device(sn)));
        auto storing = [&] {
            int count = 0;
            for (const QString& sn : serials) {
                for (const QJsonObject& c : emu.events(sn, "ftp", "command"))
                    count += c.value("cmd").toString() == "STOR" && c.value("arg").toString() != "config.ini";
            }
            return count;
        };
        // Four clips in flight and no outcome yet.
        QTRY_COMPARE_WITH_TIMEOUT(storing(), 4, 15000);
        QCOMPARE(finished.size(), 0);

        QElapsedTimer clock;
        clock.start();
        // Queued to the manager's thread; all eight ends must then come within 2 s.
        QMetaObject::invokeMethod(m_manager, "abortTransfer", Qt::QueuedConnection);
        QVERIFY(finished.waitFor(8, 5000));
        QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
        QSet<QString> ended;
        for (int i = 0; i < finished.size(); ++i) {
            ended << finished[i][0].toString();
            QCOMPARE(finished[i][1].toBool(), false);
            QCOMPARE(finished[i][2].toString(), QString("cancelled"));
        }
        // Eight distinct serials, all cancelled.
        QCOMPARE(ended.size(), 8);
        for (int i = 0; i < 8; ++i) {
            const QString& sn = serials[i];
            // The first four queued are the ones that ran: they saw the announcement and must see
            // their FTP connection close, while the other four saw neither.
            if (i < 4) {
                QCOMPARE(emu.events(sn, "tcp", "upload-starting").size(), 1);
                QVERIFY2(emu.waitForEvent(sn, "ftp", "disconnect", 5000), qPrintable(sn));
            } else {
                QCOMPARE(emu.events(sn, "tcp", "upload-starting").size(), 0);
                QCOMPARE(emu.events(sn, "ftp", "connect").size(), 0);
            }
            // No player, started or not, is told the upload finished.
            QCOMPARE(emu.events(sn, "tcp", "upload-finished").size(), 0);
        }
        expectNoMore(finished, 8);

        // Nothing is left over: the next transfers run as usual.
        for (const QString& sn : serials.mid(0, 2)) {
            // Without a configuration these two sends need no FTP; their outcomes land at indexes
            // 8 and 9.
            device(sn)->foundDevice()->newConfiguration = "UNSELECTED";
            m_queue->addAction(new SendAction(device(sn)));
        }
        QVERIFY(finished.waitFor(10, 10000));
        QCOMPARE(finished[8][1].toBool(), true);
        QCOMPARE(finished[9][1].toBool(), true);
    }

    void downloadFolderNames_data()
    {
        // A name becomes the folder only when it is a plain name. Dot-only names, names with path
        // separators, absolute paths, control characters and the empty name fall back to the
        // serial.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("folder");
        QTest::newRow("plain") << "Stage left"
                               << "Stage left";
        QTest::newRow("parent") << ".."
                                << "SN1";
        QTest::newRow("current") << "."
                                 << "SN1";
        QTest::newRow("dots") << "..."
                              << "SN1";
        QTest::newRow("escape") << "../escaped"
                                << "SN1";
        QTest::newRow("backslash") << "..\\x"
                                   << "SN1";
        QTest::newRow("absolute") << "/etc"
                                  << "SN1";
        QTest::newRow("control") << QString("a\nb") << "SN1";
        QTest::newRow("empty") << ""
                               << "SN1";
        // Non-ASCII names are kept as they are.
        QTest::newRow("Polish") << QString::fromUtf8("Scena główna") << QString::fromUtf8("Scena główna");
    }
    void downloadFolderNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, folder);
        QCOMPARE(ConnectionManager::downloadFolderName(name, "SN1"), folder);
        // Falling back to the serial ../.. gives .._.., so the serial is cleaned as well; names
        // that pass unchanged ignore the serial.
        QCOMPARE(ConnectionManager::downloadFolderName(name, "../.."), name == folder ? folder : QString(".._.."));
    }

    // Each failure ends the transfer once, as failed, with a reason, in bounded time.
    void failures_data()
    {
        // Each row names one fault that failures arranges.
        QTest::addColumn<QString>("kind");
        QTest::newRow("silent player") << "silent";
        QTest::newRow("unreachable address") << "unreachable";
        QTest::newRow("refused connection") << "refused";
        QTest::newRow("rejected upload") << "rejected";
        QTest::newRow("transfer dropped part-way") << "dropped";
        QTest::newRow("not logged in") << "unauthorised";
        QTest::newRow("search during the transfer") << "search";
        QTest::newRow("cancelled") << "cancel";
        QTest::newRow("download without config.ini") << "noconfig";
        QTest::newRow("download dropped part-way") << "downloaddrop";
    }
    void failures()
    {
        // Each kind sets up one fault and runs one send or receive. It then expects one failed
        // outcome with a reason within 20 s, and most kinds also check that a plain send still
        // works afterwards.
        QFETCH(QString, kind);
        PlayerEmulator emu;
        PlayerEmulator::Player p;
        p.serial = "SN000091";
        p.password = "pw";
        // Without config.ini the download must fail.
        if (kind == "noconfig")
            p.files.insert("a.mp4", pattern(1000, 1));
        if (kind == "downloaddrop") {
            p.files.insert("config.ini", playerIni("x"));
            // 3000000 bytes, well past the 500000-byte drop point set below.
            p.files.insert("a.mp4", pattern(3000000, 1));
        }
        const QString sn = emu.addPlayer(p);
        QVERIFY2(emu.start(), qPrintable(emu.errorString()));
        QVERIFY(search(emu));
        // unauthorised leaves the player logged out.
        if (kind != "unauthorised")
            QVERIFY(login(emu, sn, "pw"));
        // Short timeouts keep the failing cases quick.
        setTimeouts(1500, 1500, 3000);

        const bool download = kind == "noconfig" || kind == "downloaddrop";
        const QString config
            = makeConfiguration(2, kind == "dropped" || kind == "search" || kind == "cancel" ? 4 * 1024 * 1024 : 10000);
        Device* d = device(sn);
        d->foundDevice()->newConfiguration = config;
        // A separate download folder for each kind.
        const QString downloads = m_media.filePath(kind);
        QVERIFY(QDir().mkpath(downloads));
        d->files()->setPath(downloads);
        if (kind == "unreachable") {
            // A record for an address nobody holds.
            d = new Device("Ghost", "Ghost", "SN000099", "198.18.0.250");
            d->foundDevice()->newConfiguration = config;
            // Registers the extra record with the device manager.
            QMetaObject::invokeMethod(m_devices, "addNewDevice", Q_ARG(Device*, d));
        }
        // Read before the refused case fetches d again; the serial is the same either way.
        const QString expectSn = d->sn();
        if (kind == "silent")
            emu.setFaults(sn, {{"no_answer", true}});
        if (kind == "refused") {
            emu.setFaults(sn, {{"refuse_tcp", true}});
            // A new search drops the open command connection; the next one is refused.
            QVERIFY(search(emu));
            // The search replaced the record, so the new one is used from here on.
            d = device(sn);
            d->foundDevice()->newConfiguration = config;
        }
        if (kind == "rejected")
            emu.setFaults(sn, {{"reject_uploads", true}});
        // The emulator drops the FTP transfer after 500000 bytes.
        if (kind == "dropped" || kind == "downloaddrop")
            emu.setFaults(sn, {{"ftp_drop_after", 500000}});
        // Slows the player's answers so there is time to interrupt.
        if (kind == "search" || kind == "cancel")
            emu.setFaults(sn, {{"slow_answer", 0.3}});

        SignalRecorder finished(m_manager, &ConnectionManager::transferFinished, Qt::QueuedConnection);
        SignalRecorder sent(m_manager, &ConnectionManager::fileSent, Qt::QueuedConnection);
        SignalRecorder configs(m_manager, &ConnectionManager::configDownloaded, Qt::QueuedConnection);
        QElapsedTimer elapsed;
        elapsed.start();
        if (download)
            m_queue->addAction(new ReceiveAction(d->ip()));
        else
            m_queue->addAction(new SendAction(d));
        // Interrupts only after the first file has arrived, so the transfer is part-way.
        if (kind == "search" || kind == "cancel") {
            QVERIFY(emu.waitForEvent(sn, "ftp", "file-received")); // part-way
            if (kind == "search")
                QMetaObject::invokeMethod(m_manager, "searchDevices", Qt::QueuedConnection);
            else
                QMetaObject::invokeMethod(m_manager, "abortTransfer", Qt::QueuedConnection);
        }
        QVERIFY(finished.wait(20000));
        QVERIFY2(elapsed.elapsed() < 20000, "bounded time");
        // The single outcome names the record the action was for, as failed, with a reason.
        QCOMPARE(finished[0][0].toString(), expectSn);
        QCOMPARE(finished[0][1].toBool(), false);
        const QString reason = finished[0][2].toString();
        QVERIFY(!reason.isEmpty());
        if (kind == "cancel")
            QCOMPARE(reason, QString("cancelled"));
        // A failed download reports configDownloaded false and no fileSent; a failed upload
        // reports fileSent false and no configDownloaded.
        if (download) {
            QCOMPARE(configs.size(), 1);
            QCOMPARE(configs[0][0].toBool(), false);
            QCOMPARE(sent.size(), 0);
        } else {
            QCOMPARE(sent.size(), 1);
            QCOMPARE(sent[0][0].toBool(), false);
            QCOMPARE(configs.size(), 0);
        }
        if (kind == "rejected")
            QCOMPARE(emu.events(sn, "tcp", "upload-rejected").size(), 1);
        // Without a login no file may reach the player.
        if (kind == "unauthorised")
            QCOMPARE(emu.events(sn, "ftp", "file-received").size(), 0);
        if (kind == "downloaddrop") {
            // The player's folder is made, but the cut-off a.mp4 is not left in it.
            QVERIFY(QFile::exists(downloads + "/RY512-001"));
            QVERIFY(!QFile::exists(downloads + "/RY512-001/a.mp4"));
        }
        // Late answers of the given-up transfer change nothing.
        QTest::qWait(kind == "silent" ? 2000 : 800);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(sent.size() + configs.size(), 1);

        // The next transfer to a healthy player still works.
        emu.clearFaults();
        // These kinds leave no reachable, logged-in player behind d: no player at that address, no
        // login, or a record replaced by the search.
        if (kind == "unreachable" || kind == "unauthorised" || kind == "search")
            return;
        // Default timeouts and no configuration, so this is a plain send.
        setTimeouts(5000, 15000, 30000);
        d->foundDevice()->newConfiguration = "UNSELECTED";
        m_queue->addAction(new SendAction(d));
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, 10000);
        // The same serial, now succeeding.
        QCOMPARE(finished[1], (QVariantList {expectSn, true, QString()}));
    }
};

// Runs the tests with a core application and no GUI.
QTEST_GUILESS_MAIN(TestConnectionManager)
#include "tst_connectionmanager.moc"
