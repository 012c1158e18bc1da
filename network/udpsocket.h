#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <cstdint>

class QUdpSocket;

// Listens for the players' discovery replies on UDP port 50003, at any time, with or without a search.
class UdpSocket : public QObject {
    Q_OBJECT
public:
    static constexpr quint16 ReplyPort = 50003;
    static constexpr int ReplySize = 31;
    // Room for a burst of replies from 1000 players; the kernel accounts far more than the 31 payload
    // bytes per queued datagram.
    static constexpr int ReceiveBufferSize = 4 * 1024 * 1024;

    struct Reply {
        QByteArray devName;
        QByteArray sn;
        uint8_t dmxChannel = 0;
    };

    // `port` other than the players' reply port is for tests only.
    explicit UdpSocket(QObject* parent = nullptr, quint16 port = ReplyPort);

    // Decodes one reply datagram; false when it is not a reply (first byte not 0x00).
    // A short datagram reads as if padded with zero bytes.
    static bool parseReply(const QByteArray& datagram, Reply& reply);

    quint16 localPort() const;
    // The receive buffer the kernel granted, in bytes.
    int receiveBufferSize() const;

signals:
    void discoverReceived(QByteArray devName, QByteArray sn, uint8_t dmxChannel, QString ip);

private slots:
    void onReadyRead();

private:
    void enlargeReceiveBuffer();

    QUdpSocket* m_socket;
};
