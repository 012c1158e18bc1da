#pragma once

#include <QAbstractListModel>
#include <QVariant>
#include <QVector>

class RyConfig;

// The configurations of the running program, shown in the main window and offered to the device list.
// One per process, made by the program's services.
class ConfigFilesList : public QAbstractListModel {
    Q_OBJECT
public:
    enum Roles { ConfigName = Qt::UserRole + 1 };

    // The one made by the program's services (the first one made), while it lives; null before.
    static ConfigFilesList* instance();
    explicit ConfigFilesList(QObject* parent = nullptr);
    ~ConfigFilesList() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Takes ownership; the current row stays.
    void append(RyConfig* config);
    int currentIndex() const { return m_currentIndex; }
    void setCurrentIndex(int row) { m_currentIndex = row; }
    RyConfig* currentConfig() const;
    RyConfig* at(int row) const;
    // First row of that exact name; names need not be unique.
    RyConfig* findByName(const QString& name) const;

    // What the rows answer for Qt::FontRole; fonts belong to the window's layer, which sets it.
    void setItemFont(const QVariant& font) { m_itemFont = font; }

    // Playlist edits of the record at row; row -1 does nothing.
    void appendTrack(int row, const QString& track);
    void clearTracks(int row);
    void setTrack(int row, int trackRow, const QString& track);

public slots:
    void removeCurrentConfig();
    void duplicateCurrentConfig();
    void setCurrentItemDeviceName(QString name);
    void setCurrentItemDeviceChannel(int channel);
    void setCurrentItemImageInterval(int interval);
    void setCurrentItemNoDmxAction(int action);
    void setCurrentItemNoDmxTrack(int track);
    void setCurrentItemNoDmxMode(int mode);
    void setCurrentItemNoDmxVolume(int volume);
    void setCurrentItemShowOsd(bool show);
    void setCurrentItemOsdLanguage(int language);
    void setCurrentItemControlSource(bool udpControl);
    void setCurrentItemUdpPort(int udpPort);

private:
    QVector<RyConfig*> m_configs;
    QHash<int, QByteArray> m_roles;
    int m_currentIndex = -1;
    QVariant m_itemFont;
};
