/*
 * Runs a queued command connection to one player at a time and splits the bytes it answers with
 * into messages. Connect, disconnect and send requests all enter one queue tagged with a host;
 * pump() writes the head while the socket is connected to that host, and moves to another host
 * only when previousDone() finds nothing left to write or answer. write() counts commands that
 * expect an answer in m_awaiting and arms the reply timer; handleBytes() frames replies with
 * messageLength(), resuming long file lists from m_scan, and handleMessage() counts each answer
 * down before dispatching by class and, for results, by status. fail() resets the per-connection
 * state, drops the failed host's queued commands and schedules another pump.
 */
#include "tcpclient.h"
#include "logging.h"

#include <QTcpSocket>
#include <QtEndian>

namespace {

// Commands a player answers; a connection that ends while answers are due is a failure.
bool expectsReply(char code)
{
    switch (quint8(code)) {
    case 0x01:
    case 0x04:
    case 0x05:
    case 0x06:
    case 0x07:
    case 0x08:
    case 0x09:
        return true;
    default:
        return false;
    }
}

// Reads the four bytes at pos as a big-endian unsigned value; the caller must already have checked
// that pos+4 bytes exist.
quint32 be32(const QByteArray& bytes, int pos)
{
    return qFromBigEndian<quint32>(reinterpret_cast<const uchar*>(bytes.constData()) + pos);
}

// Takes the 8-byte serial field at pos and cuts it at the first NUL, so five characters padded
// with three zeros come back as 5 bytes; a message ending early gives fewer bytes.
QByteArray serial(const QByteArray& message, int pos)
{
    QByteArray field = message.mid(pos, 8);
    const int nul = field.indexOf('\0');
    return nul >= 0 ? field.left(nul) : field;
}

} // namespace

TcpClient::TcpClient(QObject* parent)
    : QObject(parent)
    , m_socket(new QTcpSocket(this))
    , m_connectTimer(new QTimer(this))
    , m_replyTimer(new QTimer(this))
{
    connect(m_socket, &QTcpSocket::readyRead, this, &TcpClient::onReadyRead);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &TcpClient::onError);
    connect(m_socket, &QTcpSocket::disconnected, this, &TcpClient::onDisconnected);
    connect(m_socket, &QTcpSocket::connected, this, [this] {
        // Stopped here so the timer cannot fail a connection that already succeeded; the pump then
        // writes what was waiting for the connection.
        m_connectTimer->stop();
        qCDebug(lcTcp) << "tcp: connected to" << m_currentHost;
        schedulePump();
    });
    connect(m_socket, &QTcpSocket::bytesWritten, this, &TcpClient::onBytesWritten);
    // Each state change looks at the queue again, since both previousDone() and pump() decide by
    // the socket state.
    connect(m_socket, &QTcpSocket::stateChanged, this, &TcpClient::schedulePump);

    m_connectTimer->setSingleShot(true);
    m_connectTimer->setInterval(ConnectTimeoutMs);
    connect(m_connectTimer, &QTimer::timeout, this, [this] {
        // Checked again because the timeout can still be delivered after the connection was made.
        if (m_socket->state() != QAbstractSocket::ConnectedState)
            fail(tr("Connection timed out"));
    });
    m_replyTimer->setSingleShot(true);
    m_replyTimer->setInterval(ReplyTimeoutMs);
    connect(m_replyTimer, &QTimer::timeout, this, [this] {
        // Fails only while answers are still due; handleMessage() restarts or stops the timer as
        // they come in.
        if (m_awaiting > 0)
            fail(noAnswerText());
    });
}

void TcpClient::setReplyTimeout(int ms)
{
    m_replyTimer->setInterval(ms);
}

void TcpClient::setConnectTimeout(int ms)
{
    m_connectTimer->setInterval(ms);
}

