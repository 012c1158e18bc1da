/*
 * Keeps the discovered devices in a list, indexed by serial and by address, with a running count
 * of devices that are selected but not logged in, and turns the current selection into request
 * signals. addNewDevice updates the list under the mutex and then queues the record into the
 * found-device model, so model row i matches list entry i one event-loop pass later. Selection and
 * login edits reach the waiting count through the model's dataChanged. findUnauthenticatedDevice
 * then reads that count when the selection changes. Login marks and full removal do their record
 * and model work on the manager's thread, and they notify the model by queued call.
 */
#include "devicemanager.h"

#include "device.h"
#include "devicefiles.h"
#include "founddevicemodel.h"
#include "logging.h"
#include "proxyfoundmodel.h"

#include <QMutexLocker>
#include <QPointer>
#include <QThread>

namespace {
// Only the first manager made is registered, and QPointer turns null when it is destroyed.
QPointer<DeviceManager> sharedManager;
}

DeviceManager* DeviceManager::instance()
{
    return sharedManager;
}

// Reads the found-device model while constructing, and the proxy keeps only rows whose IsSelected
// role equals true.
DeviceManager::DeviceManager(QObject* parent)
    : QObject(parent)
    , m_model(FoundDeviceModel::instance())
    , m_selectedModel(new ProxyFoundModel(m_model, FoundDeviceModel::IsSelected, true, this))
{
    if (!sharedManager)
        sharedManager = this;
    // Before selectedDeviceChanged, which the model emits after dataChanged.
    connect(m_model, &FoundDeviceModel::dataChanged, this, &DeviceManager::selectionDataChanged);
    // Each selection edit re-evaluates whether every selected device is logged in.
    connect(m_model, &FoundDeviceModel::selectedDeviceChanged, this, &DeviceManager::findUnauthenticatedDevice);
    // The button passes its model row, which is used as an index into the device list.
    connect(m_model, &FoundDeviceModel::networkBtnClicked, this, &DeviceManager::requestNetworkConfiguration);
}

DeviceManager::~DeviceManager()
{
    // The manager owns the devices it lists, and removeAllDevices empties the list before queuing
    // its own deletion.
    qDeleteAll(m_devices);
}

// The hash holds positions in m_devices, so a lookup costs one hash probe plus an index, whatever
// the list size.
Device* DeviceManager::findBySn(const QString& sn) const
{
    const auto it = m_indexBySn.constFind(sn);
    return it == m_indexBySn.cend() ? nullptr : m_devices.at(*it);
}

Device* DeviceManager::deviceByHost(const QString& ip) const
{
    QMutexLocker locker(&m_devicesLock);
    // When several devices share an address, the earliest one added is returned.
    const auto it = m_indexByAddress.constFind(ip);
    return it == m_indexByAddress.cend() ? nullptr : m_devices.at(*it);
}

// Keeps m_waiting[index] equal to "selected and not logged in" and adjusts the count only when
// that changes, so repeated calls never count a record twice. Example: a logged-out record is
// selected, its flag goes from false to true and the count from 0 to 1; once it logs in, both go
// back.
void DeviceManager::recountWaiting(int index)
{
    // Indexes outside the list, such as rows the list has already dropped, are ignored.
    if (index < 0 || index >= m_devices.size())
        return;
    const QSharedPointer<FoundDevice> fd = m_devices.at(index)->foundDevice();
    const bool now = fd->isSelected && !fd->loggedIn;
    if (now != m_waiting.at(index)) {
        m_waiting[index] = now;
        m_waitingCount += now ? 1 : -1;
    }
}

void DeviceManager::selectionDataChanged(
    const QModelIndex& topLeft, const QModelIndex& bottomRight, const QVector<int>& roles)
{
    // An empty roles vector means any role may have changed, so only a non-empty list that lacks
    // both IsSelected and LoggedIn is skipped.
    if (!roles.isEmpty() && !roles.contains(FoundDeviceModel::IsSelected)
        && !roles.contains(FoundDeviceModel::LoggedIn))
        return;
    QMutexLocker locker(&m_devicesLock);
    // Row i holds the record of devices[i]; rows the list has already dropped are not counted.
    for (int row = topLeft.row(); row <= bottomRight.row() && row < m_devices.size(); ++row)
        recountWaiting(row);
}

