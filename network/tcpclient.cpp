#include "tcpclient.h"

#include <QDebug>
#include <QTcpSocket>
#include <QtEndian>

namespace {

// Commands a player answers; a connection that ends while answers are due is a failure.
bool expectsReply(char code)
{
    switch (quint8(code)) {
    case 0x01: case 0x04: case 0x05: case 0x06: case 0x07: case 0x08: case 0x09:
        return true;
    default:
        return false;
    }
}

quint32 be32(const QByteArray& bytes, int pos)
{
    return qFromBigEndian<quint32>(reinterpret_cast<const uchar*>(bytes.constData()) + pos);
}

QByteArray serial(const QByteArray& message, int pos)
{
    QByteArray field = message.mid(pos, 8);
    const int nul = field.indexOf('\0');
    return nul >= 0 ? field.left(nul) : field;
}

}

TcpClient::TcpClient(QObject* parent)
    : QObject(parent)
    , socket(new QTcpSocket(this))
    , connectTimer_(new QTimer(this))
    , replyTimer_(new QTimer(this))
{
    connect(socket, &QTcpSocket::readyRead, this, &TcpClient::onReadyRead);
    connect(socket, &QTcpSocket::errorOccurred, this, &TcpClient::onError);
    connect(socket, &QTcpSocket::disconnected, this, &TcpClient::onDisconnected);
    connect(socket, &QTcpSocket::connected, this, [this] {
        connectTimer_->stop();
        qDebug() << "tcp: connected to" << currentHost_;
        schedulePump();
    });
    connect(socket, &QTcpSocket::bytesWritten, this, &TcpClient::onBytesWritten);
    connect(socket, &QTcpSocket::stateChanged, this, &TcpClient::schedulePump);

    connectTimer_->setSingleShot(true);
    connectTimer_->setInterval(ConnectTimeoutMs);
    connect(connectTimer_, &QTimer::timeout, this, [this] {
        if (socket->state() != QAbstractSocket::ConnectedState)
            fail(tr("Connection timed out"));
    });
    replyTimer_->setSingleShot(true);
    replyTimer_->setInterval(ReplyTimeoutMs);
    connect(replyTimer_, &QTimer::timeout, this, [this] {
        if (awaiting_ > 0)
            fail(noAnswerText());
    });
}

void TcpClient::setReplyTimeout(int ms)
{
    replyTimer_->setInterval(ms);
}

void TcpClient::setConnectTimeout(int ms)
{
    connectTimer_->setInterval(ms);
}

bool TcpClient::connectToHost(QString host)
{
    if (host == currentHost_ && queue_.isEmpty())
        qDebug() << "already connected to:" << host;
    target_ = host;
    queue_.enqueue({host, QByteArray()});
    pump();
    return true;
}

void TcpClient::disconnectFromHost()
{
    target_.clear();
    queue_.enqueue({QString(), QByteArray()});
    pump();
}

void TcpClient::sendDatagram(QByteArray datagram)
{
    if (target_.isEmpty()) {
        qDebug() << "tcp: no host for" << datagram.size() << "bytes";
        return;
    }
    queue_.enqueue({target_, datagram});
    pump();
}

void TcpClient::schedulePump()
{
    if (pumpScheduled_)
        return;
    pumpScheduled_ = true;
    QMetaObject::invokeMethod(this, [this] {
        pumpScheduled_ = false;
        pump();
    }, Qt::QueuedConnection);
}

bool TcpClient::previousDone() const
{
    switch (socket->state()) {
    case QAbstractSocket::UnconnectedState:
        return true;
    case QAbstractSocket::ConnectedState:
        // Leaving now would drop the answers still on their way.
        return socket->bytesToWrite() == 0 && awaiting_ == 0;
    default:
        return false;  // still looking up, connecting or closing: wait for the outcome
    }
}

void TcpClient::pump()
{
    if (pumping_)
        return;  // called back from a socket signal; the running loop looks again
    pumping_ = true;
    while (!queue_.isEmpty()) {
        const QString host = queue_.head().host;
        if (host != currentHost_) {
            if (!previousDone())
                break;
            switchTo(host);
            continue;
        }
        if (host.isEmpty()) {
            queue_.dequeue();
            continue;
        }
        // Same host: reconnect if the player closed the connection since.
        if (socket->state() == QAbstractSocket::UnconnectedState) {
            switchTo(host);
            continue;
        }
        if (socket->state() != QAbstractSocket::ConnectedState)
            break;  // written once connected
        const QByteArray message = queue_.dequeue().message;
        if (!message.isEmpty())
            write(message);
    }
    pumping_ = false;
}

void TcpClient::closeSocket()
{
    if (socket->state() == QAbstractSocket::UnconnectedState)
        return;
    closing_ = true;
    socket->disconnectFromHost();
    if (socket->state() != QAbstractSocket::UnconnectedState)
        socket->abort();
    closing_ = false;
}

