#pragma once

#include <QString>
#include <QStringList>

// One player configuration with its playlist. A plain record: limits are kept by the editors.
class RyConfig
{
public:
    RyConfig() = default;

    // The text of an empty playlist slot in the user-interface language; files always hold "Empty".
    static QString placeholder();

    bool showOsd() const { return showOsd_; }
    void setShowOsd(bool show) { showOsd_ = show; }
    bool udpControl() const { return udpControl_; }
    void setUdpControl(bool udpControl) { udpControl_ = udpControl; }
    quint32 udpPort() const { return udpPort_; }
    void setUdpPort(quint32 port) { udpPort_ = port; }
    quint8 noDmxAction() const { return noDmxAction_; }
    void setNoDmxAction(quint8 action) { noDmxAction_ = action; }
    quint8 noDmxTrack() const { return noDmxTrack_; }
    void setNoDmxTrack(quint8 track) { noDmxTrack_ = track; }
    quint8 noDmxMode() const { return noDmxMode_; }
    void setNoDmxMode(quint8 mode) { noDmxMode_ = mode; }
    quint8 noDmxVolume() const { return noDmxVolume_; }
    void setNoDmxVolume(quint8 volume) { noDmxVolume_ = volume; }
    quint8 osdLanguage() const { return osdLanguage_; }
    void setOsdLanguage(quint8 language) { osdLanguage_ = language; }
    quint16 channel() const { return channel_; }
    void setChannel(quint16 channel) { channel_ = channel; }
    quint32 imageInterval() const { return imageInterval_; }
    void setImageInterval(quint32 interval) { imageInterval_ = interval; }
    // Set only by reading or writing the file.
    QString filePath() const { return filePath_; }
    QString deviceName() const { return deviceName_; }
    void setDeviceName(const QString& name) { deviceName_ = name; }
    QStringList tracks() const { return tracks_; }
    void setTracks(const QStringList& tracks) { tracks_ = tracks; }

    void appendTrack(const QString& track) { tracks_.append(track); }
    void clearTracks() { tracks_.clear(); }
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

    bool showOsd_ = false;
    bool udpControl_ = false;
    quint32 udpPort_ = 5555;
    quint8 noDmxAction_ = 0;
    quint8 noDmxTrack_ = 0;
    quint8 noDmxMode_ = 0;
    quint8 noDmxVolume_ = 0;
    quint8 osdLanguage_ = 0;
    quint16 channel_ = 1;
    quint32 imageInterval_ = 10;
    QString filePath_;
    QString deviceName_ = QStringLiteral("RY512");
    QStringList tracks_;
};