Device* DeviceManager::deviceBySn(const QByteArray& sn) const
{
    QMutexLocker locker(&m_devicesLock);
    return findBySn(QString::fromUtf8(sn));
}

QVector<Device*> DeviceManager::selectedLocked() const
{
    // The model lags the list by one pass of the event loop; only rows present in both count.
    QVector<Device*> selected;
    // Example: with 5 devices listed and 4 model rows, only the first 4 are examined, and
    // selection is read from the model, not the device.
    const int n = qMin(m_devices.size(), m_model->rowCount());
    for (int i = 0; i < n; ++i) {
        if (m_model->data(m_model->index(i), FoundDeviceModel::IsSelected).toBool())
            selected.append(m_devices.at(i));
    }
    return selected;
}

QVector<Device*> DeviceManager::selectedDevices() const
{
    QMutexLocker locker(&m_devicesLock);
    return selectedLocked();
}

// Takes ownership of device: it is deleted if its serial is already listed, and otherwise it is
// appended and indexed.
void DeviceManager::addNewDevice(Device* device)
{
    {
        QMutexLocker locker(&m_devicesLock);
        if (findBySn(device->sn())) {
            // A second answer from a player already listed.
            delete device;
            return;
        }
        qCDebug(lcDiscovery) << 1 << "adding device:" << device->deviceName();
        // The position is the list size before the append, and both hashes and m_waiting use it.
        const int index = m_devices.size();
        m_devices.append(device);
        m_indexBySn.insert(device->sn(), index);
        // A later device at an already-indexed address is reachable only by serial.
        if (!m_indexByAddress.contains(device->ip()))
            m_indexByAddress.insert(device->ip(), index);
        // m_waiting must grow with the list before recountWaiting reads this index.
        m_waiting.append(false);
        recountWaiting(index);
    }
    // The row is added after the lock is released, by queued call, so until it runs selectedLocked
    // sees fewer model rows than devices.
    QMetaObject::invokeMethod(
        m_model, "addDevice", Qt::QueuedConnection, Q_ARG(QSharedPointer<FoundDevice>, device->foundDevice()));
    connect(device, &Device::networkConfigurationUpdated, this, &DeviceManager::updateDeviceNetwork);
}

void DeviceManager::logToSelectedDevices()
{
    QVector<std::tuple<QString, QString, QString>> hosts;
    // Only selected devices that are not logged in are requested, each as (name, serial, host).
    for (Device* device : selectedDevices()) {
        if (!device->isLoggedIn())
            hosts.append(std::make_tuple(device->deviceName(), device->sn(), device->ip()));
    }
    emit logToRequested(hosts);
}

void DeviceManager::changePasswordOfSelectedDevices()
{
    QVector<QPair<QString, QString>> hosts;
    // Every selected device is included, whether logged in or not.
    for (Device* device : selectedDevices())
        hosts.append(qMakePair(device->deviceName(), device->ip()));
    emit changePasswordRequested(hosts);
}

void DeviceManager::rebootSelectedDevices()
{
    QVector<QString> hosts;
    for (Device* device : selectedDevices())
        hosts.append(device->ip());
    emit rebootRequested(hosts);
}

void DeviceManager::uploadToSelectedDevices()
{
    emit uploadFilesRequested(selectedDevices());
}

