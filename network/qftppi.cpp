/*
 * The control side of an FTP client. It owns the control socket, sends queued command lines one at
 * a time, assembles single- and multi-line replies and steers the QFtpDTP data connection in dtp.
 * sendCommands fills m_pendingCommands and startNextCmd writes one line; readyRead builds
 * m_replyCode and m_replyText; processReply maps the code through stateAfter and replyHandler,
 * then onCompleted moves on or onRefused fails or tolerates. m_busy gates the inactivity timer and
 * whether finished or error is emitted, while m_waitForDtpToConnect and m_waitForDtpToClose pause
 * the queue until dtp reports through dtpConnectState.
 */
#include "qftppi.h"
#include "logging.h"

#include <QTcpSocket>
#include <QTextCodec>

namespace {
// Inactivity limit in milliseconds (30 s) for the single-shot timer; setTimeout replaces it.
constexpr int defaultTimeout = 30000;
// No reply of a working server comes near this; a longer one is not waited for.
constexpr int maxReplySize = 64 * 1024;
// Error codes shared with QFtp.
constexpr int UnknownError = 1;
constexpr int HostNotFound = 2;
constexpr int ConnectionRefused = 3;
constexpr int NotConnected = 4;
// Connection states shared with QFtp.
constexpr int Unconnected = 0;
constexpr int HostLookup = 1;
constexpr int Connecting = 2;
constexpr int Connected = 3;
constexpr int LoggedIn = 4;

// The six numbers of a 227 reply: the first six runs of digits joined by single commas, as in
// "(192,168,1,2,19,137)". A scanner, not a pattern: it looks at each character once.
bool passiveNumbers(const QString& text, QStringList* numbers)
{
    // digit() is false for any index at or past the end, so the look-ahead at pos + 1 needs no
    // bounds check.
    const int n = text.size();
    const auto digit = [&](int i) { return i < n && text.at(i).unicode() >= '0' && text.at(i).unicode() <= '9'; };
    QStringList chain;
    int pos = 0;
    // Trace of "227 Entering Passive Mode (192,168,1,2,19,137)": "227" starts a chain, but a space
    // follows, so it is cleared. "192" through "137" then chain by commas, and the sixth run
    // returns.
    while (pos < n) {
        if (!digit(pos)) {
            ++pos;
            continue;
        }
        const int begin = pos;
        while (digit(pos))
            ++pos;
        chain.append(text.mid(begin, pos - begin));
        if (chain.size() == 6) {
            *numbers = chain;
            return true;
        }
        // A chain goes on only over a comma followed directly by a digit, so "1, 2" or "1,,2"
        // starts over.
        if (pos < n && text.at(pos) == QLatin1Char(',') && digit(pos + 1))
            ++pos; // the chain goes on
        else
            chain.clear();
    }
    return false;
}

// Accepts a first digit 1-5, a second 0-5 and any third digit: "226 ok" passes, "600" and "12"
// fail. stateAfter relies on this range.
bool validCode(const QString& line)
{
    if (line.size() < 3)
        return false;
    const QChar a = line.at(0), b = line.at(1), c = line.at(2);
    return a >= QLatin1Char('1') && a <= QLatin1Char('5') && b >= QLatin1Char('0') && b <= QLatin1Char('5')
        && c >= QLatin1Char('0') && c <= QLatin1Char('9');
}
} // namespace

// dtp is built with this PI as its owner. The timer is single-shot and only touch() and the
// command paths restart it.
QFtpPI::QFtpPI(QObject* parent)
    : QObject(parent)
    , dtp(this)
    , m_socket(new QTcpSocket(this))
{
    m_socket->setObjectName(QStringLiteral("QFtpPI_socket"));
    m_timer.setSingleShot(true);
    m_timer.setInterval(defaultTimeout);
    connect(&m_timer, &QTimer::timeout, this, &QFtpPI::inactivityTimeout);
    connect(m_socket, &QTcpSocket::hostFound, this, &QFtpPI::hostFound);
    connect(m_socket, &QTcpSocket::connected, this, &QFtpPI::connected);
    connect(m_socket, &QTcpSocket::disconnected, this, &QFtpPI::connectionClosed);
    connect(m_socket, &QTcpSocket::readyRead, this, &QFtpPI::readyRead);
    // qOverload picks the socket-error slot, because the error name is also used by the (code,
    // text) signal.
    connect(m_socket, &QTcpSocket::errorOccurred, this, qOverload<QAbstractSocket::SocketError>(&QFtpPI::error));
    connect(&dtp, &QFtpDTP::connectState, this, &QFtpPI::dtpConnectState);
}

