/*
 * Creates the shared services in a fixed order, optionally moves the connection manager onto a
 * network thread, and tears everything down in reverse.
 */
#include "baseservices.h"

#include "basetypes.h"
#include "configfileslist.h"
#include "connectionmanager.h"
#include "deviceactionqueue.h"
#include "devicemanager.h"
#include "founddevicemodel.h"
#include "modelmanager.h"

#include <QThread>

BaseServices::BaseServices(Network network, QObject* parent)
    : QObject(parent)
{
    // Done before the network thread starts, so queued signals carrying these types can be
    // delivered from the start.
    BaseTypes::registerMetaTypes();

    // Each one finds the ones made before it through their instance().
    m_configFiles = new ConfigFilesList(this);
    m_foundDevices = new FoundDeviceModel(this);
    m_modelManager = new ModelManager(this);
    m_deviceManager = new DeviceManager(this);
    m_actionQueue = new DeviceActionQueue(this);

    if (network == Network::CallerThread) {
        m_connectionManager = new ConnectionManager(this);
        return;
    }
    m_networkThread = new QThread(this);
    m_networkThread->setObjectName(QStringLiteral("networkThread"));
    // No parent here, because a QObject that has a parent cannot be moved to another thread.
    m_connectionManager = new ConnectionManager(nullptr);
    m_connectionManager->moveToThread(m_networkThread);
    // Goes with its thread, on its thread.
    connect(m_networkThread, &QThread::finished, m_connectionManager.data(), &QObject::deleteLater);
    m_networkThread->start(QThread::InheritPriority);
}

BaseServices::~BaseServices()
{
    // The network thread stops before the services the connection manager calls are deleted.
    stopNetwork();
    // The QPointer is null once the object is gone, and deleting null does nothing; with
    // CallerThread it is a child deleted here.
    delete m_connectionManager.data();
    // The reverse of the order they were made in.
    delete m_actionQueue;
    delete m_deviceManager;
    delete m_modelManager;
    delete m_foundDevices;
    delete m_configFiles;
}

void BaseServices::stopNetwork()
{
    // The thread is null with CallerThread, and an already stopped thread is skipped, so repeated
    // calls do nothing.
    if (m_networkThread && m_networkThread->isRunning()) {
        m_networkThread->quit();
        m_networkThread->wait();
    }
}

ConnectionManager* BaseServices::connectionManager() const
{
    return m_connectionManager;
}
