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
    , configFiles(ConfigFilesList::instance())
    , foundDevices(FoundDeviceModel::instance())
{
    if (!sharedManager)
        sharedManager = this;
    configNames = currentNames();
    connect(configFiles, &QAbstractItemModel::dataChanged, this,
        [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
            configurationsChanged(topLeft.row(), bottomRight.row());
        });
    connect(configFiles, &QAbstractItemModel::rowsInserted, this, [this] { configNames = currentNames(); });
    connect(configFiles, &QAbstractItemModel::rowsRemoved, this,
        [this](const QModelIndex&, int first, int last) { configurationsRemoved(first, last); });
    connect(configFiles, &QAbstractItemModel::modelReset, this, [this] {
        const QStringList before = configNames;
        configNames = currentNames();
        for (const QString& name : before) {
            if (!configNames.contains(name))
                replaceChoice(name, QStringLiteral("UNSELECTED"));
        }
    });
}

QStringList ModelManager::currentNames() const
{
    QStringList names;
    for (int row = 0; row < configFiles->rowCount(); ++row)
        names << configFiles->data(configFiles->index(row, 0)).toString();
    return names;
}

void ModelManager::configurationsChanged(int first, int last)
{
    const QStringList before = configNames;
    configNames = currentNames();
    for (int row = qMax(first, 0); row <= last && row < before.size() && row < configNames.size(); ++row) {
        const QString& old = before.at(row);
        // Another configuration of the old name still answers to it.
        if (old != configNames.at(row) && !configNames.contains(old))
            replaceChoice(old, configNames.at(row));
    }
}

void ModelManager::configurationsRemoved(int first, int last)
{
    const QStringList before = configNames;
    configNames = currentNames();
    for (int row = qMax(first, 0); row <= last && row < before.size(); ++row) {
        if (!configNames.contains(before.at(row)))
            replaceChoice(before.at(row), QStringLiteral("UNSELECTED"));
    }
}

void ModelManager::replaceChoice(const QString& from, const QString& to)
{
    if (from.isEmpty() || from == to)
        return;
    for (int row = 0; row < foundDevices->rowCount(); ++row) {
        const QModelIndex index = foundDevices->index(row);
        if (foundDevices->data(index, FoundDeviceModel::NewConfiguration).toString() == from)
            foundDevices->setData(index, to, FoundDeviceModel::NewConfiguration);
    }
}
