/*
 * A scripted FTP server for tests. It listens on a free local port and interprets a list of script
 * steps with a program counter m_pc. step() runs steps until one has to wait for a command line, a
 * data connection or an upload close, or until a timed pause. Every event (control connection,
 * control input, data connection, data disconnect, timer) calls step() again to resume. Control
 * input is split into CRLF lines that '<' steps consume in order. fail() records the first
 * mismatch and moves the counter past the end, which stops the script.
 */
#include "fakeftpserver.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

// Port 0 lets the system pick a free port, which port() reports. A failed listen shows as
// isListening() false.
FakeFtpServer::FakeFtpServer(const QStringList& script, const QHostAddress& address, QObject* parent)
    : QObject(parent)
    , m_script(script)
    , m_address(address)
    , m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &FakeFtpServer::onNewConnection);
    m_server->listen(address, 0);
}

FakeFtpServer::~FakeFtpServer() = default;

bool FakeFtpServer::isListening() const
{
    return m_server->isListening();
}

quint16 FakeFtpServer::port() const
{
    return m_server->serverPort();
}

// Xorshift bytes started from a fixed state plus seed. The output depends only on n and seed, so a
// test can rebuild the expected data. Each call with the same seed yields the same prefix.
QByteArray FakeFtpServer::pattern(int n, int seed)
{
    QByteArray out(n, Qt::Uninitialized);
    quint32 x = 2463534242u + quint32(seed);
    for (int i = 0; i < n; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        out[i] = char(x & 0xff);
    }
    return out;
}

void FakeFtpServer::fail(const QString& why)
{
    // Only the first reason is kept, since later failures usually follow from it.
    if (m_failure.isEmpty())
        m_failure = why;
    // Moving the counter to the end makes step()'s loop stop and scriptDone() report true.
    m_pc = m_script.size();
}

void FakeFtpServer::onNewConnection()
{
    QTcpSocket* s = m_server->nextPendingConnection();
    ++m_connections;
    // Only one control connection is served. Later ones are reset but still counted, so tests can
    // detect a reconnect.
    if (m_control) {
        s->abort();
        s->deleteLater();
        return;
    }
    m_control = s;
    connect(s, &QTcpSocket::readyRead, this, &FakeFtpServer::onControlReadyRead);
    // Run at once so leading '>' steps, such as the greeting, go out without waiting for input.
    step();
}

void FakeFtpServer::onControlReadyRead()
{
    m_lineBuffer += m_control->readAll();
    int nl;
    // A line is complete only with CRLF. For "USER a\r\nPA" one line "USER a" is taken and "PA"
    // stays buffered for the next read.
    while ((nl = m_lineBuffer.indexOf("\r\n")) >= 0) {
        const QString line = QString::fromUtf8(m_lineBuffer.left(nl));
        m_lineBuffer.remove(0, nl + 2);
        // m_commands keeps every line for commands(), while m_unread is the queue that '<' steps
        // consume.
        m_commands << line;
        m_unread << line;
    }
    step();
}

void FakeFtpServer::openDataListener()
{
    // The data listener is created once and reused by later pasv or epsv steps.
    if (!m_dataServer) {
        m_dataServer = new QTcpServer(this);
        connect(m_dataServer, &QTcpServer::newConnection, this, &FakeFtpServer::onNewDataConnection);
    }
    if (!m_dataServer->isListening())
        m_dataServer->listen(m_address, 0);
}

void FakeFtpServer::onNewDataConnection()
{
    QTcpSocket* s = m_dataServer->nextPendingConnection();
    // A new data connection replaces any older one, which is reset.
    if (m_data) {
        m_data->abort();
        m_data->deleteLater();
    }
    m_data = s;
    // Cleared so that a later dread waits for this connection's close and not an earlier one's.
    m_uploadClosed = false;
    connect(s, &QTcpSocket::readyRead, this, &FakeFtpServer::onDataReadyRead);
    connect(s, &QTcpSocket::disconnected, this, &FakeFtpServer::onDataDisconnected);
    step();
}

void FakeFtpServer::onDataReadyRead()
{
    // Uploaded bytes from all data connections accumulate and are never cleared.
    m_uploaded += m_data->readAll();
}

void FakeFtpServer::onDataDisconnected()
{
    // Bytes still unread are taken before the close is recorded. m_data may already be null if a
    // step dropped it.
    if (m_data && m_data->isOpen())
        m_uploaded += m_data->readAll();
    m_uploadClosed = true;
    step();
}

