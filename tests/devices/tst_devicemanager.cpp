/*
 * Drives a DeviceManager together with its FoundDeviceModel. Each test makes both fresh under one
 * owner and feeds them Device records through addNewDevice, then waits for the model, which takes
 * a new row one pass of the event loop later. Rows are ticked through the model's IsSelected role,
 * and the tests check what the manager emits for the selection and how it looks records up by
 * serial and by address. They also check how network settings and paths are stored, and that
 * clearing or logging in from another thread changes the model on the GUI thread only.
 */
#include "device.h"
#include "devicefiles.h"
#include "devicemanager.h"
#include "devicenetworkconfiguration.h"
#include "founddevicemodel.h"
#include "proxyfoundmodel.h"

#include "basetypes.h"

#include <QPointer>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

using Triple = std::tuple<QString, QString, QString>;
using Pair = QPair<QString, QString>;

// Slots run in declaration order; init and cleanup wrap each test so no record or selection
// carries over.
class TstDeviceManager : public QObject {
    Q_OBJECT
private slots:
    // Registers the meta-types once, so QSignalSpy can hand back QVector<Triple>, QVector<Pair>
    // and QVector<Device*> through value<>().
    void initTestCase();
    void init();
    void cleanup();

    void duplicateSerialGivesOneRecord();
    void selectionWalks();
    void findUnauthenticatedDevice();
    void loginStateOfSelection_data();
    void loginStateOfSelection();
    void lookupsStayInStep();
    void networkConfigurationTwice();
    void trailingSlash_data();
    void trailingSlash();
    void removeAllDevices();
    void callsFromNetworkThread();
    void networkButtonOpensDialog();
    void updatedNetworkIsForwarded();

private:
    Device* add(const QString& name, const QString& sn, const QString& ip);
    void select(int row, bool on = true);

    // Parent of the model and the manager; cleanup deletes it, and with it both, before the next
    // init makes new ones.
    QObject* m_owner = nullptr;
    DeviceManager* m_manager = nullptr;
    FoundDeviceModel* m_model = nullptr;
};

void TstDeviceManager::initTestCase()
{
    BaseTypes::registerMetaTypes();
}

void TstDeviceManager::init()
{
    // A fresh model and manager per test, made in the services' order: both go with their owner.
    m_owner = new QObject;
    m_model = new FoundDeviceModel(m_owner);
    m_manager = new DeviceManager(m_owner);
    // Both checks confirm the shared lookups point at this test's objects, not at those deleted
    // with the last owner.
    QCOMPARE(FoundDeviceModel::instance(), m_model);
    QCOMPARE(DeviceManager::instance(), m_manager);
}

void TstDeviceManager::cleanup()
{
    delete m_owner;
    m_owner = nullptr;
}

// Notes the row count first so the wait asks for exactly one new row. A timeout only warns,
// because QVERIFY returns from the function it is in and add must return the device.
Device* TstDeviceManager::add(const QString& name, const QString& sn, const QString& ip)
{
    auto* device = new Device(name, name, sn, ip);
    const int rows = m_model->rowCount();
    m_manager->addNewDevice(device);
    // The model follows one pass of the event loop later.
    if (!QTest::qWaitFor([&] { return m_model->rowCount() == rows + 1; }))
        qWarning("the model did not get the new row");
    return device;
}

void TstDeviceManager::select(int row, bool on)
{
    // Ticks or unticks a row through the model's IsSelected role; a failed setData is recorded,
    // but the calling test goes on.
    QVERIFY(m_model->setData(m_model->index(row), on, FoundDeviceModel::IsSelected));
}

