#include "qftpdtp.h"
#include "logging.h"
#include "qftppi.h"

#include <QIODevice>
#include <QLocale>
#include <QTcpSocket>

namespace {
constexpr qint64 blockSize = 16384;
// Bytes kept queued on the data socket during an upload; keeps memory flat yet the pipe full.
constexpr qint64 chunkSize = 16 * blockSize;
constexpr qint64 writeAhead = 2 * chunkSize;
// Bound on received bytes held before they reach the sink.
constexpr qint64 readBufferLimit = 1024 * 1024;
// Received data passes through one buffer of this size, reused for the whole transfer.
constexpr int readChunk = 256 * 1024;
} // namespace

QFtpDTP::QFtpDTP(QFtpPI* p, QObject* parent)
    : QObject(parent)
    , m_pi(p)
{
}

void QFtpDTP::setData(const QByteArray& data)
{
    m_device.clear();
    m_data = data;
    m_hasData = true;
}

void QFtpDTP::setDevice(QIODevice* dev)
{
    m_device = dev;
    m_data.clear();
    m_hasData = false;
}

void QFtpDTP::clearSource()
{
    m_device.clear();
    m_data.clear();
    m_hasData = false;
    m_uploading = false;
    m_sourceDone = false;
}

void QFtpDTP::setBytesTotal(qint64 bytes)
{
    m_bytesTotal = bytes;
    m_bytesDone = 0;
    emit dataTransferProgress(0, m_bytesTotal);
}

void QFtpDTP::connectToHost(const QHostAddress& address, quint16 port)
{
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
        m_socket->deleteLater();
    }
    m_uploading = false;
    m_sourceDone = false;
    m_lineBuffer.clear();
    m_scanned = 0;
    m_skippingLine = false;
    m_socket = new QTcpSocket(this);
    m_socket->setObjectName(QStringLiteral("QFtpDTP Passive state socket"));
    m_socket->setReadBufferSize(readBufferLimit);
    setupSocket();
    m_socket->connectToHost(address, port);
}

void QFtpDTP::setupSocket()
{
    connect(m_socket, &QTcpSocket::connected, this, &QFtpDTP::socketConnected);
    connect(m_socket, &QTcpSocket::readyRead, this, &QFtpDTP::socketReadyRead);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &QFtpDTP::socketError);
    connect(m_socket, &QTcpSocket::disconnected, this, &QFtpDTP::socketConnectionClosed);
    connect(m_socket, &QTcpSocket::bytesWritten, this, &QFtpDTP::socketBytesWritten);
}

