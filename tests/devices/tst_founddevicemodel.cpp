#include "founddevicemodel.h"
#include "proxyfoundmodel.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

QSharedPointer<FoundDevice> record(const QString& name, const QString& sn)
{
    auto fd = QSharedPointer<FoundDevice>::create();
    fd->deviceName = name;
    fd->newLabel = name;
    fd->sn = sn;
    fd->newDmx = 7;
    return fd;
}

}

class TstFoundDeviceModel : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void roles_data();
    void roles();
    void dataOutsideRowsOrRoles();
    void setData_data();
    void setData();
    void setDataSignalsEveryWrite();
    void setDataOutsideRows();
    void filterFollowsSelection();
    void filterWithoutValue();
    void markDeviceAsAuthenticated();
    void clearThenAdd();

private:
    FoundDeviceModel* model = nullptr;
    QSharedPointer<FoundDevice> first;
    QSharedPointer<FoundDevice> second;
};

void TstFoundDeviceModel::init()
{
    model = new FoundDeviceModel;
    first = record(QStringLiteral("Stage"), QStringLiteral("SN000001"));
    second = record(QStringLiteral("Foyer"), QStringLiteral("SN000002"));
    model->addDevice(first);
    model->addDevice(second);
}

void TstFoundDeviceModel::cleanup()
{
    delete model;
    model = nullptr;
}

void TstFoundDeviceModel::roles_data()
{
    QTest::addColumn<int>("role");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QVariant>("value");

    QTest::newRow("deviceName") << 257 << QByteArray("deviceName") << QVariant(QStringLiteral("Foyer"));
    QTest::newRow("newConfiguration") << 258 << QByteArray("newConfiguration") << QVariant(QString());
    QTest::newRow("newLabel") << 259 << QByteArray("newLabel") << QVariant(QStringLiteral("Foyer"));
    QTest::newRow("newDmx") << 260 << QByteArray("newDmx") << QVariant(7);
    QTest::newRow("loggedIn") << 261 << QByteArray("loggedIn") << QVariant(false);
    QTest::newRow("connectionStatus") << 262 << QByteArray("connectionStatus") << QVariant(false);
    QTest::newRow("isSelected") << 263 << QByteArray("isSelected") << QVariant(false);
}

void TstFoundDeviceModel::roles()
{
    QFETCH(int, role);
    QFETCH(QByteArray, name);
    QFETCH(QVariant, value);

    QCOMPARE(model->roleNames().size(), 7);
    QCOMPARE(model->roleNames().value(role), name);
    const QVariant data = model->data(model->index(1), role);
    QCOMPARE(data.userType(), value.userType());
    QCOMPARE(data, value);
}

void TstFoundDeviceModel::dataOutsideRowsOrRoles()
{
    QVERIFY(!model->data(model->index(1), Qt::DisplayRole).isValid());
    QVERIFY(!model->data(model->index(1), 256).isValid());
    QVERIFY(!model->data(model->index(1), 264).isValid());
    QVERIFY(!model->data(model->index(2), FoundDeviceModel::DeviceName).isValid());
    QVERIFY(!model->data(QModelIndex(), FoundDeviceModel::DeviceName).isValid());
    QCOMPARE(model->rowCount(), 2);
}

void TstFoundDeviceModel::setData_data()
{
    QTest::addColumn<int>("role");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("newConfiguration") << 258 << QVariant(QStringLiteral("Foyer show")) << true;
    QTest::newRow("newLabel") << 259 << QVariant(QStringLiteral("Bar")) << true;
    QTest::newRow("newDmx") << 260 << QVariant(200) << true;
    QTest::newRow("isSelected") << 263 << QVariant(true) << true;
    QTest::newRow("deviceName refused") << 257 << QVariant(QStringLiteral("Other")) << false;
    QTest::newRow("loggedIn refused") << 261 << QVariant(true) << false;
    QTest::newRow("connectionStatus refused") << 262 << QVariant(true) << false;
    QTest::newRow("display role refused") << int(Qt::DisplayRole) << QVariant(QStringLiteral("x")) << false;
}

void TstFoundDeviceModel::setData()
{
    QFETCH(int, role);
    QFETCH(QVariant, value);
    QFETCH(bool, accepted);

    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    QSignalSpy selected(model, &FoundDeviceModel::selectedDeviceChanged);
    const QModelIndex idx = model->index(1);
    QMap<int, QVariant> before;
    for (int r = 257; r <= 263; ++r)
        before[r] = model->data(idx, r);

    QCOMPARE(model->setData(idx, value, role), accepted);

    for (int r = 257; r <= 263; ++r) {
        if (!(accepted && r == role))
            QCOMPARE(model->data(idx, r), before[r]);
    }
    QCOMPARE(first->newLabel, QStringLiteral("Stage"));
    if (!accepted) {
        QCOMPARE(changed.count(), 0);
        QCOMPARE(selected.count(), 0);
        return;
    }
    QCOMPARE(model->data(idx, role), value);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toModelIndex(), idx);
    QCOMPARE(changed.at(0).at(1).toModelIndex(), idx);
    QCOMPARE(changed.at(0).at(2).value<QVector<int>>(), QVector<int>{role});
    QCOMPARE(selected.count(), role == FoundDeviceModel::IsSelected ? 1 : 0);
}

