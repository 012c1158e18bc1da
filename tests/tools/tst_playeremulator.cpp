// PlayerEmulator (tests/support) driven from C++ with raw sockets, as the tool's tests use it.
#include "playeremulator.h"

#include <QCryptographicHash>
#include <QFile>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <QUdpSocket>

// Drives PlayerEmulator over real UDP and TCP sockets and checks both the bytes it answers and the
// events and state it reports.
class TestPlayerEmulator : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void discoveryFromEachPlayer();
    void tcpLoginAndEventLog();
    void faultsAtRunTime();
    void secondEmulatorTakesOtherAddresses();
    void uploadCheckReadsQSettingsIni();

private:
    // Returns the digest as 32 hex characters, the form the login packets below carry.
    static QByteArray md5(const QByteArray& text)
    {
        return QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex();
    }
    // Writes one command and collects its reply.
    QByteArray exchange(QTcpSocket& socket, const QByteArray& command, int expected);

    // A fresh emulator for each test function, made in init() and deleted in cleanup().
    PlayerEmulator* m_emu = nullptr;
};

void TestPlayerEmulator::init()
{
    QString why;
    // QSKIP inside init() skips the test function about to run, not the whole case.
    if (!PlayerEmulator::available(&why))
        QSKIP(qPrintable(why));
    m_emu = new PlayerEmulator(this);
    // The first player has a name, a DMX value and one 100-byte media file.
    PlayerEmulator::Player a;
    a.name = QStringLiteral("Left");
    a.serial = QStringLiteral("RY000101");
    a.dmx = 12;
    a.files.insert(QStringLiteral("clip.mp4"), QByteArray(100, 'c'));
    m_emu->addPlayer(a);
    // The second player has only a serial and a password, so its other fields are the emulator's
    // own.
    PlayerEmulator::Player b;
    b.serial = QStringLiteral("RY000102");
    b.password = QStringLiteral("pw");
    m_emu->addPlayer(b);
    // Both players must be serving before any test function sends to them.
    QVERIFY2(m_emu->start(), qPrintable(m_emu->errorString()));
}

void TestPlayerEmulator::cleanup()
{
    // Deleting here rather than leaving it to the parent stops each player before the next init()
    // starts a new emulator.
    delete m_emu;
    m_emu = nullptr;
}

QByteArray TestPlayerEmulator::exchange(QTcpSocket& socket, const QByteArray& command, int expected)
{
    socket.write(command);
    QByteArray got;
    // Checks the buffered data before waiting, because waitForReadyRead only wakes for new data.
    // It stops at `expected` bytes or after 3 s without data. A short result is returned as is and
    // then fails the comparison; it can also be longer if more arrived.
    while (got.size() < expected && (socket.bytesAvailable() > 0 || socket.waitForReadyRead(3000)))
        got += socket.readAll();
    return got;
}

void TestPlayerEmulator::discoveryFromEachPlayer()
{
    QUdpSocket listener;
    // ShareAddress lets this listener and any other process bind the same reply port.
    QVERIFY(listener.bind(QHostAddress::AnyIPv4, 50003, QUdpSocket::ShareAddress));
    QUdpSocket sender;
    sender.writeDatagram(QByteArray::fromHex("00000004"), QHostAddress(PlayerEmulator::broadcastAddress()), 50002);
    QMap<QString, QByteArray> replies;
    // The lambda runs again on each retry and drains all pending datagrams. A repeat reply from
    // one sender overwrites its entry, so the size counts distinct players.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&]() {
            while (listener.hasPendingDatagrams()) {
                const QNetworkDatagram d = listener.receiveDatagram();
                replies.insert(d.senderAddress().toString(), d.data());
            }
            return replies.size() == 2;
        }(),
        3000);
    // The reply is 4 bytes, the name padded with zeros to 16, the 8-character serial, then 3
    // bytes.
    QCOMPARE(replies.value(m_emu->address(QStringLiteral("RY000101"))),
        QByteArray::fromHex("00000000") + QByteArray("Left").leftJustified(16, '\0') + "RY000101"
            + QByteArray::fromHex("0c0000"));
    // The unnamed player is checked from byte 4 over 25 bytes (16 name, 8 serial, 1 byte), and its
    // name field is expected to read "RY512-002".
    QCOMPARE(replies.value(m_emu->address(QStringLiteral("RY000102"))).mid(4, 25),
        QByteArray("RY512-002").leftJustified(16, '\0') + "RY000102" + QByteArray::fromHex("01"));
    // The test expects the second player of the first emulator to have this address.
    QCOMPARE(m_emu->address(QStringLiteral("RY000102")), QStringLiteral("198.18.0.11"));
}

