/*
 * Tests FoundDeviceModel, a list model over shared FoundDevice records, and ProxyFoundModel, which
 * filters it by one role's value. The fixture builds a fresh model holding two records, "Stage" at
 * row 0 and "Foyer" at row 1, and keeps its own pointers to them so tests can check that writes
 * through the model reach the same objects. The tests cover the seven role numbers and names,
 * reads outside the rows or roles, which roles setData accepts and the signals each write sends,
 * the proxy following selection changes, markDeviceAsAuthenticated, and clearing and refilling the
 * list.
 */
#include "founddevicemodel.h"
#include "proxyfoundmodel.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// The label starts equal to the name and newDmx is 7, so the expected values in roles_data depend
// on these defaults.
QSharedPointer<FoundDevice> record(const QString& name, const QString& sn)
{
    auto fd = QSharedPointer<FoundDevice>::create();
    fd->deviceName = name;
    fd->newLabel = name;
    fd->sn = sn;
    fd->newDmx = 7;
    return fd;
}

} // namespace

class TstFoundDeviceModel : public QObject {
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
    // The model is rebuilt in init and deleted in cleanup, so no test sees another test's writes.
    FoundDeviceModel* m_model = nullptr;
    // The test's own shares of the two records. clearThenAdd drops m_first to check that the model
    // also released its share.
    QSharedPointer<FoundDevice> m_first;
    QSharedPointer<FoundDevice> m_second;
};

void TstFoundDeviceModel::init()
{
    m_model = new FoundDeviceModel;
    m_first = record(QStringLiteral("Stage"), QStringLiteral("SN000001"));
    m_second = record(QStringLiteral("Foyer"), QStringLiteral("SN000002"));
    // The order of adding fixes the rows: Stage is row 0 and Foyer is row 1.
    m_model->addDevice(m_first);
    m_model->addDevice(m_second);
}

void TstFoundDeviceModel::cleanup()
{
    delete m_model;
    m_model = nullptr;
}

void TstFoundDeviceModel::roles_data()
{
    QTest::addColumn<int>("role");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QVariant>("value");

    // 257 is Qt::UserRole + 1, and the seven roles run on to 263. Each row reads row 1 (Foyer).
    // newConfiguration is an empty QString because record never sets it.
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

    // Exactly seven role names, so a new role has to be added to this table as well.
    QCOMPARE(m_model->roleNames().size(), 7);
    QCOMPARE(m_model->roleNames().value(role), name);
    const QVariant data = m_model->data(m_model->index(1), role);
    // The types are compared first because QVariant equality can convert between types. A string
    // "7" must not pass where the int 7 is expected.
    QCOMPARE(data.userType(), value.userType());
    QCOMPARE(data, value);
}

void TstFoundDeviceModel::dataOutsideRowsOrRoles()
{
    // DisplayRole is not served, and 256 and 264 lie just outside the 257..263 range.
    QVERIFY(!m_model->data(m_model->index(1), Qt::DisplayRole).isValid());
    QVERIFY(!m_model->data(m_model->index(1), 256).isValid());
    QVERIFY(!m_model->data(m_model->index(1), 264).isValid());
    // Row 2 is one past the last row, so the index is invalid and so is the data.
    QVERIFY(!m_model->data(m_model->index(2), FoundDeviceModel::DeviceName).isValid());
    QVERIFY(!m_model->data(QModelIndex(), FoundDeviceModel::DeviceName).isValid());
    // Reads outside the rows do not create rows.
    QCOMPARE(m_model->rowCount(), 2);
}

