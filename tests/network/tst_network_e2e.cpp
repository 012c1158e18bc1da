// Discovery and the command protocol against emulated players in the test network.
#include "basetypes.h"
#include "discoverysender.h"
#include "notificationcatcher.h"
#include "playeremulator.h"
#include "tcpclient.h"
#include "tcpclientlog.h"
#include "udpsocket.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QtTest>

namespace {

// The MD5 of the UTF-8 password as lower-case hex, 32 bytes; the emulator reports hashes in the
// same form in its events and state.
QByteArray md5Hex(const QString& password)
{
    return QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Md5).toHex();
}

// Byte 0x01, the 32 hex bytes, then the two bytes 00 18, 35 bytes in all; the emulator reads the
// last two as tail 24.
QByteArray loginCommand(const QString& password)
{
    return QByteArray(1, 0x01) + md5Hex(password) + QByteArray::fromHex("0018");
}

// Byte 0x06 followed by the old and new hashes, 65 bytes.
QByteArray passwordCommand(const QString& oldPassword, const QString& newPassword)
{
    return QByteArray(1, 0x06) + md5Hex(oldPassword) + md5Hex(newPassword);
}

// A command that is a single byte.
QByteArray code(quint8 c)
{
    return QByteArray(1, char(c));
}

// What the discovery replies told about one serial: dmx stays -1 and replies stays 0 until a reply
// arrives, and replies counts repeats so that a second reply shows.
struct Found {
    QByteArray name;
    int dmx = -1;
    QString ip;
    int replies = 0;
};

// The client only signals its messages; the window shows them through the notification service.
void showNotifications(TcpClient* c)
{
    NotificationCatcher::watch(c);
}
} // namespace

