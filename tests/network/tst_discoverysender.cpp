/*
 * Tests that the discovery sender builds a fixed four-byte request and picks broadcast targets
 * from interface address lists. The interfaces are passed in as plain data, one entry list per
 * interface, so target selection is checked without real network hardware.
 */
#include "discoverysender.h"

#include <QtTest>

namespace {

// An empty broadcast string leaves the broadcast unset, which is how the IPv6 and loopback entries
// are modelled here.
QNetworkAddressEntry entry(const QString& ip, int prefix, const QString& broadcast)
{
    QNetworkAddressEntry e;
    e.setIp(QHostAddress(ip));
    e.setPrefixLength(prefix);
    if (!broadcast.isEmpty())
        e.setBroadcast(QHostAddress(broadcast));
    return e;
}

} // namespace

using Interfaces = QVector<QList<QNetworkAddressEntry>>;

class TestDiscoverySender : public QObject {
    Q_OBJECT
private slots:
    void requestBytes() { QCOMPARE(DiscoverySender::request(), QByteArray::fromHex("00000004")); }

    void targets_data()
    {
        QTest::addColumn<Interfaces>("interfaces");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("no interface") << Interfaces {} << QStringList {};
        // With exactly one interface the limited broadcast is used, whatever its addresses, even
        // with none at all.
        QTest::newRow("one interface: limited broadcast whatever its own")
            << Interfaces {{entry("198.18.0.1", 24, "198.18.0.255")}} << QStringList {"255.255.255.255"};
        QTest::newRow("one interface without addresses") << Interfaces {{}} << QStringList {"255.255.255.255"};
        // With several interfaces each IPv4 entry's own broadcast is used in order, and the IPv6
        // entry is dropped.
        QTest::newRow("two interfaces: IPv4 entries only") << Interfaces {
            {entry("198.18.0.1", 24, "198.18.0.255"), entry("fd00::1", 64, "")},
            {entry("198.19.4.1", 16, "198.19.255.255")}} << QStringList {"198.18.0.255", "198.19.255.255"};
        // An entry without a broadcast, such as loopback, contributes no target.
        QTest::newRow("loopback entry has no broadcast") << Interfaces {{entry("127.0.0.1", 8, "")},
            {entry("198.18.0.1", 24, "198.18.0.255")}} << QStringList {"198.18.0.255"};
        // The empty second interface adds nothing, but it still makes two interfaces, so per-entry
        // broadcasts are used.
        QTest::newRow("several IPv4 entries on one interface")
            << Interfaces {{entry("198.18.0.1", 24, "198.18.0.255"), entry("198.18.7.1", 24, "198.18.7.255")}, {}}
            << QStringList {"198.18.0.255", "198.18.7.255"};
    }
    void targets()
    {
        QFETCH(Interfaces, interfaces);
        QFETCH(QStringList, expected);
        // Results are compared as strings so that a mismatch prints readable addresses.
        QStringList got;
        for (const QHostAddress& a : DiscoverySender::targets(interfaces))
            got << a.toString();
        QCOMPARE(got, expected);
    }
};

QTEST_GUILESS_MAIN(TestDiscoverySender)
#include "tst_discoverysender.moc"
