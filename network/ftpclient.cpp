#include "ftpclient.h"
#include "logging.h"
#include "qftp.h"

#include <QFileInfo>
#include <cmath>

namespace {
const char* const ftpUser = "ry512";
const char* const ftpPassword = "t7qhw";
}

FtpClient::FtpClient(QObject* parent)
    : QObject(parent)
{
}

FtpClient::~FtpClient()
{
    delete ftp;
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
    if (!ftp)
        return;
    ftp->disconnect(this);
    ftp->abort();
    ftp->close();
    ftp->deleteLater();
    ftp = nullptr;
}

void FtpClient::connectFtp(const QString& url)
{
    qCDebug(lcFtp) << "ftp: connect to:" << url;
    dropFtp();
    ftp = new QFtp();
    ftp->setTimeout(timeoutMsecs);
    connect(ftp, &QFtp::readyRead, this, &FtpClient::onReadyRead);
    connect(ftp, &QFtp::listInfo, this, &FtpClient::onListInfoGotten);
    // Reported on the next pass, tagged with the file it belongs to: a report that arrives after its
    // file was confirmed must not count again for the next one.
    QFtp* from = ftp;
    connect(ftp, &QFtp::dataTransferProgress, this, [this, from](qint64 done, qint64 total) {
        const int id = transferId;
        QMetaObject::invokeMethod(this, [this, from, id, done, total] {
            if (from == ftp && id == transferId)
                onTransferProgress(done, total);
        }, Qt::QueuedConnection);
    });
    connect(ftp, &QFtp::commandFinished, this, &FtpClient::onCommandFinished);
    ftp->connectToHost(url, ftpPort);
    ftp->login(QString::fromLatin1(ftpUser), QString::fromLatin1(ftpPassword));
    host = url;
}

void FtpClient::getFiles(QString url, QVector<QByteArray> fileNames, QString path)
{
    transferQueue.clear();
    transferId = -1;
    if (file.isOpen())
        file.close();
    direction = Download;
    downloadDir = path;
    QList<QPair<QString, QString>> queue;
    for (const QByteArray& entry : fileNames) {
        const QString listed = QString::fromUtf8(entry);
        const QString remote = listed.mid(listed.lastIndexOf(QLatin1Char('/')) + 1);
        if (!acceptableName(remote)) {
            qCWarning(lcFtp) << "ftp: refused file name" << listed << "from" << url;
            dropFtp();
            host = url;
            setActive = true;
            failSet(QStringLiteral("refused file name"));
            return;
        }
        queue.append(qMakePair(remote, QStringLiteral("%1/%2").arg(path, remote)));
    }
    connectFtp(url);
    setActive = true;
    transferQueue = queue;
    fileCount = transferQueue.size();
    startSetBytes(0);
    proceedDownloadFile();
}

void FtpClient::sendFiles(QString url, QVector<QString> fileNames)
{
    transferQueue.clear();
    transferId = -1;
    if (file.isOpen())
        file.close();
    direction = Upload;
    QList<QPair<QString, QString>> queue;
    for (const QString& local : fileNames) {
        const QString remote = local.mid(local.lastIndexOf(QLatin1Char('/')) + 1);
        if (!acceptableName(remote)) {
            qCWarning(lcFtp) << "ftp: refused file name" << local;
            dropFtp();
            host = url;
            setActive = true;
            failSet(QStringLiteral("refused file name"));
            return;
        }
        queue.append(qMakePair(remote, local));
    }
    connectFtp(url);
    setActive = true;
    transferQueue = queue;
    fileCount = transferQueue.size();
    qint64 total = 0;
    for (const auto& entry : qAsConst(transferQueue))
        total += QFileInfo(entry.second).size();
    startSetBytes(total);
    proceedUploadFile();
}

void FtpClient::sendFile(QString url, QString path)
{
    sendFiles(url, QVector<QString>{path});
}

void FtpClient::abort()
{
    if (!setActive && !ftp)
        return;
    qCInfo(lcFtp) << "ftp: transfer set aborted";
    setActive = false;
    dropFtp();
    discardSet();
}

