#pragma once

#include <QSortFilterProxyModel>
#include <QVariant>

// Passes the rows whose `role` holds `value` (every row with data for the role when `value` is invalid).
class ProxyFoundModel : public QSortFilterProxyModel {
    Q_OBJECT
public:
    ProxyFoundModel(QAbstractItemModel* source, int role, const QVariant& value, QObject* parent = nullptr);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    int m_role;
    QVariant m_value;
};