bool QFtpDTP::isConnected() const
{
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

bool QFtpDTP::isClosed() const
{
    return !m_socket || m_socket->state() == QAbstractSocket::UnconnectedState;
}

void QFtpDTP::abortConnection()
{
    m_uploading = false;
    if (!m_socket)
        return;
    // Signals off: whoever aborts handles the close itself.
    m_socket->blockSignals(true);
    m_socket->abort();
    m_socket->blockSignals(false);
}

QByteArray QFtpDTP::readAll()
{
    QByteArray out;
    out.swap(m_buffer);
    return out;
}

void QFtpDTP::socketConnected()
{
    m_bytesDone = 0;
    m_pi->touch();
    emit connectState(CsConnected);
}

void QFtpDTP::socketError(QAbstractSocket::SocketError error)
{
    if (error == QAbstractSocket::HostNotFoundError)
        emit connectState(CsHostNotFound);
    else if (error == QAbstractSocket::ConnectionRefusedError)
        emit connectState(CsConnectionRefused);
    else if (m_socket && m_socket->state() != QAbstractSocket::ConnectedState
        && m_socket->state() != QAbstractSocket::ClosingState && !m_uploading && m_bytesDone == 0
        && error != QAbstractSocket::RemoteHostClosedError)
        emit connectState(CsConnectionRefused);
}

void QFtpDTP::socketReadyRead()
{
    if (!m_socket)
        return;
    m_pi->touch();
    const QString cmd = m_pi->currentCommand();
    if (cmd.isEmpty()) {
        // Data nobody asked for.
        m_socket->abort();
        emit connectState(CsClosed);
        return;
    }
    if (m_pi->isAborting() || !m_error.isEmpty()) {
        m_socket->readAll();
        return;
    }
    if (cmd.startsWith(QLatin1String("LIST"))) {
        m_lineBuffer.append(m_socket->readAll());
        takeListLines(false);
        return;
    }
    // readAll() would hand over the socket's own buffer and make it allocate a fresh one for the next
    // piece: at these rates the page faults of that cost more than the copy into a buffer kept here.
    if (m_readBuffer.size() != readChunk)
        m_readBuffer.resize(readChunk);
    char* const buf = m_readBuffer.data();
    qint64 got = 0;
    while ((got = m_socket->read(buf, readChunk)) > 0) {
        if (m_device) {
            if (m_device->write(buf, got) != got) {
                failLocal(tr("Writing the local file failed: %1").arg(m_device->errorString()));
                return;
            }
            m_bytesDone += got;
            emit dataTransferProgress(m_bytesDone, m_bytesTotal);
        } else {
            m_buffer.append(buf, int(got));
            m_bytesDone += got;
            emit readyRead();
            emit dataTransferProgress(m_bytesDone, m_bytesTotal);
        }
        // A receiver may have ended the transfer from a signal.
        if (!m_socket || !m_error.isEmpty())
            return;
    }
}

// Hands on every complete listing line. Each byte is searched for a line end once, and a line
// longer than any listing line is dropped as it arrives, so neither time nor memory grows with it.
void QFtpDTP::takeListLines(bool atEnd)
{
    int start = 0;
    int end;
    while ((end = m_lineBuffer.indexOf('\n', qMax(start, m_scanned))) >= 0) {
        if (!m_skippingLine)
            listLine(m_lineBuffer.mid(start, end + 1 - start));
        m_skippingLine = false;
        start = end + 1;
    }
    m_lineBuffer.remove(0, start);
    m_scanned = m_lineBuffer.size();
    if (m_lineBuffer.size() > MaxListLineLength) {
        if (!m_skippingLine)
            qCWarning(lcFtp) << "ftp: listing line too long, skipped";
        m_skippingLine = true;
        m_lineBuffer.clear();
        m_scanned = 0;
    }
    if (atEnd) {
        if (!m_skippingLine && !m_lineBuffer.isEmpty())
            listLine(m_lineBuffer);
        m_lineBuffer.clear();
        m_scanned = 0;
        m_skippingLine = false;
    }
}

void QFtpDTP::listLine(const QByteArray& line)
{
    QUrlInfo info;
    if (parseDir(line, QString(), &info))
        emit listInfo(info);
    else if (line.endsWith("No such file or directory\r\n"))
        m_error = QString::fromUtf8(line).trimmed();
}

void QFtpDTP::failLocal(const QString& text)
{
    qCWarning(lcFtp) << "ftp: data error" << text;
    m_error = text;
    abortConnection();
    m_pi->dtpFailed(text);
}

void QFtpDTP::socketConnectionClosed()
{
    // Bytes that arrived together with the close.
    if (m_socket && m_socket->bytesAvailable() > 0 && m_error.isEmpty())
        socketReadyRead();
    // The last listing line may come without its line end.
    if (m_error.isEmpty() && !m_pi->isAborting() && m_pi->currentCommand().startsWith(QLatin1String("LIST")))
        takeListLines(true);
    if (m_uploading) {
        // The server went away mid-file; a success reply must not pass for a whole file.
        m_error = tr("The data connection closed before the whole file was sent");
        m_uploading = false;
    }
    emit connectState(CsClosed);
}

void QFtpDTP::startUpload()
{
    if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState) {
        failLocal(tr("Data connection is not open"));
        return;
    }
    m_bytesDone = 0;
    if (m_hasData) {
        if (m_data.isEmpty()) {
            finishUpload();
            return;
        }
        m_uploading = true;
        m_sourceDone = true;
        m_socket->write(m_data);
        return;
    }
    if (!m_device) {
        failLocal(tr("Nothing to upload"));
        return;
    }
    m_sequentialFinished = false;
    m_sourceSize = m_device->isSequential() ? -1 : m_device->size();
    if (m_device->isSequential()) {
        connect(m_device, &QIODevice::readyRead, this, &QFtpDTP::dataReadyRead, Qt::UniqueConnection);
        connect(m_device, &QIODevice::readChannelFinished, this, &QFtpDTP::dataReadyRead, Qt::UniqueConnection);
    }
    m_uploading = true;
    m_sourceDone = false;
    writeMore();
}