void TcpClient::switchTo(const QString& host)
{
    if (socket->state() != QAbstractSocket::UnconnectedState)
        qDebug() << "tcp: disconnect from" << currentHost_;
    closeSocket();
    connectTimer_->stop();
    replyTimer_->stop();
    buffer_.clear();
    scan_ = Scan();
    unconfirmed_.clear();
    awaiting_ = 0;
    currentHost_ = host;
    if (host.isEmpty())
        return;
    qDebug() << "tcp: connect to" << host;
    connectTimer_->start();
    socket->connectToHost(host, port_, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
}

void TcpClient::onBytesWritten()
{
    if (socket->bytesToWrite() == 0 && !unconfirmed_.isEmpty()) {
        const QVector<quint8> codes = unconfirmed_;
        unconfirmed_.clear();
        const QString host = currentHost_;
        for (quint8 code : codes)
            emit messageWritten(host, code);
    }
    schedulePump();
}

void TcpClient::write(const QByteArray& message)
{
    unconfirmed_.append(quint8(message.at(0)));
    if (expectsReply(message.at(0)) && awaiting_++ == 0)
        replyTimer_->start();
    const qint64 accepted = socket->write(message);
    qDebug() << "tcp: send" << accepted << "bytes";
}

void TcpClient::onError(QAbstractSocket::SocketError error)
{
    // A closed connection is judged when it is gone: it only matters if answers were still due.
    if (error == QAbstractSocket::RemoteHostClosedError || closing_)
        return;
    fail(socket->errorString());
}

void TcpClient::onDisconnected()
{
    if (closing_)
        return;
    if (awaiting_ > 0 || socket->bytesToWrite() > 0) {
        fail(socket->error() == QAbstractSocket::RemoteHostClosedError
                 ? socket->errorString()
                 : tr("The device closed the connection"));
        return;
    }
    qDebug() << "tcp: closed by" << currentHost_;
    schedulePump();
}

void TcpClient::fail(const QString& reason)
{
    const QString host = currentHost_;
    qDebug() << "tcp: connection error" << host << reason;
    connectTimer_->stop();
    replyTimer_->stop();
    closeSocket();
    buffer_.clear();
    scan_ = Scan();
    unconfirmed_.clear();
    awaiting_ = 0;
    currentHost_.clear();
    // Commands still waiting for this host would meet the same fate.
    while (!queue_.isEmpty() && queue_.head().host == host && !host.isEmpty())
        queue_.dequeue();
    notify(true, tr("Connection error"), tr("Cannot connect to device %1: %2").arg(host, reason));
    emit connectionFailed(host);
    schedulePump();
}

void TcpClient::notify(bool error, const QString& title, const QString& text)
{
    emit notification(error, title, text);
}

void TcpClient::onReadyRead()
{
    const QByteArray bytes = socket->readAll();
    qDebug() << "read:" << bytes.size();
    handleBytes(bytes);
}

int TcpClient::messageLength(const QByteArray& buffer, Scan* scan)
{
    const int size = buffer.size();
    if (size == 0)
        return 0;
    switch (quint8(buffer.at(0))) {
    case 0x01:
        return size >= 2 ? 2 : 0;
    case 0x02: {
        // class, IP length, IP, gateway length, gateway, mask, DHCP, serial[8], port
        if (size < 2)
            return 0;
        const int ipLength = quint8(buffer.at(1));
        if (size < 3 + ipLength)
            return 0;
        const int gwLength = quint8(buffer.at(2 + ipLength));
        const int total = 15 + ipLength + gwLength;
        return size >= total ? total : 0;
    }
    case 0x03: {
        if (size < 2)
            return 0;
        if (quint8(buffer.at(1)) != 0x06)
            return size >= 10 ? 10 : 0;
        // File list: class, status, serial[8], count, then count entries of length + bytes.
        if (size < 14)
            return 0;
        const qint64 count = be32(buffer, 10);
        qint64 pos = 14;
        if (count * 4 > MaxMessageSize - pos)
            return -1;
        qint64 i = 0;
        if (scan && scan->pos > pos) {
            pos = scan->pos;
            i = scan->entry;
        }
        // Entries up to i are checked and end at pos; the entry before may still be arriving.
        const auto needMore = [&]() {
            if (scan) {
                scan->pos = pos;
                scan->entry = i;
            }
            return 0;
        };
        if (pos > size)
            return needMore();
        for (; i < count; ++i) {
            if (pos + 4 > size)
                return needMore();
            const quint32 length = be32(buffer, int(pos));
            if (length == 0xFFFFFFFFu) {
                pos += 4;
                continue;
            }
            const qint64 stillNeeded = (count - i - 1) * 4;
            if (qint64(length) > MaxMessageSize - pos - 4 - stillNeeded)
                return -1;
            pos += 4 + qint64(length);
            if (pos > size) {
                ++i;
                return needMore();
            }
        }
        return int(pos);
    }
    default:
        return -1;
    }
}

void TcpClient::handleBytes(const QByteArray& bytes)
{
    buffer_.append(bytes);
    // Cut the messages out first: a slot reached from a signal may redirect the connection.
    QVector<QByteArray> messages;
    int offset = 0;
    while (offset < buffer_.size()) {
        const QByteArray rest = QByteArray::fromRawData(buffer_.constData() + offset, buffer_.size() - offset);
        const int length = messageLength(rest, &scan_);
        if (length < 0) {
            qDebug() << "tcp: unusable message, dropped" << rest.size() << "bytes";
            offset = buffer_.size();
            scan_ = Scan();
            break;
        }
        if (length == 0)
            break;
        messages.append(QByteArray(rest.constData(), length));
        offset += length;
        scan_ = Scan();
    }
    buffer_.remove(0, offset);
    // An answer still arriving shows the player is alive: it gets time for the rest.
    if (!buffer_.isEmpty() && !bytes.isEmpty() && awaiting_ > 0)
        replyTimer_->start();
    for (const QByteArray& message : qAsConst(messages))
        handleMessage(message);
}

void TcpClient::handleMessage(const QByteArray& message)
{
    if (awaiting_ > 0 && --awaiting_ > 0) {
        replyTimer_->start();  // the next answer gets its own time
    } else {
        replyTimer_->stop();
        schedulePump();  // commands for another host may be waiting for this answer
    }
    const quint8 cls = quint8(message.at(0));
    if (cls == 0x01) {
        if (quint8(message.at(1)) == 0x0C) {
            qDebug() << "Unauthorized!";
            notify(true, tr("Configurator unauthorized"),
                   tr("You are authorized to device! Please log in first."));
            emit unauthorized(currentHost_);
        }
        return;
    }
    if (cls == 0x02) {
        int pos = 1;
        const int ipLength = quint8(message.at(pos++));
        const QByteArray ip = message.mid(pos, ipLength);
        pos += ipLength;
        const int gwLength = quint8(message.at(pos++));
        const QByteArray gw = message.mid(pos, gwLength);
        pos += gwLength;
        const uint8_t mask = uint8_t(message.at(pos++));
        const bool dhcp = message.at(pos++) != 0;
        const QByteArray sn = serial(message, pos);
        pos += 8;
        const uint16_t port = qFromBigEndian<quint16>(reinterpret_cast<const uchar*>(message.constData()) + pos);
        emit networkConfigurationReceived(sn, ip, gw, mask, dhcp, port);
        return;
    }

    qDebug() << "---tcp response---";
    const quint8 status = quint8(message.at(1));
    const QByteArray sn = serial(message, 2);
    const QString snText = QString::fromUtf8(sn);
    switch (status) {
    case 0x01:
        qDebug() << "login to device";
        notify(false, tr("Login successful"),
               tr("Successfully logged in device (serial number): %1").arg(snText));
        emit loginSucceeded(true, sn);
        break;
    case 0x0A:
        qDebug() << "wrong password";
        notify(true, tr("Login failed"),
               tr("Cannot logged in device (serial number) %1: wrong password").arg(snText));
        emit loginSucceeded(false, sn);
        break;
    case 0x03:
        qDebug() << "Device(sn)" << sn << "network refreshed";
        notify(false, tr("Network settings set"),
               tr("Successfully set Network configuration in device (serial number): %1").arg(snText));
        emit startSearchDevice();
        break;
    case 0x04:
        qDebug() << "Password set for:" << sn;
        notify(false, tr("Password changed"),
               tr("Successfully changed password for device (serial number): %1").arg(snText));
        break;
    case 0x0B:
        qDebug() << "Input wrong old password for:" << sn;
        notify(true, tr("Password changed"),
               tr("Cannot changed password for device (serial number) %1: wrong password").arg(snText));
        break;
    case 0x05:
        qDebug() << "Reboot device:" << sn;
        notify(false, tr("Reboot device"),
               tr("Successfully reboot device (serial number): %1").arg(snText));
        emit startSearchDevice();
        break;
    case 0x06: {
        // messageLength has checked every count and length against the message.
        const quint32 count = be32(message, 10);
        QVector<QByteArray> files;
        files.reserve(int(count));
        int pos = 14;
        for (quint32 i = 0; i < count; ++i) {
            const quint32 length = be32(message, pos);
            pos += 4;
            if (length == 0xFFFFFFFFu) {
                files.append(QByteArray());
                continue;
            }
            if (length == 0) {
                files.append(QByteArray(""));  // empty, not null
                continue;
            }
            files.append(message.mid(pos, int(length)));
            pos += int(length);
        }
        qDebug() << "Received file from sn:" << sn;
        emit filesListReceived(sn, files);
        break;
    }
    case 0x07:
        qDebug() << "File correct received";
        emit fileSent(true);
        break;
    case 0x08:
        qDebug() << "File received failed";
        emit fileSent(false);
        break;
    default:
        break;
    }
}