void TestPlayerEmulator::tcpLoginAndEventLog()
{
    QTcpSocket socket;
    socket.connectToHost(m_emu->address(QStringLiteral("RY000101")), 50000);
    QVERIFY(socket.waitForConnected(3000));
    // Before login, this command already gets a 2-byte reply.
    QCOMPARE(exchange(socket, QByteArray::fromHex("07"), 2), QByteArray::fromHex("010c"));
    // The zero bytes are appended from hex because a string literal would end at the first zero.
    QCOMPARE(exchange(socket, "\x01" + md5("RY000101") + QByteArray::fromHex("0018"), 10),
        QByteArray::fromHex("0301") + "RY000101");
    // 10 bytes are 2 plus the 8-character serial, then two 4-byte words, then the 17-character
    // path; 0x11 is 17.
    const QByteArray list = exchange(socket, QByteArray::fromHex("07"), 10 + 4 + 4 + 17);
    QCOMPARE(list,
        QByteArray::fromHex("0306") + "RY000101"
            + QByteArray::fromHex("00000001"
                                  "00000011")
            + "/mnt/usb/clip.mp4");
    // Events are filtered by serial, channel and kind; exactly one login must have been logged,
    // carrying the digest that was sent.
    const QVector<QJsonObject> logins
        = m_emu->events(QStringLiteral("RY000101"), QStringLiteral("tcp"), QStringLiteral("login"));
    QCOMPARE(logins.size(), 1);
    QCOMPARE(logins.first().value(QStringLiteral("md5")).toString(), QString::fromLatin1(md5("RY000101")));
    // The event is awaited, not just read, because it may be logged after the reply was sent.
    QVERIFY(m_emu->waitForEvent(QStringLiteral("RY000101"), QStringLiteral("tcp"), QStringLiteral("file-list")));
}

void TestPlayerEmulator::faultsAtRunTime()
{
    const QString sn = QStringLiteral("RY000102");
    // Faults can be switched on while the emulator runs.
    QVERIFY2(
        m_emu->setFaults(sn, QJsonObject {{QStringLiteral("wrong_password"), true}}), qPrintable(m_emu->errorString()));
    // An unknown fault name is refused.
    QVERIFY(!m_emu->setFaults(sn, QJsonObject {{QStringLiteral("no_such_fault"), true}}));
    QTcpSocket socket;
    socket.connectToHost(m_emu->address(sn), 50000);
    QVERIFY(socket.waitForConnected(3000));
    // With the fault set, even the right password digest gets a different second reply byte.
    QCOMPARE(exchange(socket, "\x01" + md5("pw") + QByteArray::fromHex("0018"), 10),
        QByteArray::fromHex("030a") + "RY000102");
    // Clearing takes effect on the open connection, and the same login then succeeds.
    QVERIFY(m_emu->clearFaults(sn));
    QCOMPARE(exchange(socket, "\x01" + md5("pw") + QByteArray::fromHex("0018"), 10),
        QByteArray::fromHex("0301") + "RY000102");
    // QByteArray(1, '\0') supplies the zero byte that a literal would cut off, and the name is
    // padded to 33 bytes.
    socket.write("\x02\x05" + QByteArray(1, '\0') + QByteArray("Hall").leftJustified(33, '\0'));
    QVERIFY(m_emu->waitForEvent(sn, QStringLiteral("player"), QStringLiteral("label-set")));
    // Afterwards the player's state shows the new name, the DMX value 5 and the password digest
    // unchanged.
    const QJsonObject st = m_emu->state(sn).first().toObject();
    QCOMPARE(st.value(QStringLiteral("name")).toString(), QStringLiteral("Hall"));
    QCOMPARE(st.value(QStringLiteral("dmx")).toInt(), 5);
    QCOMPARE(st.value(QStringLiteral("password_md5")).toString(), QString::fromLatin1(md5("pw")));
}