void QFtpPI::setTimeout(int msecs)
{
    m_timer.setInterval(msecs);
}

// Restarts the countdown only while a command or connect runs, so an idle connection never times
// out.
void QFtpPI::touch()
{
    if (m_busy)
        m_timer.start();
}

bool QFtpPI::isConnected() const
{
    return m_socket->state() == QAbstractSocket::ConnectedState;
}

// Each new connection may try EPSV again. m_connecting makes a timeout or socket error count as a
// connect failure.
void QFtpPI::connectToHost(const QString& host, quint16 port)
{
    m_transferConnectionExtended = true;
    m_busy = true;
    m_connecting = true;
    m_timer.start();
    emit connectState(HostLookup);
    m_socket->connectToHost(host, port);
}

bool QFtpPI::sendCommands(const QStringList& cmds)
{
    // Only one batch at a time. The new list replaces the queue rather than joining it.
    if (!isConnected() || m_state != Idle || m_waitForDtpToClose || m_waitForDtpToConnect) {
        emit error(NotConnected, tr("Not connected"));
        return false;
    }
    m_pendingCommands = cmds;
    m_busy = true;
    m_timer.start();
    startNextCmd();
    return true;
}

void QFtpPI::clearPendingCommands()
{
    m_pendingCommands.clear();
    dtp.abortConnection();
    m_currentCmd.clear();
    m_waitForDtpToClose = false;
    m_waitForDtpToConnect = false;
    // Begin is kept, so a greeting still to come is handled by onGreeting.
    if (m_state != Begin)
        m_state = Idle;
    m_busy = false;
    m_timer.stop();
}

void QFtpPI::abort()
{
    m_pendingCommands.clear();
    // A second abort while the first is still consuming replies would upset the two-reply count in
    // consumedByAbort.
    if (m_abortState != None)
        return;
    if (!isConnected())
        return;
    m_abortState = AbortStarted;
    qCDebug(lcFtp) << "ftp: send ABOR";
    m_socket->write("ABOR\r\n");
    // The data are not wanted any more; dropping the data connection also ends an upload.
    if (m_currentCmd.startsWith(QLatin1String("STOR ")) || m_currentCmd.startsWith(QLatin1String("RETR "))
        || m_currentCmd.startsWith(QLatin1String("LIST"))) {
        dtp.abortConnection();
        // Called directly so that a completion reply held in m_waitForDtpToClose is processed now
        // instead of waiting for a close signal.
        dtpConnectState(QFtpDTP::CsClosed);
    }
}

void QFtpPI::hostFound()
{
    emit connectState(Connecting);
}

void QFtpPI::connected()
{
    // Begin makes the next reply count as the server greeting.
    m_state = Begin;
    m_inReply = false;
    m_replyText.clear();
    // Turns off send coalescing so short command lines go out at once.
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    touch();
    emit connectState(Connected);
}

void QFtpPI::resetCommandState()
{
    m_pendingCommands.clear();
    m_currentCmd.clear();
    m_waitForDtpToClose = false;
    m_waitForDtpToConnect = false;
    m_abortState = None;
    m_inReply = false;
    m_replyText.clear();
    m_busy = false;
    m_connecting = false;
    m_timer.stop();
}

