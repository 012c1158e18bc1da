#include "copier.h"
#include "logging.h"

#include <QFile>
#include <QSaveFile>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr qint64 kCopyBlock = 1024 * 1024;
// Bytes asked of the kernel per call; large, as nothing passes through this process.
constexpr size_t kKernelStep = 64 * 1024 * 1024;
constexpr int kEndDelayMs = 1500;
} // namespace

Copier::Copier(QObject* parent)
    : QObject(parent)
{
}

void Copier::removeFiles(QString path, QStringList files)
{
    if (m_copying) {
        m_waiting.enqueue([this, path, files] { removeFiles(path, files); });
        return;
    }
    qCDebug(lcStorage) << "copier: remove on" << QThread::currentThread()->objectName();
    for (const QString& name : files) {
        emit setInfo(tr("Removing file %1").arg(name), 0);
        QFile file(path + QLatin1Char('/') + name);
        if (!file.remove()) {
            qCWarning(lcStorage) << "copier: cannot remove" << name << file.errorString();
            emit removeFailed(name, file.errorString());
        }
    }
}

Copier::KernelCopy Copier::copyInKernel(int in, int out, QString* error)
{
    if (in < 0 || out < 0)
        return KernelCopy::Unsupported;
    // Files of /proc and the like report no size and are copied as empty in the kernel.
    struct stat st { };
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0)
        return KernelCopy::Unsupported;
    // Both files are fresh: QFile has read nothing, QSaveFile has written nothing.
    bool started = false;
    bool useSendfile = false;
    for (;;) {
        ssize_t n;
        if (!useSendfile) {
            n = ::copy_file_range(in, nullptr, out, nullptr, kKernelStep, 0);
            if (n < 0 && !started
                && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP || errno == EPERM)) {
                // Not between these file systems; sendfile copies between any two files.
                useSendfile = true;
                continue;
            }
        } else {
            n = ::sendfile(out, in, nullptr, kKernelStep);
            if (n < 0 && !started && (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP))
                return KernelCopy::Unsupported;
        }
        if (n < 0) {
            if (errno == EINTR)
                continue;
            *error = QString::fromLocal8Bit(std::strerror(errno));
            return KernelCopy::Failed;
        }
        if (n == 0 && !started)
            return KernelCopy::Unsupported; // a size but no data: leave it to read()
        if (n == 0)
            return KernelCopy::Done;
        started = true;
    }
}

bool Copier::copyFile(const QString& source, const QString& target, QString* error)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        *error = in.errorString();
        return false;
    }
    // A read-only old copy could not be replaced on every file system.
    if (QFile::exists(target))
        QFile::setPermissions(target, QFile::permissions(target) | QFile::WriteOwner | QFile::WriteUser);

    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly)) {
        *error = out.errorString();
        return false;
    }
    // The kernel copies without passing the data through this process where the file systems allow it;
    // otherwise, or if it cannot start, the file goes through a buffer here.
    switch (copyInKernel(in.handle(), out.handle(), error)) {
    case KernelCopy::Done:
        return commitCopy(out, error);
    case KernelCopy::Failed:
        out.cancelWriting();
        return false;
    case KernelCopy::Unsupported:
        break;
    }
    QByteArray buffer(kCopyBlock, Qt::Uninitialized);
    for (;;) {
        const qint64 got = in.read(buffer.data(), buffer.size());
        if (got < 0) {
            *error = in.errorString();
            out.cancelWriting();
            return false;
        }
        if (got == 0)
            break;
        // A short write carries no error; writing the rest then fails with the reason (e.g. disk full).
        for (qint64 done = 0; done < got;) {
            const qint64 n = out.write(buffer.constData() + done, got - done);
            if (n <= 0) {
                *error = out.errorString();
                out.cancelWriting();
                return false;
            }
            done += n;
        }
    }
    return commitCopy(out, error);
}

bool Copier::commitCopy(QSaveFile& out, QString* error)
{
    // commit() does not notice a failed flush of its buffer (it would rename a short file over the
    // old one), so the last block is flushed and checked here.
    if (!out.flush()) {
        *error = out.errorString();
        out.cancelWriting();
        return false;
    }
    // Renames over the old file; on failure the temporary file is removed.
    if (!out.commit()) {
        *error = out.errorString();
        return false;
    }
    return true;
}

void Copier::copyFiles(QString destPath, QFileInfoList files)
{
    if (m_copying) {
        m_waiting.enqueue([this, destPath, files] { copyFiles(destPath, files); });
        return;
    }
    qCDebug(lcStorage) << "copier: copy on" << QThread::currentThread()->objectName();
    m_copying = true;
    m_cancelRequested = false;
    m_copyDest = destPath;
    m_copyList = files;
    m_copyNextIndex = 0;
    m_bytesDone = 0;
    m_bytesTotal = 0;
    for (const QFileInfo& file : files)
        m_bytesTotal += file.size();
    emit progress(0, m_copyList.size(), 0, m_bytesTotal);
    QMetaObject::invokeMethod(this, &Copier::copyNext, Qt::QueuedConnection);
}

void Copier::copyNext()
{
    if (m_cancelRequested || m_copyNextIndex >= m_copyList.size()) {
        finishCopy();
        return;
    }
    const QFileInfo file = m_copyList.at(m_copyNextIndex++);
    emit setInfo(tr("Copying file %1").arg(file.fileName()), 0);
    const QString target = m_copyDest + QLatin1Char('/') + file.fileName();
    QString error;
    if (copyFile(file.filePath(), target, &error)) {
        qCDebug(lcStorage) << "copy file:" << file.fileName();
    } else {
        qCWarning(lcStorage) << "copier: cannot copy" << file.fileName() << error;
        emit copyFailed(file.fileName(), error);
    }
    m_bytesDone += file.size();
    emit progress(m_copyNextIndex, m_copyList.size(), m_bytesDone, m_bytesTotal);
    QMetaObject::invokeMethod(this, &Copier::copyNext, Qt::QueuedConnection);
}

void Copier::cancel()
{
    if (m_copying)
        m_cancelRequested = true;
}

void Copier::finishCopy()
{
    // A request that came after the last file was copied is too late: the copy is complete.
    const bool stopped = m_cancelRequested && m_copyNextIndex < m_copyList.size();
    m_copying = false;
    m_cancelRequested = false;
    m_copyList.clear();
    if (stopped) {
        qCInfo(lcStorage) << "copier: canceled after" << m_copyNextIndex << "files";
        emit canceled();
        emit endTask();
    } else {
        qCDebug(lcStorage) << "end";
        emit endTask();
        QTimer::singleShot(kEndDelayMs, this, &Copier::showEnd);
    }
    while (!m_copying && !m_waiting.isEmpty())
        m_waiting.dequeue()();
}

void Copier::showEnd()
{
    emit okTask();
}
