#pragma once

#include <QObject>
#include <QPointer>

class ConfigFilesList;
class ConnectionManager;
class DeviceActionQueue;
class DeviceManager;
class FoundDeviceModel;
class ModelManager;
class QThread;

// The shared services of the network and device layer, made in one place and in a fixed order by the
// program that uses them (the window's composition, a command-line tool, a test). Each class's
// instance() returns the object made here while it lives.
//
// GUI-side services are children of this object on its thread; the connection manager runs on the
// network thread, which this object starts and, when it goes, stops before the services the connection
// manager calls (device manager, configuration list) are destroyed.
class BaseServices : public QObject {
    Q_OBJECT
public:
    enum class Network {
        OwnThread, // the application's way: the connection manager on the network thread
        CallerThread // for tests that drive the connection manager directly on their own thread
    };

    explicit BaseServices(Network network = Network::OwnThread, QObject* parent = nullptr);
    ~BaseServices() override;

    ConfigFilesList* configFiles() const { return m_configFiles; }
    FoundDeviceModel* foundDevices() const { return m_foundDevices; }
    ModelManager* modelManager() const { return m_modelManager; }
    DeviceManager* deviceManager() const { return m_deviceManager; }
    DeviceActionQueue* actionQueue() const { return m_actionQueue; }
    ConnectionManager* connectionManager() const;
    // Null with Network::CallerThread.
    QThread* networkThread() const { return m_networkThread; }

    // Ends the network thread (quit, then wait) and with it the connection manager; idempotent.
    void stopNetwork();

private:
    ConfigFilesList* m_configFiles = nullptr;
    FoundDeviceModel* m_foundDevices = nullptr;
    ModelManager* m_modelManager = nullptr;
    DeviceManager* m_deviceManager = nullptr;
    DeviceActionQueue* m_actionQueue = nullptr;
    QThread* m_networkThread = nullptr;
    QPointer<ConnectionManager> m_connectionManager;
};