void TstFoundDeviceModel::setDataSignalsEveryWrite()
{
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    QSignalSpy selected(model, &FoundDeviceModel::selectedDeviceChanged);
    QVERIFY(model->setData(model->index(0), true, FoundDeviceModel::IsSelected));
    QVERIFY(model->setData(model->index(0), true, FoundDeviceModel::IsSelected));
    QVERIFY(model->setData(model->index(0), 5, FoundDeviceModel::NewDmx));
    QVERIFY(model->setData(model->index(0), 5, FoundDeviceModel::NewDmx));
    QCOMPARE(changed.count(), 4);
    QCOMPARE(selected.count(), 2);
    // The write lands in the shared record, not in a copy.
    QVERIFY(first->isSelected);
    QCOMPARE(first->newDmx, 5);
}

void TstFoundDeviceModel::setDataOutsideRows()
{
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    QVERIFY(!model->setData(model->index(2), true, FoundDeviceModel::IsSelected));
    QVERIFY(!model->setData(QModelIndex(), true, FoundDeviceModel::IsSelected));
    QCOMPARE(changed.count(), 0);
}

void TstFoundDeviceModel::filterFollowsSelection()
{
    model->addDevice(record(QStringLiteral("Bar"), QStringLiteral("SN000003")));
    ProxyFoundModel proxy(model, FoundDeviceModel::IsSelected, true);
    QCOMPARE(proxy.rowCount(), 0);

    QVERIFY(model->setData(model->index(2), true, FoundDeviceModel::IsSelected));
    QCOMPARE(proxy.rowCount(), 1);
    QCOMPARE(proxy.mapToSource(proxy.index(0, 0)).row(), 2);

    QVERIFY(model->setData(model->index(0), true, FoundDeviceModel::IsSelected));
    QCOMPARE(proxy.rowCount(), 2);
    QCOMPARE(proxy.mapToSource(proxy.index(0, 0)).row(), 0);
    QCOMPARE(proxy.mapToSource(proxy.index(1, 0)).row(), 2);

    QVERIFY(model->setData(model->index(2), false, FoundDeviceModel::IsSelected));
    QCOMPARE(proxy.rowCount(), 1);
    QCOMPARE(proxy.mapToSource(proxy.index(0, 0)).row(), 0);

    // Other roles leave the filter alone.
    QVERIFY(model->setData(model->index(1), 9, FoundDeviceModel::NewDmx));
    QCOMPARE(proxy.rowCount(), 1);

    model->clearDeviceList();
    QCOMPARE(proxy.rowCount(), 0);
    auto fresh = record(QStringLiteral("New"), QStringLiteral("SN000009"));
    fresh->isSelected = true;
    model->addDevice(fresh);
    QCOMPARE(proxy.rowCount(), 1);
}

void TstFoundDeviceModel::filterWithoutValue()
{
    ProxyFoundModel all(model, FoundDeviceModel::NewDmx, QVariant());
    QCOMPARE(all.rowCount(), 2);
    ProxyFoundModel none(model, Qt::DisplayRole, QVariant());
    QCOMPARE(none.rowCount(), 0);
    ProxyFoundModel byName(model, FoundDeviceModel::DeviceName, QStringLiteral("Foyer"));
    QCOMPARE(byName.rowCount(), 1);
}

void TstFoundDeviceModel::markDeviceAsAuthenticated()
{
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    model->markDeviceAsAuthenticated("SN999999");
    QCOMPARE(changed.count(), 0);

    second->loggedIn = true;
    second->connectionStatus = true;
    model->markDeviceAsAuthenticated("SN000002");
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toModelIndex().row(), 1);
    QCOMPARE(changed.at(0).at(1).toModelIndex().row(), 1);
    QCOMPARE(changed.at(0).at(2).value<QVector<int>>(),
        (QVector<int>{FoundDeviceModel::ConnectionStatus, FoundDeviceModel::LoggedIn}));
    QCOMPARE(model->data(model->index(1), FoundDeviceModel::LoggedIn), QVariant(true));
}

void TstFoundDeviceModel::clearThenAdd()
{
    QWeakPointer<FoundDevice> weakFirst = first;
    first.reset();
    QSignalSpy reset(model, &QAbstractItemModel::modelReset);
    model->clearDeviceList();
    QCOMPARE(reset.count(), 1);
    QCOMPARE(model->rowCount(), 0);
    // The model let go of its share.
    QVERIFY(weakFirst.isNull());

    QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
    model->addDevice(record(QStringLiteral("Bar"), QStringLiteral("SN000003")));
    QCOMPARE(model->rowCount(), 1);
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(inserted.at(0).at(1).toInt(), 0);
    QCOMPARE(inserted.at(0).at(2).toInt(), 0);
    QCOMPARE(model->data(model->index(0), FoundDeviceModel::DeviceName), QVariant(QStringLiteral("Bar")));
}

QTEST_GUILESS_MAIN(TstFoundDeviceModel)
#include "tst_founddevicemodel.moc"
