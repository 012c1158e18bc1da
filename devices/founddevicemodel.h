#pragma once

#include "founddevice.h"

#include <QAbstractListModel>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSharedPointer>

// The rows of the device list: one shared FoundDevice per player, in order of arrival.
// Row i belongs to the i-th record of the device manager. Changed only on the GUI thread.
class FoundDeviceModel : public QAbstractListModel {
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

    // The one made by the program's services (the first one made), while it lives; null before.
    static FoundDeviceModel* instance();

    explicit FoundDeviceModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QHash<int, QByteArray> roleNames() const override;

    // What tells players apart on site; fixed for the life of a row.
    Q_INVOKABLE QString address(int row) const;
    Q_INVOKABLE QString serialNumber(int row) const;

signals:
    void selectedDeviceChanged();
    // Called from the list scene when a row's "Network" button is pressed.
    void networkBtnClicked(int index);

public slots:
    void addDevice(QSharedPointer<FoundDevice> fd);
    void markDeviceAsAuthenticated(QByteArray sn);
    void clearDeviceList();

private:
    QList<QSharedPointer<FoundDevice>> m_items;
    // Row of the first item with each serial number, in step with items.
    QHash<QString, int> m_rowBySn;
    QHash<int, QByteArray> m_roles;
};
