#pragma once

#include <QFileInfoList>
#include <QObject>
#include <QQueue>
#include <QSaveFile>
#include <QStringList>

#include <functional>

// Copies media files to and removes them from the USB medium on its own thread, so the window keeps
// repainting while slow media are written.
class Copier : public QObject {
    Q_OBJECT
public:
    explicit Copier(QObject* parent = nullptr);

    // Copies source to target through a temporary file next to target, which replaces target only
    // once it is complete; on failure target is untouched and the temporary file is gone.
    static bool copyFile(const QString& source, const QString& target, QString* error);

signals:
    void setInfo(QString text, int duration);
    void endTask();
    void okTask();
    // A file that could not be removed or copied, with the reason; emitted before endTask.
    void removeFailed(QString fileName, QString error);
    void copyFailed(QString fileName, QString error);
    // Once before the first file (0 done) and after each file: files done of all, bytes done of all.
    void progress(int filesDone, int fileCount, qint64 bytesDone, qint64 bytesTotal);
    // The copying stopped on request after the file it was copying; endTask follows, okTask does not.
    void canceled();

public slots:
    void copyFiles(QString destPath, QFileInfoList files);
    void removeFiles(QString path, QStringList files);
    // Stops the running copy after its current file. Files are copied one per event-loop pass, so
    // a queued call gets in between them; with no copy running it does nothing.
    void cancel();

private slots:
    void showEnd();
    void copyNext();

private:
    enum class KernelCopy { Done, Failed, Unsupported };
    // Copies all of in to out within the kernel; Unsupported when nothing was copied and it cannot be.
    static KernelCopy copyInKernel(int in, int out, QString* error);
    static bool commitCopy(QSaveFile& out, QString* error);
    void finishCopy();

    // The running copy; work that arrives meanwhile waits for its end, in the order it came.
    bool m_copying = false;
    bool m_cancelRequested = false;
    QString m_copyDest;
    QFileInfoList m_copyList;
    int m_copyNextIndex = 0;
    qint64 m_bytesDone = 0;
    qint64 m_bytesTotal = 0;
    QQueue<std::function<void()>> m_waiting;
};
