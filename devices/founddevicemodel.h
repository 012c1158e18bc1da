#pragma once

#include "founddevice.h"

#include <QAbstractListModel>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSharedPointer>

// The rows of the device list: one shared FoundDevice per player, in order of arrival.
// Row i belongs to the i-th record of the device manager. Changed only on the GUI thread.
class FoundDeviceModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Roles {
        DeviceName = Qt::UserRole + 1,
        NewConfiguration,
        NewLabel,
        NewDmx,
        LoggedIn,
        ConnectionStatus,
        IsSelected,
    };
    Q_ENUM(Roles)

    static FoundDeviceModel* instance(QObject* parent = nullptr);

    explicit FoundDeviceModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void selectedDeviceChanged();
    // Called from the list scene when a row's "Network" button is pressed.
    void networkBtnClicked(int index);

public slots:
    void addDevice(QSharedPointer<FoundDevice> fd);
    void markDeviceAsAuthenticated(QByteArray sn);
    void clearDeviceList();

private:
    QList<QSharedPointer<FoundDevice>> items;
    // Row of the first item with each serial number, in step with items.
    QHash<QString, int> rowBySn;
    QHash<int, QByteArray> roles;
};
