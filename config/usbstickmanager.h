#pragma once

#include <QFileInfoList>
#include <QObject>
#include <QStorageInfo>

class ResetFiles;

// Finds the USB medium labelled "RY512" that a player reads its configuration from.
class UsbStickManager : public QObject {
    Q_OBJECT
public:
    explicit UsbStickManager(QObject* parent = nullptr);

    static QString storageLabel();

    // Looks for the medium; on success it becomes storage(), otherwise storage() is left as it was.
    bool findStorage();
    QStorageInfo storage() const { return m_storage; }

    // Compares the playlist files with the medium's root folder: copyList gets the files that are
    // missing there or differ in size, unused the medium's files no playlist file needs.
    static void compareWithStorage(
        const QString& rootPath, const QFileInfoList& playlist, QFileInfoList* copyList, QFileInfoList* unused);

    bool createResetFile(int kind);
    QString lastError() const;

private:
    QStorageInfo m_storage;
    ResetFiles* m_resetFiles;
};
