#include "ryconfig.h"
#include "logging.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>

namespace {
const QString kEmpty = QStringLiteral("Empty");
const int kDeclaredTracks = 85;
} // namespace

QString RyConfig::placeholder()
{
    // Shared with the playlist table of the main window, hence its context.
    return QCoreApplication::translate("MainWindow", "Empty");
}

void RyConfig::setTrack(int row, const QString& track)
{
    if (row >= 0 && row < m_tracks.size())
        m_tracks[row] = track;
}

void RyConfig::copyFrom(const RyConfig& other)
{
    const QString keep = m_filePath;
    *this = other;
    m_filePath = keep;
}

bool RyConfig::readFromFile(const QString& path)
{
    QSettings settings(path, QSettings::IniFormat);
    if (settings.status() != QSettings::NoError)
        return false;

    m_deviceName = settings.value(QStringLiteral("devname"), QStringLiteral("RY512")).toString();
    m_channel = static_cast<quint16>(settings.value(QStringLiteral("channel"), 1).toUInt());
    m_imageInterval = settings.value(QStringLiteral("imageinterval"), 10).toUInt();
    m_noDmxAction = static_cast<quint8>(settings.value(QStringLiteral("nodmxaction"), 0).toUInt());
    m_noDmxTrack = static_cast<quint8>(settings.value(QStringLiteral("nodmxtrack"), 0).toUInt());
    m_noDmxMode = static_cast<quint8>(settings.value(QStringLiteral("nodmxmode"), 0).toUInt());
    m_noDmxVolume = static_cast<quint8>(settings.value(QStringLiteral("nodmxvolume"), 100).toUInt());
    m_showOsd = settings.value(QStringLiteral("showosd"), true).toBool();
    m_osdLanguage = static_cast<quint8>(settings.value(QStringLiteral("language"), 0).toUInt());
    m_udpControl = settings.value(QStringLiteral("udpcontrol"), false).toBool();
    m_udpPort = settings.value(QStringLiteral("udpport"), 5555).toUInt();

    // Bare names written on Windows are relative to the folder of the file.
    const int lastBackslash = path.lastIndexOf(QLatin1Char('\\'));
    const QString folder = lastBackslash >= 0 ? path.left(lastBackslash + 1) : QString();

    // A damaged size would make millions of rows; no player holds more than the declared tracks.
    const int size = qMin(settings.beginReadArray(QStringLiteral("playlist")), kDeclaredTracks);
    for (int i = 0; i < size; ++i) {
        settings.setArrayIndex(i);
        const QString track = settings.value(QStringLiteral("track"), kEmpty).toString();
        if (track == kEmpty)
            m_tracks.append(placeholder());
        else if (!track.isEmpty() && track.contains(QLatin1Char('\\')))
            m_tracks.append(track);
        else
            m_tracks.append(folder + track);
    }
    settings.endArray();

    m_filePath = path;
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
    settings.setValue(QStringLiteral("devname"), m_deviceName);
    settings.setValue(QStringLiteral("channel"), int(m_channel));
    settings.setValue(QStringLiteral("imageinterval"), uint(m_imageInterval));
    settings.setValue(QStringLiteral("nodmxaction"), int(m_noDmxAction));
    settings.setValue(QStringLiteral("nodmxtrack"), int(m_noDmxTrack));
    settings.setValue(QStringLiteral("nodmxmode"), int(m_noDmxMode));
    settings.setValue(QStringLiteral("nodmxvolume"), int(m_noDmxVolume));
    settings.setValue(QStringLiteral("showosd"), m_showOsd);
    settings.setValue(QStringLiteral("language"), int(m_osdLanguage));
    settings.setValue(QStringLiteral("udpcontrol"), m_udpControl);
    settings.setValue(QStringLiteral("udpport"), int(m_udpPort));

    const QString empty = placeholder();
    settings.beginWriteArray(QStringLiteral("playlist"), kDeclaredTracks);
    for (int i = 0; i < kDeclaredTracks; ++i) {
        settings.setArrayIndex(i);
        if (i >= m_tracks.size())
            continue;
        const QString& track = m_tracks.at(i);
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
    m_filePath = path;
    return true;
}
