#include "basetypes.h"
#include "notificationcatcher.h"
#include "tcpclient.h"
#include "tcpclientlog.h"

#include <QDataStream>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtTest>

namespace {

// Returns exactly 8 bytes: the serial is cut at 8 or padded with NULs. For example, "SN0001" gives
// its 6 bytes plus 2 NULs, and a 9-byte serial loses its last byte.
QByteArray serial8(const QByteArray& sn)
{
    QByteArray b = sn.left(8);
    // When sn has 8 bytes or more, b.size() is 8 and the appended array is empty.
    b.append(QByteArray(8 - b.size(), '\0'));
    return b;
}

// A result message is always 10 bytes: class 0x03, the status byte, then the 8-byte serial.
QByteArray status(quint8 st, const QByteArray& sn = "SN0001")
{
    return QByteArray(1, 0x03) + char(st) + serial8(sn);
}

// A refusal is 2 bytes: class 0x01 and its code. For example, code 0x0C is the one the tests
// expect to mean "unauthorised".
QByteArray refusal(quint8 st)
{
    return QByteArray(1, 0x01) + char(st);
}

QByteArray netcfg(
    const QByteArray& ip, const QByteArray& gw, quint8 mask, quint8 dhcp, const QByteArray& sn, quint16 port)
{
    QByteArray b(1, 0x02);
    b += char(ip.size()) + ip + char(gw.size()) + gw + char(mask) + char(dhcp) + serial8(sn);
    // The port goes high byte first, so 5000 (0x1388) is written as 0x13 then 0x88.
    b += char(port >> 8);
    b += char(port & 0xFF);
    return b;
}

// The list part is the framework's own encoding of a vector of byte arrays.
QByteArray fileList(const QVector<QByteArray>& files, const QByteArray& sn = "SN0001")
{
    // After the 10-byte result come a 4-byte entry count and, for each entry, a 4-byte length and
    // its bytes. A null entry has length 0xFFFFFFFF and no data. An empty list is therefore 14
    // bytes, and {"a", "bc"} is 14 + 5 + 6 = 25.
    QByteArray list;
    QDataStream out(&list, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::BigEndian);
    out << files;
    return status(0x06, sn) + list;
}

// Gives hand-made count and length fields, so the tests can build list headers that no real vector
// would produce.
QByteArray be32(quint32 v)
{
    QByteArray b(4, '\0');
    qToBigEndian(v, reinterpret_cast<uchar*>(b.data()));
    return b;
}

// The client only signals its messages; the window shows them through the notification service.
void showNotifications(TcpClient* c)
{
    NotificationCatcher::watch(c);
}

// Each line reads "I|title|text" for information or "E|title|text" for an error, as the expected
// data in messages_data shows.
QStringList boxLines(const NotificationCatcher& catcher)
{
    return catcher.lines();
}

// A player's answers to the commands in `got` (login always accepted).
void answer(QTcpSocket* s, const QByteArray& got)
{
    // i moves by the whole length of each command, so several commands in one read each get their
    // own answer. The login is 35 bytes (1 + 32 + 2), the same as the login the tests build.
    // Command 0x06 is 65 bytes, 0x02 is 36, and others are 1. Bytes such as 0x0a match no case:
    // they advance by one and get no reply.
    for (int i = 0; i < got.size();) {
        switch (got.at(i)) {
        case 0x01:
            s->write(status(0x01));
            i += 35;
            break;
        case 0x02:
            // Command 0x02 is skipped whole and answered with nothing.
            i += 36;
            break;
        case 0x04:
            s->write(netcfg("127.0.0.1", "127.0.0.254", 8, 0, "SN0001", 5000));
            i += 1;
            break;
        case 0x06:
            s->write(status(0x04));
            i += 65;
            break;
        case 0x07:
            s->write(fileList({}));
            i += 1;
            break;
        case 0x08:
            s->write(status(0x05));
            i += 1;
            break;
        case 0x09:
            s->write(status(0x07));
            i += 1;
            break;
        default:
            i += 1;
            break;
        }
    }
}

// One end of a command connection on a loopback address, recording what arrives and answering
// like a player unless told otherwise.
class Peer : public QObject {
public:
    // events refers to the test's m_events, so all three peers and the test lambdas append to one
    // ordered log.
    Peer(const QString& peerName, QStringList& eventLog)
        : name(peerName)
        , events(eventLog)
    {
        // Loops until nextPendingConnection returns null, so several connections that arrive in
        // one signal are each taken.
        connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = server.nextPendingConnection()) {
                events << name + " open";
                // onOpen runs before the new socket is appended, so it sees only this peer's
                // earlier connections and any other peer's state.
                if (onOpen)
                    onOpen();
                connections << s;
                received << QByteArray();
                // The captured index ties each socket to its own slot in received, so bytes stay
                // apart per connection even after later connections arrive.
                const int index = connections.size() - 1;
                connect(s, &QTcpSocket::readyRead, this, [this, s, index] {
                    const QByteArray bytes = s->readAll();
                    received[index] += bytes;
                    // Each read is logged as its hex bytes, for example "A got 08", which
                    // rebootThreeHostsInARow compares in order.
                    events << QString("%1 got %2").arg(name, QString(bytes.toHex()));
                    // Tests set onData to nullptr to make the player silent; the bytes are still
                    // recorded above.
                    if (onData)
                        onData(s, bytes);
                });
                connect(s, &QTcpSocket::disconnected, this, [this] { events << name + " closed"; });
            }
        });
    }
    // Concatenates the buffers in connection order, so a test can compare everything sent no
    // matter how it was split across reads or connections.
    QByteArray all() const
    {
        QByteArray b;
        for (const auto& r : received)
            b += r;
        return b;
    }

    QString name;
    QStringList& events;
    QTcpServer server;
    // connections and received grow together, so entry i of one belongs to entry i of the other.
    QList<QTcpSocket*> connections;
    QList<QByteArray> received;
    std::function<void()> onOpen;
    // By default each read is answered like a player, through answer.
    std::function<void(QTcpSocket*, const QByteArray&)> onData = answer;
};

} // namespace

