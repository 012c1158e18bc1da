/*
 * Drives the main window's three reset actions against media mounted by TestMedium, and checks the
 * one message box each action raises and what lands on the medium. Each test builds a
 * FixtureWindow, installs a MessageBoxCatcher, triggers a QAction found by object name and waits
 * for the catcher to record a box. init skips the test when no medium can be mounted and otherwise
 * calls TestMedium::reset; cleanup calls it again after every test.
 */
#include "appsetup.h"
#include "fixturewindow.h"
#include "mainwindow.h"
#include "messageboxcatcher.h"
#include "settingsfixture.h"
#include "testmedium.h"

#include <QAction>
#include <QApplication>
#include <QTemporaryDir>
#include <QtTest>

// The main window's storage work on real media: reset files.
class TestStorageWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    // Runs after every test row, so no mount outlives the row that made it.
    void cleanup() { TestMedium::reset(); }

    void resetFileActions_data();
    void resetFileActions();
    void resetFileWithoutMedium();
    void resetFileFailures_data();
    void resetFileFailures();

private:
    // Its validity is checked once in initTestCase, before any window is built.
    SettingsFixture m_settings;
};

void TestStorageWindow::initTestCase()
{
    QVERIFY(m_settings.isValid());
    AppSetup::registerMetaTypes();
}

void TestStorageWindow::init()
{
    if (!TestMedium::available())
        QSKIP(qPrintable(TestMedium::unavailableReason()));
    // Reset before each test as well as after it, so a test never depends on what the previous one
    // left mounted.
    TestMedium::reset();
}

void TestStorageWindow::resetFileActions_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("size");
    // The network and password reset files are expected to be 32 bytes and the factory one 48; the
    // test compares this with the file size after the trigger.
    QTest::newRow("network") << "actionResetNetwork"
                             << "Create file to reset network" << 32;
    QTest::newRow("password") << "actionResetPassword"
                              << "Create file to reset password" << 32;
    QTest::newRow("factory") << "actionResetFactory"
                             << "Create file to factory reset" << 48;
}

void TestStorageWindow::resetFileActions()
{
    QFETCH(QString, action);
    QFETCH(QString, text);
    QFETCH(int, size);
    const QString root = TestMedium::mount(QStringLiteral("RY512"), 1 << 20);
    // A 1000-byte file already sits at the reset path, so the final size check proves the action
    // replaces it: 1000 must become 32 or 48.
    QVERIFY(TestMedium::writeFile(root + QStringLiteral("/.__ry512__reset"), 1000));
    FixtureWindow w;
    MessageBoxCatcher catcher;
    auto* a = w.findChild<QAction*>(action);
    QVERIFY(a);
    QCOMPARE(QString(a->text()).remove(QLatin1Char('&')), text); // without its mnemonic mark
    a->trigger();
    // QTRY_COMPARE polls for up to five seconds, so the box may come after trigger() returns.
    QTRY_COMPARE(catcher.count(), 1);
    QCOMPARE(catcher.boxes()[0].title, QStringLiteral("Reset file"));
    QCOMPARE(catcher.boxes()[0].text, QStringLiteral("Reset file successfully created on RY512"));
    QCOMPARE(catcher.boxes()[0].icon, QMessageBox::Information);
    QCOMPARE(QFileInfo(root + QStringLiteral("/.__ry512__reset")).size(), qint64(size));
}

void TestStorageWindow::resetFileWithoutMedium()
{
    // Only a medium with another label is mounted, so the action must refuse it and write nothing
    // there.
    const QString other = TestMedium::mount(QStringLiteral("USB"), 1 << 20);
    FixtureWindow w;
    MessageBoxCatcher catcher;
    w.findChild<QAction*>(QStringLiteral("actionResetFactory"))->trigger();
    QTRY_COMPARE(catcher.count(), 1);
    QCOMPARE(catcher.boxes()[0].title, QStringLiteral("Storage"));
    QCOMPARE(catcher.boxes()[0].text, QStringLiteral("No proper storage found! Please mount proper storage."));
    QCOMPARE(catcher.boxes()[0].icon, QMessageBox::Critical);
    // Hidden entries are listed too, since the reset file name starts with a dot.
    QVERIFY(QDir(other).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

void TestStorageWindow::resetFileFailures_data()
{
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QString>("reason");
    // strerror gives the system's own message for each code, so the expected text follows the
    // platform rather than a fixed string.
    QTest::newRow("read-only") << true << QString::fromLocal8Bit(strerror(EROFS));
    QTest::newRow("full") << false << QString::fromLocal8Bit(strerror(ENOSPC));
}

void TestStorageWindow::resetFileFailures()
{
    QFETCH(bool, readOnly);
    QFETCH(QString, reason);
    const QString root = TestMedium::mount(QStringLiteral("RY512"), 64 * 1024, readOnly);
    if (!readOnly)
        QVERIFY(!TestMedium::writeFile(root + QStringLiteral("/filler"), 1 << 20));
    FixtureWindow w;
    MessageBoxCatcher catcher;
    w.findChild<QAction*>(QStringLiteral("actionResetNetwork"))->trigger();
    QTRY_COMPARE(catcher.count(), 1);
    QCOMPARE(catcher.boxes()[0].title, QStringLiteral("Reset file"));
    QCOMPARE(catcher.boxes()[0].text, QStringLiteral("Cannot create reset file on RY512: %1").arg(reason));
    QCOMPARE(catcher.boxes()[0].icon, QMessageBox::Critical);
    // A failed write must leave no partial reset file behind.
    QVERIFY(!QFileInfo::exists(root + QStringLiteral("/.__ry512__reset")));
}

RYDECK_MEDIUM_TEST_MAIN(TestStorageWindow)
#include "tst_storagewindow.moc"
