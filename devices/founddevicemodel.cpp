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
    roles[DeviceName] = "deviceName";
    roles[NewConfiguration] = "newConfiguration";
    roles[NewLabel] = "newLabel";
    roles[NewDmx] = "newDmx";
    roles[LoggedIn] = "loggedIn";
    roles[ConnectionStatus] = "connectionStatus";
    roles[IsSelected] = "isSelected";
}

int FoundDeviceModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : items.size();
}

QVariant FoundDeviceModel::data(const QModelIndex& index, int role) const
{
    if (index.row() < 0 || index.row() >= items.size())
        return QVariant();
    const FoundDevice& fd = *items.at(index.row());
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
    return row >= 0 && row < items.size() ? items.at(row)->address : QString();
}

QString FoundDeviceModel::serialNumber(int row) const
{
    return row >= 0 && row < items.size() ? items.at(row)->sn : QString();
}

bool FoundDeviceModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (index.row() < 0 || index.row() >= items.size())
        return false;
    FoundDevice& fd = *items[index.row()];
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
    emit dataChanged(index, index, {role});
    if (role == IsSelected)
        emit selectedDeviceChanged();
    return true;
}

QHash<int, QByteArray> FoundDeviceModel::roleNames() const
{
    return roles;
}

void FoundDeviceModel::addDevice(QSharedPointer<FoundDevice> fd)
{
    const int n = items.size();
    beginInsertRows(QModelIndex(), n, n);
    items.append(fd);
    if (fd && !rowBySn.contains(fd->sn))
        rowBySn.insert(fd->sn, n);
    endInsertRows();
}

void FoundDeviceModel::markDeviceAsAuthenticated(QByteArray sn)
{
    const int row = rowBySn.value(QString::fromUtf8(sn), -1);
    if (row >= 0) {
        const QModelIndex idx = index(row);
        emit dataChanged(idx, idx, {ConnectionStatus, LoggedIn});
    }
}

void FoundDeviceModel::clearDeviceList()
{
    beginResetModel();
    for (auto& item : items)
        item.reset();
    items.clear();
    rowBySn.clear();
    endResetModel();
}
