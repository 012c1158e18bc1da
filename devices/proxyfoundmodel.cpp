#include "proxyfoundmodel.h"

ProxyFoundModel::ProxyFoundModel(QAbstractItemModel* source, int role, const QVariant& value, QObject* parent)
    : QSortFilterProxyModel(parent)
    , m_role(role)
    , m_value(value)
{
    // Filtering is redone only for changes of the filter role, so it must name ours.
    setFilterRole(role);
    setSourceModel(source);
}

bool ProxyFoundModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    const QModelIndex idx = sourceModel()->index(sourceRow, 0, sourceParent);
    if (!idx.isValid())
        return false;
    const QVariant data = sourceModel()->data(idx, m_role);
    if (!data.isValid())
        return false;
    return !m_value.isValid() || data == m_value;
}
