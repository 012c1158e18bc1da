/*
 * Transfers a set of files between a local directory and a player over FTP, one file at a time, on
 * a QFtp connection made afresh for each set and discarded by dropFtp. getFiles and sendFiles drop
 * the previous set, check every remote name, queue (remote name, local path) pairs behind the
 * connect and login, and start the first file; onCommandFinished takes each confirmed file to
 * proceedDownloadFile or proceedUploadFile for the next. m_setActive lets a set report its end at
 * most once, through filesDownloaded or filesUploaded, with transferFailed before a failure; abort
 * ends it without either. bytesTransferred carries set-wide byte counts, transferProgress
 * percentages.
 */
#include "ftpclient.h"
#include "logging.h"
#include "qftp.h"

#include <QFileInfo>
#include <cmath>

namespace {
const char* const ftpUser = "ry512";
const char* const ftpPassword = "t7qhw";
} // namespace

FtpClient::FtpClient(QObject* parent)
    : QObject(parent)
{
}

FtpClient::~FtpClient()
{
    delete m_ftp;
}

bool FtpClient::acceptableName(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        // Separators would leave the target directory; line ends would end the FTP command early.
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    }
    return true;
}

void FtpClient::dropFtp()
{
    if (!m_ftp)
        return;
    // Signals are cut first, so the abort and close below report nothing to this object; deletion
    // waits for the event loop.
    m_ftp->disconnect(this);
    m_ftp->abort();
    m_ftp->close();
    m_ftp->deleteLater();
    m_ftp = nullptr;
}

void FtpClient::connectFtp(const QString& url)
{
    qCDebug(lcFtp) << "ftp: connect to:" << url;
    dropFtp();
    m_ftp = new QFtp();
    m_ftp->setTimeout(m_timeoutMsecs);
    connect(m_ftp, &QFtp::readyRead, this, &FtpClient::onReadyRead);
    connect(m_ftp, &QFtp::listInfo, this, &FtpClient::onListInfoGotten);
    // Reported on the next pass, tagged with the file it belongs to: a report that arrives after its
    // file was confirmed must not count again for the next one.
    QFtp* from = m_ftp;
    connect(m_ftp, &QFtp::dataTransferProgress, this, [this, from](qint64 done, qint64 total) {
        // The file is tagged when the report is made, not when it is handled, so a report queued
        // before its file was confirmed (m_transferId then -1 or the next id) or before the
        // connection was replaced is dropped.
        const int id = m_transferId;
        QMetaObject::invokeMethod(
            this,
            [this, from, id, done, total] {
                if (from == m_ftp && id == m_transferId)
                    onTransferProgress(done, total);
            },
            Qt::QueuedConnection);
    });
    connect(m_ftp, &QFtp::commandFinished, this, &FtpClient::onCommandFinished);
    m_ftp->connectToHost(url, m_ftpPort);
    // QFtp queues these commands, so the get or put added later runs only after the login.
    m_ftp->login(QString::fromLatin1(ftpUser), QString::fromLatin1(ftpPassword));
    m_host = url;
}

void FtpClient::getFiles(QString url, QVector<QByteArray> fileNames, QString path)
{
    m_transferQueue.clear();
    m_transferId = -1;
    if (m_file.isOpen())
        m_file.close();
    m_direction = Download;
    m_downloadDir = path;
    QList<QPair<QString, QString>> queue;
    for (const QByteArray& entry : fileNames) {
        const QString listed = QString::fromUtf8(entry);
        // Only the part after the last slash is used: "media/a.mp4" is saved as path/a.mp4, while
        // "media/" leaves an empty name and is refused.
        const QString remote = listed.mid(listed.lastIndexOf(QLatin1Char('/')) + 1);
        if (!acceptableName(remote)) {
            qCWarning(lcFtp) << "ftp: refused file name" << listed << "from" << url;
            // A refused name fails the whole set before any connection is made: m_host and
            // m_setActive are set so that failSet reports it once, as a failed download.
            dropFtp();
            m_host = url;
            m_setActive = true;
            failSet(QStringLiteral("refused file name"));
            return;
        }
        queue.append(qMakePair(remote, QStringLiteral("%1/%2").arg(path, remote)));
    }
    connectFtp(url);
    m_setActive = true;
    m_transferQueue = queue;
    m_fileCount = m_transferQueue.size();
    // The set total is unknown at the start of a download; setTotalBytes estimates it as files
    // arrive. An empty list ends the set at once as successful.
    startSetBytes(0);
    proceedDownloadFile();
}

