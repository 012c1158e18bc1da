#pragma once

#include "device.h"

#include <QByteArray>
#include <QHash>
#include <QMetaType>
#include <QModelIndex>
#include <QMutex>
#include <QObject>
#include <QPair>
#include <QString>
#include <QVector>
#include <tuple>

// (device name, serial number, host) of one login request.
using DeviceLoginTriple = std::tuple<QString, QString, QString>;
Q_DECLARE_METATYPE(DeviceLoginTriple)

class FoundDeviceModel;
class ProxyFoundModel;

// Keeps the players of the current search and turns the selection in the device list into requests.
// Row i of the found-device model belongs to devices[i].
//
// Lives on the GUI thread; the connection manager reaches it only by queued invocation and signals
// and keeps no records of its own. The list is still guarded by a mutex; the flags of the records and
// the model are only written on the GUI thread, and removed records are destroyed on the GUI thread,
// after the GUI code running at that moment.
class DeviceManager : public QObject {
    Q_OBJECT
public:
    // The one made by the program's services (the first one made), while it lives; null before.
    static DeviceManager* instance();
    // Needs the found-device model to exist.
    explicit DeviceManager(QObject* parent = nullptr);
    ~DeviceManager() override;

    ProxyFoundModel* selectedModel() const { return m_selectedModel; }
    QVector<Device*> selectedDevices() const;
    Device* deviceBySn(const QByteArray& sn) const;
    // The listed device found at `ip`; GUI thread.
    Device* deviceByHost(const QString& ip) const;

    void logToSelectedDevices();
    void changePasswordOfSelectedDevices();
    void rebootSelectedDevices();
    void uploadToSelectedDevices();
    void downloadFromSelectedDevices(QString path);
    void setBackgroundOfSelectedDevices(QString path);

    void markDeviceAsAuthenticated(QByteArray sn);
    void removeAllDevices();

signals:
    void logToRequested(QVector<std::tuple<QString, QString, QString>> hosts);
    void changePasswordRequested(QVector<QPair<QString, QString>> hosts);
    void rebootRequested(QVector<QString> hosts);
    void downloadFilesRequested(QVector<Device*> devices);
    void uploadFilesRequested(QVector<Device*> devices);
    void setBackgroundRequested(QVector<Device*> devices);
    void selectedDevicesAuthenticated(bool authenticatedSelected);
    void anyUnauthenticatedDeviceSelected(bool unauthenticatedSelected);
    void networkConfigurationChanged(const Device* device);
    void networkDialogOpen(Device* const device);

public slots:
    void addNewDevice(Device* device);
    void setNetworkConfiguration(
        QByteArray sn, QByteArray ip, QByteArray gw, uint8_t mask, bool dhcp, uint16_t udpControlPort);
    void findUnauthenticatedDevice();

private slots:
    void requestNetworkConfiguration(int idx);
    void updateDeviceNetwork();

private:
    // Callers hold devicesLock.
    Device* findBySn(const QString& sn) const;
    QVector<Device*> selectedLocked() const;
    void recountWaiting(int index);
    static QString withoutTrailingSlash(QString path);

    void selectionDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QVector<int>& roles);

    QVector<Device*> m_devices;
    // In step with devices, so that look-ups and the login state of the selection cost the same for
    // any number of players: index by serial and by address (first record wins), and per record
    // whether it is selected but not logged in, with the number of such records.
    QHash<QString, int> m_indexBySn;
    QHash<QString, int> m_indexByAddress;
    QVector<bool> m_waiting;
    int m_waitingCount = 0;
    FoundDeviceModel* m_model;
    ProxyFoundModel* m_selectedModel;
    mutable QMutex m_devicesLock;
};

// networkConfigurationChanged crosses to the network thread.
Q_DECLARE_METATYPE(const Device*)
