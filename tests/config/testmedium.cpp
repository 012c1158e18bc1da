/*
 * Builds labelled media for tests, in a private mount namespace: each label gets a block device
 * node on a private tmpfs at /dev/disk plus a by-label symlink to that node, and a size-limited
 * tmpfs is mounted with that node as its source. enterPrivateNamespace must succeed first, because
 * mount and labelRootVolume do nothing until inNamespace is true. Every mount made is recorded
 * newest first in mountPoints, and each temporary mount directory is kept in mountDirs; reset
 * detaches them all, then deletes the label links. The /dev/disk tmpfs, the device nodes and the
 * minor counter stay in place for the rest of the process.
 */
#include "testmedium.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <errno.h>
#include <sched.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <memory>
#include <vector>

namespace TestMedium {

namespace {

// Set only after both unshare and the private remount of / succeed.
bool inNamespace = false;
// Stays as the root message when the process is not root; it is replaced by the system error if
// entering the namespace fails.
QString reason = QStringLiteral("storage tests need root (private mount namespace, tmpfs media)");
bool diskDirMounted = false;
std::vector<std::unique_ptr<QTemporaryDir>> mountDirs;
QStringList mountPoints;
// Minor number for the next device node. It advances only after mknod succeeds, so each label made
// gets its own node.
int nextMinor = 200;

const char* kDiskDir = "/dev/disk";

// The first successful call creates /dev/disk if it is missing, mounts a 64k tmpfs over it and
// creates by-label inside. Later calls return at once through diskDirMounted.
bool ensureDiskDir()
{
    if (diskDirMounted)
        return true;
    // /dev is shared with the machine: only the empty folder is made there, the rest is a private tmpfs.
    if (::mkdir(kDiskDir, 0755) != 0 && errno != EEXIST)
        return false;
    if (::mount("rydeck-disk", kDiskDir, "tmpfs", 0, "size=64k,mode=755") != 0)
        return false;
    if (::mkdir("/dev/disk/by-label", 0755) != 0)
        return false;
    diskDirMounted = true;
    return true;
}

QString labelLink(const QString& label)
{
    return QStringLiteral("/dev/disk/by-label/") + label;
}

// The device node carrying label, made on first use; two media with one label share it.
QString nodeFor(const QString& label)
{
    const QString link = labelLink(label);
    QFileInfo info(link);
    // A link that already exists means this label has a node; its target is reused.
    if (info.isSymLink())
        return info.symLinkTarget();
    const QString node = QStringLiteral("/dev/disk/rydeck%1").arg(nextMinor);
    // Each node is a block device with major 7 and the current minor, for example
    // /dev/disk/rydeck200 with minor 200 on first use.
    if (::mknod(QFile::encodeName(node).constData(), S_IFBLK | 0600, makedev(7, nextMinor)) != 0)
        return QString();
    ++nextMinor;
    if (!QFile::link(node, link))
        return QString();
    return node;
}

} // namespace

// A non-root process returns at once, so available() stays false and the root message stays as the
// reason.
void enterPrivateNamespace()
{
    if (::geteuid() != 0)
        return;
    if (::unshare(CLONE_NEWNS) != 0) {
        reason = QStringLiteral("cannot enter a mount namespace: %1").arg(QString::fromLocal8Bit(strerror(errno)));
        return;
    }
    // Marking every mount under / as private, recursively, keeps later mounts from propagating out
    // of this namespace and keeps outside mounts from arriving.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        reason = QStringLiteral("cannot make mounts private: %1").arg(QString::fromLocal8Bit(strerror(errno)));
        return;
    }
    inNamespace = true;
}

bool available()
{
    return inNamespace;
}

QString unavailableReason()
{
    return reason;
}

// Returns an empty string if the namespace is missing, the node or temporary directory cannot be
// made, or the mount fails. The tmpfs is limited to sizeBytes.
QString mount(const QString& label, qint64 sizeBytes, bool readOnly)
{
    if (!inNamespace || !ensureDiskDir())
        return QString();
    const QString node = nodeFor(label);
    if (node.isEmpty())
        return QString();
    auto dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/rydeck-medium-XXXXXX"));
    if (!dir->isValid())
        return QString();
    const QByteArray options = "size=" + QByteArray::number(sizeBytes) + ",mode=755";
    const QString path = dir->path();
    if (::mount(QFile::encodeName(node).constData(), QFile::encodeName(path).constData(), "tmpfs",
            readOnly ? MS_RDONLY : 0, options.constData())
        != 0)
        return QString();
    // Prepending keeps the newest mount first, so reset() detaches a mount made on top of a medium
    // before the medium itself.
    mountPoints.prepend(path);
    // The QTemporaryDir is kept so that the mount directory lives until reset() clears mountDirs.
    mountDirs.push_back(std::move(dir));
    return path;
}

