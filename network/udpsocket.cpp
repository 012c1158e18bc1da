/*
 * Listens for UDP discovery replies from players and emits one signal per reply that parses,
 * carrying its name, serial, DMX channel and the sender's address. The socket is bound to every
 * IPv4 address with address sharing, and only when the bind succeeds is its receive buffer
 * enlarged, so a burst of replies is less likely to be lost.
 */
#include "udpsocket.h"
#include "logging.h"

#include <QHostAddress>
#include <QUdpSocket>

#ifdef Q_OS_LINUX
#include <sys/socket.h>
#endif

UdpSocket::UdpSocket(QObject* parent, quint16 port)
    : QObject(parent)
    , m_socket(new QUdpSocket(this))
{
    // A bind failure is only logged; the object still exists, but its socket is not bound.
    if (!m_socket->bind(QHostAddress::AnyIPv4, port, QAbstractSocket::ShareAddress))
        qCWarning(lcDiscovery) << "udp: cannot bind" << port << m_socket->errorString();
    else
        enlargeReceiveBuffer();
    connect(m_socket, &QUdpSocket::readyRead, this, &UdpSocket::onReadyRead);
}

void UdpSocket::enlargeReceiveBuffer()
{
#ifdef Q_OS_LINUX
    // The forced variant passes the system's limit when we may; otherwise take what the limit allows.
    const int size = ReceiveBufferSize;
    const int fd = int(m_socket->socketDescriptor());
    if (::setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size) != 0)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
#else
    socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, ReceiveBufferSize);
#endif
    qCDebug(lcDiscovery) << "udp: receive buffer" << receiveBufferSize() << "bytes";
}

quint16 UdpSocket::localPort() const
{
    return m_socket->localPort();
}

int UdpSocket::receiveBufferSize() const
{
    return m_socket->socketOption(QAbstractSocket::ReceiveBufferSizeSocketOption).toInt();
}

bool UdpSocket::parseReply(const QByteArray& datagram, Reply& reply)
{
    // Fixed layout: class, u16, u8, name[16], serial[8], DMX channel, u16.
    QByteArray bytes = datagram.left(ReplySize);
    if (bytes.isEmpty() || bytes.at(0) != 0x00)
        return false;
    // Short datagrams are padded with zeros up to ReplySize, so fields past their end read as
    // empty text or channel 0; longer ones were already cut to ReplySize above.
    bytes.append(QByteArray(ReplySize - bytes.size(), '\0'));
    const auto text = [&bytes](int offset, int width) {
        QByteArray field = bytes.mid(offset, width);
        // A text field ends at its first NUL, or fills its whole width when it has none.
        const int nul = field.indexOf('\0');
        return nul >= 0 ? field.left(nul) : field;
    };
    reply.devName = text(4, 16);
    reply.sn = text(20, 8);
    reply.dmxChannel = uint8_t(bytes.at(28));
    return true;
}

void UdpSocket::onReadyRead()
{
    while (m_socket->hasPendingDatagrams()) {
        // Sized from pendingDatagramSize(), with a negative size taken as an empty datagram; a
        // failed read ends this pass through the loop.
        QByteArray datagram(int(qMax<qint64>(m_socket->pendingDatagramSize(), 0)), '\0');
        QHostAddress sender;
        const qint64 read = m_socket->readDatagram(datagram.data(), datagram.size(), &sender);
        if (read < 0)
            break;
        datagram.truncate(int(read));
        qCDebug(lcDiscovery) << "read:" << datagram.size() << "bytes";
        Reply reply;
        if (!parseReply(datagram, reply))
            continue;
        qCDebug(lcDiscovery) << "Discover device:" << reply.devName << "sn:" << reply.sn;
        emit discoverReceived(reply.devName, reply.sn, reply.dmxChannel, sender.toString());
    }
}