void QFtpDTP::dataReadyRead()
{
    if (m_device && m_device->isSequential() && !m_device->isReadable())
        m_sequentialFinished = true;
    if (sender() && m_device && sender() == m_device
        && senderSignalIndex() == m_device->metaObject()->indexOfSignal("readChannelFinished()"))
        m_sequentialFinished = true;
    if (m_uploading && !m_sourceDone)
        writeMore();
}

void QFtpDTP::writeMore()
{
    if (!m_socket || !m_device)
        return;
    while (!m_sourceDone && m_socket->bytesToWrite() < writeAhead) {
        // The file is read straight into one buffer kept for the whole transfer; the socket copies
        // what it is given into its own buffer, so the chunk is free again at once.
        if (m_uploadChunk.size() != chunkSize)
            m_uploadChunk.resize(int(chunkSize));
        char* const chunk = m_uploadChunk.data();
        qint64 filled = 0;
        while (!m_sourceDone && filled < chunkSize) {
            const qint64 got = m_device->read(chunk + filled, chunkSize - filled);
            if (got > 0) {
                filled += got;
                continue;
            }
            if (got == 0 && m_device->isSequential() && !m_sequentialFinished)
                break; // more to come
            if (!m_device->isSequential() && !m_device->atEnd()) {
                failLocal(tr("Reading the local file failed: %1").arg(m_device->errorString()));
                return;
            }
            if (sourceEndedShort())
                return;
            m_sourceDone = true;
            break;
        }
        if (filled == 0)
            break;
        m_socket->write(chunk, filled);
    }
    if (m_sourceDone && m_socket->bytesToWrite() == 0)
        finishUpload();
}

// A local file that got shorter while it was sent must not pass for a whole file.
bool QFtpDTP::sourceEndedShort()
{
    if (m_sourceSize < 0 || !m_device || m_device->size() >= m_sourceSize)
        return false;
    failLocal(tr("The local file became shorter while it was being sent"));
    return true;
}

void QFtpDTP::finishUpload()
{
    if (m_bytesDone == 0)
        emit dataTransferProgress(0, m_bytesTotal);
    m_uploading = false;
    // A graceful close: the server takes the end of the connection as the end of the file.
    m_socket->disconnectFromHost();
}

void QFtpDTP::socketBytesWritten(qint64 bytes)
{
    m_pi->touch();
    if (!m_uploading)
        return;
    m_bytesDone += bytes;
    emit dataTransferProgress(m_bytesDone, m_bytesTotal);
    if (m_hasData) {
        if (m_socket->bytesToWrite() == 0)
            finishUpload();
        return;
    }
    writeMore();
}

// Listing parsers. Both are scanners that look at each character a bounded number of times: a
// backtracking pattern spent minutes on a single line of blanks, with the event loop blocked.

