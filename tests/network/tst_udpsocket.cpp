/*
 * Tests the reply parser and the receiving side of UdpSocket. A local helper builds 31-byte
 * replies with a chosen name, serial, DMX channel and first byte. A data-driven table feeds these
 * replies straight to UdpSocket::parseReply. The socket tests send them over loopback from a plain
 * QUdpSocket and watch discoverReceived, which carries name, serial, channel and sender address.
 */
#include "basetypes.h"
#include "udpsocket.h"

#include <QHostAddress>
#include <QUdpSocket>
#include <QtTest>
#include <unistd.h>

namespace {

// A 31-byte reply: class, u16, u8, name[16], serial[8], DMX channel, u16.
QByteArray reply(const QByteArray& name, const QByteArray& sn, quint8 dmx, char cls = 0x00)
{
    // Starts all zero, so a name under 16 bytes or a serial under 8 is followed by NUL padding;
    // bytes 1 to 3 and 29 to 30 get fixed non-zero filler.
    QByteArray b(31, '\0');
    b[0] = cls;
    b[1] = 0x12;
    b[2] = 0x34;
    b[3] = 0x56;
    // Longer inputs are cut to the field width, so a 20-byte name keeps 16 bytes and never reaches
    // the serial at offset 20.
    b.replace(4, qMin(16, name.size()), name.left(16));
    b.replace(20, qMin(8, sn.size()), sn.left(8));
    b[28] = char(dmx);
    b[29] = char(0xAB);
    b[30] = char(0xCD);
    return b;
}

} // namespace

