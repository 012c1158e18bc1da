#pragma once

#include "founddevice.h"

#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QVector>

class DeviceFiles;
class DeviceNetworkConfiguration;

// One player found by discovery. Its visible state lives in the shared FoundDevice record.
class Device : public QObject {
    Q_OBJECT
public:
    Device(const QString& deviceName, const QString& label, const QString& sn, const QString& ip,
        QObject* parent = nullptr);
    ~Device() override;

    QString deviceName() const { return m_foundDevice->deviceName; }
    QString sn() const { return m_foundDevice->sn; }
    QString ip() const { return m_ip; }

    quint16 udpControlPort() const { return m_udpControlPort; }
    void setUdpControlPort(quint16 port) { m_udpControlPort = port; }

    bool isLoggedIn() const { return m_foundDevice->loggedIn; }
    void setConnectionStatus(bool status) { m_foundDevice->connectionStatus = status; }
    void setLoggedIn(bool loggedIn) { m_foundDevice->loggedIn = loggedIn; }

    QSharedPointer<FoundDevice> foundDevice() const { return m_foundDevice; }
    DeviceFiles* files() const { return m_files; }
    DeviceFiles* backgroundFiles() const { return m_backgroundFiles; }
    DeviceNetworkConfiguration* networkConfiguration() const { return m_networkConfiguration; }

    // Keeps the first configuration received from the player; later calls change nothing.
    void setNetworkConfiguration(const QString& ip, quint8 mask, const QString& gw, bool dhcp);
    // The user's new settings; creates the configuration if none has arrived yet, so they are not lost.
    void updateNetworkConfiguration(const QString& ip, quint8 mask, const QString& gw, bool dhcp);

signals:
    void networkConfigurationUpdated();

private:
    QString m_ip;
    quint16 m_udpControlPort = 0;
    DeviceNetworkConfiguration* m_networkConfiguration = nullptr; // owned, no parent
    DeviceFiles* m_files;
    DeviceFiles* m_backgroundFiles;
    QSharedPointer<FoundDevice> m_foundDevice;
};