void QFtpPI::connectionClosed()
{
    // Both are read before resetCommandState clears m_busy and m_currentCmd.
    const bool wasBusy = m_busy;
    const bool quitting = m_currentCmd.startsWith(QLatin1String("QUIT"));
    dtp.abortConnection();
    resetCommandState();
    m_state = Begin;
    m_socket->close();
    emit connectState(Unconnected);
    // A close while idle is only reported through connectState. During QUIT it is the expected
    // end, so finished is emitted instead of an error.
    if (!wasBusy)
        return;
    if (quitting)
        emit finished(tr("Connection closed"));
    else
        emit error(UnknownError, tr("Connection closed by the server"));
}

void QFtpPI::delayedCloseFinished()
{
    emit connectState(Unconnected);
}

void QFtpPI::error(QAbstractSocket::SocketError e)
{
    const QString peer = m_socket->peerName();
    int code = 0;
    QString text;
    if (e == QAbstractSocket::HostNotFoundError) {
        code = HostNotFound;
        text = tr("Host %1 not found").arg(peer);
    } else if (e == QAbstractSocket::ConnectionRefusedError) {
        code = ConnectionRefused;
        text = tr("Connection refused to host %1").arg(peer);
    } else if (e == QAbstractSocket::SocketTimeoutError) {
        // A timeout is reported with the refused code, as in inactivityTimeout.
        code = ConnectionRefused;
        text = tr("Connection timed out to host %1").arg(peer);
    } else if (m_connecting && m_socket->state() != QAbstractSocket::ConnectedState) {
        // Any other failure before the connection stands would leave the connect hanging.
        code = ConnectionRefused;
        text = m_socket->errorString();
    } else {
        // Errors on an established connection are left to the disconnected signal and
        // connectionClosed.
        return; // a drop of a standing connection arrives as its close
    }
    dropConnection(code, text);
}

void QFtpPI::dropConnection(int code, QString text)
{
    qCWarning(lcFtp) << "ftp: connection dropped" << text;
    dtp.abortConnection();
    const bool wasBusy = m_busy;
    resetCommandState();
    m_state = Begin;
    // Blocked so that the disconnected signal raised by abort() does not run connectionClosed and
    // report the loss a second time.
    m_socket->blockSignals(true);
    m_socket->abort();
    m_socket->blockSignals(false);
    emit connectState(Unconnected);
    if (wasBusy)
        emit error(code, text);
}

void QFtpPI::inactivityTimeout()
{
    if (!m_busy)
        return;
    // The interval shown in seconds: 30000 gives "30", 15500 gives "15.5".
    const QString seconds = QString::number(m_timer.interval() / 1000.0);
    if (m_connecting) {
        dropConnection(ConnectionRefused, tr("Connection timed out to host %1").arg(m_socket->peerName()));
        return;
    }
    dropConnection(UnknownError, tr("The server did not answer for %1 seconds").arg(seconds));
}

void QFtpPI::dtpFailed(const QString& text)
{
    if (!m_busy)
        return;
    // Only while the server is still sending or receiving data for a transfer command; otherwise
    // the local error fails the command at once.
    if (m_state == Waiting && m_abortState == None
        && (m_currentCmd.startsWith(QLatin1String("RETR ")) || m_currentCmd.startsWith(QLatin1String("STOR "))
            || m_currentCmd.startsWith(QLatin1String("LIST")))) {
        // The server is mid-transfer: abort it there too, so that its closing replies are consumed
        // here and not taken for the next command's. The command fails with the local error.
        abort();
        return;
    }
    failCommand(UnknownError, text);
}

QString QFtpPI::decode(const QByteArray& line)
{
    QTextCodec* utf8 = QTextCodec::codecForName("UTF-8");
    QTextCodec::ConverterState state;
    const QString text = utf8->toUnicode(line.constData(), line.size(), &state);
    // Any invalid or truncated UTF-8 sequence makes the whole line fall back to Latin-1, which
    // decodes every byte.
    if (state.invalidChars == 0 && state.remainingChars == 0)
        return text;
    return QString::fromLatin1(line);
}

