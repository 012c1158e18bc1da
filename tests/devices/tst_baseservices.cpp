// The services of the network and device layer are made in one place, found through instance()
// while they live, and torn down with the network thread stopped first.
#include "baseservices.h"
#include "configfileslist.h"
#include "connectionmanager.h"
#include "deviceactionqueue.h"
#include "devicemanager.h"
#include "founddevicemodel.h"
#include "modelmanager.h"

#include <QPointer>
#include <QThread>
#include <QtTest>

#include <memory>

class TestBaseServices : public QObject {
    Q_OBJECT

    static bool noneShared()
    {
        return !ConfigFilesList::instance() && !FoundDeviceModel::instance() && !ModelManager::instance()
            && !DeviceManager::instance() && !DeviceActionQueue::instance() && !ConnectionManager::instance();
    }

private slots:
    void askingMakesNothing()
    {
        QVERIFY(noneShared());
        QVERIFY(noneShared());
    }

    void madeInOnePlace_data()
    {
        QTest::addColumn<bool>("ownThread");
        QTest::newRow("network thread") << true;
        QTest::newRow("caller's thread") << false;
    }
    void madeInOnePlace()
    {
        QFETCH(bool, ownThread);
        QPointer<QThread> network;
        QPointer<ConnectionManager> connection;
        QPointer<DeviceManager> devices;
        {
            BaseServices services(ownThread ? BaseServices::Network::OwnThread : BaseServices::Network::CallerThread);
            QCOMPARE(ConfigFilesList::instance(), services.configFiles());
            QCOMPARE(FoundDeviceModel::instance(), services.foundDevices());
            QCOMPARE(ModelManager::instance(), services.modelManager());
            QCOMPARE(DeviceManager::instance(), services.deviceManager());
            QCOMPARE(DeviceActionQueue::instance(), services.actionQueue());
            QCOMPARE(ConnectionManager::instance(), services.connectionManager());
            // The model manager hands the very same models to the device list.
            QCOMPARE(services.modelManager()->getConfigFiles(), services.configFiles());
            QCOMPARE(services.modelManager()->getFoundDevices(), services.foundDevices());

            // GUI-side services live on this thread with the services as parent.
            for (QObject* o : std::initializer_list<QObject*> {services.configFiles(), services.foundDevices(),
                     services.modelManager(), services.deviceManager(), services.actionQueue()}) {
                QCOMPARE(o->parent(), &services);
                QCOMPARE(o->thread(), QThread::currentThread());
            }
            network = services.networkThread();
            connection = services.connectionManager();
            devices = services.deviceManager();
            if (ownThread) {
                QVERIFY(network && network->isRunning());
                QCOMPARE(connection->thread(), network.data());
                QVERIFY(!connection->parent());
                // The connection manager answers on its thread.
                QThread* seen = nullptr;
                QMetaObject::invokeMethod(
                    connection, [&seen] { seen = QThread::currentThread(); }, Qt::BlockingQueuedConnection);
                QCOMPARE(seen, network.data());
            } else {
                QVERIFY(!network);
                QCOMPARE(connection->thread(), QThread::currentThread());
            }
        }
        QVERIFY(!network && !connection && !devices);
        QVERIFY(noneShared());
    }

    // A second set made while the first lives does not take over the shared names.
    void firstMadeIsShared()
    {
        BaseServices first(BaseServices::Network::CallerThread);
        {
            BaseServices second(BaseServices::Network::CallerThread);
            QCOMPARE(DeviceManager::instance(), first.deviceManager());
            QCOMPARE(ConnectionManager::instance(), first.connectionManager());
        }
        QCOMPARE(ConfigFilesList::instance(), first.configFiles());
    }

    // Stopping the network leaves the GUI-side services usable and can be repeated.
    void stopNetworkTwice()
    {
        BaseServices services;
        QPointer<ConnectionManager> connection = services.connectionManager();
        services.stopNetwork();
        QVERIFY(!services.networkThread()->isRunning());
        QVERIFY(!connection);
        services.stopNetwork();
        QCOMPARE(services.deviceManager()->selectedDevices().size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestBaseServices)
#include "tst_baseservices.moc"
