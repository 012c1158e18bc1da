#pragma once

#include "founddevice.h"

#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QVector>

class DeviceFiles;
class DeviceNetworkConfiguration;

// One player found by discovery. Its visible state lives in the shared FoundDevice record.
class Device : public QObject
{
    Q_OBJECT
public:
    Device(const QString& deviceName, const QString& label, const QString& sn, const QString& ip,
           QObject* parent = nullptr);
    ~Device() override;

    QString deviceName() const { return foundDevice_->deviceName; }
    QString sn() const { return foundDevice_->sn; }
    QString ip() const { return ip_; }

    quint16 udpControlPort() const { return udpControlPort_; }
    void setUdpControlPort(quint16 port) { udpControlPort_ = port; }

    bool isLoggedIn() const { return foundDevice_->loggedIn; }
    void setConnectionStatus(bool status) { foundDevice_->connectionStatus = status; }
    void setLoggedIn(bool loggedIn) { foundDevice_->loggedIn = loggedIn; }

    QSharedPointer<FoundDevice> foundDevice() const { return foundDevice_; }
    DeviceFiles* files() const { return files_; }
    DeviceFiles* backgroundFiles() const { return backgroundFiles_; }
    DeviceNetworkConfiguration* networkConfiguration() const { return networkConfiguration_; }

    // Keeps the first configuration received from the player; later calls change nothing.
    void setNetworkConfiguration(const QString& ip, quint8 mask, const QString& gw, bool dhcp);
    // The user's new settings; creates the configuration if none has arrived yet, so they are not lost.
    void updateNetworkConfiguration(const QString& ip, quint8 mask, const QString& gw, bool dhcp);

signals:
    void networkConfigurationUpdated();

private:
    QString ip_;
    quint16 udpControlPort_ = 0;
    DeviceNetworkConfiguration* networkConfiguration_ = nullptr;  // owned, no parent
    DeviceFiles* files_;
    DeviceFiles* backgroundFiles_;
    QSharedPointer<FoundDevice> foundDevice_;
};