void TstDeviceManager::duplicateSerialGivesOneRecord()
{
    Device* first = add(QStringLiteral("Stage"), QStringLiteral("SN000001"), QStringLiteral("198.18.0.10"));
    // Same serial as the first, different address: held in a QPointer to see whether the manager
    // kept or deleted it.
    QPointer<Device> second = new Device(
        QStringLiteral("Stage"), QStringLiteral("Stage"), QStringLiteral("SN000001"), QStringLiteral("198.18.0.11"));
    m_manager->addNewDevice(second);
    QVERIFY(second.isNull()); // the second answer is dropped
    // The duplicate is already deleted when addNewDevice returns; processing events lets any late
    // model change in before the row count is read, which must stay 1.
    QCoreApplication::processEvents();
    QCOMPARE(m_model->rowCount(), 1);
    QCOMPARE(m_manager->deviceBySn("SN000001"), first);
    // The record keeps the address of the first answer.
    QCOMPARE(first->ip(), QStringLiteral("198.18.0.10"));
    QVERIFY(!m_manager->deviceBySn("SN000002"));

    // Shared, not copied: a tick in the model is seen by the record.
    select(0);
    QVERIFY(first->foundDevice()->isSelected);
    QCOMPARE(m_manager->selectedDevices(), QVector<Device*> {first});
}

void TstDeviceManager::selectionWalks()
{
    Device* a = add(QStringLiteral("A"), QStringLiteral("SN00000A"), QStringLiteral("198.18.0.1"));
    Device* b = add(QStringLiteral("B"), QStringLiteral("SN00000B"), QStringLiteral("198.18.0.2"));
    Device* c = add(QStringLiteral("C"), QStringLiteral("SN00000C"), QStringLiteral("198.18.0.3"));
    // B only sits between A and C, so the selection, rows 0 and 2, is not contiguous.
    Q_UNUSED(b);
    select(0);
    select(2);
    // A is logged in and selected, C is selected only; each walk below shows which of them it
    // takes.
    m_manager->markDeviceAsAuthenticated("SN00000A");
    QVERIFY(a->isLoggedIn());

    QSignalSpy login(m_manager, &DeviceManager::logToRequested);
    QSignalSpy password(m_manager, &DeviceManager::changePasswordRequested);
    QSignalSpy reboot(m_manager, &DeviceManager::rebootRequested);
    QSignalSpy upload(m_manager, &DeviceManager::uploadFilesRequested);

    m_manager->logToSelectedDevices();
    m_manager->changePasswordOfSelectedDevices();
    m_manager->rebootSelectedDevices();
    m_manager->uploadToSelectedDevices();

    QCOMPARE(login.count(), 1);
    // Login skips the already logged-in A, so only C goes out, as name, serial and address.
    QCOMPARE(login.at(0).at(0).value<QVector<Triple>>(),
        QVector<Triple> {Triple(QStringLiteral("C"), QStringLiteral("SN00000C"), QStringLiteral("198.18.0.3"))});
    QCOMPARE(password.count(), 1);
    // Password change takes every selected player, logged in or not, as name and address, in row
    // order.
    QCOMPARE(password.at(0).at(0).value<QVector<Pair>>(),
        (QVector<Pair> {Pair(QStringLiteral("A"), QStringLiteral("198.18.0.1")),
            Pair(QStringLiteral("C"), QStringLiteral("198.18.0.3"))}));
    QCOMPARE(reboot.count(), 1);
    QCOMPARE(reboot.at(0).at(0).value<QVector<QString>>(),
        (QVector<QString> {QStringLiteral("198.18.0.1"), QStringLiteral("198.18.0.3")}));
    QCOMPARE(upload.count(), 1);
    // Upload and the selection list carry the records themselves, A before C.
    QCOMPARE(upload.at(0).at(0).value<QVector<Device*>>(), (QVector<Device*> {a, c}));
    QCOMPARE(m_manager->selectedDevices(), (QVector<Device*> {a, c}));

    // Nothing selected: every walk still answers, with an empty list.
    select(0, false);
    select(2, false);
    m_manager->logToSelectedDevices();
    m_manager->rebootSelectedDevices();
    QCOMPARE(login.count(), 2);
    QVERIFY(login.at(1).at(0).value<QVector<Triple>>().isEmpty());
    QVERIFY(reboot.at(1).at(0).value<QVector<QString>>().isEmpty());
}

