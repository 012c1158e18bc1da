#pragma once

#include <QObject>
#include <QStringList>

class ConfigFilesList;
class FoundDeviceModel;

// Hands the configuration list and the found-device model to the Qt Quick device list.
// One per process, reached through instance().
class ModelManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(FoundDeviceModel* foundDevices READ getFoundDevices NOTIFY foundDevicesChanged)
    Q_PROPERTY(ConfigFilesList* configFiles READ getConfigFiles NOTIFY configFilesChanged)
public:
    // The one made by the program's services (the first one made), while it lives; null before.
    static ModelManager* instance();
    // Needs the configuration list and the found-device model to exist.
    explicit ModelManager(QObject* parent = nullptr);

    FoundDeviceModel* getFoundDevices() const { return m_foundDevices; }
    ConfigFilesList* getConfigFiles() const { return m_configFiles; }

signals:
    // Declared for the properties; the models live as long as the manager, so nothing emits these.
    void foundDevicesChanged(FoundDeviceModel* foundDevices);
    void configFilesChanged(ConfigFilesList* configFiles);

private:
    // A player's chosen configuration is kept by name. The list view only builds the rows in view,
    // so the choices of the other rows follow renames and removals here.
    void configurationsChanged(int first, int last);
    void configurationsRemoved(int first, int last);
    void replaceChoice(const QString& from, const QString& to);
    QStringList currentNames() const;

    ConfigFilesList* m_configFiles;
    FoundDeviceModel* m_foundDevices;
    QStringList m_configNames; // as the rows last saw them
};