void TstFoundDeviceModel::setData_data()
{
    QTest::addColumn<int>("role");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("accepted");

    // Only the four user-editable roles accept writes. The name, the login state, the connection
    // state and DisplayRole are refused.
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

    QSignalSpy changed(m_model, &QAbstractItemModel::dataChanged);
    QSignalSpy selected(m_model, &FoundDeviceModel::selectedDeviceChanged);
    const QModelIndex idx = m_model->index(1);
    // Snapshot of all seven roles of row 1, so the test can show afterwards that only the written
    // role changed, or none if the write was refused.
    QMap<int, QVariant> before;
    for (int r = 257; r <= 263; ++r)
        before[r] = m_model->data(idx, r);

    QCOMPARE(m_model->setData(idx, value, role), accepted);

    for (int r = 257; r <= 263; ++r) {
        if (!(accepted && r == role))
            QCOMPARE(m_model->data(idx, r), before[r]);
    }
    // A write to row 1 must not touch row 0's record.
    QCOMPARE(m_first->newLabel, QStringLiteral("Stage"));
    if (!accepted) {
        QCOMPARE(changed.count(), 0);
        QCOMPARE(selected.count(), 0);
        return;
    }
    QCOMPARE(m_model->data(idx, role), value);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toModelIndex(), idx);
    QCOMPARE(changed.at(0).at(1).toModelIndex(), idx);
    // dataChanged names the single row as both corners and carries only the written role.
    QCOMPARE(changed.at(0).at(2).value<QVector<int>>(), QVector<int> {role});
    // selectedDeviceChanged is emitted only when the written role is IsSelected.
    QCOMPARE(selected.count(), role == FoundDeviceModel::IsSelected ? 1 : 0);
}

void TstFoundDeviceModel::setDataSignalsEveryWrite()
{
    QSignalSpy changed(m_model, &QAbstractItemModel::dataChanged);
    QSignalSpy selected(m_model, &FoundDeviceModel::selectedDeviceChanged);
    // The same value is written twice per role and every write still signals, giving 4 dataChanged
    // and 2 selectedDeviceChanged. No write is skipped for being equal to the old value.
    QVERIFY(m_model->setData(m_model->index(0), true, FoundDeviceModel::IsSelected));
    QVERIFY(m_model->setData(m_model->index(0), true, FoundDeviceModel::IsSelected));
    QVERIFY(m_model->setData(m_model->index(0), 5, FoundDeviceModel::NewDmx));
    QVERIFY(m_model->setData(m_model->index(0), 5, FoundDeviceModel::NewDmx));
    QCOMPARE(changed.count(), 4);
    QCOMPARE(selected.count(), 2);
    // The write lands in the shared record, not in a copy.
    QVERIFY(m_first->isSelected);
    QCOMPARE(m_first->newDmx, 5);
}

void TstFoundDeviceModel::setDataOutsideRows()
{
    QSignalSpy changed(m_model, &QAbstractItemModel::dataChanged);
    QVERIFY(!m_model->setData(m_model->index(2), true, FoundDeviceModel::IsSelected));
    QVERIFY(!m_model->setData(QModelIndex(), true, FoundDeviceModel::IsSelected));
    QCOMPARE(changed.count(), 0);
}

void TstFoundDeviceModel::filterFollowsSelection()
{
    // A third record, so the selected rows 0 and 2 have an unselected row between them.
    m_model->addDevice(record(QStringLiteral("Bar"), QStringLiteral("SN000003")));
    // The proxy keeps rows whose IsSelected data equals true. Nothing is selected yet.
    ProxyFoundModel proxy(m_model, FoundDeviceModel::IsSelected, true);
    QCOMPARE(proxy.rowCount(), 0);

    QVERIFY(m_model->setData(m_model->index(2), true, FoundDeviceModel::IsSelected));
    QCOMPARE(proxy.rowCount(), 1);
    QCOMPARE(proxy.mapToSource(proxy.index(0, 0)).row(), 2);

    QVERIFY(m_model->setData(m_model->index(0), true, FoundDeviceModel::IsSelected));
    QCOMPARE(proxy.rowCount(), 2);
    // The proxy keeps source order: row 0, selected later, maps before row 2.
    QCOMPARE(proxy.mapToSource(proxy.index(0, 0)).row(), 0);
    QCOMPARE(proxy.mapToSource(proxy.index(1, 0)).row(), 2);

    QVERIFY(m_model->setData(m_model->index(2), false, FoundDeviceModel::IsSelected));
    QCOMPARE(proxy.rowCount(), 1);
    QCOMPARE(proxy.mapToSource(proxy.index(0, 0)).row(), 0);

    // Other roles leave the filter alone.
    QVERIFY(m_model->setData(m_model->index(1), 9, FoundDeviceModel::NewDmx));
    QCOMPARE(proxy.rowCount(), 1);

    // After a clear, a record that is already selected when added appears in the proxy without any
    // setData. The filter is applied to inserted rows.
    m_model->clearDeviceList();
    QCOMPARE(proxy.rowCount(), 0);
    auto fresh = record(QStringLiteral("New"), QStringLiteral("SN000009"));
    fresh->isSelected = true;
    m_model->addDevice(fresh);
    QCOMPARE(proxy.rowCount(), 1);
}

