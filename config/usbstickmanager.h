#pragma once

#include <QObject>
#include <QStorageInfo>

class ResetFiles;

// Finds the USB medium labelled "RY512" that a player reads its configuration from.
class UsbStickManager : public QObject
{
    Q_OBJECT
public:
    explicit UsbStickManager(QObject* parent = nullptr);

    static QString storageLabel();

    // Looks for the medium; on success it becomes storage(), otherwise storage() is left as it was.
    bool findStorage();
    QStorageInfo storage() const { return storage_; }

    bool createResetFile(int kind);
    QString lastError() const;

private:
    QStorageInfo storage_;
    ResetFiles* resetFiles;
};
