#include "ryconfig.h"
#include "logging.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>

namespace {
const QString kEmpty = QStringLiteral("Empty");
const int kDeclaredTracks = 85;
}

QString RyConfig::placeholder()
{
    // Shared with the playlist table of the main window, hence its context.
    return QCoreApplication::translate("MainWindow", "Empty");
}

void RyConfig::setTrack(int row, const QString& track)
{
    if (row >= 0 && row < tracks_.size())
        tracks_[row] = track;
}

void RyConfig::copyFrom(const RyConfig& other)
{
    const QString keep = filePath_;
    *this = other;
    filePath_ = keep;
}

bool RyConfig::readFromFile(const QString& path)
{
    QSettings settings(path, QSettings::IniFormat);
    if (settings.status() != QSettings::NoError)
        return false;

    deviceName_ = settings.value(QStringLiteral("devname"), QStringLiteral("RY512")).toString();
    channel_ = static_cast<quint16>(settings.value(QStringLiteral("channel"), 1).toUInt());
    imageInterval_ = settings.value(QStringLiteral("imageinterval"), 10).toUInt();
    noDmxAction_ = static_cast<quint8>(settings.value(QStringLiteral("nodmxaction"), 0).toUInt());
    noDmxTrack_ = static_cast<quint8>(settings.value(QStringLiteral("nodmxtrack"), 0).toUInt());
    noDmxMode_ = static_cast<quint8>(settings.value(QStringLiteral("nodmxmode"), 0).toUInt());
    noDmxVolume_ = static_cast<quint8>(settings.value(QStringLiteral("nodmxvolume"), 100).toUInt());
    showOsd_ = settings.value(QStringLiteral("showosd"), true).toBool();
    osdLanguage_ = static_cast<quint8>(settings.value(QStringLiteral("language"), 0).toUInt());
    udpControl_ = settings.value(QStringLiteral("udpcontrol"), false).toBool();
    udpPort_ = settings.value(QStringLiteral("udpport"), 5555).toUInt();

    // Bare names written on Windows are relative to the folder of the file.
    const int lastBackslash = path.lastIndexOf(QLatin1Char('\\'));
    const QString folder = lastBackslash >= 0 ? path.left(lastBackslash + 1) : QString();

    // A damaged size would make millions of rows; no player holds more than the declared tracks.
    const int size = qMin(settings.beginReadArray(QStringLiteral("playlist")), kDeclaredTracks);
    for (int i = 0; i < size; ++i) {
        settings.setArrayIndex(i);
        const QString track = settings.value(QStringLiteral("track"), kEmpty).toString();
        if (track == kEmpty)
            tracks_.append(placeholder());
        else if (!track.isEmpty() && track.contains(QLatin1Char('\\')))
            tracks_.append(track);
        else
            tracks_.append(folder + track);
    }
    settings.endArray();

    filePath_ = path;
    return true;
}

// On a nearly full medium the settings store can report success for a file that lost its end.
// Its cache answers from memory, so look at the bytes on the medium: the playlist is written last.
bool RyConfig::landedWhole(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    return bytes.contains("devname=") && bytes.contains("[playlist]")
        && bytes.contains(QByteArray("size=") + QByteArray::number(kDeclaredTracks));
}

bool RyConfig::writeToFile(const QString& path, bool keepPaths)
{
    QSettings settings(path, QSettings::IniFormat);
    if (settings.status() != QSettings::NoError || !settings.isWritable())
        return false;

    settings.clear();
    settings.setValue(QStringLiteral("devname"), deviceName_);
    settings.setValue(QStringLiteral("channel"), int(channel_));
    settings.setValue(QStringLiteral("imageinterval"), uint(imageInterval_));
    settings.setValue(QStringLiteral("nodmxaction"), int(noDmxAction_));
    settings.setValue(QStringLiteral("nodmxtrack"), int(noDmxTrack_));
    settings.setValue(QStringLiteral("nodmxmode"), int(noDmxMode_));
    settings.setValue(QStringLiteral("nodmxvolume"), int(noDmxVolume_));
    settings.setValue(QStringLiteral("showosd"), showOsd_);
    settings.setValue(QStringLiteral("language"), int(osdLanguage_));
    settings.setValue(QStringLiteral("udpcontrol"), udpControl_);
    settings.setValue(QStringLiteral("udpport"), int(udpPort_));

    const QString empty = placeholder();
    settings.beginWriteArray(QStringLiteral("playlist"), kDeclaredTracks);
    for (int i = 0; i < kDeclaredTracks; ++i) {
        settings.setArrayIndex(i);
        if (i >= tracks_.size())
            continue;
        const QString& track = tracks_.at(i);
        if (track == empty)
            settings.setValue(QStringLiteral("track"), kEmpty);
        else
            settings.setValue(QStringLiteral("track"), keepPaths ? track : QFileInfo(track).fileName());
    }
    settings.endArray();

    // A full or vanished medium shows up only here; the old file then stays as it was.
    settings.sync();
    if (settings.status() != QSettings::NoError || !landedWhole(path)) {
        qCWarning(lcStorage) << "config: write failed" << path;
        return false;
    }
    filePath_ = path;
    return true;
}