void TstDeviceManager::findUnauthenticatedDevice()
{
    add(QStringLiteral("A"), QStringLiteral("SN00000A"), QStringLiteral("198.18.0.1"));
    add(QStringLiteral("B"), QStringLiteral("SN00000B"), QStringLiteral("198.18.0.2"));

    // Both flags are recorded in the order they arrive.
    QList<QPair<QString, bool>> seen;
    // The lambdas append in emission order, so a list of exactly two pairs also proves each call
    // emits each signal once.
    connect(m_manager, &DeviceManager::selectedDevicesAuthenticated, this, [&](bool v) {
        seen.append({QStringLiteral("authenticated"), v});
    });
    connect(m_manager, &DeviceManager::anyUnauthenticatedDeviceSelected, this, [&](bool v) {
        seen.append({QStringLiteral("unauthenticated"), v});
    });
    // Compares with the authenticated flag first, then clears, so each step is judged on its own
    // emissions.
    auto expect = [&](bool authenticated, bool unauthenticated) {
        const QList<QPair<QString, bool>> pair {
            {QStringLiteral("authenticated"), authenticated}, {QStringLiteral("unauthenticated"), unauthenticated}};
        QCOMPARE(seen, pair);
        seen.clear();
    };

    m_manager->findUnauthenticatedDevice();
    // Nothing ticked: both flags are false, so an empty selection does not count as all logged in.
    expect(false, false);

    select(1); // a selection change re-evaluates by itself
    expect(false, true);

    m_manager->markDeviceAsAuthenticated("SN00000B");
    // Marking B alone did not emit, or expect would see four entries; the explicit call reports
    // B's new state.
    m_manager->findUnauthenticatedDevice();
    expect(true, false);

    select(0);
    expect(false, true);
    m_manager->markDeviceAsAuthenticated("SN00000A");
    m_manager->findUnauthenticatedDevice();
    expect(true, false);

    select(0, false);
    select(1, false);
    // Unticking emits re-evaluations of its own; they are cleared so only the last call is
    // checked.
    seen.clear();
    m_manager->findUnauthenticatedDevice();
    expect(false, false);
}

void TstDeviceManager::loginStateOfSelection_data()
{
    // Steps: +X adds player X, sN / uN tick / untick row N, lX logs X in on this thread, tX from another
    // thread (checked before the model repaints the row), c starts a new search.
    QTest::addColumn<QString>("steps");
    QTest::addColumn<bool>("authenticated");
    QTest::addColumn<bool>("unauthenticated");
    QTest::newRow("nothing selected") << "+A +B" << false << false;
    QTest::newRow("one waiting") << "+A +B s1" << false << true;
    // s0 twice leaves A ticked, u0 unticks it, so only the logged-in B is left and all are
    // authenticated.
    QTest::newRow("ticked twice, unticked once") << "+A +B s0 s0 s1 lB u0" << true << false;
    QTest::newRow("unticked twice") << "+A +B s0 u0 u0 s1" << false << true;
    QTest::newRow("logged in before ticked") << "+A +B lA s0" << true << false;
    QTest::newRow("login of an unticked player") << "+A +B s0 lB" << false << true;
    QTest::newRow("the waiting one unticked") << "+A +B lA s0 s1 u1" << true << false;
    QTest::newRow("login from the network thread") << "+A +B s0 s1 lA tB" << true << false;
    // Logging A in twice does nothing for B, which is still waiting.
    QTest::newRow("second login of the same player") << "+A +B s0 s1 lA lA" << false << true;
    // After c, A comes back unticked, so nothing is selected.
    QTest::newRow("new search forgets") << "+A +B s0 s1 c +A" << false << false;
    QTest::newRow("new search, same player again") << "+A s0 lA c +A s0" << false << true;
    // After c, B is added first and so takes row 0; s1 then ticks A, which is logged in.
    QTest::newRow("new search, logged in again") << "+A +B s1 c +B +A s1 lA" << true << false;
}