void QFtpPI::readyRead()
{
    touch();
    // Over 64 KiB buffered with no complete line means an overlong line. While a reply is held
    // nothing is read, so the buffer could only grow.
    if (m_socket->bytesAvailable() > maxReplySize && (m_waitForDtpToClose || !m_socket->canReadLine())) {
        replyTooLong(QString::fromLatin1(m_socket->peek(80)));
        return;
    }
    // Replies after a held one stay in the socket buffer until dtpConnectState resumes reading.
    if (m_waitForDtpToClose)
        return;
    while (m_socket->canReadLine()) {
        const QString line = decode(m_socket->readLine());
        if (!m_inReply) {
            if (!validCode(line)) {
                qCWarning(lcFtp) << "ftp: bad reply" << line;
                QString shown = line.trimmed();
                dropConnection(UnknownError, tr("Invalid reply from the server: %1").arg(shown));
                return;
            }
            m_replyCode = line.left(3);
            // "230-Welcome" opens a multi-line reply and "230 OK" is complete. mid(4) keeps the
            // trailing CR LF, which is stripped below.
            if (line.size() > 3 && line.at(3) == QLatin1Char('-')) {
                m_inReply = true;
                m_replyText = line.mid(4);
                continue;
            }
            m_replyText = line.mid(4);
        } else {
            const QString rest = line.mid(3);
            // The closing line repeats the code followed by a space, or by nothing at all.
            if (line.startsWith(m_replyCode) && (rest.startsWith(QLatin1Char(' ')) || rest.trimmed().isEmpty())) {
                m_replyText += line.mid(4);
                m_inReply = false;
            } else if (line.startsWith(m_replyCode + QLatin1Char('-'))) {
                m_replyText += line.mid(4);
            } else {
                // Lines not starting with the code are kept whole as free text.
                m_replyText += line;
            }
            if (m_inReply) {
                if (m_replyText.size() > maxReplySize) {
                    replyTooLong(m_replyText.left(80));
                    return;
                }
                continue;
            }
        }
        while (m_replyText.endsWith(QLatin1Char('\n')) || m_replyText.endsWith(QLatin1Char('\r')))
            m_replyText.chop(1);
        processReply();
        // m_replyText is kept for the second processReply call once the data connection has
        // closed.
        if (m_waitForDtpToClose)
            return; // resumed once the data connection has closed
        m_replyText.clear();
        // processReply may have dropped the connection, so no further line is read.
        if (!m_socket->isOpen())
            return;
    }
}

void QFtpPI::replyTooLong(const QString& start)
{
    qCWarning(lcFtp) << "ftp: reply too long";
    dropConnection(UnknownError, tr("Invalid reply from the server: %1").arg(start.trimmed() + QStringLiteral("...")));
}

void QFtpPI::processReply()
{
    // The order below matters. 421 ends everything; a held completion must not be counted by the
    // abort logic until it is actually processed; the greeting is only expected in Begin.
    const int code = m_replyCode.toInt();
    qCDebug(lcFtp) << "ftp: reply" << code << m_replyText;

    if (code == 421) {
        // Service closing: whatever runs cannot finish.
        dropConnection(UnknownError, m_replyText);
        return;
    }
    if (holdUntilDataClosed(code))
        return;
    if (consumedByAbort())
        return;
    if (m_state == Begin) {
        onGreeting(code);
        return;
    }
    // A reply while no command is outstanding is ignored.
    if (m_state != Waiting)
        return; // unrequested
    m_state = stateAfter(code);

    emit rawFtpReply(code, m_replyText);

    // With m_rawCommand set, the per-code handlers are skipped and only the state decides what
    // follows.
    if (!m_rawCommand) {
        const ReplyHandler handler = replyHandler(code);
        // A handler returning false has already ended the command or found it ended, so nothing
        // more is done here.
        if (handler && !(this->*handler)())
            return;
    }

    switch (m_state) {
    case Success:
    case Idle:
        onCompleted();
        return;
    case Failure:
        onRefused();
        return;
    default:
        // Waiting, after a 1xx reply, leaves the command open for its final reply.
        return; // the final reply is still to come
    }
}