bool TcpClient::connectToHost(QString host)
{
    // Only logs: the request is queued either way, and pump() skips the reconnect while the socket
    // is still connected to this host.
    if (host == m_currentHost && m_queue.isEmpty())
        qCDebug(lcTcp) << "already connected to:" << host;
    // Following datagrams go to this host at once, even while older entries for another host are
    // still ahead in the queue.
    m_target = host;
    // An empty message marks a connect-only entry, which pump() removes without writing.
    m_queue.enqueue({host, QByteArray()});
    pump();
    return true;
}

void TcpClient::disconnectFromHost()
{
    m_target.clear();
    // An entry with an empty host makes pump() close the connection once the previous host is
    // done.
    m_queue.enqueue({QString(), QByteArray()});
    pump();
}

void TcpClient::sendDatagram(QByteArray datagram)
{
    // Without a target the datagram is dropped after the warning, not queued.
    if (m_target.isEmpty()) {
        qCWarning(lcTcp) << "tcp: no host for" << datagram.size() << "bytes";
        return;
    }
    m_queue.enqueue({m_target, datagram});
    pump();
}

void TcpClient::schedulePump()
{
    // Coalesces requests into one queued call, so a burst of socket signals runs pump() once from
    // the event loop instead of from inside a signal.
    if (m_pumpScheduled)
        return;
    m_pumpScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_pumpScheduled = false;
            pump();
        },
        Qt::QueuedConnection);
}

bool TcpClient::previousDone() const
{
    switch (m_socket->state()) {
    case QAbstractSocket::UnconnectedState:
        return true;
    case QAbstractSocket::ConnectedState:
        // Leaving now would drop the answers still on their way.
        return m_socket->bytesToWrite() == 0 && m_awaiting == 0;
    default:
        return false; // still looking up, connecting or closing: wait for the outcome
    }
}

// Works through the queue until it has to wait. Example: with [A:cmd1, B:cmd2] while connected to
// A, cmd1 is written, then the loop breaks at B until cmd1 is sent and answered; a later signal
// pumps again, switchTo(B) starts connecting, the loop breaks while connecting, and cmd2 is
// written after the connected signal.
void TcpClient::pump()
{
    if (m_pumping)
        return; // called back from a socket signal; the running loop looks again
    m_pumping = true;
    while (!m_queue.isEmpty()) {
        const QString host = m_queue.head().host;
        if (host != m_currentHost) {
            // Entries for another host wait for previousDone(); switchTo() then makes that host
            // current and the loop looks at the same entry again.
            if (!previousDone())
                break;
            switchTo(host);
            continue;
        }
        // The current host is empty too here, after a disconnect entry took effect or after
        // fail(), so there is nothing to write to.
        if (host.isEmpty()) {
            m_queue.dequeue();
            continue;
        }
        // Same host: reconnect if the player closed the connection since.
        if (m_socket->state() == QAbstractSocket::UnconnectedState) {
            switchTo(host);
            continue;
        }
        if (m_socket->state() != QAbstractSocket::ConnectedState)
            break; // written once connected
        // Connect-only entries are removed with nothing written.
        const QByteArray message = m_queue.dequeue().message;
        if (!message.isEmpty())
            write(message);
    }
    m_pumping = false;
}

void TcpClient::closeSocket()
{
    if (m_socket->state() == QAbstractSocket::UnconnectedState)
        return;
    // m_closing tells onError() and onDisconnected() that this close is intended, so they neither
    // fail nor pump during it; abort() ends a close that disconnectFromHost() left pending while
    // flushing.
    m_closing = true;
    m_socket->disconnectFromHost();
    if (m_socket->state() != QAbstractSocket::UnconnectedState)
        m_socket->abort();
    m_closing = false;
}