void TstDeviceManager::loginStateOfSelection()
{
    QFETCH(QString, steps);
    QFETCH(bool, authenticated);
    QFETCH(bool, unauthenticated);
    QVector<Device*> added;
    for (const QString& step : steps.split(QLatin1Char(' '))) {
        const QChar op = step.at(0);
        const QString arg = step.mid(1);
        const QByteArray sn = "SN0000" + arg.toLatin1();
        if (op == QLatin1Char('+')) {
            added.append(
                add(arg, QString::fromLatin1(sn), QStringLiteral("198.18.0.") + QString::number(arg.at(0).unicode())));
        } else if (op == QLatin1Char('s') || op == QLatin1Char('u')) {
            select(arg.toInt(), op == QLatin1Char('s'));
        } else if (op == QLatin1Char('l')) {
            m_manager->markDeviceAsAuthenticated(sn);
        } else if (op == QLatin1Char('t')) {
            Device* device = m_manager->deviceBySn(sn);
            QVERIFY(device);
            // The worker calls straight into the manager from its own thread; the record's login
            // is then waited for with the event loop running.
            QThread* worker = QThread::create([&] { m_manager->markDeviceAsAuthenticated(sn); });
            worker->start();
            QVERIFY(worker->wait(5000));
            delete worker;
            QTRY_VERIFY(device->isLoggedIn());
        } else if (op == QLatin1Char('c')) {
            m_manager->removeAllDevices();
            // The model empties later than the manager's list, so wait for it before the next add.
            QTRY_COMPARE(m_model->rowCount(), 0);
        }
    }
    // Spies made only now see just the final call, which must emit each flag exactly once.
    QSignalSpy all(m_manager, &DeviceManager::selectedDevicesAuthenticated);
    QSignalSpy any(m_manager, &DeviceManager::anyUnauthenticatedDeviceSelected);
    m_manager->findUnauthenticatedDevice();
    QCOMPARE(all.count(), 1);
    QCOMPARE(any.count(), 1);
    QCOMPARE(all.at(0).at(0).toBool(), authenticated);
    QCOMPARE(any.at(0).at(0).toBool(), unauthenticated);
}

void TstDeviceManager::lookupsStayInStep()
{
    // Enough players that a stale index would point at the wrong record; two share an address.
    QVector<Device*> devices;
    for (int i = 0; i < 300; ++i) {
        const QString ip
            = i == 299 ? QStringLiteral("198.18.1.7") : QStringLiteral("198.18.%1.%2").arg(i / 250).arg(i % 250);
        auto* device = new Device(QStringLiteral("P%1").arg(i), QStringLiteral("P%1").arg(i),
            QStringLiteral("S%1").arg(i, 7, 10, QLatin1Char('0')), ip);
        m_manager->addNewDevice(device);
        devices.append(device);
    }
    QTRY_COMPARE(m_model->rowCount(), 300);
    // Stops before 299, whose address lookup returns player 257.
    for (int i = 0; i < 299; ++i) {
        QCOMPARE(
            m_manager->deviceBySn(QStringLiteral("S%1").arg(i, 7, 10, QLatin1Char('0')).toLatin1()), devices.at(i));
        QCOMPARE(m_manager->deviceByHost(devices.at(i)->ip()), devices.at(i));
    }
    // The first record at an address is the one found.
    QCOMPARE(m_manager->deviceByHost(QStringLiteral("198.18.1.7")), devices.at(257));
    QCOMPARE(m_manager->deviceBySn("S0000299"), devices.at(299));
    QVERIFY(!m_manager->deviceByHost(QStringLiteral("198.18.9.9")));
    QVERIFY(!m_manager->deviceBySn("S0000300"));

    // The login of one player marks its own row.
    QSignalSpy changed(m_model, &QAbstractItemModel::dataChanged);
    m_manager->markDeviceAsAuthenticated("S0000123");
    // One login must give one dataChanged, for the row of that serial and not a neighbour.
    QTRY_COMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toModelIndex().row(), 123);
    QCOMPARE(m_model->data(m_model->index(123), FoundDeviceModel::LoggedIn), QVariant(true));
    QCOMPARE(m_model->data(m_model->index(122), FoundDeviceModel::LoggedIn), QVariant(false));

    m_manager->removeAllDevices();
    // The manager's lookups are empty at once, before the model has caught up.
    QVERIFY(!m_manager->deviceBySn("S0000000"));
    QVERIFY(!m_manager->deviceByHost(QStringLiteral("198.18.0.0")));
    QTRY_COMPARE(m_model->rowCount(), 0);
    // The model's index is emptied with its rows.
    changed.clear();
    m_model->markDeviceAsAuthenticated("S0000123");
    QCOMPARE(changed.count(), 0);
}