namespace {

// The blanks of the listing formats: space, tab, line feed, vertical tab, form feed, return.
bool isBlank(QChar c)
{
    const ushort u = c.unicode();
    return u == ' ' || (u >= 0x09 && u <= 0x0d);
}

bool isDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

bool allDigits(const QString& text, int begin, int end)
{
    if (begin >= end)
        return false;
    for (int i = begin; i < end; ++i) {
        if (!isDigit(text.at(i)))
            return false;
    }
    return true;
}

struct UnixFields {
    QChar type;
    QString perms, owner, group, size, date, name;
};

// Reads the fields of "type, nine permission letters, links, owner, group, size, three date tokens,
// name". Owner and group may be missing, which a run of two or more blanks in their place allows;
// where several readings fit, the first of: both present, group missing, owner missing, both
// missing is taken. The name runs from its first character to the end of the line.
bool scanUnix(const QString& text, UnixFields* f)
{
    const int n = text.size();
    if (n < 11)
        return false;
    const QChar type = text.at(0);
    if (type != QLatin1Char('-') && type != QLatin1Char('d') && type != QLatin1Char('l'))
        return false;
    for (int i = 1; i <= 9; ++i) {
        const ushort u = text.at(i).unicode();
        if (!(u == '-' || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z')))
            return false;
    }
    if (!isBlank(text.at(10)))
        return false;

    // Tokens after the permissions, each with the length of the blank run before it. Links, owner,
    // group, size, three date tokens and the start of the name are eight at most.
    constexpr int maxTokens = 8;
    int begins[maxTokens], ends[maxTokens], gaps[maxTokens];
    int count = 0;
    int pos = 10;
    while (count < maxTokens) {
        const int gapStart = pos;
        while (pos < n && isBlank(text.at(pos)))
            ++pos;
        if (pos == n)
            break;
        begins[count] = pos;
        gaps[count] = pos - gapStart;
        while (pos < n && !isBlank(text.at(pos)))
            ++pos;
        ends[count] = pos;
        ++count;
    }
    if (count < 1 || !allDigits(text, begins[0], ends[0]))
        return false;

    struct Reading {
        int owner, group, size; // token numbers; -1: missing
        bool fits;
    };
    const Reading readings[] = {
        {1, 2, 3, true},
        {1, -1, 2, count > 2 && gaps[2] >= 2},
        {-1, 1, 2, count > 1 && gaps[1] >= 2},
        {-1, -1, 1, count > 1 && gaps[1] >= 3},
    };
    for (const Reading& r : readings) {
        const int nameToken = r.size + 4;
        if (!r.fits || nameToken >= count || !allDigits(text, begins[r.size], ends[r.size]))
            continue;
        const auto token = [&](int i) { return i < 0 ? QString() : text.mid(begins[i], ends[i] - begins[i]); };
        f->type = type;
        f->perms = text.mid(1, 9);
        f->owner = token(r.owner);
        f->group = token(r.group);
        f->size = token(r.size);
        f->date = text.mid(begins[r.size + 1], ends[r.size + 3] - begins[r.size + 1]);
        const int nameBegin = begins[nameToken];
        int nameEnd = text.indexOf(QLatin1Char('\n'), nameBegin);
        if (nameEnd < 0)
            nameEnd = n;
        f->name = text.mid(nameBegin, nameEnd - nameBegin);
        return true;
    }
    return false;
}

// "MM-dd-yy  hh:mmAP" (a year of two to four digits), blanks, "<DIR>" or a size, blanks, name.
bool scanDos(const QString& text, QString* date, QString* sizeField, QString* name)
{
    const int n = text.size();
    const auto digitsAt = [&](int pos, int count) { return pos + count <= n && allDigits(text, pos, pos + count); };
    const auto charAt = [&](int pos, char c) { return pos < n && text.at(pos) == QLatin1Char(c); };
    if (!digitsAt(0, 2) || !charAt(2, '-') || !digitsAt(3, 2) || !charAt(5, '-'))
        return false;
    int pos = 6;
    while (pos < n && isDigit(text.at(pos)))
        ++pos;
    if (pos - 6 < 2 || pos - 6 > 4)
        return false;
    if (!charAt(pos, ' ') || !charAt(pos + 1, ' ') || !digitsAt(pos + 2, 2) || !charAt(pos + 4, ':')
        || !digitsAt(pos + 5, 2) || !(charAt(pos + 7, 'A') || charAt(pos + 7, 'P')) || !charAt(pos + 8, 'M'))
        return false;
    pos += 9;
    *date = text.left(pos);

    const auto skipBlanks = [&]() {
        const int from = pos;
        while (pos < n && isBlank(text.at(pos)))
            ++pos;
        return pos > from;
    };
    if (!skipBlanks())
        return false;
    const int sizeBegin = pos;
    while (pos < n && !isBlank(text.at(pos)))
        ++pos;
    *sizeField = text.mid(sizeBegin, pos - sizeBegin);
    if (*sizeField != QLatin1String("<DIR>") && !allDigits(text, sizeBegin, pos))
        return false;
    if (!skipBlanks() || pos == n)
        return false;
    // The name is the rest of the line, which must be a single line.
    if (text.indexOf(QLatin1Char('\n'), pos) >= 0)
        return false;
    *name = text.mid(pos);
    return true;
}

void fillUnix(const UnixFields& f, const QString& userName, QUrlInfo* info)
{
    QString name = f.name;
    if (f.type == QLatin1Char('l')) {
        info->setSymLink(true);
        info->setDir(true);
        const int arrow = name.indexOf(QLatin1String(" ->"));
        if (arrow >= 0)
            name.truncate(arrow);
    } else if (f.type == QLatin1Char('d')) {
        info->setDir(true);
    } else {
        info->setFile(true);
    }
    info->setName(name);
    info->setOwner(f.owner);
    info->setGroup(f.group);
    info->setSize(f.size.toLongLong());

    QString dateText = f.date;
    if (!dateText.isEmpty())
        dateText[0] = dateText.at(0).toUpper();
    static const char* const formats[]
        = {"MMM dd  yyyy", "MMM dd hh:mm", "MMM  d  yyyy", "MMM  d hh:mm", "MMM  d yyyy", "MMM dd yyyy"};
    const QLocale c = QLocale::c();
    QDateTime dt;
    for (const char* fmt : formats) {
        const QString format = QLatin1String(fmt);
        if (format.contains(QLatin1String("hh:mm"))) {
            // No year given: this year, or the year before when that lies more than a day ahead.
            const int year = QDate::currentDate().year();
            dt = c.toDateTime(QString::number(year) + QLatin1Char(' ') + dateText, QLatin1String("yyyy ") + format);
            if (dt.isValid() && dt.secsTo(QDateTime::currentDateTime()) < -86400)
                dt = dt.addYears(-1);
        } else {
            dt = c.toDateTime(dateText, format);
        }
        if (dt.isValid())
            break;
    }
    info->setLastModified(dt);

    static const int bits[9] = {QUrlInfo::ReadOwner, QUrlInfo::WriteOwner, QUrlInfo::ExeOwner, QUrlInfo::ReadGroup,
        QUrlInfo::WriteGroup, QUrlInfo::ExeGroup, QUrlInfo::ReadOther, QUrlInfo::WriteOther, QUrlInfo::ExeOther};
    static const char letters[3] = {'r', 'w', 'x'};
    int p = 0;
    for (int i = 0; i < 9; ++i) {
        if (f.perms.at(i) == QLatin1Char(letters[i % 3]))
            p |= bits[i];
    }
    info->setPermissions(p);
    const bool isOwner = info->owner() == userName;
    info->setReadable((p & QUrlInfo::ReadOther) || (isOwner && (p & QUrlInfo::ReadOwner)));
    info->setWritable((p & QUrlInfo::WriteOther) || (isOwner && (p & QUrlInfo::WriteOwner)));
}

void fillDos(const QString& date, const QString& sizeField, const QString& name, QUrlInfo* info)
{
    info->setName(name);
    info->setSymLink(name.endsWith(QLatin1String(".lnk"), Qt::CaseInsensitive));
    if (sizeField == QLatin1String("<DIR>")) {
        info->setDir(true);
    } else {
        info->setFile(true);
        info->setSize(sizeField.toLongLong());
    }
    int p = 0666;
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0) {
        const QString ext = name.mid(dot + 1).toLower();
        if (ext == QLatin1String("exe") || ext == QLatin1String("bat") || ext == QLatin1String("com"))
            p = 0777;
    }
    info->setPermissions(p);
    info->setReadable(true);
    info->setWritable(info->isFile());

    QDateTime dt = QLocale::c().toDateTime(date, QLatin1String("MM-dd-yy  hh:mmAP"));
    if (dt.isValid() && dt.date().year() < 1971)
        dt = dt.addYears(100);
    info->setLastModified(dt);
}

} // namespace

bool QFtpDTP::parseDir(const QByteArray& line, const QString& userName, QUrlInfo* info)
{
    if (line.size() > MaxListLineLength)
        return false;
    const QString text = QString::fromUtf8(line).trimmed();
    if (text.isEmpty())
        return false;
    UnixFields unixFields;
    if (scanUnix(text, &unixFields)) {
        fillUnix(unixFields, userName, info);
        return true;
    }
    QString date, sizeField, name;
    if (scanDos(text, &date, &sizeField, &name)) {
        fillDos(date, sizeField, name, info);
        return true;
    }
    return false;
}
