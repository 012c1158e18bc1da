/*
 * Writes a configuration and its media, or a reset file, to a USB medium after checking it.
 * findMedium resolves and checks the target volume first. writeConfiguration then compares the
 * playlist with the medium's files and checks the space. It removes unused files on request,
 * copies what differs and writes config.ini last, reporting each step and the outcome through
 * CliReport. The exit status comes from printTask, or is 2 for an unusable configuration.
 */
#include "mediumwriter.h"

#include "clireport.h"
#include "copier.h"
#include "playerfiles.h"
#include "resetfiles.h"
#include "ryconfig.h"
#include "usbstickmanager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

MediumWriter::MediumWriter(CliReport* report)
    : m_report(report)
{
}

QStorageInfo MediumWriter::findMedium(const QString& path, QString* error)
{
    // With no path, the medium is searched for by its label instead of being checked.
    if (path.isEmpty()) {
        UsbStickManager finder;
        if (finder.findStorage())
            return finder.storage();
        *error = tr("No medium labelled \"%1\" is mounted").arg(UsbStickManager::storageLabel());
        return QStorageInfo();
    }
    const QFileInfo folder(path);
    if (!folder.isDir()) {
        *error = tr("%1 is not a folder").arg(path);
        return QStorageInfo();
    }
    QStorageInfo volume(path);
    // Refreshed so that readiness and free space are current rather than cached.
    volume.refresh();
    // The path must be the mount root itself: a subfolder such as <root>/music has a different
    // canonical path from the volume root and is refused.
    if (!volume.isValid() || !volume.isReady()
        || QDir(volume.rootPath()).canonicalPath() != QDir(path).canonicalPath()) {
        *error = tr("%1 is not the root folder of a mounted medium").arg(path);
        return QStorageInfo();
    }
    // isRoot refuses the system's root volume even when its label matches.
    if (volume.isRoot() || volume.name() != UsbStickManager::storageLabel()) {
        *error = tr("The medium at %1 is not labelled \"%2\"").arg(path, UsbStickManager::storageLabel());
        return QStorageInfo();
    }
    return volume;
}

int MediumWriter::writeConfiguration(const QString& configPath, const QString& mediumPath, bool removeUnused)
{
    const QString absolute = QFileInfo(configPath).absoluteFilePath();
    RyConfig config;
    // An unreadable configuration ends the task before any medium is looked at.
    if (!QFileInfo(absolute).isFile() || !QFileInfo(absolute).isReadable() || !config.readFromFile(absolute)) {
        m_report->error(tr("Cannot read the configuration %1").arg(configPath));
        return 2;
    }
    QVector<QString> media;
    const QString placeholder = RyConfig::placeholder();
    // Placeholder tracks hold no media and are left out of the playlist.
    for (const QString& track : config.tracks()) {
        if (track != placeholder)
            media << track;
    }
    PlayerFiles::resolveRelativePaths(config.filePath(), media);
    QFileInfoList playlist;
    QStringList missing;
    for (const QString& file : qAsConst(media)) {
        const QFileInfo info(file);
        if (!info.isFile())
            missing << file;
        playlist << info;
    }
    // All missing files are reported together, and nothing on the medium is touched.
    if (!missing.isEmpty()) {
        m_report->error(tr("Media files of the configuration are missing: %1").arg(missing.join(QStringLiteral(", "))));
        return 2;
    }

    QString error;
    const QStorageInfo medium = findMedium(mediumPath, &error);
    if (!medium.isValid())
        return m_report->printTask(false, error, {});
    if (medium.isReadOnly())
        return m_report->printTask(false, tr("The medium at %1 is read-only").arg(medium.rootPath()), {});
    const QString root = medium.rootPath();

    QFileInfoList copyList;
    QFileInfoList unused;
    UsbStickManager::compareWithStorage(root, playlist, &copyList, &unused);
    qint64 freed = 0;
    // The space of unused files counts as free only when they will be removed.
    if (removeUnused) {
        for (const QFileInfo& file : qAsConst(unused))
            freed += file.size();
    }
    // A changed file counts in full: its new copy is complete before the old one goes.
    qint64 needed = 0;
    for (const QFileInfo& file : qAsConst(copyList))
        needed += file.size();
    // Example: 100 bytes available, 30 freed and 150 needed give a failure stating 130 free.
    if (medium.bytesAvailable() + freed < needed) {
        return m_report->printTask(false,
            tr("The medium at %1 is too small: %2 bytes needed, %3 free")
                .arg(root)
                .arg(needed)
                .arg(medium.bytesAvailable() + freed),
            {});
    }

    QStringList failures;
    QJsonArray removed;
    // Removals run before copies, so the freed space is there when copying starts.
    if (removeUnused) {
        for (const QFileInfo& file : qAsConst(unused)) {
            QFile remove(file.filePath());
            if (remove.remove()) {
                removed.append(file.fileName());
                m_report->step(tr("removed %1").arg(file.fileName()));
            } else {
                failures << tr("cannot remove %1: %2").arg(file.fileName(), remove.errorString());
            }
        }
    } else if (!unused.isEmpty()) {
        m_report->step(tr("%n file(s) on the medium not in the playlist kept (--remove-unused removes them)", nullptr,
            unused.size()));
    }

    QJsonArray copied;
    for (int i = 0; i < copyList.size(); ++i) {
        const QFileInfo& file = copyList.at(i);
        m_report->step(tr("copying %1 (%2 of %3)").arg(file.fileName()).arg(i + 1).arg(copyList.size()));
        QString copyError;
        // Each file lands at the medium root under its own file name; a failed copy is recorded
        // and the remaining files are still copied.
        if (Copier::copyFile(file.filePath(), root + QLatin1Char('/') + file.fileName(), &copyError))
            copied.append(file.fileName());
        else
            failures << tr("cannot copy %1: %2").arg(file.fileName(), copyError);
    }
    const QJsonObject extra {
        {QStringLiteral("medium"), root}, {QStringLiteral("copied"), copied}, {QStringLiteral("removed"), removed}};
    // A configuration naming files that are not on the medium would only mislead the player.
    if (!failures.isEmpty()) {
        return m_report->printTask(
            false, tr("The medium is not configured: %1").arg(failures.join(QStringLiteral("; "))), extra);
    }
    // config.ini is written last, and only after every removal and copy has succeeded.
    if (!config.writeToFile(root + QStringLiteral("/config.ini"), false))
        return m_report->printTask(false, tr("Cannot write config.ini to the medium at %1").arg(root), extra);
    return m_report->printTask(true, tr("The medium at %1 is now configured").arg(root), extra);
}

int MediumWriter::writeResetFile(int kind, const QString& mediumPath)
{
    QString error;
    const QStorageInfo medium = findMedium(mediumPath, &error);
    // An invalid volume carries the error text that findMedium set.
    if (!medium.isValid())
        return m_report->printTask(false, error, {});
    ResetFiles files;
    if (!files.create(kind, medium.rootPath())) {
        return m_report->printTask(
            false, tr("Cannot write the reset file to %1: %2").arg(medium.rootPath(), files.errorString()), {});
    }
    // The reported path is built from the medium root and the reset file's name.
    const QString path = medium.rootPath() + QLatin1Char('/') + ResetFiles::fileName();
    return m_report->printTask(true, tr("Reset file written: %1").arg(path), {{QStringLiteral("file"), path}});
}
