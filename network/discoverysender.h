#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QNetworkAddressEntry>
#include <QObject>
#include <QVector>

// Sends the discovery request to every IPv4 network the host is attached to. The replies arrive
// at UdpSocket, not here.
class DiscoverySender : public QObject {
    Q_OBJECT
public:
    static constexpr quint16 RequestPort = 50002;
    static constexpr int WriteWaitMs = 500;

    explicit DiscoverySender(QObject* parent = nullptr);

    // 00 00 00 04
    static QByteArray request();

    // Where the request goes, given the address entries of each interface: one interface means the
    // limited broadcast; otherwise each IPv4 entry's directed broadcast.
    static QVector<QHostAddress> targets(const QVector<QList<QNetworkAddressEntry>>& interfaces);

    // Sends the request on all interfaces of this host; returns the number of datagrams written.
    // Blocks for up to 500 ms per datagram.
    int send();
};