void TstDeviceManager::networkConfigurationTwice()
{
    Device* a = add(QStringLiteral("A"), QStringLiteral("SN00000A"), QStringLiteral("198.18.0.1"));
    QVERIFY(!a->networkConfiguration());

    // Arguments run serial, address, gateway, mask, DHCP, control port; the gateway comes before
    // the mask here, unlike on Device.
    m_manager->setNetworkConfiguration("SN00000A", "10.1.2.3", "10.1.2.1", 16, false, 5000);
    QVERIFY(a->networkConfiguration());
    // Second answer for A: the configuration keeps the first values, but the control port takes
    // the new 6001.
    m_manager->setNetworkConfiguration("SN00000A", "10.9.9.9", "10.9.9.1", 8, true, 6001);
    // Unknown players are ignored.
    m_manager->setNetworkConfiguration("SN00000Z", "10.7.7.7", "10.7.7.1", 24, true, 7000);

    DeviceNetworkConfiguration* cfg = a->networkConfiguration();
    QCOMPARE(cfg->ip(), QStringLiteral("10.1.2.3"));
    QCOMPARE(cfg->gw(), QStringLiteral("10.1.2.1"));
    QCOMPARE(cfg->mask(), 16u);
    QCOMPARE(cfg->dhcp(), false);
    QCOMPARE(a->udpControlPort(), quint16(6001));
}

void TstDeviceManager::trailingSlash_data()
{
    // Only one trailing forward slash is dropped: '//' keeps one, and a trailing backslash is left
    // alone.
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("stored");

    QTest::newRow("slash") << "/home/show/download/"
                           << "/home/show/download";
    QTest::newRow("no slash") << "/home/show/download"
                              << "/home/show/download";
    QTest::newRow("two slashes lose one") << "/home/show//"
                                          << "/home/show/";
    QTest::newRow("image file") << "/home/show/back.jpg"
                                << "/home/show/back.jpg";
    QTest::newRow("backslash kept") << "C:\\show\\"
                                    << "C:\\show\\";
}

void TstDeviceManager::trailingSlash()
{
    QFETCH(QString, path);
    QFETCH(QString, stored);

    Device* a = add(QStringLiteral("A"), QStringLiteral("SN00000A"), QStringLiteral("198.18.0.1"));
    Device* b = add(QStringLiteral("B"), QStringLiteral("SN00000B"), QStringLiteral("198.18.0.2"));
    // Only B is ticked, so A's paths must stay empty and each request carries B alone.
    select(1);

    QSignalSpy download(m_manager, &DeviceManager::downloadFilesRequested);
    QSignalSpy background(m_manager, &DeviceManager::setBackgroundRequested);
    m_manager->downloadFromSelectedDevices(path);
    m_manager->setBackgroundOfSelectedDevices(path);

    // Download and background both store the same trimmed path.
    QCOMPARE(b->files()->path(), stored);
    QCOMPARE(b->backgroundFiles()->path(), stored);
    QVERIFY(a->files()->path().isEmpty());
    QVERIFY(a->backgroundFiles()->path().isEmpty());
    QCOMPARE(download.count(), 1);
    QCOMPARE(download.at(0).at(0).value<QVector<Device*>>(), QVector<Device*> {b});
    QCOMPARE(background.count(), 1);
    QCOMPARE(background.at(0).at(0).value<QVector<Device*>>(), QVector<Device*> {b});
}

void TstDeviceManager::removeAllDevices()
{
    QPointer<Device> a = add(QStringLiteral("A"), QStringLiteral("SN00000A"), QStringLiteral("198.18.0.1"));
    add(QStringLiteral("B"), QStringLiteral("SN00000B"), QStringLiteral("198.18.0.2"));
    select(0);
    // The selected model mirrors the ticks: one row for A.
    QCOMPARE(m_manager->selectedModel()->rowCount(), 1);

    m_manager->removeAllDevices();
    // The list is empty at once; the model and the records follow on the GUI thread.
    QVERIFY(!m_manager->deviceBySn("SN00000A"));
    QVERIFY(m_manager->selectedDevices().isEmpty());
    QTRY_COMPARE(m_model->rowCount(), 0);
    QTRY_VERIFY(a.isNull());
    QCOMPARE(m_manager->selectedModel()->rowCount(), 0);

    // A player known from the last search is taken again.
    Device* again = add(QStringLiteral("A"), QStringLiteral("SN00000A"), QStringLiteral("198.18.0.1"));
    QCOMPARE(m_manager->deviceBySn("SN00000A"), again);
    QCOMPARE(m_model->rowCount(), 1);
    // Its new row starts unticked, even though A was ticked before the clear.
    QCOMPARE(m_model->data(m_model->index(0), FoundDeviceModel::IsSelected), QVariant(false));
}