class TestUdpSocket : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { BaseTypes::registerMetaTypes(); }

    void parse_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("sn");
        QTest::addColumn<int>("dmx");

        // Only a zero first byte is accepted. Each text field ends at its first NUL or its width.
        // Any field a short datagram does not reach comes back empty, or 0 for the channel.
        QTest::newRow("NUL-padded") << reply("Stage", "SN01", 7) << true << QByteArray("Stage") << QByteArray("SN01")
                                    << 7;
        QTest::newRow("16-byte name, 8-byte serial, no NUL")
            << reply("ABCDEFGHIJKLMNOP", "12345678", 255) << true << QByteArray("ABCDEFGHIJKLMNOP")
            << QByteArray("12345678") << 255;
        QByteArray afterNul = reply("Left", "AB", 1);
        afterNul[10] = 'X'; // bytes after the first NUL do not count
        afterNul[24] = 'Y';
        QTest::newRow("bytes after NUL ignored") << afterNul << true << QByteArray("Left") << QByteArray("AB") << 1;
        QTest::newRow("empty fields") << reply("", "", 0) << true << QByteArray() << QByteArray() << 0;
        QTest::newRow("first byte 0x01") << reply("Stage", "SN01", 7, 0x01) << false << QByteArray() << QByteArray()
                                         << 0;
        QTest::newRow("first byte 0xFF") << reply("Stage", "SN01", 7, char(0xFF)) << false << QByteArray()
                                         << QByteArray() << 0;
        QTest::newRow("empty datagram") << QByteArray() << false << QByteArray() << QByteArray() << 0;
        // left(24) keeps bytes 0 to 23, so the serial holds only offsets 20 to 23, "SN01", and
        // without byte 28 the channel is 0.
        QTest::newRow("short: ends in serial")
            << reply("Stage", "SN012345", 9).left(24) << true << QByteArray("Stage") << QByteArray("SN01") << 0;
        // left(8) leaves name bytes 4 to 7, "Stag", and nothing of the serial.
        QTest::newRow("short: ends in name")
            << reply("Stagename", "SN01", 9).left(8) << true << QByteArray("Stag") << QByteArray() << 0;
        // 29 bytes still reach offset 28, so channel 9 is read without the last two bytes.
        QTest::newRow("short: without trailing u16")
            << reply("Stage", "SN01", 9).left(29) << true << QByteArray("Stage") << QByteArray("SN01") << 9;
        QTest::newRow("only class byte") << QByteArray(1, '\0') << true << QByteArray() << QByteArray() << 0;
        QTest::newRow("longer than 31 bytes") << reply("Stage", "SN01", 3) + QByteArray("trailing") << true
                                              << QByteArray("Stage") << QByteArray("SN01") << 3;
    }
    void parse()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(bool, accepted);
        UdpSocket::Reply r;
        // For rejected datagrams only the return value is checked; r is not compared.
        QCOMPARE(UdpSocket::parseReply(datagram, r), accepted);
        if (!accepted)
            return;
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, sn);
        QFETCH(int, dmx);
        QCOMPARE(r.devName, name);
        QCOMPARE(r.sn, sn);
        QCOMPARE(int(r.dmxChannel), dmx);
    }

    void receivesFromSocketWithSender()
    {
        // Port 0 lets the system pick a free port; a non-zero localPort shows the bind worked.
        UdpSocket listener(nullptr, 0);
        QVERIFY(listener.localPort() != 0);
        QSignalSpy spy(&listener, &UdpSocket::discoverReceived);
        QUdpSocket player;
        QVERIFY(player.bind(QHostAddress("127.0.0.1"), 0));
        const QHostAddress to("127.0.0.1");
        player.writeDatagram(reply("Stage", "SN01", 7), to, listener.localPort());
        // First byte 0x01, so the listener drops it without a signal.
        player.writeDatagram(reply("Other", "SN02", 1, 0x01), to, listener.localPort());
        player.writeDatagram(reply("Stage", "SN01", 7), to, listener.localPort()); // duplicates are not ours to drop
        // Loopback keeps the order: once the last one is in, the ignored one has been read too.
        QTRY_COMPARE(spy.count(), 2);
        // Both signals come from the accepted replies; the sender arrives as loopback text.
        for (const auto& args : spy) {
            QCOMPARE(args.at(0).toByteArray(), QByteArray("Stage"));
            QCOMPARE(args.at(1).toByteArray(), QByteArray("SN01"));
            QCOMPARE(args.at(2).value<uint8_t>(), uint8_t(7));
            QCOMPARE(args.at(3).toString(), QStringLiteral("127.0.0.1"));
        }
    }

    // A burst of 1000 replies queued while the thread is busy is read in full afterwards.
    void burstOfThousandReplies()
    {
        UdpSocket listener(nullptr, 0);
        // What the system actually granted, which may be less than requested.
        const int granted = listener.receiveBufferSize();
        // Only root may pass the system's limit (net.core.rmem_max); other users get what it allows.
        if (granted < UdpSocket::ReceiveBufferSize && ::geteuid() != 0)
            QSKIP(qPrintable(QString("the system limits receive buffers to %1 bytes; run as root").arg(granted)));
        QVERIFY2(
            granted >= UdpSocket::ReceiveBufferSize, qPrintable(QString("receive buffer only %1 bytes").arg(granted)));
        int received = 0;
        QSet<QByteArray> serials;
        connect(&listener, &UdpSocket::discoverReceived, this, [&](QByteArray, QByteArray sn, uint8_t, QString) {
            ++received;
            serials.insert(sn);
        });
        QUdpSocket player;
        QVERIFY(player.bind(QHostAddress("127.0.0.1"), 0));
        // All writes happen before control returns to the event loop, so every datagram waits in
        // the receive buffer until QTRY_COMPARE spins the loop.
        for (int i = 0; i < 1000; ++i) {
            // 10000000 + i always has 8 digits, filling the serial field exactly and giving 1000
            // distinct serials.
            const QByteArray sn = QByteArray::number(10000000 + i);
            QCOMPARE(player.writeDatagram(reply("P" + QByteArray::number(i), sn, quint8(i)), QHostAddress("127.0.0.1"),
                         listener.localPort()),
                qint64(31));
        }
        QTRY_COMPARE(received, 1000);
        // Distinct serials show each datagram arrived once, rather than some twice and others
        // lost.
        QCOMPARE(serials.size(), 1000);
    }
};

QTEST_GUILESS_MAIN(TestUdpSocket)
#include "tst_udpsocket.moc"