QFtpPI::State QFtpPI::stateAfter(int code)
{
    // 202 is positive in form but means nothing was done, so it is treated as a refusal.
    if (code == 202)
        return Failure; // not implemented: nothing was done
    // By the first digit, 1 to 5; validCode() let no other through.
    static const State byClass[] = {Failure, Waiting, Success, Idle, Failure, Failure};
    // 150 gives Waiting, 226 Success, 331 Idle (the next queued command, such as PASS, goes out)
    // and 550 Failure. Index 0 is never reached.
    return byClass[code / 100];
}

QFtpPI::ReplyHandler QFtpPI::replyHandler(int code)
{
    // A whole code is looked up before its class (a single digit).
    static const struct {
        int code;
        ReplyHandler handler;
    } routes[] = {
        {227, &QFtpPI::onPassiveMode},
        {229, &QFtpPI::onExtendedPassiveMode},
        {230, &QFtpPI::onLoggedIn},
        {213, &QFtpPI::onFileSize},
        {1, &QFtpPI::onPreliminary},
    };
    // An exact match is tried first, then the class. 150 has no exact entry, so 150 / 100 = 1
    // selects onPreliminary. Entry 1 can never match exactly, since every valid code is at least
    // 100.
    for (const auto& route : routes)
        if (route.code == code)
            return route.handler;
    for (const auto& route : routes)
        if (route.code == code / 100)
            return route.handler;
    return nullptr;
}

QFtpPI::RefusalHandler QFtpPI::refusalHandler(const QString& command)
{
    // Refusals a transfer survives; any other refusal fails the command.
    static const struct {
        const char* command;
        RefusalHandler handler;
    } tolerated[] = {
        {"EPSV", &QFtpPI::fallBackFromExtended},
        {"EPRT", &QFtpPI::fallBackFromExtended},
        {"SIZE ", &QFtpPI::onSizeUnknown},
        {"ALLO ", &QFtpPI::onAllocationRefused},
    };
    // Prefix match: "EPSV" also covers "EPSV\r\n", and "SIZE " needs the argument's space.
    for (const auto& entry : tolerated)
        if (command.startsWith(QLatin1String(entry.command)))
            return entry.handler;
    return nullptr;
}

bool QFtpPI::holdUntilDataClosed(int code)
{
    // The completion reply is held while the data connection is still open, so that the command
    // does not end before the data connection's remaining bytes are taken in.
    if ((code == 226 || (code == 250 && m_currentCmd.startsWith(QLatin1String("RETR")))) && !dtp.isClosed()) {
        m_waitForDtpToClose = true;
        return true;
    }
    return false;
}

bool QFtpPI::consumedByAbort()
{
    // The first reply after ABOR answers the aborted command, the second the ABOR itself.
    if (m_abortState == AbortStarted) {
        m_abortState = WaitForAbortToFinish;
    } else if (m_abortState == WaitForAbortToFinish) {
        m_abortState = None;
        return true;
    }
    return false;
}

void QFtpPI::onGreeting(int code)
{
    // 220 completes the connect and 4xx or 5xx refuses it (421 was handled earlier). A 1xx such as
    // 120 waits for the real greeting.
    switch (code / 100) {
    case 2:
        m_state = Idle;
        m_connecting = false;
        m_busy = false;
        m_timer.stop();
        m_lastReplyText = m_replyText;
        emit finished(tr("Connected to host %1").arg(m_socket->peerName()));
        return;
    case 4:
    case 5:
        dropConnection(ConnectionRefused, m_replyText);
        return;
    default:
        return; // a preliminary reply; the greeting follows
    }
}

