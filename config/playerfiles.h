#pragma once

#include <QObject>
#include <QString>
#include <QVector>

class ConfigFilesList;
class ZipFile;

// File operations of the network side: the upload set of a configuration, replacing copies and
// fresh download folders.
class PlayerFiles : public QObject {
    Q_OBJECT
public:
    explicit PlayerFiles(QObject* parent = nullptr);

    // config.ini of the configuration (written to the temporary folder) followed by its media files;
    // empty when there is no such configuration or its file cannot be written.
    QVector<QString> filesForUpload(const QString& configName) const;
    // The same with config.ini written into `folder`.
    QVector<QString> filesForUpload(const QString& configName, const QString& folder) const;
    // Completes the bare names in files with the folder of configPath.
    static void resolveRelativePaths(const QString& configPath, QVector<QString>& files);
    static bool copyReplacing(const QString& source, const QString& target);
    // Makes basePath + name, or name(1), name(2) ... when that exists; returns basePath when none can be made.
    static QString createUniqueDirectory(const QString& basePath, const QString& name);

private:
    ConfigFilesList* m_configFiles;
    ZipFile* m_zipFile;
};
