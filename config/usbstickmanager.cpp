#include "usbstickmanager.h"
#include "resetfiles.h"

#include <QDebug>

UsbStickManager::UsbStickManager(QObject* parent)
    : QObject(parent)
    , storage_()
    , resetFiles(new ResetFiles(this))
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
            storage_ = volume;
            qDebug() << "storage: found" << volume.rootPath();
            return true;
        }
    }
    return false;
}

bool UsbStickManager::createResetFile(int kind)
{
    return resetFiles->create(kind, storage_.rootPath());
}

QString UsbStickManager::lastError() const
{
    return resetFiles->errorString();
}