void FtpClient::sendFiles(QString url, QVector<QString> fileNames)
{
    m_transferQueue.clear();
    m_transferId = -1;
    if (m_file.isOpen())
        m_file.close();
    m_direction = Upload;
    QList<QPair<QString, QString>> queue;
    for (const QString& local : fileNames) {
        const QString remote = local.mid(local.lastIndexOf(QLatin1Char('/')) + 1);
        if (!acceptableName(remote)) {
            qCWarning(lcFtp) << "ftp: refused file name" << local;
            dropFtp();
            m_host = url;
            m_setActive = true;
            failSet(QStringLiteral("refused file name"));
            return;
        }
        queue.append(qMakePair(remote, local));
    }
    connectFtp(url);
    m_setActive = true;
    m_transferQueue = queue;
    m_fileCount = m_transferQueue.size();
    qint64 total = 0;
    for (const auto& entry : qAsConst(m_transferQueue))
        total += QFileInfo(entry.second).size();
    startSetBytes(total);
    proceedUploadFile();
}

void FtpClient::sendFile(QString url, QString path)
{
    sendFiles(url, QVector<QString> {path});
}

void FtpClient::abort()
{
    // With no set and no connection there is nothing to end; abort never emits a completion
    // signal.
    if (!m_setActive && !m_ftp)
        return;
    qCInfo(lcFtp) << "ftp: transfer set aborted";
    m_setActive = false;
    dropFtp();
    discardSet();
}

void FtpClient::discardSet()
{
    if (m_file.isOpen()) {
        const bool partialDownload = m_direction == Download && m_transferId != -1;
        m_file.close();
        // A cut-off file must not pass for a complete one.
        if (partialDownload)
            m_file.remove();
    }
    m_transferQueue.clear();
    m_transferId = -1;
}

void FtpClient::onReadyRead()
{
    if (!m_ftp)
        return;
    const QByteArray bytes = m_ftp->readAll();
    qCDebug(lcFtp) << "ftp: read" << bytes.size();
    qCDebug(lcFtp) << "arr:" << bytes;
}

void FtpClient::onListInfoGotten(QUrlInfo info)
{
    qCDebug(lcFtp) << " ftp: file" << info.name();
}

void FtpClient::startSetBytes(qint64 total)
{
    m_uploadTotal = total;
    m_finishedBytes = 0;
    m_fileDone = 0;
    m_fileTotal = 0;
    m_filesStarted = 0;
}

qint64 FtpClient::setTotalBytes() const
{
    if (m_direction == Upload)
        return m_uploadTotal;
    // The player lists names only; sizes come one file at a time.
    if (m_filesStarted == 0)
        return 0;
    // Example: 4 files, 2 started, 1000 bytes finished and the second reported 3000 in total:
    // (1000 + 3000) × 4 / 2 = 8000. The check above returns 0 before any file starts, which also
    // avoids dividing by zero.
    const qint64 seen = m_finishedBytes + qMax(m_fileTotal, m_fileDone);
    return seen * m_fileCount / m_filesStarted;
}