void TestPlayerEmulator::secondEmulatorTakesOtherAddresses()
{
    // A second emulator in the same process, on the stack, so it is stopped when the function
    // ends.
    PlayerEmulator second;
    PlayerEmulator::Player p;
    p.serial = QStringLiteral("RY000201");
    second.addPlayer(p);
    // The test expects the address after the first emulator's two players, known even before
    // start().
    QCOMPARE(second.address(QStringLiteral("RY000201")), QStringLiteral("198.18.0.12"));
    QVERIFY2(second.start(), qPrintable(second.errorString()));
    QTcpSocket socket;
    socket.connectToHost(second.address(QStringLiteral("RY000201")), 50000);
    QVERIFY(socket.waitForConnected(3000));
    // A reply proves the second process serves its own address.
    QCOMPARE(exchange(socket, QByteArray::fromHex("04"), 2), QByteArray::fromHex("010c"));

    // both processes answer one broadcast
    QUdpSocket listener;
    QVERIFY(listener.bind(QHostAddress::AnyIPv4, 50003, QUdpSocket::ShareAddress));
    listener.writeDatagram(QByteArray::fromHex("00000004"), QHostAddress(PlayerEmulator::broadcastAddress()), 50002);
    QSet<QString> senders;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&]() {
            while (listener.hasPendingDatagrams())
                senders.insert(listener.receiveDatagram().senderAddress().toString());
            // Three senders are expected: two players of the first emulator and one of the second.
            return senders.size() == 3;
        }(),
        3000);
}

void TestPlayerEmulator::uploadCheckReadsQSettingsIni()
{
    // config.ini as the framework's INI writer makes it (quoting, escapes), media with awkward names
    const QString sn = QStringLiteral("RY000101");
    // The player's home folder, where config.ini and its media files are read from.
    const QString home = m_emu->homeDir(sn);
    const QStringList media {
        QStringLiteral("a, b.mp4"), QStringLiteral("\u00fcber cafe.mp4"), QStringLiteral("x=1;y.jpg")};
    {
        QSettings ini(home + QStringLiteral("/config.ini"), QSettings::IniFormat);
        ini.setValue(QStringLiteral("devname"), QStringLiteral("Za\u017c\u00f3\u0142\u0107 \"1\""));
        ini.setValue(QStringLiteral("channel"), 300);
        ini.setValue(QStringLiteral("udpport"), 6001);
        // The declared array size of 85 is written as is, while only four entries are set.
        ini.beginWriteArray(QStringLiteral("playlist"), 85);
        for (int i = 0; i < media.size(); ++i) {
            ini.setArrayIndex(i);
            ini.setValue(QStringLiteral("track"), media.at(i));
        }
        // A fourth entry named "Empty"; the expected rejection reason below lists only the three
        // real media.
        ini.setArrayIndex(media.size());
        ini.setValue(QStringLiteral("track"), QStringLiteral("Empty"));
        ini.endArray();
        // The block ends before any socket work, so the file is written and its status checked
        // first.
        ini.sync();
        QCOMPARE(ini.status(), QSettings::NoError);
    }
    QTcpSocket socket;
    socket.connectToHost(m_emu->address(sn), 50000);
    QVERIFY(socket.waitForConnected(3000));
    // Only the first two reply bytes are compared, to confirm the login worked.
    QCOMPARE(exchange(socket, "\x01" + md5(sn.toLatin1()) + QByteArray::fromHex("0018"), 10).left(2),
        QByteArray::fromHex("0301"));
    QCOMPARE(exchange(socket, QByteArray::fromHex("09"), 10), QByteArray::fromHex("0308") + sn.toLatin1());
    // The reason comes from the newest upload-rejected event; last() assumes at least one was
    // logged.
    const QString reason = m_emu->events(sn, QStringLiteral("tcp"), QStringLiteral("upload-rejected"))
                               .last()
                               .value(QStringLiteral("reason"))
                               .toString();
    // The missing names are listed in playlist order, joined by ", ".
    QCOMPARE(reason, QStringLiteral("media missing: ") + media.join(QStringLiteral(", ")));
    // Empty files are enough to count as present.
    for (const QString& name : media) {
        QFile f(home + QLatin1Char('/') + name);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    // With the media present, the same command gets a different reply.
    QCOMPARE(exchange(socket, QByteArray::fromHex("09"), 10), QByteArray::fromHex("0307") + sn.toLatin1());
    const QJsonObject st = m_emu->state(sn).first().toObject();
    QCOMPARE(st.value(QStringLiteral("name")).toString(), QStringLiteral("Za\u017c\u00f3\u0142\u0107 \"1\""));
    // Channel 300 is expected back as its low byte, 300 & 0xFF = 44.
    QCOMPARE(st.value(QStringLiteral("dmx")).toInt(), 300 & 0xFF);
    QCOMPARE(st.value(QStringLiteral("udp_port")).toInt(), 6001);
}

// GUILESS: only a QCoreApplication, since no widgets are made.
QTEST_GUILESS_MAIN(TestPlayerEmulator)
#include "tst_playeremulator.moc"
