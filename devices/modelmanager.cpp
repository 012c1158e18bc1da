/*
 * Keeps the players' chosen configuration names in step with the configuration list. It keeps a
 * snapshot of the list's names and, after each change, compares the old snapshot with the new one.
 * A renamed row moves players that chose the old name to the new one. Removed rows, and names
 * missing after a reset, set those players to UNSELECTED. Insertions only refresh the snapshot.
 */
#include "modelmanager.h"

#include "configfileslist.h"
#include "founddevicemodel.h"

#include <QPointer>

namespace {
QPointer<ModelManager> sharedManager;
}

ModelManager* ModelManager::instance()
{
    return sharedManager;
}

ModelManager::ModelManager(QObject* parent)
    : QObject(parent)
    , m_configFiles(ConfigFilesList::instance())
    , m_foundDevices(FoundDeviceModel::instance())
{
    if (!sharedManager)
        sharedManager = this;
    // The snapshot must exist before the first signal, since every handler compares against it.
    m_configNames = currentNames();
    connect(m_configFiles, &QAbstractItemModel::dataChanged, this,
        [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
            configurationsChanged(topLeft.row(), bottomRight.row());
        });
    connect(m_configFiles, &QAbstractItemModel::rowsInserted, this, [this] { m_configNames = currentNames(); });
    connect(m_configFiles, &QAbstractItemModel::rowsRemoved, this,
        [this](const QModelIndex&, int first, int last) { configurationsRemoved(first, last); });
    // After a reset, rows cannot be matched by position, so only names that vanished entirely are
    // reset.
    connect(m_configFiles, &QAbstractItemModel::modelReset, this, [this] {
        const QStringList before = m_configNames;
        m_configNames = currentNames();
        for (const QString& name : before) {
            if (!m_configNames.contains(name))
                replaceChoice(name, QStringLiteral("UNSELECTED"));
        }
    });
}

QStringList ModelManager::currentNames() const
{
    QStringList names;
    for (int row = 0; row < m_configFiles->rowCount(); ++row)
        names << m_configFiles->data(m_configFiles->index(row, 0)).toString();
    return names;
}

void ModelManager::configurationsChanged(int first, int last)
{
    const QStringList before = m_configNames;
    m_configNames = currentNames();
    // Example: names [A, B] become [A, C] on a change of row 1. B is no longer present, so players
    // that chose B now have C. If another row were still named B, nothing would change.
    for (int row = qMax(first, 0); row <= last && row < before.size() && row < m_configNames.size(); ++row) {
        const QString& old = before.at(row);
        // Another configuration of the old name still answers to it.
        if (old != m_configNames.at(row) && !m_configNames.contains(old))
            replaceChoice(old, m_configNames.at(row));
    }
}

void ModelManager::configurationsRemoved(int first, int last)
{
    const QStringList before = m_configNames;
    m_configNames = currentNames();
    for (int row = qMax(first, 0); row <= last && row < before.size(); ++row) {
        // A name still present at another row is kept.
        if (!m_configNames.contains(before.at(row)))
            replaceChoice(before.at(row), QStringLiteral("UNSELECTED"));
    }
}

void ModelManager::replaceChoice(const QString& from, const QString& to)
{
    // An empty name or a rename to the same name changes nothing.
    if (from.isEmpty() || from == to)
        return;
    for (int row = 0; row < m_foundDevices->rowCount(); ++row) {
        const QModelIndex index = m_foundDevices->index(row);
        if (m_foundDevices->data(index, FoundDeviceModel::NewConfiguration).toString() == from)
            m_foundDevices->setData(index, to, FoundDeviceModel::NewConfiguration);
    }
}
