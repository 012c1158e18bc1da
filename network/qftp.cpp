/*
 * Runs queued FTP commands one at a time on top of the protocol interpreter m_pi. Each public call
 * builds a PendingCommand holding the protocol lines to send, and only the head of m_pending ever
 * runs. Starting the head resets the error state, points the data channel at the command's buffer
 * or device and hands the lines to m_pi. On finish the head is removed and the next one starts
 * from the event loop; on error the whole queue is emptied.
 */
#include "qftp.h"
#include "logging.h"

#include <QIODevice>
#include <QTimer>
#include <atomic>

namespace {
// Ids come from one counter shared by every QFtp and start at 1, so the 0 that currentId returns
// can only mean that nothing is queued.
int nextCommandId()
{
    static std::atomic<int> counter {1};
    return counter.fetch_add(1);
}
} // namespace

QFtp::QFtp(QObject* parent)
    : QObject(parent)
    , m_pi(this)
    , m_errorString(tr("Unknown error"))
{
    // Registering the type lets QUrlInfo travel through queued signal connections.
    qRegisterMetaType<QUrlInfo>("QUrlInfo");
    connect(&m_pi, &QFtpPI::finished, this, &QFtp::_q_piFinished);
    connect(&m_pi, qOverload<int, const QString&>(&QFtpPI::error), this, &QFtp::_q_piError);
    connect(&m_pi, &QFtpPI::connectState, this, &QFtp::_q_piConnectState);
    connect(&m_pi, &QFtpPI::rawFtpReply, this, &QFtp::_q_piFtpReply);
    connect(&m_pi.dtp, &QFtpDTP::readyRead, this, &QFtp::readyRead);
    connect(&m_pi.dtp, &QFtpDTP::dataTransferProgress, this, &QFtp::dataTransferProgress);
    connect(&m_pi.dtp, &QFtpDTP::listInfo, this, &QFtp::listInfo);
}

QFtp::~QFtp() = default;

QString QFtp::typeLine(TransferType type)
{
    return type == Binary ? QStringLiteral("TYPE I\r\n") : QStringLiteral("TYPE A\r\n");
}

int QFtp::addCommand(PendingCommand cmd)
{
    cmd.id = nextCommandId();
    m_pending.append(cmd);
    // Only a command added to an empty queue schedules a start; later ones are started by the
    // finish or error handling of the command before them. The zero timer returns the id to the
    // caller before commandStarted is emitted.
    if (m_pending.size() == 1)
        QTimer::singleShot(0, this, &QFtp::_q_startNextCommand);
    return cmd.id;
}

int QFtp::connectToHost(const QString& host, quint16 port)
{
    PendingCommand c;
    c.kind = ConnectToHost;
    c.host = host;
    c.port = port;
    return addCommand(c);
}

int QFtp::login(const QString& user, const QString& password)
{
    PendingCommand c;
    c.kind = Login;
    // Only a null user or password falls back to the anonymous login; an empty one is sent as
    // given.
    c.lines << QStringLiteral("USER ") + (user.isNull() ? QStringLiteral("anonymous") : user) + QStringLiteral("\r\n")
            << QStringLiteral("PASS ") + (password.isNull() ? QStringLiteral("anonymous@") : password)
            + QStringLiteral("\r\n");
    return addCommand(c);
}

int QFtp::close()
{
    PendingCommand c;
    c.kind = Close;
    c.lines << QStringLiteral("QUIT\r\n");
    return addCommand(c);
}

int QFtp::list(const QString& dir)
{
    PendingCommand c;
    c.kind = List;
    // A listing always switches to ASCII and asks for a passive data connection before LIST.
    c.lines << QStringLiteral("TYPE A\r\n") << QStringLiteral("PASV\r\n")
            << (dir.isEmpty() ? QStringLiteral("LIST\r\n") : QStringLiteral("LIST ") + dir + QStringLiteral("\r\n"));
    return addCommand(c);
}

int QFtp::get(const QString& file, QIODevice* dev, TransferType type)
{
    PendingCommand c;
    c.kind = Get;
    c.device = dev;
    c.lines << typeLine(type) << QStringLiteral("SIZE ") + file + QStringLiteral("\r\n") << QStringLiteral("PASV\r\n")
            << QStringLiteral("RETR ") + file + QStringLiteral("\r\n");
    return addCommand(c);
}

int QFtp::put(const QByteArray& data, const QString& file, TransferType type)
{
    PendingCommand c;
    c.kind = Put;
    c.data = data;
    c.hasData = true;
    // The byte count of the data is announced with ALLO before STOR.
    c.lines << typeLine(type) << QStringLiteral("PASV\r\n")
            << QStringLiteral("ALLO ") + QString::number(data.size()) + QStringLiteral("\r\n")
            << QStringLiteral("STOR ") + file + QStringLiteral("\r\n");
    return addCommand(c);
}

int QFtp::put(QIODevice* dev, const QString& file, TransferType type)
{
    PendingCommand c;
    c.kind = Put;
    c.device = dev;
    c.lines << typeLine(type) << QStringLiteral("PASV\r\n");
    // A sequential device has no known size, so ALLO is left out.
    if (dev && !dev->isSequential())
        c.lines << QStringLiteral("ALLO ") + QString::number(dev->size()) + QStringLiteral("\r\n");
    c.lines << QStringLiteral("STOR ") + file + QStringLiteral("\r\n");
    return addCommand(c);
}

int QFtp::currentId() const
{
    return m_pending.isEmpty() ? 0 : m_pending.first().id;
}

