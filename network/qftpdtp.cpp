#include "qftpdtp.h"
#include "qftppi.h"

#include <QDebug>
#include <QIODevice>
#include <QLocale>
#include <QRegularExpression>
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
}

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
             && m_socket->state() != QAbstractSocket::ClosingState && !m_uploading
             && m_bytesDone == 0 && error != QAbstractSocket::RemoteHostClosedError)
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
        while (m_socket->canReadLine()) {
            const QByteArray line = m_socket->readLine();
            QUrlInfo info;
            if (parseDir(line, QString(), &info))
                emit listInfo(info);
            else if (line.endsWith("No such file or directory\r\n"))
                m_error = QString::fromUtf8(line).trimmed();
        }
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

void QFtpDTP::failLocal(const QString& text)
{
    qDebug() << "ftp: data error" << text;
    m_error = text;
    abortConnection();
    m_pi->dtpFailed(text);
}

void QFtpDTP::socketConnectionClosed()
{
    // Bytes that arrived together with the close.
    if (m_socket && m_socket->bytesAvailable() > 0 && m_error.isEmpty()) {
        socketReadyRead();
        if (m_socket && m_socket->bytesAvailable() > 0 && m_pi->currentCommand().startsWith(QLatin1String("LIST"))) {
            QUrlInfo info;
            if (parseDir(m_socket->readAll(), QString(), &info))
                emit listInfo(info);
        }
    }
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
    if (m_device->isSequential()) {
        connect(m_device, &QIODevice::readyRead, this, &QFtpDTP::dataReadyRead, Qt::UniqueConnection);
        connect(m_device, &QIODevice::readChannelFinished, this, &QFtpDTP::dataReadyRead,
                Qt::UniqueConnection);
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
                break;  // more to come
            if (!m_device->isSequential() && !m_device->atEnd()) {
                failLocal(tr("Reading the local file failed: %1").arg(m_device->errorString()));
                return;
            }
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

// Listing parsers

static void parseUnixDir(const QRegularExpressionMatch& m, const QString& userName, QUrlInfo* info)
{
    const QString type = m.captured(1);
    const QString perms = m.captured(2);
    QString name = m.captured(7);
    if (type == QLatin1String("l")) {
        info->setSymLink(true);
        info->setDir(true);
        const int arrow = name.indexOf(QLatin1String(" ->"));
        if (arrow >= 0)
            name.truncate(arrow);
    } else if (type == QLatin1String("d")) {
        info->setDir(true);
    } else {
        info->setFile(true);
    }
    info->setName(name);
    info->setOwner(m.captured(3));
    info->setGroup(m.captured(4));
    info->setSize(m.captured(5).toLongLong());

    QString dateText = m.captured(6);
    if (!dateText.isEmpty())
        dateText[0] = dateText.at(0).toUpper();
    static const char* const formats[] = {"MMM dd  yyyy", "MMM dd hh:mm", "MMM  d  yyyy",
                                          "MMM  d hh:mm", "MMM  d yyyy", "MMM dd yyyy"};
    const QLocale c = QLocale::c();
    QDateTime dt;
    for (const char* f : formats) {
        const QString format = QLatin1String(f);
        if (format.contains(QLatin1String("hh:mm"))) {
            // No year given: this year, or the year before when that lies more than a day ahead.
            const int year = QDate::currentDate().year();
            dt = c.toDateTime(QString::number(year) + QLatin1Char(' ') + dateText,
                              QLatin1String("yyyy ") + format);
            if (dt.isValid() && dt.secsTo(QDateTime::currentDateTime()) < -86400)
                dt = dt.addYears(-1);
        } else {
            dt = c.toDateTime(dateText, format);
        }
        if (dt.isValid())
            break;
    }
    info->setLastModified(dt);

    static const int bits[9] = {QUrlInfo::ReadOwner, QUrlInfo::WriteOwner, QUrlInfo::ExeOwner,
                                QUrlInfo::ReadGroup, QUrlInfo::WriteGroup, QUrlInfo::ExeGroup,
                                QUrlInfo::ReadOther, QUrlInfo::WriteOther, QUrlInfo::ExeOther};
    static const char letters[3] = {'r', 'w', 'x'};
    int p = 0;
    for (int i = 0; i < 9; ++i) {
        if (perms.at(i) == QLatin1Char(letters[i % 3]))
            p |= bits[i];
    }
    info->setPermissions(p);
    const bool isOwner = info->owner() == userName;
    info->setReadable((p & QUrlInfo::ReadOther) || (isOwner && (p & QUrlInfo::ReadOwner)));
    info->setWritable((p & QUrlInfo::WriteOther) || (isOwner && (p & QUrlInfo::WriteOwner)));
}

static void parseDosDir(const QRegularExpressionMatch& m, QUrlInfo* info)
{
    const QString name = m.captured(3);
    info->setName(name);
    info->setSymLink(name.endsWith(QLatin1String(".lnk"), Qt::CaseInsensitive));
    if (m.captured(2) == QLatin1String("<DIR>")) {
        info->setDir(true);
    } else {
        info->setFile(true);
        info->setSize(m.captured(2).toLongLong());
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

    QDateTime dt = QLocale::c().toDateTime(m.captured(1), QLatin1String("MM-dd-yy  hh:mmAP"));
    if (dt.isValid() && dt.date().year() < 1971)
        dt = dt.addYears(100);
    info->setLastModified(dt);
}

bool QFtpDTP::parseDir(const QByteArray& line, const QString& userName, QUrlInfo* info)
{
    const QString text = QString::fromUtf8(line).trimmed();
    if (text.isEmpty())
        return false;
    static const QRegularExpression unixPattern(QStringLiteral(
        "^([\\-dl])([a-zA-Z\\-]{9,9})\\s+\\d+\\s+(\\S*)\\s+(\\S*)\\s+(\\d+)\\s+(\\S+\\s+\\S+\\s+\\S+)\\s+(\\S.*)"));
    static const QRegularExpression dosPattern(QStringLiteral(
        "^(\\d\\d-\\d\\d-\\d\\d\\d?\\d?\\ \\ \\d\\d:\\d\\d[AP]M)\\s+(<DIR>|\\d+)\\s+(\\S.*)$"));
    QRegularExpressionMatch m = unixPattern.match(text);
    if (m.hasMatch()) {
        parseUnixDir(m, userName, info);
        return true;
    }
    m = dosPattern.match(text);
    if (m.hasMatch()) {
        parseDosDir(m, info);
        return true;
    }
    return false;
}