bool QFtpPI::onPassiveMode()
{
    QStringList numbers;
    if (!passiveNumbers(m_replyText, &numbers)) {
        failCommand(UnknownError, tr("Passive mode reply not understood: %1").arg(m_replyText));
        return false;
    }
    // Each field is one byte; a larger number must not wrap into some other port.
    uint values[6];
    for (int i = 0; i < 6; ++i) {
        bool ok = false;
        values[i] = numbers.at(i).toUInt(&ok);
        if (!ok || values[i] > 255) {
            failCommand(UnknownError, tr("Passive mode reply has a number out of range: %1").arg(m_replyText));
            return false;
        }
    }
    const QString offered = QStringLiteral("%1.%2.%3.%4").arg(values[0]).arg(values[1]).arg(values[2]).arg(values[3]);
    // From the example above, 19 << 8 | 137 = 4864 + 137 = 5001.
    const quint16 port = quint16((values[4] << 8) | values[5]);
    // The reply's address is not trusted: data go to the host we already talk to.
    const QHostAddress peer = m_socket->peerAddress();
    QHostAddress offeredAddress(offered);
    // The tolerant compare lets an IPv4-mapped IPv6 peer match its plain IPv4 form. A mismatch is
    // only logged, and the peer address is used either way.
    if (offeredAddress != peer && !(peer.isEqual(offeredAddress, QHostAddress::TolerantConversion)))
        qCInfo(lcFtp) << "ftp: passive address" << offered << "ignored, using" << peer.toString();
    m_waitForDtpToConnect = true;
    dtp.connectToHost(peer, port);
    return true;
}

bool QFtpPI::onExtendedPassiveMode()
{
    const int open = m_replyText.indexOf(QLatin1Char('('));
    if (open < 0 || open + 1 >= m_replyText.size())
        return true; // nothing to act on
    const QString inner = m_replyText.mid(open + 1);
    // "(|||6446|)" is split by its first character "|" into "", "", "", "6446", ")", so field 3
    // holds the port.
    const QStringList fields = inner.split(inner.at(0));
    bool ok = false;
    const uint port = fields.value(3).toUInt(&ok);
    if (!ok || port == 0 || port > 65535) {
        failCommand(UnknownError, tr("Passive mode reply not understood: %1").arg(m_replyText));
        return false;
    }
    m_waitForDtpToConnect = true;
    dtp.connectToHost(m_socket->peerAddress(), quint16(port));
    return true;
}

bool QFtpPI::onLoggedIn()
{
    emit connectState(LoggedIn);
    // A server that lets the user in without a password gets none.
    if (m_currentCmd.startsWith(QLatin1String("USER ")) && !m_pendingCommands.isEmpty()
        && m_pendingCommands.first().startsWith(QLatin1String("PASS ")))
        m_pendingCommands.removeFirst();
    return true;
}

bool QFtpPI::onFileSize()
{
    if (m_currentCmd.startsWith(QLatin1String("SIZE ")))
        dtp.setBytesTotal(m_replyText.trimmed().toLongLong());
    return true;
}

bool QFtpPI::onPreliminary()
{
    if (!m_currentCmd.startsWith(QLatin1String("STOR ")))
        return true;
    dtp.startUpload();
    // startUpload pushes the data after the server's 150.
    return m_busy; // false: the upload could not start
}

void QFtpPI::onCompleted()
{
    m_state = Idle;
    // A local data-connection error outranks a success reply.
    if (dtp.hasError()) {
        const QString text = dtp.errorMessage();
        dtp.clearError();
        failCommand(UnknownError, text);
        return;
    }
    // A data connection that broke off still gets a success reply from some servers; a binary
    // file shorter than the size the server gave is not a whole file.
    if (m_binary && m_currentCmd.startsWith(QLatin1String("RETR ")) && dtp.bytesTotal() > 0
        && dtp.bytesDone() < dtp.bytesTotal()) {
        failCommand(UnknownError, tr("The data connection closed before the whole file arrived"));
        return;
    }
    m_lastReplyText = m_replyText;
    startNextCmd();
}

void QFtpPI::onRefused()
{
    const RefusalHandler handler = refusalHandler(m_currentCmd);
    if (!handler) {
        // A refusal without a handler fails the whole batch, preferring a data-connection error
        // text when there is one.
        failCommand(UnknownError, dtp.hasError() ? dtp.errorMessage() : m_replyText);
        return;
    }
    (this->*handler)();
    m_state = Idle;
    startNextCmd();
}

