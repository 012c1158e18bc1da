// config.ini reading: any file is read without fault, into at most the tracks a file declares,
// and what is read can be written and read back unchanged.
#include "ryconfig.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {
QTemporaryDir* folder = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    // In memory where there is such a place: the settings store syncs every file it writes.
    folder = QFileInfo(QStringLiteral("/dev/shm")).isWritable()
        ? new QTemporaryDir(QStringLiteral("/dev/shm/rydeck-fuzz-XXXXXX"))
        : new QTemporaryDir;
    if (!folder->isValid())
        abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = folder->filePath(QStringLiteral("config.ini"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            abort();
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    RyConfig config;
    if (!config.readFromFile(path))
        return 0;
    if (config.tracks().size() > 85)
        abort();

    // Saved by the user and opened again, the configuration is the same.
    const QString copyPath = folder->filePath(QStringLiteral("copy.ini"));
    QFile::remove(copyPath);
    if (!config.writeToFile(copyPath, true))
        abort();
    RyConfig copy;
    if (!copy.readFromFile(copyPath))
        abort();
    QStringList tracks = config.tracks();
    while (tracks.size() < 85)
        tracks.append(RyConfig::placeholder());
    if (copy.deviceName() != config.deviceName() || copy.channel() != config.channel()
        || copy.imageInterval() != config.imageInterval() || copy.noDmxAction() != config.noDmxAction()
        || copy.noDmxTrack() != config.noDmxTrack() || copy.noDmxMode() != config.noDmxMode()
        || copy.noDmxVolume() != config.noDmxVolume() || copy.showOsd() != config.showOsd()
        || copy.osdLanguage() != config.osdLanguage() || copy.udpControl() != config.udpControl()
        || copy.udpPort() != config.udpPort() || copy.tracks() != tracks)
        abort();
    return 0;
}