class TestNetworkE2e : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Every test here needs the emulator, so when it is missing all of them are skipped; the
        // metatypes are registered once, before any test runs.
        QString reason;
        if (!PlayerEmulator::available(&reason))
            QSKIP(qPrintable(reason));
        BaseTypes::registerMetaTypes();
    }

    void cleanup()
    {
        // Messages still queued must not reach the next test's catcher.
        QCoreApplication::sendPostedEvents();
    }

    void searchFindsEveryPlayer()
    {
        PlayerEmulator emu;
        PlayerEmulator::Player stage;
        stage.name = "Stage";
        stage.serial = "SN000001";
        stage.dmx = 7;
        emu.addPlayer(stage);
        PlayerEmulator::Player full;
        full.name = "ABCDEFGHIJKLMNOP"; // 16 bytes: no NUL on the wire
        full.serial = "12345678"; // 8 bytes: no NUL either
        full.dmx = 255;
        emu.addPlayer(full);
        PlayerEmulator::Player low;
        low.name = "F";
        low.serial = "S";
        low.dmx = 1;
        emu.addPlayer(low);
        // Twenty generated players on top of the three above make 23 in all.
        emu.addPlayers(20);
        QVERIFY2(emu.start(), qPrintable(emu.errorString()));

        UdpSocket listener;
        // Keyed by serial, so a repeated reply updates the same entry and raises its count instead
        // of adding another.
        QMap<QByteArray, Found> found;
        connect(&listener, &UdpSocket::discoverReceived, this,
            [&found](QByteArray name, QByteArray sn, uint8_t dmx, QString ip) {
                Found& f = found[sn];
                f.name = name;
                f.dmx = dmx;
                f.ip = ip;
                ++f.replies;
            });
        DiscoverySender sender;
        // At least one request must go out, or no player could answer.
        QVERIFY(sender.send() >= 1);
        const QStringList serials = emu.serials();
        // Polls for up to 10 s until there is one entry per player.
        QTRY_COMPARE_WITH_TIMEOUT(found.size(), serials.size(), 10000);

        // The emulator's state is the reference: each player's name, dmx and address must match
        // what discovery reported.
        const QJsonArray state = emu.state();
        QCOMPARE(state.size(), serials.size());
        for (const QJsonValue& v : state) {
            const QJsonObject p = v.toObject();
            const QByteArray sn = p.value("serial").toString().toUtf8();
            QVERIFY2(found.contains(sn), sn.constData());
            const Found& f = found[sn];
            QCOMPARE(QString::fromUtf8(f.name), p.value("name").toString());
            QCOMPARE(f.dmx, p.value("dmx").toInt());
            QCOMPARE(f.ip, emu.address(QString::fromUtf8(sn)));
            QCOMPARE(f.replies, 1);
            // Each player heard exactly the 4-byte request once.
            const auto requests = emu.events(QString::fromUtf8(sn), "discovery", "request");
            QCOMPARE(requests.size(), 1);
            QCOMPARE(requests[0].value("hex").toString(), QStringLiteral("00000004"));
        }
        // The edge players are also checked directly: fields filled to their full length, and a
        // one-letter name.
        QCOMPARE(found["SN000001"].name, QByteArray("Stage"));
        QCOMPARE(found["SN000001"].dmx, 7);
        QCOMPARE(found["12345678"].name, QByteArray("ABCDEFGHIJKLMNOP"));
        QCOMPARE(found["12345678"].dmx, 255);
        QCOMPARE(found["S"].name, QByteArray("F"));
    }

    void commandRoundTrips()
    {
        PlayerEmulator emu;
        PlayerEmulator::Player p;
        p.name = "Stage";
        p.serial = "SN000001";
        p.password = "secret";
        p.udpPort = 6001;
        p.files.insert("config.ini", "[General]\n");
        p.files.insert("a.mp4", QByteArray(100, 'v'));
        const QString sn = emu.addPlayer(p);
        QVERIFY2(emu.start(), qPrintable(emu.errorString()));
        const QString host = emu.address(sn);

        NotificationCatcher catcher;
        TcpClient client;
        // rec turns the client's signals into one text line each, in arrival order, and the test
        // compares those lines.
        TcpClientLog rec(&client, TcpClientLog::BaseNamesSorted);
        showNotifications(&client);

        // Every command below is preceded by connectToHost to the same host, yet only one connect
        // event is counted at the end, so the client keeps the open connection in that case.
        client.connectToHost(host);
        client.sendDatagram(loginCommand("secret"));
        QTRY_COMPARE(rec.lines(), QStringList {"login ok SN000001"});
        auto logins = emu.events(sn, "tcp", "login");
        QCOMPARE(logins.size(), 1);
        QCOMPARE(logins[0].value("md5").toString().toUtf8(), md5Hex("secret"));
        // The emulator saw the hashed password and read the two trailing bytes as 24.
        QCOMPARE(logins[0].value("tail").toInt(), 24);

        client.connectToHost(host);
        // 0x04 is answered with the network settings, logged as the "net" line whose port is the
        // player's udpPort 6001.
        client.sendDatagram(code(0x04));
        QTRY_COMPARE(rec.lines().size(), 2);
        QCOMPARE(rec.lines()[1], QString("net SN000001 ip=%1 gw=198.18.0.1 mask=16 dhcp=0 port=6001").arg(host));
        QCOMPARE(emu.events(sn, "tcp", "get-network").size(), 1);

        client.connectToHost(host);
        client.sendDatagram(passwordCommand("secret", "n3w"));
        // A password change gives no log line, so the test waits for the emulator's event and then
        // checks the stored hash.
        QVERIFY(emu.waitForEvent(sn, "tcp", "password-changed"));
        const auto change = emu.events(sn, "tcp", "change-password");
        QCOMPARE(change.size(), 1);
        QCOMPARE(change[0].value("old_md5").toString().toUtf8(), md5Hex("secret"));
        QCOMPARE(change[0].value("new_md5").toString().toUtf8(), md5Hex("n3w"));
        QCOMPARE(emu.state(sn).at(0).toObject().value("password_md5").toString().toUtf8(), md5Hex("n3w"));

        client.connectToHost(host);
        // 0x07 returns the player's files.
        client.sendDatagram(code(0x07));
        QTRY_COMPARE(rec.lines().size(), 3);
        QCOMPARE(rec.lines()[2], QStringLiteral("files SN000001 [a.mp4|config.ini]"));

        client.connectToHost(host);
        // 0x08 reboots the player, and the client logs this as "search".
        client.sendDatagram(code(0x08));
        QTRY_COMPARE(rec.lines().size(), 4);
        QCOMPARE(rec.lines()[3], QStringLiteral("search"));
        QVERIFY(emu.waitForEvent(sn, "player", "reboot-start"));
        QCOMPARE(emu.events(sn, "tcp", "reboot").size(), 1);

        // All of it over one connection.
        QCOMPARE(emu.events(sn, "tcp", "connect").size(), 1);

        // There are three boxes, for the login, the password change and the reboot; the network
        // reply and the file list show none.
        QTRY_COMPARE(catcher.count(), 3);
        QCOMPARE(catcher.boxes()[0].text, QStringLiteral("Successfully logged in device (serial number): SN000001"));
        QCOMPARE(catcher.boxes()[1].text,
            QStringLiteral("Successfully changed password for device (serial number): SN000001"));
        QCOMPARE(catcher.boxes()[2].text, QStringLiteral("Successfully reboot device (serial number): SN000001"));
    }

    void refusalsFromThePlayer()
    {
        PlayerEmulator emu;
        PlayerEmulator::Player p;
        p.serial = "SN000002";
        p.password = "right";
        const QString sn = emu.addPlayer(p);
        QVERIFY2(emu.start(), qPrintable(emu.errorString()));
        const QString host = emu.address(sn);

        NotificationCatcher catcher;
        TcpClient client;
        TcpClientLog rec(&client, TcpClientLog::BaseNamesSorted);
        showNotifications(&client);
        client.connectToHost(host);
        // Sent before any login, so the player refuses it; this gives the first box, titled
        // unauthorized, and no log line.
        client.sendDatagram(code(0x04)); // not logged in
        client.sendDatagram(loginCommand("wrong"));
        // Both commands share one connection, and only the failed login reaches the log.
        QTRY_COMPARE(rec.lines(), QStringList {"login failed SN000002"});
        QTRY_COMPARE(catcher.count(), 2);
        QCOMPARE(catcher.boxes()[0].title, QStringLiteral("Configurator unauthorized"));
        QCOMPARE(catcher.boxes()[1].text,
            QStringLiteral("Cannot logged in device (serial number) SN000002: wrong password"));
        QVERIFY(emu.waitForEvent(sn, "tcp", "login-refused"));
    }

    // Rebooting three players in a row: each gets exactly one 0x08, over its own connection.
    void rebootThreeInARow()
    {
        PlayerEmulator emu;
        emu.addPlayers(3);
        QVERIFY2(emu.start(), qPrintable(emu.errorString()));
        const QStringList serials = emu.serials();
        QCOMPARE(serials.size(), 3);

        NotificationCatcher catcher;
        TcpClient client;
        TcpClientLog rec(&client, TcpClientLog::BaseNamesSorted);
        showNotifications(&client);
        // Queued back to back, as the login loop and the reboot of the selection do.
        for (const QString& sn : serials) {
            client.connectToHost(emu.address(sn));
            client.sendDatagram(loginCommand(sn)); // the default password is the serial number
        }
        // The reboots come in a second loop, so each host is reached again after the others, which
        // explains the two connects per player counted below.
        for (const QString& sn : serials) {
            client.connectToHost(emu.address(sn));
            client.sendDatagram(code(0x08));
        }
        // Three login lines, then three "search" lines, in the order they were sent.
        QTRY_COMPARE_WITH_TIMEOUT(rec.lines().size(), 6, 10000);
        QStringList expected;
        for (const QString& sn : serials)
            expected << "login ok " + sn;
        expected << "search"
                 << "search"
                 << "search";
        QCOMPARE(rec.lines(), expected);
        for (const QString& sn : serials)
            QVERIFY2(emu.waitForEvent(sn, "player", "reboot-start"), qPrintable(sn));
        for (const QString& sn : serials) {
            const auto reboots = emu.events(sn, "tcp", "reboot");
            QCOMPARE(reboots.size(), 1);
            // The reboot arrived as the single byte 08, and nothing was misread as an unknown
            // command.
            QCOMPARE(reboots[0].value("hex").toString(), QStringLiteral("08"));
            QCOMPARE(emu.events(sn, "tcp", "unknown").size(), 0);
        }
        for (const QString& sn : serials)
            QCOMPARE(emu.events(sn, "tcp", "connect").size(), 2); // once for the login, once for the reboot
    }

    void joinedAndSplitReplies()
    {
        PlayerEmulator emu;
        PlayerEmulator::Player split;
        split.serial = "SPLIT001";
        // This fault makes the player split its reply across reads; the client must still put the
        // login reply back together.
        split.faults = QJsonObject {{"split_reply", true}};
        emu.addPlayer(split);
        PlayerEmulator::Player joined;
        joined.serial = "JOIN0001";
        joined.udpPort = 7001;
        // This player sends a netconf reply right behind its login reply, so the client must
        // separate the two: a login line and a net line with port 7001.
        joined.faults = QJsonObject {{"extra_reply", "netconf"}};
        emu.addPlayer(joined);
        QVERIFY2(emu.start(), qPrintable(emu.errorString()));

        NotificationCatcher catcher;
        TcpClient client;
        TcpClientLog rec(&client, TcpClientLog::BaseNamesSorted);
        showNotifications(&client);
        client.connectToHost(emu.address("SPLIT001"));
        client.sendDatagram(loginCommand("SPLIT001"));
        QTRY_COMPARE(rec.lines(), QStringList {"login ok SPLIT001"});
        client.connectToHost(emu.address("JOIN0001"));
        client.sendDatagram(loginCommand("JOIN0001"));
        QTRY_COMPARE(rec.lines().size(), 3);
        QCOMPARE(rec.lines()[1], QStringLiteral("login ok JOIN0001"));
        QCOMPARE(rec.lines()[2],
            QString("net JOIN0001 ip=%1 gw=198.18.0.1 mask=16 dhcp=0 port=7001").arg(emu.address("JOIN0001")));
        // Two boxes, one per login; the extra net reply adds none.
        QTRY_COMPARE(catcher.count(), 2);
    }

    void connectionFailures()
    {
        PlayerEmulator emu;
        PlayerEmulator::Player refusing;
        refusing.serial = "REFUSE01";
        refusing.faults = QJsonObject {{"refuse_tcp", true}};
        emu.addPlayer(refusing);
        PlayerEmulator::Player silent;
        silent.serial = "SILENT01";
        silent.faults = QJsonObject {{"no_answer", true}};
        emu.addPlayer(silent);
        PlayerEmulator::Player fine;
        fine.serial = "FINE0001";
        emu.addPlayer(fine);
        QVERIFY2(emu.start(), qPrintable(emu.errorString()));
        const QString nobody = "198.18.0.250";

        NotificationCatcher catcher;
        TcpClient client;
        // Short connect and reply timeouts keep the failing targets quick.
        client.setConnectTimeout(1500);
        client.setReplyTimeout(1000);
        TcpClientLog rec(&client, TcpClientLog::BaseNamesSorted);
        showNotifications(&client);
        // Four targets are queued back to back: a player that refuses TCP, an address with no
        // player, a player that never answers, and a healthy one. Each failure is logged and
        // shown, and the queue goes on to the next target.
        client.connectToHost(emu.address("REFUSE01"));
        client.sendDatagram(loginCommand("REFUSE01"));
        client.connectToHost(nobody);
        client.sendDatagram(code(0x08));
        client.connectToHost(emu.address("SILENT01"));
        client.sendDatagram(loginCommand("SILENT01"));
        client.connectToHost(emu.address("FINE0001"));
        client.sendDatagram(loginCommand("FINE0001"));
        QTRY_COMPARE_WITH_TIMEOUT(rec.lines().size(), 4, 15000);
        QCOMPARE(rec.lines(),
            (QStringList {"failed " + emu.address("REFUSE01"), "failed " + nobody, "failed " + emu.address("SILENT01"),
                "login ok FINE0001"}));
        QTRY_COMPARE(catcher.count(), 4);
        const auto& boxes = catcher.boxes();
        QCOMPARE(boxes[0].title, QStringLiteral("Connection error"));
        QCOMPARE(
            boxes[0].text, QString("Cannot connect to device %1: Connection refused").arg(emu.address("REFUSE01")));
        // For the address without a player only the prefix is checked; the reason after it is not
        // fixed here.
        QVERIFY2(
            boxes[1].text.startsWith(QString("Cannot connect to device %1: ").arg(nobody)), qPrintable(boxes[1].text));
        QCOMPARE(boxes[2].text,
            QString("Cannot connect to device %1: The device did not answer").arg(emu.address("SILENT01")));
        QCOMPARE(boxes[3].title, QStringLiteral("Login successful"));
        // The silent player did receive the login once; it just never replied.
        QCOMPARE(emu.events("SILENT01", "tcp", "login").size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestNetworkE2e)
#include "tst_network_e2e.moc"
