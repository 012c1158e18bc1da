#pragma once

#include <QObject>

class ConfigFilesList;
class FoundDeviceModel;

// Hands the configuration list and the found-device model to the Qt Quick device list.
// One per process, reached through instance().
class ModelManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(FoundDeviceModel* foundDevices READ getFoundDevices NOTIFY foundDevicesChanged)
    Q_PROPERTY(ConfigFilesList* configFiles READ getConfigFiles NOTIFY configFilesChanged)
public:
    static ModelManager* instance(QObject* parent = nullptr);

    FoundDeviceModel* getFoundDevices() const { return foundDevices; }
    ConfigFilesList* getConfigFiles() const { return configFiles; }

signals:
    // Declared for the properties; the models live as long as the manager, so nothing emits these.
    void foundDevicesChanged(FoundDeviceModel* foundDevices);
    void configFilesChanged(ConfigFilesList* configFiles);

private:
    explicit ModelManager(QObject* parent);

    ConfigFilesList* configFiles;
    FoundDeviceModel* foundDevices;
};