class TestTcpClient : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the first test function.
    void initTestCase() { BaseTypes::registerMetaTypes(); }

    void length_data()
    {
        // Expected length: 0 while the first message is still incomplete, -1 when it can never be
        // valid, otherwise the byte count of the first message alone.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("length");

        QTest::newRow("empty") << QByteArray() << 0;
        QTest::newRow("refusal") << refusal(0x0C) << 2;
        QTest::newRow("refusal, first byte only") << QByteArray(1, 0x01) << 0;
        QTest::newRow("status") << status(0x01) << 10;
        QTest::newRow("status, 9 bytes") << status(0x01).left(9) << 0;
        // Only the first message is counted; the refusal behind it is left for the next call.
        QTest::newRow("status, next message joined") << status(0x05) + refusal(0x0C) << 10;
        // 15 fixed bytes plus the two 8-byte texts.
        QTest::newRow("netcfg") << netcfg("10.0.0.2", "10.0.0.1", 8, 1, "S", 1) << 15 + 8 + 8;
        QTest::newRow("netcfg, empty texts") << netcfg("", "", 8, 1, "S", 1) << 15;
        // Six bytes hold the class, the IP length byte and four of the eight IP bytes.
        QTest::newRow("netcfg, cut in the IP") << netcfg("10.0.0.2", "10.0.0.1", 8, 1, "S", 1).left(6) << 0;
        // The message needs 15 + 7 = 22 bytes, so 20 stop inside the port.
        QTest::newRow("netcfg, cut before port") << netcfg("1.1.1.1", "", 8, 1, "S", 1).left(20) << 0;
        // 10 bytes of result plus the 4-byte count.
        QTest::newRow("file list, empty") << fileList({}) << 14;
        QTest::newRow("file list, two") << fileList({"a", "bc"}) << 14 + 5 + 6;
        // A null entry adds only its 4-byte length field (0xFFFFFFFF), so 14 + 4 = 18.
        QTest::newRow("file list, null entry") << fileList({QByteArray()}) << 18;
        // 13 bytes: the count field is still one byte short.
        QTest::newRow("file list, no count yet") << status(0x06) + QByteArray(3, '\0') << 0;
        // The list is 24 bytes; 20 bytes end after the length field (bytes 14–17) and two of the
        // six data bytes.
        QTest::newRow("file list, cut in entry") << fileList({"abcdef"}).left(20) << 0;
        // The list is 14 + 10 + 5 = 29 bytes; 25 bytes end inside the second length field, which
        // spans bytes 24–27.
        QTest::newRow("file list, cut in length") << fileList({"abcdef", "x"}).left(25) << 0;
        QTest::newRow("count cannot fit") << status(0x06) + be32(0xFFFFFFFF) << -1;
        // Every entry needs at least its 4-byte length, so this count needs 14 + 4 × count bytes,
        // just past MaxMessageSize.
        QTest::newRow("count just over the limit")
            << status(0x06) + be32((TcpClient::MaxMessageSize - 14) / 4 + 1) << -1;
        QTest::newRow("entry length cannot fit") << status(0x06) + be32(1) + be32(0x7FFFFFFF) << -1;
        // After the first entry the message is already 14 + 4 + (Max − 22) = Max − 4 bytes, and
        // the two remaining length fields would bring it to Max + 4.
        QTest::newRow("entry length leaves no room for the rest")
            << status(0x06) + be32(3) + be32(TcpClient::MaxMessageSize - 22) << -1;
        QTest::newRow("unknown class") << QByteArray::fromHex("7f0102") << -1;
        // Ten zero bytes start with class 0x00, which the test expects to be rejected rather than
        // waited on.
        QTest::newRow("class 0x00") << QByteArray(10, '\0') << -1;
    }
    void length()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, length);
        QCOMPARE(TcpClient::messageLength(bytes), length);
    }

    // signals_ holds the lines TcpClientLog records, in order; boxes holds the notification lines
    // that should reach the catcher.
    void messages_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("signals_");
        QTest::addColumn<QStringList>("boxes");

        const QString sn = "SN0001";
        QTest::newRow("login accepted")
            << status(0x01) << QStringList {"login ok SN0001"}
            << QStringList {"I|Login successful|Successfully logged in device (serial number): SN0001"};
        QTest::newRow("login refused")
            << status(0x0A) << QStringList {"login failed SN0001"}
            << QStringList {"E|Login failed|Cannot logged in device (serial number) SN0001: wrong password"};
        QTest::newRow("network applied")
            << status(0x03) << QStringList {"search"}
            << QStringList {
                   "I|Network settings set|Successfully set Network configuration in device (serial number): SN0001"};
        QTest::newRow("password changed")
            << status(0x04) << QStringList {}
            << QStringList {"I|Password changed|Successfully changed password for device (serial number): SN0001"};
        QTest::newRow("password not changed")
            << status(0x0B) << QStringList {}
            << QStringList {
                   "E|Password changed|Cannot changed password for device (serial number) SN0001: wrong password"};
        QTest::newRow("reboot") << status(0x05) << QStringList {"search"}
                                << QStringList {"I|Reboot device|Successfully reboot device (serial number): SN0001"};
        // Accepted and rejected files give only the fileSent signal, with no box.
        QTest::newRow("files accepted") << status(0x07) << QStringList {"fileSent 1"} << QStringList {};
        QTest::newRow("files rejected") << status(0x08) << QStringList {"fileSent 0"} << QStringList {};
        // A status the client does not know gives neither a signal nor a box.
        QTest::newRow("unknown status") << status(0x09) << QStringList {} << QStringList {};
        // All 8 serial bytes are kept when none of them is NUL; the padding NULs of shorter
        // serials do not appear in any expected text.
        QTest::newRow("serial of 8 bytes without NUL")
            << status(0x01, "ABCDEFGH") << QStringList {"login ok ABCDEFGH"}
            << QStringList {"I|Login successful|Successfully logged in device (serial number): ABCDEFGH"};
        QTest::newRow("file list") << fileList({"/mnt/usb/a.mp4", "b.jpg"})
                                   << QStringList {"files SN0001 [/mnt/usb/a.mp4|b.jpg]"} << QStringList {};
        QTest::newRow("file list, empty") << fileList({}) << QStringList {"files SN0001 []"} << QStringList {};
        // The log shows a null entry as <null> and a zero-length one as <empty>, so the test can
        // tell them apart.
        QTest::newRow("file list, null and empty entries")
            << fileList({QByteArray(), QByteArray(""), "c"}) << QStringList {"files SN0001 [<null>|<empty>|c]"}
            << QStringList {};
        QTest::newRow("unauthorised")
            << refusal(0x0C) << QStringList {}
            << QStringList {"E|Configurator unauthorized|You are authorized to device! Please log in first."};
        // Refusal codes other than 0x0C have no visible effect.
        QTest::newRow("other refusal") << refusal(0x0A) << QStringList {} << QStringList {};
        QTest::newRow("network configuration")
            << netcfg("192.168.1.50", "192.168.1.1", 24, 1, "SN0001", 5000)
            << QStringList {"net SN0001 ip=192.168.1.50 gw=192.168.1.1 mask=24 dhcp=1 port=5000"} << QStringList {};
        QTest::newRow("network configuration, IP length 0")
            << netcfg("", "10.1.1.1", 16, 0, "ABCDEFGH", 65535)
            << QStringList {"net ABCDEFGH ip= gw=10.1.1.1 mask=16 dhcp=0 port=65535"} << QStringList {};
        // A DHCP byte of 7 is reported as 1.
        QTest::newRow("DHCP flag non-zero is true")
            << netcfg("1.2.3.4", "1.2.3.1", 8, 7, "S", 1)
            << QStringList {"net S ip=1.2.3.4 gw=1.2.3.1 mask=8 dhcp=1 port=1"} << QStringList {};
        QTest::newRow("joined: login and network configuration")
            << status(0x01) + netcfg("10.0.0.2", "10.0.0.1", 8, 0, "SN0001", 6000)
            << QStringList {"login ok SN0001", "net SN0001 ip=10.0.0.2 gw=10.0.0.1 mask=8 dhcp=0 port=6000"}
            << QStringList {"I|Login successful|Successfully logged in device (serial number): SN0001"};
        // 10 + 2 + 10 bytes are handled; the last 4 bytes wait for the rest, so login ok is not
        // yet signalled.
        QTest::newRow("joined: three, last one incomplete")
            << status(0x07) + refusal(0x0A) + status(0x08) + status(0x01).left(4)
            << QStringList {"fileSent 1", "fileSent 0"} << QStringList {};
        // With 0x7F first, the valid result behind it is lost along with it.
        QTest::newRow("unknown class discards the rest")
            << QByteArray(1, 0x7F) + status(0x01) << QStringList {} << QStringList {};
        // The first result is handled before the client reaches 0x44, an unknown class, and the
        // result after it is dropped.
        QTest::newRow("messages before an unknown class are handled")
            << status(0x07) + QByteArray(1, 0x44) + status(0x01) << QStringList {"fileSent 1"} << QStringList {};
        // The count claims 0xFFFFFFF0 entries, although only one short entry follows; nothing must
        // be signalled.
        QTest::newRow("hostile count") << status(0x06) + be32(0xFFFFFFF0) + be32(1) + "a" << QStringList {}
                                       << QStringList {};
        QTest::newRow("hostile entry length")
            << status(0x06) + be32(2) + be32(1) + "a" + be32(0xFFFFFFF0) + "bc" << QStringList {} << QStringList {};
        // The reboot is handled before the list whose count cannot fit is met, so its signal and
        // box still appear.
        QTest::newRow("hostile count after a good message")
            << status(0x05) + status(0x06) + be32(0x40000000) << QStringList {"search"}
            << QStringList {"I|Reboot device|Successfully reboot device (serial number): SN0001"};
    }
    // The signals come out during handleBytes, so they are compared at once; the boxes reach the
    // catcher later.
    void messages()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, signals_);
        QFETCH(QStringList, boxes);
        NotificationCatcher catcher;
        TcpClient client;
        TcpClientLog rec(&client);
        showNotifications(&client);
        client.handleBytes(bytes);
        QCOMPARE(rec.lines(), signals_);
        if (boxes.isEmpty()) {
            // When no box is expected, the queued events are delivered first, so a wrong box could
            // not arrive after the check and be missed.
            QCoreApplication::sendPostedEvents();
        } else {
            QTRY_COMPARE(catcher.count(), boxes.size());
        }
        QCOMPARE(boxLines(catcher), boxes);
    }

    // Each class and status byte reaches its own handler or none. A result is always 10 bytes (the
    // message behind it is read as its own), a refusal 2; only the known codes have an effect.
    void everyCode()
    {
        const QMap<int, QStringList> results {
            {0x01, {"I Login successful", "login ok SN0001"}},
            {0x03, {"I Network settings set", "search"}},
            {0x04, {"I Password changed"}},
            {0x05, {"I Reboot device", "search"}},
            {0x07, {"fileSent 1"}},
            {0x08, {"fileSent 0"}},
            {0x0A, {"E Login failed", "login failed SN0001"}},
            {0x0B, {"E Password changed"}},
        };
        for (int code = 0; code < 256; ++code) {
            TcpClient client;
            TcpClientLog rec(&client);
            // Notifications and unauthorized are recorded in the same log as the other signals, so
            // their order against the signals is checked too.
            rec.record(&client, &TcpClient::notification, [](bool error, const QString& title, const QString&) {
                return (error ? QStringLiteral("E ") : QStringLiteral("I ")) + title;
            });
            rec.record(
                &client, &TcpClient::unauthorized, [](const QString&) { return QStringLiteral("unauthorized"); });
            if (code != 0x06) { // a file list has more to it
                // The trailing 0x07 must still give "fileSent 1", which shows that exactly 10
                // bytes were taken for the first result whatever its code.
                client.handleBytes(status(quint8(code)) + status(0x07));
                QCOMPARE(rec.lines(), results.value(code) + QStringList {"fileSent 1"});
                rec.clear();
            }
            // The same check for refusals: 2 bytes are taken, and only 0x0C produces the box and
            // the unauthorized signal.
            client.handleBytes(refusal(quint8(code)) + status(0x08));
            QCOMPARE(rec.lines(),
                (code == 0x0C ? QStringList {"E Configurator unauthorized", "unauthorized"} : QStringList {})
                    + QStringList {"fileSent 0"});
            if (code < 0x01 || code > 0x03)
                QCOMPARE(TcpClient::messageLength(QByteArray(1, char(code)) + QByteArray(40, '\0')), -1);
        }
    }

    // Any cut of a byte stream into reads gives the same messages.
    void splitAnywhere_data()
    {
        // 1000 is more than the whole stream, so that row hands it over in one read.
        QTest::addColumn<int>("chunk");
        for (int chunk : {1, 2, 3, 7, 13, 1000})
            QTest::newRow(qPrintable(QString("chunks of %1").arg(chunk))) << chunk;
    }
    void splitAnywhere()
    {
        QFETCH(int, chunk);
        // The stream is 10 + 23 + 334 + 2 + 10 + 14 + 10 = 403 bytes. The long list holds a
        // 300-byte entry, so small chunks end inside entries as well as inside length fields.
        const QByteArray stream = status(0x07) + netcfg("10.0.0.2", "", 8, 1, "SN0002", 80)
            + fileList({"/a/x.mp4", QByteArray(300, 'y'), ""}, "SN0003") + refusal(0x0A) + status(0x08, "12345678")
            + fileList({}) + status(0x03, "SN0004");
        NotificationCatcher catcher;
        TcpClient client;
        TcpClientLog rec(&client);
        showNotifications(&client);
        // mid makes the last chunk shorter when 403 is not a multiple of chunk.
        for (int i = 0; i < stream.size(); i += chunk)
            client.handleBytes(stream.mid(i, chunk));
        QCOMPARE(rec.lines(),
            (QStringList {"fileSent 1", "net SN0002 ip=10.0.0.2 gw= mask=8 dhcp=1 port=80",
                "files SN0003 [/a/x.mp4|" + QString(300, 'y') + "|<empty>]", "fileSent 0", "files SN0001 []",
                "search"}));
        // Of the seven messages, only the result 0x03 produces a box.
        QTRY_COMPARE(catcher.count(), 1); // the information of status 0x03
        QCOMPARE(catcher.boxes()[0].title, QStringLiteral("Network settings set"));
    }

    // Checking a growing message goes on from where the previous read stopped and comes to the
    // same result as checking it from its first byte.
    void resumedLength_data()
    {
        // Each row is fed one byte longer at a time, in resumedLength.
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("file list, small entries") << fileList({"a", "", QByteArray(), "/mnt/usb/clip.mp4", "bc"});
        QTest::newRow("file list, one large entry") << fileList({QByteArray(5000, 'x'), "y"});
        QTest::newRow("file list, hostile length after good entries")
            << status(0x06) + be32(3) + be32(1) + "a" + be32(1) + "b" + be32(0x7FFFFFF0);
        QTest::newRow("file list, hostile count") << status(0x06) + be32(0x40000000) + be32(1);
        QTest::newRow("status") << status(0x07);
        QTest::newRow("netcfg") << netcfg("192.168.1.50", "192.168.1.1", 24, 1, "SN0001", 5000);
    }
    void resumedLength()
    {
        QFETCH(QByteArray, bytes);
        // Marks a file list, the only class whose entries are also counted in scan.entry.
        const bool list = bytes.size() >= 2 && bytes.at(0) == 0x03 && bytes.at(1) == 0x06;
        // The same Scan is carried from each prefix to the next longer one, as it would be between
        // reads.
        TcpClient::Scan scan;
        for (int k = 0; k <= bytes.size(); ++k) {
            const QByteArray prefix = bytes.left(k);
            const TcpClient::Scan before = scan;
            // The fresh call starts from byte 0 and serves as the reference result.
            const int fresh = TcpClient::messageLength(prefix);
            QCOMPARE(TcpClient::messageLength(prefix, &scan), fresh);
            // The walk stops at the first prefix that is complete or rejected.
            if (fresh != 0)
                break;
            // A resumed scan never goes back in position or in entry count.
            QVERIFY(scan.pos >= before.pos && scan.entry >= before.entry);
            if (!list || k < 14)
                continue;
            // The entries whose length field has arrived are not looked at again.
            qint64 pos = 14, complete = 0;
            // Counts the entries whose 4-byte length field lies wholly within the first k bytes,
            // even when their data is still missing. For example, {"a", "", …} at k = 19 gives 1
            // entry, and at k = 23 gives 2.
            while (pos + 4 <= k) {
                const quint32 length = qFromBigEndian<quint32>(reinterpret_cast<const uchar*>(bytes.constData()) + pos);
                // A null entry's 0xFFFFFFFF length adds no data bytes.
                pos += 4 + (length == 0xFFFFFFFFu ? 0 : length);
                ++complete;
            }
            QCOMPARE(scan.entry, complete);
        }
    }

    // A long file list arriving in small reads is received whole, each read adding only its own
    // bytes to check.
    void longListInSmallPieces()
    {
        // The list is 14 + 262000 × 4 = 1,048,014 bytes, fed in 16,376 reads of 64 bytes.
        const int count = 262000;
        const QByteArray bytes = fileList(QVector<QByteArray>(count, QByteArray("")));
        // The list must be within the limit, or the client would be right to drop it.
        QVERIFY(bytes.size() <= TcpClient::MaxMessageSize);
        TcpClient client;
        QVector<int> sizes;
        connect(&client, &TcpClient::filesListReceived, this,
            [&sizes](QByteArray, QVector<QByteArray> files) { sizes << files.size(); });
        for (int i = 0; i < bytes.size(); i += 64)
            client.handleBytes(bytes.mid(i, 64));
        // Exactly one filesListReceived signal, carrying all 262000 entries.
        QCOMPARE(sizes, QVector<int> {count});
    }

    void droppedBufferDoesNotPoisonLaterReads()
    {
        TcpClient client;
        TcpClientLog rec(&client);
        showNotifications(&client);
        // The count cannot fit, so this message is rejected and its bytes dropped.
        client.handleBytes(status(0x06) + be32(0xFFFFFFFF));
        client.handleBytes(QByteArray(100, 'z')); // rest of the bogus list: starts with an unknown class
        // The result must be read from its own first byte, so nothing left over from the two
        // dropped reads may sit in front of it.
        client.handleBytes(status(0x07));
        QCOMPARE(rec.lines(), QStringList {"fileSent 1"});
    }

    // ---- against in-process servers on loopback addresses ----

    void init()
    {
        // Runs before every test function, parsing tests included, so each one starts with an
        // empty event log and fresh peers.
        m_events.clear();
        m_peers.clear();
        const QStringList hosts {"127.0.0.1", "127.0.0.2", "127.0.0.3"};
        // Up to 20 tries, because the port the first server picks may already be taken on the
        // other two addresses.
        for (int attempt = 0; attempt < 20 && m_peers.isEmpty(); ++attempt) {
            QList<QSharedPointer<Peer>> made;
            quint16 p = 0;
            for (int i = 0; i < hosts.size(); ++i) {
                auto peer = QSharedPointer<Peer>::create(QString(QChar('A' + i)), m_events);
                // The first server listens on port 0, which picks a free port; the other two must
                // listen on that same port.
                if (!peer->server.listen(QHostAddress(hosts[i]), p))
                    break;
                p = peer->server.serverPort();
                made << peer;
            }
            // Only a full set of three is kept; a partial set is released when made goes out of
            // scope, and the loop tries again.
            if (made.size() == hosts.size()) {
                m_peers = made;
                m_port = p;
            }
        }
        QVERIFY2(!m_peers.isEmpty(), "no common free port on 127.0.0.1-3");
    }
    void cleanup()
    {
        // Releasing the peers stops their servers before the next test's init creates new ones.
        m_peers.clear();
        // Messages still queued must not reach the next test's catcher.
        QCoreApplication::sendPostedEvents();
    }

    void sameHostReusesConnection()
    {
        TcpClient client;
        client.setPort(m_port);
        client.connectToHost("127.0.0.1");
        client.sendDatagram(QByteArray::fromHex("04"));
        // QTRY waits until the bytes have been read by the peer.
        QTRY_COMPARE(m_peers[0]->all(), QByteArray::fromHex("04"));
        client.connectToHost("127.0.0.1");
        client.sendDatagram(QByteArray::fromHex("07"));
        QTRY_COMPARE(m_peers[0]->all(), QByteArray::fromHex("0407"));
        // The second command to the same host uses the open connection; no new one is made.
        QCOMPARE(m_peers[0]->connections.size(), 1);
        QCOMPARE(client.currentHost(), QStringLiteral("127.0.0.1"));
    }

    void secondHostClosesFirst()
    {
        TcpClient client;
        client.setPort(m_port);
        client.connectToHost("127.0.0.1");
        client.sendDatagram(QByteArray::fromHex("04"));
        QTRY_COMPARE(m_peers[0]->all(), QByteArray::fromHex("04"));
        bool firstClosedBeforeSecondOpened = false;
        // Runs when B accepts. waitForDisconnected can block for up to 2 s inside that handler,
        // waiting for A's socket to see the close.
        m_peers[1]->onOpen = [&] {
            QTcpSocket* a = m_peers[0]->connections.value(0);
            firstClosedBeforeSecondOpened
                = a && (a->state() == QAbstractSocket::UnconnectedState || a->waitForDisconnected(2000));
        };
        client.connectToHost("127.0.0.2");
        client.sendDatagram(QByteArray::fromHex("07"));
        QTRY_COMPARE(m_peers[1]->all(), QByteArray::fromHex("07"));
        QVERIFY(firstClosedBeforeSecondOpened);
        // A never received a second connection.
        QCOMPARE(m_peers[0]->connections.size(), 1);
    }

    // Logins to three players queued at once, as the login loop does: every answer arrives,
    // because the next host is only opened once the previous one has answered.
    void answersArriveBeforeTheSwitch()
    {
        TcpClient client;
        client.setPort(m_port);
        TcpClientLog rec(&client);
        showNotifications(&client);
        for (int i = 0; i < m_peers.size(); ++i) {
            const QByteArray sn = "SN-" + m_peers[i]->name.toLatin1();
            // Each peer answers 50 ms after a read with its own serial, so the log shows which
            // host each answer came from.
            m_peers[i]->onData = [this, sn](QTcpSocket* s, const QByteArray&) {
                QTimer::singleShot(50, s, [this, s, sn] {
                    m_events << "answered " + sn;
                    s->write(status(0x01, sn));
                });
            };
        }
        // 1 + 32 + 2 = 35 bytes, the login length that answer skips.
        const QByteArray login = QByteArray(1, 0x01) + QByteArray(32, 'e') + QByteArray::fromHex("0018");
        for (const char* host : {"127.0.0.1", "127.0.0.2", "127.0.0.3"}) {
            client.connectToHost(host);
            client.sendDatagram(login);
        }
        // All three answers arrive, in the order the hosts were queued.
        QTRY_COMPARE(rec.lines(), (QStringList {"login ok SN-A", "login ok SN-B", "login ok SN-C"}));
        // indexOf returns -1 for a missing event, so a missing "B open" makes this check fail.
        QVERIFY(m_events.indexOf("answered SN-A") < m_events.indexOf("B open"));
        QVERIFY(m_events.indexOf("answered SN-B") < m_events.indexOf("C open"));
    }

    // Three reboots in a row, posted before anything is connected: one 0x08 for each host.
    void rebootThreeHostsInARow()
    {
        TcpClient client;
        client.setPort(m_port);
        for (const char* host : {"127.0.0.1", "127.0.0.2", "127.0.0.3"}) {
            client.connectToHost(host);
            client.sendDatagram(QByteArray::fromHex("08"));
        }
        // C is the last host, so when its byte has arrived the whole queue has run.
        QTRY_COMPARE(m_peers[2]->all(), QByteArray::fromHex("08"));
        for (const auto& peer : m_peers) {
            QCOMPARE(peer->all(), QByteArray::fromHex("08"));
            QCOMPARE(peer->connections.size(), 1);
        }
        const QStringList expectedOrder {"A open", "A got 08", "B open", "B got 08", "C open", "C got 08"};
        QStringList order;
        // The "closed" events are left out, so only opens and reads are compared.
        for (const QString& e : qAsConst(m_events))
            if (!e.endsWith("closed"))
                order << e;
        QCOMPARE(order, expectedOrder);
    }

    void orderedQueueAcrossHosts()
    {
        TcpClient client;
        client.setPort(m_port);
        const QByteArray login = QByteArray(1, 0x01) + QByteArray(32, 'f') + QByteArray::fromHex("0018");
        client.connectToHost("127.0.0.1");
        client.sendDatagram(login);
        client.connectToHost("127.0.0.2");
        client.sendDatagram(QByteArray::fromHex("04"));
        client.connectToHost("127.0.0.1");
        client.sendDatagram(QByteArray::fromHex("07"));
        client.sendDatagram(QByteArray::fromHex("0a"));
        // A needs a second connection because B was used in between.
        QTRY_COMPARE(m_peers[0]->connections.size(), 2);
        // 07 and 0a both end up in A's second buffer, whether they came in one read or two.
        QTRY_COMPARE(m_peers[0]->received.value(1), QByteArray::fromHex("070a"));
        QCOMPARE(m_peers[0]->received[0], login);
        QCOMPARE(m_peers[1]->all(), QByteArray::fromHex("04"));
        // C is never contacted.
        QCOMPARE(m_peers[2]->connections.size(), 0);
    }

    void refusedConnectionIsReportedAndQueueGoesOn()
    {
        NotificationCatcher catcher;
        TcpClient client;
        client.setPort(m_port);
        TcpClientLog rec(&client);
        showNotifications(&client);
        client.connectToHost("127.0.0.4"); // nobody listens there
        client.sendDatagram(QByteArray::fromHex("08"));
        client.sendDatagram(QByteArray::fromHex("04"));
        client.connectToHost("127.0.0.2");
        client.sendDatagram(QByteArray::fromHex("08"));
        QTRY_COMPARE(rec.lines(), (QStringList {"failed 127.0.0.4", "search"}));
        QCOMPARE(m_peers[1]->all(), QByteArray::fromHex("08"));
        // Two boxes: the connection error and the reboot information.
        QTRY_COMPARE(catcher.count(), 2);
        QCOMPARE(boxLines(catcher)[0],
            QStringLiteral("E|Connection error|Cannot connect to device 127.0.0.4: Connection refused"));
    }

    void repliesArriveJoinedAndSplit()
    {
        NotificationCatcher catcher;
        TcpClient client;
        client.setPort(m_port);
        TcpClientLog rec(&client);
        showNotifications(&client);
        const QByteArray both = status(0x01) + netcfg("198.18.0.10", "198.18.0.1", 24, 0, "SN0001", 7000);
        // The handler captures both by reference; it stays valid because the test waits in this
        // function for every reply.
        m_peers[0]->onData = [&](QTcpSocket* s, const QByteArray& got) {
            if (got.startsWith('\x01')) {
                s->write(both); // one segment
            } else if (got.startsWith('\x07')) {
                const QByteArray list = fileList({"/x/config.ini", "/x/a.mp4"});
                // 15 bytes are the 10-byte result, the 4-byte count and the first byte of the
                // first entry's length field.
                s->write(list.left(15));
                // Pushes the first part out now, so the rest follows as a separate write 30 ms
                // later.
                s->flush();
                QTimer::singleShot(30, s, [s, list] { s->write(list.mid(15)); });
            }
        };
        client.connectToHost("127.0.0.1");
        client.sendDatagram(QByteArray(1, 0x01) + QByteArray(32, 'a') + QByteArray::fromHex("0018"));
        // Both messages from the single write are signalled.
        QTRY_COMPARE(rec.lines().size(), 2);
        client.sendDatagram(QByteArray::fromHex("07"));
        QTRY_COMPARE(rec.lines().size(), 3);
        QCOMPARE(rec.lines(),
            (QStringList {"login ok SN0001", "net SN0001 ip=198.18.0.10 gw=198.18.0.1 mask=24 dhcp=0 port=7000",
                "files SN0001 [/x/config.ini|/x/a.mp4]"}));
        // Only the login produces a box; the network configuration and the list do not.
        QTRY_COMPARE(catcher.count(), 1);
    }

    void closedAfterAnswerReconnectsQuietly()
    {
        NotificationCatcher catcher;
        TcpClient client;
        client.setPort(m_port);
        TcpClientLog rec(&client);
        showNotifications(&client);
        // Replaces answer for A: only 08 gets a reply, and 04 later gets none.
        m_peers[0]->onData = [](QTcpSocket* s, const QByteArray& got) {
            if (got == QByteArray::fromHex("08")) {
                s->write(status(0x05));
                s->disconnectFromHost(); // a player going down for its reboot
            }
        };
        client.connectToHost("127.0.0.1");
        client.sendDatagram(QByteArray::fromHex("08"));
        // The close that follows the reboot answer is not reported as a failure.
        QTRY_COMPARE(rec.lines(), QStringList {"search"});
        QTRY_VERIFY(m_events.contains("A closed"));
        client.connectToHost("127.0.0.1");
        client.sendDatagram(QByteArray::fromHex("04"));
        // The next command to the same host opens a new connection.
        QTRY_COMPARE(m_peers[0]->connections.size(), 2);
        QTRY_COMPARE(m_peers[0]->received.value(1), QByteArray::fromHex("04"));
        // No "failed" line was added by the close or the reconnect.
        QCOMPARE(rec.lines(), QStringList {"search"});
        QTRY_COMPARE(catcher.count(), 1); // only the reboot information
        QCOMPARE(catcher.boxes()[0].title, QStringLiteral("Reboot device"));
    }

    void closedBeforeAnswerIsAFailure()
    {
        NotificationCatcher catcher;
        TcpClient client;
        client.setPort(m_port);
        TcpClientLog rec(&client);
        showNotifications(&client);
        // The connection is dropped on the first read, before any answer.
        m_peers[0]->onData = [](QTcpSocket* s, const QByteArray&) { s->abort(); };
        client.connectToHost("127.0.0.1");
        client.sendDatagram(QByteArray::fromHex("04"));
        QTRY_COMPARE(rec.lines(), QStringList {"failed 127.0.0.1"});
        QTRY_COMPARE(catcher.count(), 1);
        QCOMPARE(catcher.boxes()[0].title, QStringLiteral("Connection error"));
        // Only the prefix is checked, since the rest of the text is the socket's error string.
        QVERIFY(catcher.boxes()[0].text.startsWith("Cannot connect to device 127.0.0.1: "));
    }

    void silentPlayerIsAFailure()
    {
        NotificationCatcher catcher;
        TcpClient client;
        client.setPort(m_port);
        // 300 ms of silence count as no answer.
        client.setReplyTimeout(300);
        TcpClientLog rec(&client);
        showNotifications(&client);
        m_peers[0]->onData = nullptr;
        client.connectToHost("127.0.0.1");
        client.sendDatagram(QByteArray::fromHex("0a")); // no answer due
        // This command is due an answer, so the silence after it leads to the failure.
        client.sendDatagram(QByteArray::fromHex("04"));
        QTRY_COMPARE(rec.lines(), QStringList {"failed 127.0.0.1"});
        QTRY_COMPARE(catcher.count(), 1);
        QCOMPARE(boxLines(catcher),
            QStringList {"E|Connection error|Cannot connect to device 127.0.0.1: The device did not answer"});
        // The client closes the silent connection itself.
        QTRY_VERIFY(m_events.contains("A closed"));
    }

    // The reply time-out is a limit on silence: an answer that keeps arriving is waited for.
    void answerArrivingSlowly_data()
    {
        QTest::addColumn<int>("pieces"); // sent of ten, 100 ms apart
        QTest::addColumn<QStringList>("expected");
        // Ten pieces 100 ms apart take about 1 s in all, longer than the 400 ms time-out, but no
        // gap exceeds it.
        QTest::newRow("whole answer, longer than the time-out in all") << 10 << QStringList {"files SN0001 [a|b|c]"};
        QTest::newRow("half the answer, then silence") << 5 << QStringList {"failed 127.0.0.1"};
    }
    void answerArrivingSlowly()
    {
        QFETCH(int, pieces);
        QFETCH(QStringList, expected);
        NotificationCatcher catcher;
        TcpClient client;
        client.setPort(m_port);
        client.setReplyTimeout(400);
        TcpClientLog rec(&client);
        showNotifications(&client);
        const QByteArray answer = fileList({"a", "b", "c"});
        // The list is 14 + 3 × 5 = 29 bytes, so each piece is (29 + 9) / 10 = 3 bytes, and the
        // tenth holds the last 2.
        const int piece = (answer.size() + 9) / 10;
        QTimer timer;
        timer.setInterval(100);
        // The QPointer turns null if the player's socket is deleted, so the timer never writes
        // through a dangling pointer.
        QPointer<QTcpSocket> player;
        int sent = 0;
        connect(&timer, &QTimer::timeout, this, [&] {
            if (player)
                player->write(answer.mid(sent * piece, piece));
            // sent counts every tick, so after the fifth tick the "half" row stops.
            if (++sent >= pieces)
                timer.stop();
        });
        // The timer starts when the command reaches the player.
        m_peers[0]->onData = [&](QTcpSocket* s, const QByteArray&) {
            player = s;
            timer.start();
        };
        client.connectToHost("127.0.0.1");
        client.sendDatagram(QByteArray::fromHex("07"));
        // The 5000 ms budget covers the full 1 s of slow pieces with room to spare.
        QTRY_COMPARE_WITH_TIMEOUT(rec.lines(), expected, 5000);
        // Confirms the player sent exactly its pieces before the result was checked.
        QCOMPARE(sent, pieces);
    }

    void answerEndsTheWait()
    {
        TcpClient client;
        client.setPort(m_port);
        client.setReplyTimeout(200);
        TcpClientLog rec(&client);
        showNotifications(&client);
        m_peers[0]->onData = nullptr;
        client.connectToHost("127.0.0.1");
        client.sendDatagram(QByteArray::fromHex("0a"));
        // 0x0a is due no answer, so the client does not wait even while the command is still
        // queued.
        QVERIFY(!client.awaitingReply());
        client.sendDatagram(QByteArray::fromHex("09"));
        QTRY_COMPARE(m_peers[0]->all(), QByteArray::fromHex("0a09"));
        // 0x09 is due an answer, and the peer stays silent until the next line.
        QVERIFY(client.awaitingReply());
        // The test writes the answer by hand, because onData is null.
        m_peers[0]->connections[0]->write(status(0x07));
        QTRY_COMPARE(rec.lines(), QStringList {"fileSent 1"});
        QVERIFY(!client.awaitingReply());
        // The answer ended the wait without any reconnect.
        QCOMPARE(m_peers[0]->connections.size(), 1);
    }

    void disconnectWaitsForQueuedBytes()
    {
        TcpClient client;
        client.setPort(m_port);
        client.connectToHost("127.0.0.1");
        client.sendDatagram(QByteArray::fromHex("08"));
        client.disconnectFromHost();
        // The queued byte still has to leave, so the host is kept for now.
        QCOMPARE(client.currentHost(), QStringLiteral("127.0.0.1")); // still on its way
        QTRY_COMPARE(m_peers[0]->all(), QByteArray::fromHex("08"));
        // Once the byte has gone, the client has no current host.
        QTRY_COMPARE(client.currentHost(), QString());
        QTRY_VERIFY(m_events.contains("A closed"));
        client.sendDatagram(QByteArray::fromHex("04")); // no host chosen: goes nowhere
        client.connectToHost("127.0.0.1");
        client.sendDatagram(QByteArray::fromHex("07"));
        // The second connection receives only 07, which shows the 04 sent with no host was
        // dropped.
        QTRY_COMPARE(m_peers[0]->received.value(1), QByteArray::fromHex("07"));
    }

    // Each written command is confirmed with the host it went to; a refusal names its host.
    void writtenAndRefusedAreReported()
    {
        TcpClient client;
        client.setPort(m_port);
        QList<QPair<QString, int>> written;
        QStringList refused;
        // messageWritten gives the host and the first byte of each command the client wrote.
        connect(&client, &TcpClient::messageWritten, this,
            [&written](QString host, quint8 code) { written << qMakePair(host, int(code)); });
        connect(&client, &TcpClient::unauthorized, this, [&refused](QString host) { refused << host; });
        // B refuses 0x0a with code 0x0C; A gets the default answer, which skips the 36-byte 0x02
        // without a reply.
        m_peers[1]->onData = [](QTcpSocket* s, const QByteArray& got) {
            if (got.startsWith('\x0a'))
                s->write(refusal(0x0C));
        };
        client.connectToHost("127.0.0.1");
        // 1 + 35 = 36 bytes, all of which must reach A.
        client.sendDatagram(QByteArray::fromHex("02") + QByteArray(35, 'x'));
        client.connectToHost("127.0.0.2");
        client.sendDatagram(QByteArray::fromHex("0a"));
        QTRY_COMPARE(written.size(), 2);
        QCOMPARE(written[0], qMakePair(QString("127.0.0.1"), 0x02));
        QCOMPARE(written[1], qMakePair(QString("127.0.0.2"), 0x0a));
        QTRY_COMPARE(refused, QStringList {"127.0.0.2"});
        QCOMPARE(m_peers[0]->all().size(), 36);
        QCOMPARE(m_peers[1]->all(), QByteArray::fromHex("0a"));
    }

    // The client shows nothing itself: its messages come as one signal with the texts.
    void notificationsCarryTheTexts()
    {
        TcpClient client;
        QList<QVariantList> notes;
        connect(&client, &TcpClient::notification, this, [&notes](bool error, QString title, QString text) {
            notes << QVariantList {error, title, text};
        });
        // Three messages in one read give three notifications, emitted in order during this call.
        client.handleBytes(status(0x01, "SN7") + refusal(0x0C) + status(0x0B, "SN7"));
        QCOMPARE(notes.size(), 3);
        QCOMPARE(
            notes[0], (QVariantList {false, "Login successful", "Successfully logged in device (serial number): SN7"}));
        QCOMPARE(notes[1],
            (QVariantList {true, "Configurator unauthorized", "You are authorized to device! Please log in first."}));
        QCOMPARE(notes[2],
            (QVariantList {
                true, "Password changed", "Cannot changed password for device (serial number) SN7: wrong password"}));
    }

    void polishTexts()
    {
        QTranslator polish;
        // Loads the Polish catalogue from the application's resources; the test fails if it is not
        // found.
        QVERIFY(polish.load(QStringLiteral("polish.qm"), QStringLiteral(":/translations")));
        QCoreApplication::installTranslator(&polish);
        NotificationCatcher catcher;
        {
            // The client lives in an inner scope, so it is destroyed while the translator is still
            // installed.
            TcpClient client;
            showNotifications(&client);
            client.setPort(m_port);
            client.handleBytes(status(0x0A, "SN9"));
            client.connectToHost("127.0.0.4");
            client.sendDatagram(QByteArray::fromHex("04"));
            QTRY_COMPARE(catcher.count(), 2);
        }
        QCoreApplication::removeTranslator(&polish);
        // The boxes keep the translated text after the translator is removed.
        QCOMPARE(catcher.boxes()[0].title, QString::fromUtf8("Logowanie nieudane"));
        QCOMPARE(catcher.boxes()[0].text,
            QString::fromUtf8("Nie można zalogować do urządzenia (numer seryjny) SN9: błędne hasło"));
        QCOMPARE(catcher.boxes()[1].title, QString::fromUtf8("Błąd połączenia"));
        QVERIFY(
            catcher.boxes()[1].text.startsWith(QString::fromUtf8("Nie można połączyć się z urządzeniem 127.0.0.4: ")));
    }

private:
    // One ordered log of "X open", "X got …", "X closed" and test-made events, shared by all peers
    // and cleared in init.
    QStringList m_events;
    QList<QSharedPointer<Peer>> m_peers;
    // The port all three peers listen on, passed to each client through setPort.
    quint16 m_port = 0;
};

// Runs the tests with a QCoreApplication and no GUI; the moc include is needed because the
// Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(TestTcpClient)
#include "tst_tcpclient.moc"
