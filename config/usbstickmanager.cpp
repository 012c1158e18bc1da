#include "usbstickmanager.h"
#include "logging.h"
#include "resetfiles.h"

#include <QDir>

#include <algorithm>

UsbStickManager::UsbStickManager(QObject* parent)
    : QObject(parent)
    , m_storage()
    , m_resetFiles(new ResetFiles(this))
{
}

QString UsbStickManager::storageLabel()
{
    return QStringLiteral("RY512");
}

bool UsbStickManager::findStorage()
{
    const QList<QStorageInfo> volumes = QStorageInfo::mountedVolumes();
    for (const QStorageInfo& volume : volumes) {
        // The system volume must never be taken for a player's medium, whatever its label.
        if (volume.name() == storageLabel() && !volume.isRoot() && volume.isValid()) {
            m_storage = volume;
            qCDebug(lcStorage) << "storage: found" << volume.rootPath();
            return true;
        }
    }
    return false;
}

void UsbStickManager::compareWithStorage(
    const QString& rootPath, const QFileInfoList& playlist, QFileInfoList* copyList, QFileInfoList* unused)
{
    // Regular, non-hidden files only: folders and the hidden reset file are never offered for removal.
    QFileInfoList candidates = QDir(rootPath).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (int i = candidates.size() - 1; i >= 0; --i) {
        if (candidates[i].fileName() == QLatin1String("config.ini"))
            candidates.removeAt(i);
    }
    copyList->clear();
    for (const QFileInfo& file : playlist) {
        const QString name = file.fileName();
        auto onMedium = std::find_if(
            candidates.begin(), candidates.end(), [&name](const QFileInfo& c) { return c.fileName() == name; });
        // A media file that already is the medium's own copy (a configuration read from the medium).
        const QString own = QFileInfo(rootPath + QLatin1Char('/') + name).canonicalFilePath();
        if (!own.isEmpty() && file.canonicalFilePath() == own) {
            if (onMedium != candidates.end())
                candidates.erase(onMedium);
            continue;
        }
        if (onMedium == candidates.end()) {
            copyList->append(file);
            continue;
        }
        if (onMedium->size() != file.size())
            copyList->append(file);
        candidates.erase(onMedium);
    }
    *unused = candidates;
}

bool UsbStickManager::createResetFile(int kind)
{
    return m_resetFiles->create(kind, m_storage.rootPath());
}

QString UsbStickManager::lastError() const
{
    return m_resetFiles->errorString();
}