// Removes one trailing slash only, so "a/b//" becomes "a/b/".
QString DeviceManager::withoutTrailingSlash(QString path)
{
    if (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

void DeviceManager::downloadFromSelectedDevices(QString path)
{
    const QString dir = withoutTrailingSlash(path);
    const QVector<Device*> selected = selectedDevices();
    // The directory is stored on each device before the signal, so receivers read it from the
    // device.
    for (Device* device : selected)
        device->files()->setPath(dir);
    emit downloadFilesRequested(selected);
}

void DeviceManager::setBackgroundOfSelectedDevices(QString path)
{
    const QString file = withoutTrailingSlash(path);
    const QVector<Device*> selected = selectedDevices();
    for (Device* device : selected)
        device->backgroundFiles()->setPath(file);
    emit setBackgroundRequested(selected);
}

void DeviceManager::findUnauthenticatedDevice()
{
    // n is the number of selected rows passing through the proxy.
    const int n = m_selectedModel->rowCount();
    bool unauthenticated = false;
    {
        QMutexLocker locker(&m_devicesLock);
        unauthenticated = m_waitingCount > 0;
    }
    // Outcomes: nothing selected gives false and false. A selected device still waiting gives
    // false and true. Otherwise the result is true and false.
    if (unauthenticated || n == 0) {
        emit selectedDevicesAuthenticated(false);
        emit anyUnauthenticatedDeviceSelected(n > 0);
    } else {
        emit selectedDevicesAuthenticated(true);
        emit anyUnauthenticatedDeviceSelected(false);
    }
}

// Callable from any thread: the lookup runs under the lock, and the flag writes run on the
// manager's thread, directly or by queued call.
void DeviceManager::markDeviceAsAuthenticated(QByteArray sn)
{
    QSharedPointer<FoundDevice> record;
    {
        QMutexLocker locker(&m_devicesLock);
        Device* device = findBySn(QString::fromUtf8(sn));
        if (!device)
            return;
        record = device->foundDevice();
    }
    // The flags are read by the model and the selection walks on the GUI thread, so they are set there.
    // The shared record stays valid even if the device is removed before this runs.
    QPointer<FoundDeviceModel> target(m_model);
    auto mark = [this, record, sn, target] {
        record->loggedIn = true;
        record->connectionStatus = true;
        {
            // The login state of the selection changes now, not when the model repaints the row.
            QMutexLocker locker(&m_devicesLock);
            const int index = m_indexBySn.value(record->sn, -1);
            // Recounts only if the serial still maps to this same shared record, so a record from
            // a cleared list is not counted against a newer device.
            if (index >= 0 && m_devices.at(index)->foundDevice() == record)
                recountWaiting(index);
        }
        // The model is notified only if it still exists, by queued call, after the count is
        // already updated.
        if (target)
            QMetaObject::invokeMethod(target, "markDeviceAsAuthenticated", Qt::QueuedConnection, Q_ARG(QByteArray, sn));
    };
    if (QThread::currentThread() == thread())
        mark();
    else
        QMetaObject::invokeMethod(this, mark, Qt::QueuedConnection);
}

void DeviceManager::setNetworkConfiguration(
    QByteArray sn, QByteArray ip, QByteArray gw, uint8_t mask, bool dhcp, uint16_t udpControlPort)
{
    Device* device;
    {
        QMutexLocker locker(&m_devicesLock);
        // The lock covers only the lookup, the device is updated outside it, and unknown serials
        // are dropped.
        device = findBySn(QString::fromUtf8(sn));
    }
    if (!device)
        return;
    qCDebug(lcTcp) << "Received network configuration from:" << device->deviceName();
    device->setNetworkConfiguration(QString::fromUtf8(ip), mask, QString::fromUtf8(gw), dhcp);
    device->setUdpControlPort(udpControlPort);
}

void DeviceManager::requestNetworkConfiguration(int idx)
{
    Device* device = nullptr;
    {
        QMutexLocker locker(&m_devicesLock);
        // The model row is checked against the device list, because the two lengths can differ
        // briefly.
        if (idx >= 0 && idx < m_devices.size())
            device = m_devices.at(idx);
    }
    if (device)
        emit networkDialogOpen(device);
}

void DeviceManager::updateDeviceNetwork()
{
    // The sender is a Device connected in addNewDevice, and calls from any other sender emit
    // nothing.
    if (auto* device = qobject_cast<Device*>(sender()))
        emit networkConfigurationChanged(device);
}

void DeviceManager::removeAllDevices()
{
    qCDebug(lcDiscovery) << "Remove all devices...";
    QVector<Device*> removed;
    {
        QMutexLocker locker(&m_devicesLock);
        // swap leaves m_devices empty and moves ownership into removed, which the queued lambda
        // copies and later deletes.
        removed.swap(m_devices);
        m_indexBySn.clear();
        m_indexByAddress.clear();
        m_waiting.clear();
        m_waitingCount = 0;
    }
    // Records are destroyed on the GUI thread, where they are used, together with the clearing of the
    // model; the list itself is empty at once, so a new answer from the same player is taken again.
    QPointer<FoundDeviceModel> target(m_model);
    QMetaObject::invokeMethod(
        this,
        [removed, target] {
            qDeleteAll(removed);
            if (target)
                target->clearDeviceList();
        },
        Qt::QueuedConnection);
}
