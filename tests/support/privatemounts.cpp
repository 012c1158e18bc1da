/*
 * Gives a test process its own mount namespace and mounts tmpfs folders inside it, so the host
 * never sees them. enter() must succeed before mountTmpfs(), which records each folder it mounts;
 * unmountAll() detaches them newest first. The shared state is the file-scope `inside` flag and
 * `mounted` list, which nothing guards against use from several threads.
 */
#include "privatemounts.h"

#include <QByteArray>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace PrivateMounts {

namespace {
bool inside = false;
QStringList mounted;

QString lastError(const char* what)
{
    // Reads errno straight after the failing call, before anything else can overwrite it.
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
}
} // namespace

QString enter()
{
    // A second call is a no-op that reports success.
    if (inside)
        return QString();
    if (geteuid() != 0)
        return QStringLiteral("needs root for a private mount namespace");
    if (unshare(CLONE_NEWNS) != 0)
        return lastError("unshare");
    // Recursively private so mounts made here do not propagate back to the parent namespace.
    if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return lastError("making / private");
    inside = true;
    return QString();
}

bool entered()
{
    return inside;
}

QString mountTmpfs(const QString& folder, const QString& options)
{
    if (!inside)
        return QStringLiteral("no private mount namespace");
    unsigned long flags = 0;
    QStringList data;
    // "ro" becomes a mount flag and every other option is passed on as the data text, so
    // "ro,size=64k" gives MS_RDONLY plus "size=64k".
    for (const QString& option : options.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (option == QLatin1String("ro"))
            flags |= MS_RDONLY;
        else
            data << option;
    }
    const QByteArray target = folder.toLocal8Bit();
    const QByteArray dataBytes = data.join(QLatin1Char(',')).toLocal8Bit();
    if (mount("tmpfs", target.constData(), "tmpfs", flags, dataBytes.constData()) != 0)
        return lastError("mount tmpfs");
    mounted << folder;
    return QString();
}

QString remountReadOnly(const QString& folder)
{
    const QByteArray target = folder.toLocal8Bit();
    if (mount(nullptr, target.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
        return lastError("remount read-only");
    return QString();
}

void unmountAll()
{
    while (!mounted.isEmpty())
        umount2(mounted.takeLast().toLocal8Bit().constData(), MNT_DETACH);
}

} // namespace PrivateMounts