void QFtpPI::fallBackFromExtended()
{
    // Once per connection: the plain command is asked for instead.
    m_transferConnectionExtended = false;
    // m_transferConnectionExtended is now false, so startNextCmd no longer rewrites PASV into EPSV
    // on this connection.
    m_pendingCommands.prepend(
        m_currentCmd.startsWith(QLatin1String("EPSV")) ? QStringLiteral("PASV\r\n") : QStringLiteral("PORT\r\n"));
}

void QFtpPI::onSizeUnknown()
{
    dtp.setBytesTotal(0); // the download goes on without a total
}

void QFtpPI::onAllocationRefused()
{
    // not needed by every server
}

void QFtpPI::failCommand(int code, QString text)
{
    dtp.abortConnection();
    m_pendingCommands.clear();
    m_currentCmd.clear();
    m_waitForDtpToClose = false;
    m_waitForDtpToConnect = false;
    m_state = Idle;
    const bool wasBusy = m_busy;
    m_busy = false;
    m_timer.stop();
    // error fires only if a command was running, so a failure after the batch ended is not
    // reported twice.
    if (wasBusy)
        emit error(code, text);
}

bool QFtpPI::startNextCmd()
{
    // Trace: the 227 reply completes PASV, but the queue stops here until dtp reports CsConnected,
    // whose handler then calls this again to send, say, RETR.
    if (m_waitForDtpToConnect)
        return true;
    // An empty queue ends the batch with the last success reply's text.
    if (m_pendingCommands.isEmpty()) {
        m_currentCmd.clear();
        if (m_busy) {
            m_busy = false;
            m_timer.stop();
            emit finished(m_lastReplyText);
        }
        return false;
    }
    m_currentCmd = m_pendingCommands.takeFirst();
    // "TYPE I" sets binary mode; any other TYPE clears it, which turns off the short-file check in
    // onCompleted.
    if (m_currentCmd.startsWith(QLatin1String("TYPE ")))
        m_binary = m_currentCmd.startsWith(QLatin1String("TYPE I"));
    // A 227 reply can only carry an IPv4 address, so on an IPv6 control connection EPSV is asked
    // for instead.
    if (m_currentCmd.startsWith(QLatin1String("PASV"))
        && m_socket->localAddress().protocol() == QAbstractSocket::IPv6Protocol && m_transferConnectionExtended)
        m_currentCmd = QStringLiteral("EPSV\r\n");
    m_state = Waiting;
    touch();
    qCDebug(lcFtp).noquote() << "ftp: send"
                             << (m_currentCmd.startsWith(QLatin1String("PASS ")) ? QStringLiteral("PASS ***")
                                                                                 : m_currentCmd.trimmed());
    m_socket->write(m_currentCmd.toUtf8());
    return true;
}

void QFtpPI::dtpConnectState(int state)
{
    switch (state) {
    case QFtpDTP::CsClosed:
        if (m_waitForDtpToClose) {
            // The completion reply was kept until now.
            m_waitForDtpToClose = false;
            // The held completion reply is run now; holdUntilDataClosed lets it through because
            // dtp is closed.
            processReply();
            m_replyText.clear();
            // Queued so that replies left unread in the socket while the reply was held are picked
            // up after this returns, because no new readyRead signal may arrive for them.
            if (m_socket->bytesAvailable() > 0)
                QMetaObject::invokeMethod(this, "readyRead", Qt::QueuedConnection);
        }
        return;
    case QFtpDTP::CsHostNotFound:
    case QFtpDTP::CsConnectionRefused:
        m_waitForDtpToConnect = false;
        // Ends the whole batch, since the pending transfer command cannot run without its data
        // connection.
        failCommand(ConnectionRefused, tr("Connection refused for data connection"));
        return;
    case QFtpDTP::CsConnected:
        m_waitForDtpToConnect = false;
        touch();
        // Only if the passive reply has already completed; otherwise onCompleted will call
        // startNextCmd later.
        if (m_state == Idle)
            startNextCmd();
        return;
    default:
        return;
    }
}