void TstDeviceManager::callsFromNetworkThread()
{
    Device* a = add(QStringLiteral("A"), QStringLiteral("SN00000A"), QStringLiteral("198.18.0.1"));
    QPointer<Device> b = add(QStringLiteral("B"), QStringLiteral("SN00000B"), QStringLiteral("198.18.0.2"));
    Q_UNUSED(b);

    QThread* gui = QThread::currentThread();
    QThread* changedOn = nullptr;
    // A direct connection runs the lambda on whichever thread emits, so changedOn shows where the
    // model was really changed.
    connect(
        m_model, &QAbstractItemModel::dataChanged, this, [&] { changedOn = QThread::currentThread(); },
        Qt::DirectConnection);

    Device* found = nullptr;
    // found is read only after wait(), once the worker has finished writing it.
    QThread* worker = QThread::create([&] {
        m_manager->markDeviceAsAuthenticated("SN00000A");
        found = m_manager->deviceBySn("SN00000A");
    });
    worker->start();
    QVERIFY(worker->wait(5000));
    delete worker;

    QCOMPARE(found, a);
    QTRY_VERIFY(a->isLoggedIn());
    // Login also sets the connection status on the shared entry.
    QVERIFY(a->foundDevice()->connectionStatus);
    QTRY_VERIFY(changedOn);
    QCOMPARE(changedOn, gui); // the model is changed on its own thread only
    QCOMPARE(m_model->data(m_model->index(0), FoundDeviceModel::LoggedIn), QVariant(true));

    QThread* resetOn = nullptr;
    connect(
        m_model, &QAbstractItemModel::modelReset, this, [&] { resetOn = QThread::currentThread(); },
        Qt::DirectConnection);
    // Clearing from the worker empties the lookup by the time the worker ends, while the reset and
    // the deletion of the records happen later on the GUI thread.
    worker = QThread::create([&] { m_manager->removeAllDevices(); });
    worker->start();
    QVERIFY(worker->wait(5000));
    delete worker;
    QVERIFY(!m_manager->deviceBySn("SN00000A"));
    QTRY_VERIFY(resetOn);
    QCOMPARE(resetOn, gui);
    QCOMPARE(m_model->rowCount(), 0);
    QTRY_VERIFY(b.isNull());
}

void TstDeviceManager::networkButtonOpensDialog()
{
    add(QStringLiteral("A"), QStringLiteral("SN00000A"), QStringLiteral("198.18.0.1"));
    Device* b = add(QStringLiteral("B"), QStringLiteral("SN00000B"), QStringLiteral("198.18.0.2"));
    QSignalSpy open(m_manager, &DeviceManager::networkDialogOpen);
    // Rows 0 and 1 exist; row 2 and -1 are out of range and must open nothing, so the one emission
    // is for B.
    emit m_model->networkBtnClicked(1);
    emit m_model->networkBtnClicked(2);
    emit m_model->networkBtnClicked(-1);
    QCOMPARE(open.count(), 1);
    QCOMPARE(open.at(0).at(0).value<Device*>(), b);
}

void TstDeviceManager::updatedNetworkIsForwarded()
{
    Device* a = add(QStringLiteral("A"), QStringLiteral("SN00000A"), QStringLiteral("198.18.0.1"));
    QSignalSpy changed(m_manager, &DeviceManager::networkConfigurationChanged);
    a->updateNetworkConfiguration(QStringLiteral("10.0.0.2"), 8, QStringLiteral("10.0.0.1"), false);
    // Forwarded at once: the count is checked with no wait.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).value<const Device*>(), a);
}

// Runs with a QCoreApplication, no GUI, whose event loop the waits here drive.
QTEST_GUILESS_MAIN(TstDeviceManager)
#include "tst_devicemanager.moc"