void TcpClient::switchTo(const QString& host)
{
    if (m_socket->state() != QAbstractSocket::UnconnectedState)
        qCDebug(lcTcp) << "tcp: disconnect from" << m_currentHost;
    // Everything tied to the old connection is reset, so buffered bytes, answer counts and
    // unconfirmed codes never carry over to the new host.
    closeSocket();
    m_connectTimer->stop();
    m_replyTimer->stop();
    m_buffer.clear();
    m_scan = Scan();
    m_unconfirmed.clear();
    m_awaiting = 0;
    m_currentHost = host;
    // An empty host leaves the client disconnected with both timers stopped.
    if (host.isEmpty())
        return;
    qCDebug(lcTcp) << "tcp: connect to" << host;
    // Started before the attempt, so host lookup counts against the limit too.
    m_connectTimer->start();
    m_socket->connectToHost(host, m_port, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
}

void TcpClient::onBytesWritten()
{
    // Codes are confirmed only once the write buffer is empty, so all commands written until then
    // are reported together under the current host; the list is copied and cleared first because a
    // slot of messageWritten may write again.
    if (m_socket->bytesToWrite() == 0 && !m_unconfirmed.isEmpty()) {
        const QVector<quint8> codes = m_unconfirmed;
        m_unconfirmed.clear();
        const QString host = m_currentHost;
        for (quint8 code : codes)
            emit messageWritten(host, code);
    }
    schedulePump();
}

void TcpClient::write(const QByteArray& message)
{
    // Records the first byte of every command; an empty message must never get here, and pump()
    // skips empty ones.
    m_unconfirmed.append(quint8(message.at(0)));
    // Only the first answer due starts the timer: two answered commands written back to back start
    // it once and leave m_awaiting at 2.
    if (expectsReply(message.at(0)) && m_awaiting++ == 0)
        m_replyTimer->start();
    const qint64 accepted = m_socket->write(message);
    qCDebug(lcTcp) << "tcp: send" << accepted << "bytes";
}

void TcpClient::onError(QAbstractSocket::SocketError error)
{
    // A closed connection is judged when it is gone: it only matters if answers were still due.
    if (error == QAbstractSocket::RemoteHostClosedError || m_closing)
        return;
    fail(m_socket->errorString());
}

void TcpClient::onDisconnected()
{
    if (m_closing)
        return;
    // A close by the other side is a failure only while answers or unsent bytes remain; otherwise
    // the next command for the same host reconnects in pump().
    if (m_awaiting > 0 || m_socket->bytesToWrite() > 0) {
        fail(m_socket->error() == QAbstractSocket::RemoteHostClosedError ? m_socket->errorString()
                                                                         : tr("The device closed the connection"));
        return;
    }
    qCDebug(lcTcp) << "tcp: closed by" << m_currentHost;
    schedulePump();
}

void TcpClient::fail(const QString& reason)
{
    // Copied because m_currentHost is cleared below, while the notification and signal must name
    // the failed host.
    const QString host = m_currentHost;
    qCWarning(lcTcp) << "tcp: connection error" << host << reason;
    m_connectTimer->stop();
    m_replyTimer->stop();
    closeSocket();
    m_buffer.clear();
    m_scan = Scan();
    m_unconfirmed.clear();
    m_awaiting = 0;
    m_currentHost.clear();
    // Commands still waiting for this host would meet the same fate.
    while (!m_queue.isEmpty() && m_queue.head().host == host && !host.isEmpty())
        m_queue.dequeue();
    notify(true, tr("Connection error"), tr("Cannot connect to device %1: %2").arg(host, reason));
    emit connectionFailed(host);
    // Entries for other hosts left at the head are picked up next: with no current host and a
    // closed socket, previousDone() lets pump() switch at once.
    schedulePump();
}

void TcpClient::notify(bool error, const QString& title, const QString& text)
{
    emit notification(error, title, text);
}

void TcpClient::onReadyRead()
{
    const QByteArray bytes = m_socket->readAll();
    qCDebug(lcTcp) << "read:" << bytes.size();
    handleBytes(bytes);
}

// What the tool knows of one class of player message: how to find its end and who handles it.
struct TcpClient::MessageClass {
    quint8 code;
    // Returns what messageLength() returns: the full size, 0 while more bytes are needed, or -1.
    int (*length)(const QByteArray& buffer, Scan* scan);
    void (TcpClient::*handle)(const QByteArray& message);
};

const TcpClient::MessageClass* TcpClient::messageClass(quint8 code)
{
    // A first byte missing from this table makes messageLength() return -1, which drops the whole
    // buffer.
    static const MessageClass classes[] = {
        {0x01, &TcpClient::refusalLength, &TcpClient::handleRefusal},
        {0x02, &TcpClient::networkConfigurationLength, &TcpClient::handleNetworkConfiguration},
        {0x03, &TcpClient::resultLength, &TcpClient::handleResult},
    };
    for (const MessageClass& c : classes)
        if (c.code == code)
            return &c;
    return nullptr;
}

int TcpClient::messageLength(const QByteArray& buffer, Scan* scan)
{
    // An empty buffer waits for more bytes instead of being refused.
    if (buffer.isEmpty())
        return 0;
    const MessageClass* kind = messageClass(quint8(buffer.at(0)));
    return kind ? kind->length(buffer, scan) : -1;
}

int TcpClient::refusalLength(const QByteArray& buffer, Scan*)
{
    // class, status
    return buffer.size() >= 2 ? 2 : 0;
}

int TcpClient::networkConfigurationLength(const QByteArray& buffer, Scan*)
{
    // class, IP length, IP, gateway length, gateway, mask, DHCP, serial[8], port
    const int size = buffer.size();
    if (size < 2)
        return 0;
    const int ipLength = quint8(buffer.at(1));
    // The gateway length byte sits right after the IP, at index 2+ipLength, so the buffer must
    // reach that index before it is read.
    if (size < 3 + ipLength)
        return 0;
    const int gwLength = quint8(buffer.at(2 + ipLength));
    // Fixed part: class, two length bytes, mask, DHCP, 8 serial bytes and a 2-byte port make 15;
    // with a 4-byte IP and a 4-byte gateway the total is 15+4+4 = 23.
    const int total = 15 + ipLength + gwLength;
    return size >= total ? total : 0;
}

int TcpClient::resultLength(const QByteArray& buffer, Scan* scan)
{
    // class, status, serial[8]; a file list goes on after that
    const int size = buffer.size();
    if (size < 2)
        return 0;
    // The status that onFileList() handles has no fixed length and is measured entry by entry.
    if (quint8(buffer.at(1)) == 0x06)
        return fileListLength(buffer, scan);
    // Every other status is exactly 10 bytes; any bytes that follow are framed as the next
    // message.
    return size >= 10 ? 10 : 0;
}

int TcpClient::fileListLength(const QByteArray& buffer, Scan* scan)
{
    // class, status, serial[8], count, then count entries of length + bytes
    const int size = buffer.size();
    // 14 bytes are class, status, 8 serial bytes and the 4-byte count.
    if (size < 14)
        return 0;
    const qint64 count = be32(buffer, 10);
    qint64 pos = 14;
    // Every entry needs at least its 4-byte length, so an impossible count is refused before any
    // loop: 300000 entries need 1200000 bytes, more than 1048576-14, giving -1.
    if (count * 4 > MaxMessageSize - pos)
        return -1;
    qint64 i = 0;
    // Resumes a previous partial check; a saved position past 14 means at least one entry length
    // was already read.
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
    // On resume, a saved position beyond the buffer means the entry checked last is still
    // arriving.
    if (pos > size)
        return needMore();
    for (; i < count; ++i) {
        if (pos + 4 > size)
            return needMore();
        const quint32 length = be32(buffer, int(pos));
        // This length marks an entry with no bytes; onFileList() turns it into a null QByteArray.
        if (length == 0xFFFFFFFFu) {
            pos += 4;
            continue;
        }
        // Room for the 4-byte lengths of all later entries is kept back, so the whole message can
        // never pass MaxMessageSize and int(pos) below cannot overflow.
        const qint64 stillNeeded = (count - i - 1) * 4;
        if (qint64(length) > MaxMessageSize - pos - 4 - stillNeeded)
            return -1;
        pos += 4 + qint64(length);
        // The entry is incomplete but its length is already checked, so i moves past it and the
        // next call resumes from its end, waiting until the buffer reaches it.
        if (pos > size) {
            ++i;
            return needMore();
        }
    }
    return int(pos);
}

void TcpClient::handleBytes(const QByteArray& bytes)
{
    m_buffer.append(bytes);
    // Cut the messages out first: a slot reached from a signal may redirect the connection.
    QVector<QByteArray> messages;
    int offset = 0;
    while (offset < m_buffer.size()) {
        // A view of the unread part of m_buffer without a copy, used only until m_buffer is
        // changed below.
        const QByteArray rest = QByteArray::fromRawData(m_buffer.constData() + offset, m_buffer.size() - offset);
        const int length = messageLength(rest, &m_scan);
        // Once a message can never be valid its end is unknown, so everything received is dropped
        // and framing starts over with the next bytes.
        if (length < 0) {
            qCWarning(lcTcp) << "tcp: unusable message, dropped" << rest.size() << "bytes";
            offset = m_buffer.size();
            m_scan = Scan();
            break;
        }
        if (length == 0)
            break;
        // Each complete message is copied out, since the view into m_buffer would no longer hold
        // once the buffer is trimmed.
        messages.append(QByteArray(rest.constData(), length));
        offset += length;
        // m_scan describes the message at the start only, so the next one begins fresh.
        m_scan = Scan();
    }
    m_buffer.remove(0, offset);
    // An answer still arriving shows the player is alive: it gets time for the rest.
    if (!m_buffer.isEmpty() && !bytes.isEmpty() && m_awaiting > 0)
        m_replyTimer->start();
    for (const QByteArray& message : qAsConst(messages))
        handleMessage(message);
}

void TcpClient::handleMessage(const QByteArray& message)
{
    // Each complete message counts as one answer whatever its class; one arriving with nothing due
    // leaves the count at 0.
    if (m_awaiting > 0 && --m_awaiting > 0) {
        m_replyTimer->start(); // the next answer gets its own time
    } else {
        m_replyTimer->stop();
        schedulePump(); // commands for another host may be waiting for this answer
    }
    // messageLength() let only known classes through.
    if (const MessageClass* kind = messageClass(quint8(message.at(0))))
        (this->*kind->handle)(message);
}

void TcpClient::handleRefusal(const QByteArray& message)
{
    // Other refusal statuses are framed and counted as answers but otherwise ignored.
    if (quint8(message.at(1)) != 0x0C)
        return; // only "not authorised" is acted on
    qCDebug(lcTcp) << "Unauthorized!";
    notify(true, tr("Configurator unauthorized"), tr("You are authorized to device! Please log in first."));
    emit unauthorized(m_currentHost);
}

void TcpClient::handleNetworkConfiguration(const QByteArray& message)
{
    // These offsets follow networkConfigurationLength(), which already made sure every field lies
    // inside the message.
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
    // The port is the last two bytes, big-endian.
    const uint16_t port = qFromBigEndian<quint16>(reinterpret_cast<const uchar*>(message.constData()) + pos);
    emit networkConfigurationReceived(sn, ip, gw, mask, dhcp, port);
}

TcpClient::ResultHandler TcpClient::resultHandler(quint8 status)
{
    static const struct {
        quint8 status;
        ResultHandler handler;
    } results[] = {
        {0x01, &TcpClient::onLoginAccepted},
        {0x0A, &TcpClient::onLoginRefused},
        {0x03, &TcpClient::onNetworkApplied},
        {0x04, &TcpClient::onPasswordChanged},
        {0x0B, &TcpClient::onPasswordRefused},
        {0x05, &TcpClient::onRebootAccepted},
        {0x06, &TcpClient::onFileList},
        {0x07, &TcpClient::onFilesAccepted},
        {0x08, &TcpClient::onFilesRejected},
    };
    for (const auto& result : results)
        if (result.status == status)
            return result.handler;
    return nullptr;
}

void TcpClient::handleResult(const QByteArray& message)
{
    qCDebug(lcTcp) << "---tcp response---";
    const ResultHandler handler = resultHandler(quint8(message.at(1)));
    // Each handler gets the serial from bytes 2 to 9 and the whole message.
    if (handler)
        (this->*handler)(serial(message, 2), message);
}

void TcpClient::onLoginAccepted(const QByteArray& sn, const QByteArray&)
{
    qCDebug(lcTcp) << "login to device";
    notify(false, tr("Login successful"),
        tr("Successfully logged in device (serial number): %1").arg(QString::fromUtf8(sn)));
    emit loginSucceeded(true, sn);
}

void TcpClient::onLoginRefused(const QByteArray& sn, const QByteArray&)
{
    qCDebug(lcTcp) << "wrong password";
    notify(true, tr("Login failed"),
        tr("Cannot logged in device (serial number) %1: wrong password").arg(QString::fromUtf8(sn)));
    emit loginSucceeded(false, sn);
}

void TcpClient::onNetworkApplied(const QByteArray& sn, const QByteArray&)
{
    qCDebug(lcTcp) << "Device(sn)" << sn << "network refreshed";
    notify(false, tr("Network settings set"),
        tr("Successfully set Network configuration in device (serial number): %1").arg(QString::fromUtf8(sn)));
    emit startSearchDevice();
}

void TcpClient::onPasswordChanged(const QByteArray& sn, const QByteArray&)
{
    qCDebug(lcTcp) << "Password set for:" << sn;
    notify(false, tr("Password changed"),
        tr("Successfully changed password for device (serial number): %1").arg(QString::fromUtf8(sn)));
}

void TcpClient::onPasswordRefused(const QByteArray& sn, const QByteArray&)
{
    qCDebug(lcTcp) << "Input wrong old password for:" << sn;
    notify(true, tr("Password changed"),
        tr("Cannot changed password for device (serial number) %1: wrong password").arg(QString::fromUtf8(sn)));
}

void TcpClient::onRebootAccepted(const QByteArray& sn, const QByteArray&)
{
    qCDebug(lcTcp) << "Reboot device:" << sn;
    notify(false, tr("Reboot device"), tr("Successfully reboot device (serial number): %1").arg(QString::fromUtf8(sn)));
    emit startSearchDevice();
}

void TcpClient::onFileList(const QByteArray& sn, const QByteArray& message)
{
    // fileListLength() has checked every count and length against the message.
    const quint32 count = be32(message, 10);
    QVector<QByteArray> files;
    // The count was bounded by fileListLength(), so the reserve can never be asked for more than
    // MaxMessageSize/4 entries.
    files.reserve(int(count));
    int pos = 14;
    for (quint32 i = 0; i < count; ++i) {
        const quint32 length = be32(message, pos);
        pos += 4;
        if (length == 0xFFFFFFFFu) {
            // Kept null so callers can tell it from an empty entry by isNull().
            files.append(QByteArray());
            continue;
        }
        if (length == 0) {
            files.append(QByteArray("")); // empty, not null
            continue;
        }
        files.append(message.mid(pos, int(length)));
        pos += int(length);
    }
    qCDebug(lcTcp) << "Received file from sn:" << sn;
    emit filesListReceived(sn, files);
}

void TcpClient::onFilesAccepted(const QByteArray&, const QByteArray&)
{
    qCDebug(lcTcp) << "File correct received";
    emit fileSent(true);
}

void TcpClient::onFilesRejected(const QByteArray&, const QByteArray&)
{
    qCDebug(lcTcp) << "File received failed";
    emit fileSent(false);
}
