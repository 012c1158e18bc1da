/*
 * Checks one Device record on its own: what construction from a discovery answer fills in, and
 * that its found-device entry is one shared object written by both the record and the model. It
 * also covers how the network configuration is first set and later updated, and that the
 * configuration and file lists are owned by the device. The last test checks that registering the
 * meta-types makes the device types known by name.
 */
#include "basetypes.h"
#include "device.h"
#include "devicefiles.h"
#include "devicenetworkconfiguration.h"

#include <QPointer>
#include <QtTest>

class TestDevice : public QObject {
    Q_OBJECT
private slots:
    void createdFromDiscovery()
    {
        Device device("Stage", "Stage", "SN000007", "198.18.0.10");
        // foundDevice() hands out a shared pointer to the same entry, so this write is what the
        // later check of newDmx reads back through a second call.
        device.foundDevice()->newDmx = 7;
        const auto fd = device.foundDevice();
        QCOMPARE(device.deviceName(), QStringLiteral("Stage"));
        QCOMPARE(fd->newLabel, QStringLiteral("Stage"));
        QCOMPARE(device.sn(), QStringLiteral("SN000007"));
        QCOMPARE(device.ip(), QStringLiteral("198.18.0.10"));
        QCOMPARE(fd->newDmx, 7);
        QVERIFY(fd->newConfiguration.isEmpty());
        QVERIFY(!fd->connectionStatus && !fd->loggedIn && !fd->isSelected);
        QCOMPARE(device.udpControlPort(), quint16(0));
        QVERIFY(!device.networkConfiguration());
        // The plain and background file lists are two separate objects made by the constructor;
        // the path stays empty until a request sets it.
        QVERIFY(device.files() && device.backgroundFiles() && device.files() != device.backgroundFiles());
        QCOMPARE(device.files()->parent(), &device);
        QVERIFY(device.files()->path().isEmpty());
    }

    void foundDeviceIsShared()
    {
        Device device("A", "A", "1", "h");
        QSharedPointer<FoundDevice> modelSide = device.foundDevice();
        modelSide->isSelected = true;
        device.setLoggedIn(true);
        device.setConnectionStatus(true);
        QVERIFY(device.foundDevice()->isSelected);
        QVERIFY(modelSide->loggedIn && modelSide->connectionStatus);
        QVERIFY(device.isLoggedIn());
        QCOMPARE(device.foundDevice().data(), modelSide.data());
    }

    void firstReceivedConfigurationKept()
    {
        Device device("A", "A", "1", "h");
        // Only updateNetworkConfiguration signals; the two set calls below must leave this spy at
        // zero.
        QSignalSpy updated(&device, &Device::networkConfigurationUpdated);
        device.setNetworkConfiguration("10.0.0.5", 16, "10.0.0.1", false);
        // A configuration already exists, so this second set changes nothing and the first
        // answer's values stay.
        device.setNetworkConfiguration("10.0.0.9", 8, "10.0.0.2", true);
        auto* cfg = device.networkConfiguration();
        QVERIFY(cfg);
        QCOMPARE(cfg->ip(), QStringLiteral("10.0.0.5"));
        QCOMPARE(cfg->mask(), 16u);
        QCOMPARE(cfg->gw(), QStringLiteral("10.0.0.1"));
        QCOMPARE(cfg->dhcp(), false);
        QCOMPARE(updated.count(), 0);
    }

    void updateOverwritesAndSignalsOnce()
    {
        Device device("A", "A", "1", "h");
        device.setNetworkConfiguration("10.0.0.5", 16, "10.0.0.1", false);
        QStringList seen;
        connect(&device, &Device::networkConfigurationUpdated, this, [&] {
            // All four values are in place when the signal arrives.
            auto* c = device.networkConfiguration();
            // The expected text shows dhcp true as 1.
            seen << QString("%1/%2 %3 %4").arg(c->ip()).arg(c->mask()).arg(c->gw()).arg(c->dhcp());
        });
        device.updateNetworkConfiguration("192.168.5.7", 24, "192.168.5.1", true);
        QCOMPARE(seen, QStringList {"192.168.5.7/24 192.168.5.1 1"});
    }

    void updateBeforeAnyReplyKeepsUserSettings()
    {
        Device device("A", "A", "1", "h");
        QSignalSpy updated(&device, &Device::networkConfigurationUpdated);
        // With no configuration yet, the update makes one from the given values and still emits
        // exactly once.
        device.updateNetworkConfiguration("192.168.5.7", 20, "192.168.5.1", false);
        QVERIFY(device.networkConfiguration());
        QCOMPARE(device.networkConfiguration()->ip(), QStringLiteral("192.168.5.7"));
        QCOMPARE(device.networkConfiguration()->mask(), 20u);
        QCOMPARE(updated.count(), 1);
    }

    void configurationDefaults()
    {
        DeviceNetworkConfiguration c;
        QCOMPARE(c.ip(), QStringLiteral("192.168.1.2"));
        QCOMPARE(c.gw(), QStringLiteral("192.168.1.1"));
        QCOMPARE(c.mask(), 24u);
        QCOMPARE(c.dhcp(), true);
    }

    void configurationGoesWithDevice()
    {
        // QPointer turns null when its object is deleted, which is how leaving the scope proves
        // the device owned both objects.
        QPointer<DeviceNetworkConfiguration> cfg;
        QPointer<DeviceFiles> files;
        {
            Device device("A", "A", "1", "h");
            device.setNetworkConfiguration("1.2.3.4", 8, "1.2.3.1", false);
            cfg = device.networkConfiguration();
            files = device.files();
        }
        QVERIFY(!cfg);
        QVERIFY(!files);
    }

    void typesRegisteredByName()
    {
        // Registering first lets QMetaType find these names, the types carried by signals and read
        // back through QSignalSpy elsewhere.
        BaseTypes::registerMetaTypes();
        QVERIFY(QMetaType::type("QSharedPointer<FoundDevice>") != QMetaType::UnknownType);
        QVERIFY(QMetaType::type("Device*") != QMetaType::UnknownType);
        QVERIFY(QMetaType::type("QVector<Device*>") != QMetaType::UnknownType);
        QVERIFY(QMetaType::type("QVector<QByteArray>") != QMetaType::UnknownType);
    }
};

QTEST_GUILESS_MAIN(TestDevice)
#include "tst_device.moc"
