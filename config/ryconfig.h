#pragma once

#include <QString>
#include <QStringList>

// One player configuration with its playlist. A plain record: limits are kept by the editors.
class RyConfig {
public:
    RyConfig() = default;

    // The text of an empty playlist slot in the user-interface language; files always hold "Empty".
    static QString placeholder();

    bool showOsd() const { return m_showOsd; }
    void setShowOsd(bool show) { m_showOsd = show; }
    bool udpControl() const { return m_udpControl; }
    void setUdpControl(bool udpControl) { m_udpControl = udpControl; }
    quint32 udpPort() const { return m_udpPort; }
    void setUdpPort(quint32 port) { m_udpPort = port; }
    quint8 noDmxAction() const { return m_noDmxAction; }
    void setNoDmxAction(quint8 action) { m_noDmxAction = action; }
    quint8 noDmxTrack() const { return m_noDmxTrack; }
    void setNoDmxTrack(quint8 track) { m_noDmxTrack = track; }
    quint8 noDmxMode() const { return m_noDmxMode; }
    void setNoDmxMode(quint8 mode) { m_noDmxMode = mode; }
    quint8 noDmxVolume() const { return m_noDmxVolume; }
    void setNoDmxVolume(quint8 volume) { m_noDmxVolume = volume; }
    quint8 osdLanguage() const { return m_osdLanguage; }
    void setOsdLanguage(quint8 language) { m_osdLanguage = language; }
    quint16 channel() const { return m_channel; }
    void setChannel(quint16 channel) { m_channel = channel; }
    quint32 imageInterval() const { return m_imageInterval; }
    void setImageInterval(quint32 interval) { m_imageInterval = interval; }
    // Set only by reading or writing the file.
    QString filePath() const { return m_filePath; }
    QString deviceName() const { return m_deviceName; }
    void setDeviceName(const QString& name) { m_deviceName = name; }
    QStringList tracks() const { return m_tracks; }
    void setTracks(const QStringList& tracks) { m_tracks = tracks; }

    void appendTrack(const QString& track) { m_tracks.append(track); }
    void clearTracks() { m_tracks.clear(); }
    // Rows past the end of the playlist are ignored.
    void setTrack(int row, const QString& track);
    // Everything but filePath.
    void copyFrom(const RyConfig& other);

    // Fills a freshly made record from a config.ini; false when the store reports an error.
    bool readFromFile(const QString& path);
    // keepPaths: full paths (the user's own save); otherwise bare file names (storage, upload).
    // False when the store cannot be opened or written, also at the final flush; filePath then stays.
    bool writeToFile(const QString& path, bool keepPaths);

private:
    // Restores where a kept configuration came from (its bare media names are relative to it).
    friend class ConfigStore;

    static bool landedWhole(const QString& path);

    bool m_showOsd = false;
    bool m_udpControl = false;
    quint32 m_udpPort = 5555;
    quint8 m_noDmxAction = 0;
    quint8 m_noDmxTrack = 0;
    quint8 m_noDmxMode = 0;
    quint8 m_noDmxVolume = 0;
    quint8 m_osdLanguage = 0;
    quint16 m_channel = 1;
    quint32 m_imageInterval = 10;
    QString m_filePath;
    QString m_deviceName = QStringLiteral("RY512");
    QStringList m_tracks;
};
