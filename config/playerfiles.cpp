/*
 * Gathers the files that make up one configuration for upload, copies a file over an old one, and
 * makes fresh folders with numbered names. filesForUpload() looks the record up in the shared list
 * and writes its config.ini into a folder. It then appends the record's media tracks and completes
 * bare names with the folder of the record's own file.
 */
#include "playerfiles.h"
#include "configfileslist.h"
#include "copier.h"
#include "logging.h"
#include "ryconfig.h"
#include "zipfile.h"

#include <QDir>
#include <QFileInfo>

namespace {
constexpr int kMaxDirectorySuffix = 9999999;
}

PlayerFiles::PlayerFiles(QObject* parent)
    : QObject(parent)
    , m_configFiles(ConfigFilesList::instance())
    , m_zipFile(new ZipFile(this))
{
}

QVector<QString> PlayerFiles::filesForUpload(const QString& configName) const
{
    return filesForUpload(configName, QDir::tempPath());
}

QVector<QString> PlayerFiles::filesForUpload(const QString& configName, const QString& folder) const
{
    const RyConfig* found = m_configFiles->findByName(configName);
    if (!found) {
        qCWarning(lcStorage) << "Config" << configName << "not found";
        return {};
    }
    const QString tempFile = QStringLiteral("%1/config.ini").arg(folder);
    // The file is written from a separate record, not from the one in the list.
    RyConfig upload;
    upload.copyFrom(*found);
    if (QFile::exists(tempFile))
        QFile::remove(tempFile);
    if (!upload.writeToFile(tempFile, false))
        return {};

    QVector<QString> files {tempFile};
    const QString placeholder = RyConfig::placeholder();
    // Placeholder slots are left out, so only real tracks follow config.ini, in playlist order.
    for (const QString& track : found->tracks()) {
        if (track != placeholder)
            files << track;
    }
    // config.ini already has a full path and is left as it is.
    resolveRelativePaths(found->filePath(), files);
    return files;
}

void PlayerFiles::resolveRelativePaths(const QString& configPath, QVector<QString>& files)
{
    // A record with no folder in its path keeps its names bare; for /shows/a.ini, clip.mp4 becomes
    // /shows/clip.mp4.
    const int slash = configPath.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return;
    const QString folder = configPath.left(slash + 1);
    for (QString& file : files) {
        if (!file.contains(QLatin1Char('/')))
            file.prepend(folder);
    }
}

bool PlayerFiles::copyReplacing(const QString& source, const QString& target)
{
    // The old target stays until the new copy is complete.
    QString error;
    if (!Copier::copyFile(source, target, &error)) {
        qCWarning(lcStorage) << "files: cannot copy" << source << "to" << target << error;
        return false;
    }
    return true;
}

QString PlayerFiles::createUniqueDirectory(const QString& basePath, const QString& name)
{
    QDir base(basePath);
    for (int i = 0; i <= kMaxDirectorySuffix; ++i) {
        // basePath is joined directly, so it must end with a separator: /tmp/ and show give
        // /tmp/show, then /tmp/show(1).
        const QString candidate = i == 0 ? name : QStringLiteral("%1(%2)").arg(name).arg(i);
        if (base.mkdir(candidate))
            return basePath + candidate;
        // Only a name that is taken is worth another try; any other failure repeats for every name.
        if (!QFileInfo::exists(basePath + candidate)) {
            qCWarning(lcStorage) << "files: cannot create folder in" << basePath;
            return basePath;
        }
    }
    return basePath;
}