void TstFoundDeviceModel::filterWithoutValue()
{
    // With a null filter value, both rows pass on NewDmx, which has data, and no row passes on
    // DisplayRole, which the model does not serve.
    ProxyFoundModel all(m_model, FoundDeviceModel::NewDmx, QVariant());
    QCOMPARE(all.rowCount(), 2);
    ProxyFoundModel none(m_model, Qt::DisplayRole, QVariant());
    QCOMPARE(none.rowCount(), 0);
    ProxyFoundModel byName(m_model, FoundDeviceModel::DeviceName, QStringLiteral("Foyer"));
    QCOMPARE(byName.rowCount(), 1);
}

void TstFoundDeviceModel::markDeviceAsAuthenticated()
{
    QSignalSpy changed(m_model, &QAbstractItemModel::dataChanged);
    // An unknown serial matches no row and sends no signal.
    m_model->markDeviceAsAuthenticated("SN999999");
    QCOMPARE(changed.count(), 0);

    // The flags are set directly on the shared record. markDeviceAsAuthenticated only announces
    // row 1 with ConnectionStatus then LoggedIn, and data then reads the new value.
    m_second->loggedIn = true;
    m_second->connectionStatus = true;
    m_model->markDeviceAsAuthenticated("SN000002");
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toModelIndex().row(), 1);
    QCOMPARE(changed.at(0).at(1).toModelIndex().row(), 1);
    QCOMPARE(changed.at(0).at(2).value<QVector<int>>(),
        (QVector<int> {FoundDeviceModel::ConnectionStatus, FoundDeviceModel::LoggedIn}));
    QCOMPARE(m_model->data(m_model->index(1), FoundDeviceModel::LoggedIn), QVariant(true));
}

void TstFoundDeviceModel::clearThenAdd()
{
    // The weak pointer becomes null only when both the test's share and the model's share are
    // gone.
    QWeakPointer<FoundDevice> weakFirst = m_first;
    m_first.reset();
    // Clearing sends a single modelReset rather than one removal per row.
    QSignalSpy reset(m_model, &QAbstractItemModel::modelReset);
    m_model->clearDeviceList();
    QCOMPARE(reset.count(), 1);
    QCOMPARE(m_model->rowCount(), 0);
    // The model let go of its share.
    QVERIFY(weakFirst.isNull());

    QSignalSpy inserted(m_model, &QAbstractItemModel::rowsInserted);
    m_model->addDevice(record(QStringLiteral("Bar"), QStringLiteral("SN000003")));
    QCOMPARE(m_model->rowCount(), 1);
    QCOMPARE(inserted.count(), 1);
    // The arguments of rowsInserted are parent, first and last. Both first and last are 0 for the
    // single new row.
    QCOMPARE(inserted.at(0).at(1).toInt(), 0);
    QCOMPARE(inserted.at(0).at(2).toInt(), 0);
    QCOMPARE(m_model->data(m_model->index(0), FoundDeviceModel::DeviceName), QVariant(QStringLiteral("Bar")));
}

QTEST_GUILESS_MAIN(TstFoundDeviceModel)
#include "tst_founddevicemodel.moc"
