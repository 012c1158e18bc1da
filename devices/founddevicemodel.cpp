/*
 * A list model that shows the shared found-device records to views, one row per record in arrival
 * order, with an index from serial to row. Rows are only appended one at a time and only removed
 * all together by clearDeviceList, so row numbers stay fixed between clears. setData edits the
 * user-editable fields and the selection flag and reports each edit through dataChanged, followed
 * by selectedDeviceChanged for selection edits. Login flags are written into the shared records by
 * the device manager and only announced here through markDeviceAsAuthenticated.
 */
#include "founddevicemodel.h"

#include <QPointer>

namespace {
QPointer<FoundDeviceModel> sharedModel;
}

FoundDeviceModel* FoundDeviceModel::instance()
{
    return sharedModel;
}

FoundDeviceModel::FoundDeviceModel(QObject* parent)
    : QAbstractListModel(parent)
{
    if (!sharedModel)
        sharedModel = this;
    // These names are how views address each role.
    m_roles[DeviceName] = "deviceName";
    m_roles[NewConfiguration] = "newConfiguration";
    m_roles[NewLabel] = "newLabel";
    m_roles[NewDmx] = "newDmx";
    m_roles[LoggedIn] = "loggedIn";
    m_roles[ConnectionStatus] = "connectionStatus";
    m_roles[IsSelected] = "isSelected";
}

int FoundDeviceModel::rowCount(const QModelIndex& parent) const
{
    // A flat list, so a valid parent has no children.
    return parent.isValid() ? 0 : m_items.size();
}

QVariant FoundDeviceModel::data(const QModelIndex& index, int role) const
{
    // An out-of-range row yields an invalid QVariant, which ProxyFoundModel rejects.
    if (index.row() < 0 || index.row() >= m_items.size())
        return QVariant();
    const FoundDevice& fd = *m_items.at(index.row());
    switch (role) {
    case DeviceName:
        return fd.deviceName;
    case NewConfiguration:
        return fd.newConfiguration;
    case NewLabel:
        return fd.newLabel;
    case NewDmx:
        return fd.newDmx;
    case LoggedIn:
        return fd.loggedIn;
    case ConnectionStatus:
        return fd.connectionStatus;
    case IsSelected:
        return fd.isSelected;
    default:
        return QVariant();
    }
}

QString FoundDeviceModel::address(int row) const
{
    return row >= 0 && row < m_items.size() ? m_items.at(row)->address : QString();
}

QString FoundDeviceModel::serialNumber(int row) const
{
    return row >= 0 && row < m_items.size() ? m_items.at(row)->sn : QString();
}

bool FoundDeviceModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (index.row() < 0 || index.row() >= m_items.size())
        return false;
    FoundDevice& fd = *m_items[index.row()];
    // DeviceName, LoggedIn and ConnectionStatus are read-only here, and writing them returns false
    // without emitting.
    switch (role) {
    case NewConfiguration:
        fd.newConfiguration = value.toString();
        break;
    case NewLabel:
        fd.newLabel = value.toString();
        break;
    case NewDmx:
        fd.newDmx = value.toInt();
        break;
    case IsSelected:
        fd.isSelected = value.toBool();
        break;
    default:
        return false;
    }
    // Only the edited role is named, so DeviceManager can skip edits that are not selection edits.
    emit dataChanged(index, index, {role});
    if (role == IsSelected)
        emit selectedDeviceChanged();
    return true;
}

QHash<int, QByteArray> FoundDeviceModel::roleNames() const
{
    return m_roles;
}

void FoundDeviceModel::addDevice(QSharedPointer<FoundDevice> fd)
{
    const int n = m_items.size();
    beginInsertRows(QModelIndex(), n, n);
    m_items.append(fd);
    // Only the first row for a serial is indexed, so a later duplicate is never announced by
    // markDeviceAsAuthenticated.
    if (fd && !m_rowBySn.contains(fd->sn))
        m_rowBySn.insert(fd->sn, n);
    endInsertRows();
}

void FoundDeviceModel::markDeviceAsAuthenticated(QByteArray sn)
{
    // An unknown serial does nothing. The flags are already set in the shared record, so this only
    // tells views to re-read the two roles.
    const int row = m_rowBySn.value(QString::fromUtf8(sn), -1);
    if (row >= 0) {
        const QModelIndex idx = index(row);
        emit dataChanged(idx, idx, {ConnectionStatus, LoggedIn});
    }
}

void FoundDeviceModel::clearDeviceList()
{
    beginResetModel();
    for (auto& item : m_items)
        item.reset();
    m_items.clear();
    m_rowBySn.clear();
    endResetModel();
}