void FakeFtpServer::step()
{
    // A nested call returns at once, leaving the loop already running to carry on.
    if (m_running)
        return;
    m_running = true;
    // The loop also stops when there is no control connection: before one is accepted, or after
    // the QPointer clears because the socket was deleted.
    while (m_pc < m_script.size() && m_control) {
        const QString s = m_script.at(m_pc);
        if (s.startsWith(QLatin1Char('<'))) {
            if (m_unread.isEmpty())
                break;
            const QString got = m_unread.takeFirst();
            // Prefix match: "<USER" accepts "USER anonymous". A mismatch fails the script.
            if (!got.startsWith(s.mid(1))) {
                fail(QStringLiteral("expected %1, got %2").arg(s.mid(1), got));
                break;
            }
        } else if (s.startsWith(QLatin1Char('>'))) {
            m_control->write(s.mid(1).toUtf8() + "\r\n");
            m_control->flush();
        } else if (s.startsWith(QLatin1String("raw:"))) {
            m_control->write(QByteArray::fromPercentEncoding(s.mid(4).toLatin1()));
            m_control->flush();
        } else if (s.startsWith(QLatin1Char('='))) {
            m_control->write(s.mid(1).toUtf8());
            m_control->flush();
        } else if (s.startsWith(QLatin1String("pasv="))) {
            openDataListener();
            const quint16 p = m_dataServer->serverPort();
            // The port's high and low bytes go into the text. Port 50000 gives {p1}=195 and
            // {p2}=80, since 195*256+80 = 50000.
            m_control->write(s.mid(5)
                                 .replace(QLatin1String("{p1}"), QString::number(p >> 8))
                                 .replace(QLatin1String("{p2}"), QString::number(p & 0xff))
                                 .toUtf8()
                + "\r\n");
            m_control->flush();
        } else if (s.startsWith(QLatin1String("pasv"))) {
            openDataListener();
            const quint16 p = m_dataServer->serverPort();
            // Drops "pasv " so only an explicit address is left. A bare "pasv" gives an empty
            // string.
            QString addr = s.mid(5).trimmed();
            if (addr.isEmpty())
                addr = m_address.protocol() == QAbstractSocket::IPv4Protocol
                    ? m_address.toString().replace(QLatin1Char('.'), QLatin1Char(','))
                    : QStringLiteral("127,0,0,1");
            m_control->write(QStringLiteral("227 Entering Passive Mode (%1,%2,%3).\r\n")
                                 .arg(addr)
                                 .arg(p >> 8)
                                 .arg(p & 0xff)
                                 .toUtf8());
            m_control->flush();
        } else if (s == QLatin1String("epsv")) {
            openDataListener();
            m_control->write(QStringLiteral("229 Entering Extended Passive Mode (|||%1|)\r\n")
                                 .arg(m_dataServer->serverPort())
                                 .toUtf8());
            m_control->flush();
        } else if (s == QLatin1String("accept")) {
            // Stops without advancing. onNewDataConnection calls step() again once the client
            // connects.
            if (!m_data)
                break;
        } else if (s.startsWith(QLatin1String("data:"))) {
            m_data->write(s.mid(5).toUtf8());
            m_data->flush();
        } else if (s.startsWith(QLatin1String("data "))) {
            const int n = s.mid(5).toInt();
            // The pattern is rebuilt from byte 0 and sliced, so consecutive steps continue one
            // stream. "data 10" then "data 5" send bytes 0-9 and then 10-14 of pattern(15).
            m_data->write(pattern(m_dataBytesSent + n).mid(m_dataBytesSent));
            m_dataBytesSent += n;
            m_data->flush();
        } else if (s == QLatin1String("dclose")) {
            // The pointer is dropped and the offset reset, so the next data connection's pattern
            // starts at byte 0.
            m_data->disconnectFromHost();
            m_data = nullptr;
            m_dataBytesSent = 0;
        } else if (s == QLatin1String("dabort")) {
            m_data->abort();
            m_data = nullptr;
        } else if (s == QLatin1String("dread")) {
            // Waits until onDataDisconnected sets the flag and calls step() again.
            if (!m_uploadClosed)
                break;
            m_data = nullptr;
            m_dataBytesSent = 0;
        } else if (s.startsWith(QLatin1String("wait "))) {
            // The counter is advanced before the pause so the timer's step() resumes after it.
            // m_running is cleared because this path returns early.
            ++m_pc;
            QTimer::singleShot(s.mid(5).toInt(), this, &FakeFtpServer::step);
            m_running = false;
            return;
        } else if (s == QLatin1String("close")) {
            m_control->disconnectFromHost();
        } else {
            // An unknown step stops the script with a recorded failure.
            fail(QStringLiteral("bad script step %1").arg(s));
            break;
        }
        ++m_pc;
    }
    m_running = false;
}