void FtpClient::discardSet()
{
    if (file.isOpen()) {
        const bool partialDownload = direction == Download && transferId != -1;
        file.close();
        // A cut-off file must not pass for a complete one.
        if (partialDownload)
            file.remove();
    }
    transferQueue.clear();
    transferId = -1;
}

void FtpClient::onReadyRead()
{
    if (!ftp)
        return;
    const QByteArray bytes = ftp->readAll();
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
    if (direction == Upload)
        return m_uploadTotal;
    // The player lists names only; sizes come one file at a time.
    if (m_filesStarted == 0)
        return 0;
    const qint64 seen = m_finishedBytes + qMax(m_fileTotal, m_fileDone);
    return seen * fileCount / m_filesStarted;
}

void FtpClient::onTransferProgress(qint64 done, qint64 total)
{
    if (!ftp || !setActive || fileCount == 0)
        return;
    qCDebug(lcFtp) << "ftp: file" << done << "of" << total << "bytes";
    m_fileDone = done;
    m_fileTotal = qMax<qint64>(total, 0);
    emit bytesTransferred(m_finishedBytes + m_fileDone, setTotalBytes());
    // Size unknown or empty file: no share can be told yet; the file's end comes with its command.
    if (total <= 0)
        return;
    const double p = std::floor(double(done) / (double(fileCount) * double(total)) * 100.0 + 0.5);
    emit transferProgress(p);
}

void FtpClient::onCommandFinished(int id, bool error)
{
    if (sender() != ftp || !setActive)
        return;
    if (error) {
        qCWarning(lcFtp) << "ftp: error" << ftp->error() << ftp->errorString();
        failSet(ftp->errorString());
        return;
    }
    if (id != transferId)
        return;
    // The server confirmed the file: only now is it complete on the other side.
    transferId = -1;
    emit transferProgress(std::floor(100.0 / fileCount + 0.5));
    m_finishedBytes += file.isOpen() ? file.size() : m_fileDone;
    m_fileDone = 0;
    m_fileTotal = 0;
    emit bytesTransferred(m_finishedBytes, setTotalBytes());
    if (direction == Download)
        proceedDownloadFile();
    else if (direction == Upload)
        proceedUploadFile();
}

void FtpClient::failSet(const QString& reason)
{
    if (!setActive)
        return;
    setActive = false;
    qCWarning(lcFtp) << "ftp: transfer set failed:" << reason;
    discardSet();
    emit transferFailed(reason);
    if (direction == Upload)
        emit filesUploaded(false, host);
    else
        emit filesDownloaded(false, QString());
}

void FtpClient::proceedDownloadFile()
{
    if (file.isOpen()) {
        const bool flushed = file.flush();
        file.close();
        if (!flushed || file.error() != QFileDevice::NoError) {
            const QString reason = QStringLiteral("cannot write %1: %2").arg(file.fileName(), file.errorString());
            file.remove();  // its end is missing
            failSet(reason);
            return;
        }
    }
    if (transferQueue.isEmpty()) {
        qCInfo(lcFtp) << "ftp: all files downloaded";
        setActive = false;
        emit filesDownloaded(true, downloadDir);
        return;
    }
    const QPair<QString, QString> next = transferQueue.takeFirst();
    file.setFileName(next.second);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        failSet(QStringLiteral("cannot create %1: %2").arg(next.second, file.errorString()));
        return;
    }
    qCDebug(lcFtp) << "ftp: get" << next.first;
    ++m_filesStarted;
    transferId = ftp->get(next.first, &file, QFtp::Binary);
}

void FtpClient::proceedUploadFile()
{
    if (file.isOpen())
        file.close();
    if (transferQueue.isEmpty()) {
        qCInfo(lcFtp) << "ftp: all files uploaded";
        setActive = false;
        emit filesUploaded(true, host);
        return;
    }
    const QPair<QString, QString> next = transferQueue.takeFirst();
    file.setFileName(next.second);
    if (!file.open(QIODevice::ReadOnly)) {
        failSet(QStringLiteral("cannot open %1: %2").arg(next.second, file.errorString()));
        return;
    }
    qCDebug(lcFtp) << "ftp: put" << next.first;
    ++m_filesStarted;
    transferId = ftp->put(&file, next.first, QFtp::Binary);
}