QFtp::Command QFtp::currentCommand() const
{
    return m_pending.isEmpty() ? None : m_pending.first().kind;
}

qint64 QFtp::bytesAvailable() const
{
    return m_pi.dtp.bytesAvailable();
}

QByteArray QFtp::readAll()
{
    return m_pi.dtp.readAll();
}

void QFtp::abort()
{
    if (m_pending.isEmpty())
        return;
    // Everything queued behind the head is dropped. The head itself stays in m_pending until
    // _q_piFinished or _q_piError removes it.
    while (m_pending.size() > 1)
        m_pending.removeLast();
    if (m_running)
        m_pi.abort();
}

void QFtp::_q_startNextCommand()
{
    // An extra scheduled start finds m_running set and returns, so a command never starts twice.
    if (m_pending.isEmpty() || m_running)
        return;
    m_running = true;
    PendingCommand& c = m_pending.first();
    // The error state and the data channel's buffer, error and source are reset, so nothing from
    // the previous command carries over.
    m_error = NoError;
    m_errorString = tr("Unknown error");
    m_pi.dtp.clearBuffer();
    m_pi.dtp.clearError();
    m_pi.dtp.clearSource();
    m_pi.setRawCommand(c.kind == RawCommand);
    emit commandStarted(c.id);

    switch (c.kind) {
    case ConnectToHost:
        // No protocol lines are sent for a connect; m_pi.connectToHost carries the command alone.
        m_host = c.host;
        m_port = c.port;
        m_pi.connectToHost(c.host, c.port);
        return;
    case Put:
        if (c.hasData) {
            m_pi.dtp.setData(c.data);
            m_pi.dtp.setBytesTotal(c.data.size());
        } else {
            QIODevice* dev = c.device;
            // A device that is not yet open is opened read-only. A null, unopenable or unreadable
            // device fails the command at once through _q_piError, which also clears the rest of
            // the queue.
            if (!dev || (!dev->isOpen() && !dev->open(QIODevice::ReadOnly)) || !dev->isReadable()) {
                _q_piError(UnknownError, dev ? dev->errorString() : tr("No file to upload"));
                return;
            }
            m_pi.dtp.setDevice(dev);
            // A sequential device gives a total of 0, because its size is unknown.
            m_pi.dtp.setBytesTotal(dev->isSequential() ? 0 : dev->size());
        }
        break;
    case Get:
        // A null device is allowed; the received bytes then stay in the data channel's buffer for
        // readAll.
        if (c.device && !c.device->isWritable()) {
            _q_piError(UnknownError, tr("The local file is not open for writing"));
            return;
        }
        m_pi.dtp.setDevice(c.device);
        m_pi.dtp.setBytesTotal(0);
        break;
    case Close:
        m_state = Closing;
        emit stateChanged(m_state);
        break;
    default:
        break;
    }
    m_pi.sendCommands(c.lines);
}

void QFtp::_q_piFinished(const QString& text)
{
    Q_UNUSED(text)
    if (m_pending.isEmpty() || !m_running)
        return;
    const PendingCommand c = m_pending.takeFirst();
    m_running = false;
    m_pi.dtp.clearSource();
    emit commandFinished(c.id, false);
    if (m_pending.isEmpty())
        emit done(false);
    else
        QTimer::singleShot(0, this, &QFtp::_q_startNextCommand);
}

void QFtp::_q_piError(int code, const QString& text)
{
    if (m_pending.isEmpty() || !m_running) {
        qCWarning(lcFtp, "QFtpPrivate::_q_piError was called without pending command!");
        return;
    }
    const PendingCommand c = m_pending.first();
    // The code is taken as an Error value as it is. The text is prefixed by what the failed
    // command was doing, so a failed Get reads "Downloading file failed:" followed by the server's
    // text.
    m_error = Error(code);
    switch (c.kind) {
    case ConnectToHost:
        m_errorString = tr("Connecting to host failed:\n%1").arg(text);
        break;
    case Login:
        m_errorString = tr("Login failed:\n%1").arg(text);
        break;
    case List:
        m_errorString = tr("Listing directory failed:\n%1").arg(text);
        break;
    case Cd:
        m_errorString = tr("Changing directory failed:\n%1").arg(text);
        break;
    case Get:
        m_errorString = tr("Downloading file failed:\n%1").arg(text);
        break;
    case Put:
        m_errorString = tr("Uploading file failed:\n%1").arg(text);
        break;
    case Remove:
        m_errorString = tr("Removing file failed:\n%1").arg(text);
        break;
    case Mkdir:
        m_errorString = tr("Creating directory failed:\n%1").arg(text);
        break;
    case Rmdir:
        m_errorString = tr("Removing directory failed:\n%1").arg(text);
        break;
    default:
        m_errorString = text;
        break;
    }
    // An error cancels everything: the interpreter's pending commands, the data source and all
    // later queued commands are dropped, and only the failed command is reported with error true.
    m_pi.clearPendingCommands();
    m_pi.dtp.clearSource();
    while (m_pending.size() > 1)
        m_pending.removeLast();
    m_pending.removeFirst();
    m_running = false;
    emit commandFinished(c.id, true);
    if (m_pending.isEmpty())
        emit done(true);
    else
        QTimer::singleShot(0, this, &QFtp::_q_startNextCommand);
}

void QFtp::_q_piConnectState(int state)
{
    m_state = State(state);
    emit stateChanged(state);
}

void QFtp::_q_piFtpReply(int code, const QString& text)
{
    // Replies are passed on only while a raw command heads the queue.
    if (currentCommand() == RawCommand)
        emit rawCommandReply(code, text);
}
