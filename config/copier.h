#pragma once

#include <QFileInfoList>
#include <QObject>
#include <QSaveFile>
#include <QStringList>

// Copies media files to and removes them from the USB medium on its own thread, so the window keeps
// repainting while slow media are written.
class Copier : public QObject
{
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

public slots:
    void copyFiles(QString destPath, QFileInfoList files);
    void removeFiles(QString path, QStringList files);

private slots:
    void showEnd();

private:
    enum class KernelCopy { Done, Failed, Unsupported };
    // Copies all of in to out within the kernel; Unsupported when nothing was copied and it cannot be.
    static KernelCopy copyInKernel(int in, int out, QString* error);
    static bool commitCopy(QSaveFile& out, QString* error);
};
