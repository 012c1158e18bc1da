/*
 * Sends the discovery request as one datagram per broadcast target, from a socket made for each
 * call; the replies are read elsewhere. targets picks the addresses from plain address entries, so
 * the choice can be checked without a network, and send feeds it the entries of every interface
 * and counts the datagrams written whole.
 */
#include "discoverysender.h"
#include "logging.h"

#include <QDataStream>
#include <QNetworkInterface>
#include <QUdpSocket>

DiscoverySender::DiscoverySender(QObject* parent)
    : QObject(parent)
{
}

QByteArray DiscoverySender::request()
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::BigEndian);
    out << quint8(0x00) << quint8(0x00) << quint16(0x0004);
    return bytes;
}

QVector<QHostAddress> DiscoverySender::targets(const QVector<QList<QNetworkAddressEntry>>& interfaces)
{
    QVector<QHostAddress> result;
    // With exactly one interface its entries are not looked at: the limited broadcast is the only
    // target.
    if (interfaces.size() == 1) {
        result.append(QHostAddress(QHostAddress::Broadcast));
        return result;
    }
    for (const auto& entries : interfaces) {
        for (const QNetworkAddressEntry& entry : entries) {
            if (entry.ip().protocol() != QAbstractSocket::IPv4Protocol)
                continue;
            // Entries without a broadcast address (loopback, point-to-point) cannot be reached this way.
            if (entry.broadcast().isNull())
                continue;
            result.append(entry.broadcast());
        }
    }
    return result;
}

int DiscoverySender::send()
{
    const QList<QNetworkInterface> all = QNetworkInterface::allInterfaces();
    qCDebug(lcDiscovery) << "send to:" << all.size() << "interfaces";
    QVector<QList<QNetworkAddressEntry>> interfaces;
    for (const QNetworkInterface& iface : all)
        interfaces.append(iface.addressEntries());

    const QByteArray datagram = request();
    QUdpSocket socket;
    int sent = 0;
    for (const QHostAddress& target : targets(interfaces)) {
        // Only a datagram written whole counts; each write is waited on for at most WriteWaitMs
        // before the next target. No usable entry gives no target and a result of 0.
        const qint64 written = socket.writeDatagram(datagram, target, RequestPort);
        socket.waitForBytesWritten(WriteWaitMs);
        if (written == datagram.size())
            ++sent;
        else
            qCWarning(lcDiscovery) << "udp: cannot send to" << target.toString() << socket.errorString();
    }
    return sent;
}