bool remount(const QString& rootPath, bool readOnly)
{
    // MS_REMOUNT without MS_RDONLY makes the medium writable again.
    return ::mount(nullptr, QFile::encodeName(rootPath).constData(), nullptr, MS_REMOUNT | (readOnly ? MS_RDONLY : 0),
               nullptr)
        == 0;
}

bool labelRootVolume(const QString& label, QString* error)
{
    if (!inNamespace || !ensureDiskDir()) {
        *error = QStringLiteral("no private /dev/disk");
        return false;
    }
    QFile mountInfo(QStringLiteral("/proc/self/mountinfo"));
    if (!mountInfo.open(QIODevice::ReadOnly)) {
        *error = mountInfo.errorString();
        return false;
    }
    // Fields: id parent major:minor root mountpoint options ... - type source superoptions
    struct Entry {
        QString point;
        QString source;
    };
    QVector<Entry> entries;
    // In each mountinfo line, field 4 is the mount point and the source is two fields after the
    // "-" separator. Short lines, such as the empty one after the last newline, are skipped.
    for (const QByteArray& line : mountInfo.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        const int dash = fields.indexOf("-");
        if (fields.size() < 5 || dash < 0 || dash + 2 >= fields.size())
            continue;
        entries.append({QString::fromLocal8Bit(fields[4]), QString::fromLocal8Bit(fields[dash + 2])});
    }
    QString rootSource;
    // When several entries sit on "/", the last one read wins.
    for (const Entry& e : entries)
        if (e.point == QLatin1String("/"))
            rootSource = e.source;
    // A source that is not an absolute path of an existing file, such as a pseudo-filesystem name,
    // cannot carry a label.
    if (!rootSource.startsWith(QLatin1Char('/')) || !QFileInfo::exists(rootSource)) {
        *error = QStringLiteral("the root volume has no device node (%1)").arg(rootSource);
        return false;
    }
    // Bind mounts of the root device elsewhere would carry the label too.
    for (const Entry& e : entries)
        if (e.source == rootSource && e.point != QLatin1String("/"))
            ::umount2(QFile::encodeName(e.point).constData(), MNT_DETACH);
    // canonicalFilePath resolves symlinks, so the label link points at the real device node.
    if (!QFile::link(QFileInfo(rootSource).canonicalFilePath(), labelLink(label))) {
        *error = QStringLiteral("cannot link the label");
        return false;
    }
    return true;
}

bool bindFile(const QString& source, const QString& target)
{
    if (::mount(QFile::encodeName(source).constData(), QFile::encodeName(target).constData(), nullptr, MS_BIND, nullptr)
        != 0)
        return false;
    mountPoints.prepend(target);
    return true;
}

// MNT_DETACH detaches even busy mounts. mountDirs is cleared after the unmounts so that its
// directories are removed only once they are empty.
void reset()
{
    for (const QString& point : mountPoints)
        ::umount2(QFile::encodeName(point).constData(), MNT_DETACH);
    mountPoints.clear();
    mountDirs.clear();
    if (diskDirMounted) {
        QDir byLabel(QStringLiteral("/dev/disk/by-label"));
        for (const QString& name :
            byLabel.entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot))
            byLabel.remove(name);
    }
}

// Fills a 64 KiB block where byte i is seed + i % 23, so seed 'a' gives 'a' through 'a'+22, then
// repeats. The block is written until size bytes are out, and the last write may be short. A size
// of 0 leaves an empty file.
bool writeFile(const QString& path, qint64 size, char seed)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray block(64 * 1024, Qt::Uninitialized);
    for (int i = 0; i < block.size(); ++i)
        block[i] = static_cast<char>(seed + i % 23);
    qint64 left = size;
    while (left > 0) {
        const qint64 n = qMin<qint64>(left, block.size());
        if (file.write(block.constData(), n) != n)
            return false;
        left -= n;
    }
    return file.flush();
}

} // namespace TestMedium
