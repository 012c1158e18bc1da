#include "modelmanager.h"

#include "configfileslist.h"
#include "founddevicemodel.h"

#include <QPointer>

ModelManager* ModelManager::instance(QObject* parent)
{
    static QPointer<ModelManager> manager;
    if (!manager)
        manager = new ModelManager(parent);
    return manager;
}

ModelManager::ModelManager(QObject* parent)
    : QObject(parent)
    , configFiles(ConfigFilesList::instance(this))
    , foundDevices(FoundDeviceModel::instance(this))
{
}