void FtpClient::onTransferProgress(qint64 done, qint64 total)
{
    if (!m_ftp || !m_setActive || m_fileCount == 0)
        return;
    qCDebug(lcFtp) << "ftp: file" << done << "of" << total << "bytes";
    m_fileDone = done;
    m_fileTotal = qMax<qint64>(total, 0);
    emit bytesTransferred(m_finishedBytes + m_fileDone, setTotalBytes());
    // Size unknown or empty file: no share can be told yet; the file's end comes with its command.
    if (total <= 0)
        return;
    // The share of the whole set this report stands for, rounded: with 3 files, 500 of 1000 bytes
    // gives 500 / 3000 × 100 = 16.67, reported as 17.
    const double p = std::floor(double(done) / (double(m_fileCount) * double(total)) * 100.0 + 0.5);
    emit transferProgress(p);
}

void FtpClient::onCommandFinished(int id, bool error)
{
    // Commands of a dropped connection and any command after the set ended are ignored; an error
    // in any command, connect and login included, fails the set.
    if (sender() != m_ftp || !m_setActive)
        return;
    if (error) {
        qCWarning(lcFtp) << "ftp: error" << m_ftp->error() << m_ftp->errorString();
        failSet(m_ftp->errorString());
        return;
    }
    // Other successful commands, such as connect and login, move nothing on.
    if (id != m_transferId)
        return;
    // The server confirmed the file: only now is it complete on the other side.
    m_transferId = -1;
    emit transferProgress(std::floor(100.0 / m_fileCount + 0.5));
    // The file's size gives the bytes counted, since progress reports can be dropped or stop
    // short; the last reported count stands in only if the file is closed.
    m_finishedBytes += m_file.isOpen() ? m_file.size() : m_fileDone;
    m_fileDone = 0;
    m_fileTotal = 0;
    emit bytesTransferred(m_finishedBytes, setTotalBytes());
    if (m_direction == Download)
        proceedDownloadFile();
    else if (m_direction == Upload)
        proceedUploadFile();
}

void FtpClient::failSet(const QString& reason)
{
    if (!m_setActive)
        return;
    m_setActive = false;
    qCWarning(lcFtp) << "ftp: transfer set failed:" << reason;
    discardSet();
    emit transferFailed(reason);
    if (m_direction == Upload)
        emit filesUploaded(false, m_host);
    else
        emit filesDownloaded(false, QString());
}

void FtpClient::proceedDownloadFile()
{
    if (m_file.isOpen()) {
        const bool flushed = m_file.flush();
        m_file.close();
        if (!flushed || m_file.error() != QFileDevice::NoError) {
            const QString reason = QStringLiteral("cannot write %1: %2").arg(m_file.fileName(), m_file.errorString());
            m_file.remove(); // its end is missing
            failSet(reason);
            return;
        }
    }
    if (m_transferQueue.isEmpty()) {
        qCInfo(lcFtp) << "ftp: all files downloaded";
        m_setActive = false;
        emit filesDownloaded(true, m_downloadDir);
        return;
    }
    const QPair<QString, QString> next = m_transferQueue.takeFirst();
    m_file.setFileName(next.second);
    // Truncate makes an existing file of the same name start over.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        failSet(QStringLiteral("cannot create %1: %2").arg(next.second, m_file.errorString()));
        return;
    }
    qCDebug(lcFtp) << "ftp: get" << next.first;
    // Counted before the get, so the estimate divides by the files begun.
    ++m_filesStarted;
    m_transferId = m_ftp->get(next.first, &m_file, QFtp::Binary);
}

void FtpClient::proceedUploadFile()
{
    if (m_file.isOpen())
        m_file.close();
    if (m_transferQueue.isEmpty()) {
        qCInfo(lcFtp) << "ftp: all files uploaded";
        m_setActive = false;
        emit filesUploaded(true, m_host);
        return;
    }
    const QPair<QString, QString> next = m_transferQueue.takeFirst();
    m_file.setFileName(next.second);
    if (!m_file.open(QIODevice::ReadOnly)) {
        failSet(QStringLiteral("cannot open %1: %2").arg(next.second, m_file.errorString()));
        return;
    }
    qCDebug(lcFtp) << "ftp: put" << next.first;
    ++m_filesStarted;
    m_transferId = m_ftp->put(&m_file, next.first, QFtp::Binary);
}
