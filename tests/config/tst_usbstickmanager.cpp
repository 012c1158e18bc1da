/*
 * Tests UsbStickManager without a window: it must find the medium labelled exactly RY512 among
 * mounted volumes, report reset-file failures in lastError, and sort a playlist against a medium's
 * files. init skips and resets TestMedium as the other medium tests do, except for
 * compareWithStorage, which uses only temporary directories and so runs even without mountable
 * media. Each medium test builds its own manager and calls findStorage before reading storage() or
 * calling createResetFile.
 */
#include "resetfiles.h"
#include "testmedium.h"
#include "usbstickmanager.h"

#include <QCoreApplication>
#include <QtTest>

class TestUsbStickManager : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup() { TestMedium::reset(); }

    void mediumFound();
    void noMedium_data();
    void noMedium();
    void lostMediumKeepsLastOne();
    void rootVolumeRefused();
    void firstOfTwoMedia();
    void readOnlyMedium();
    void resetFilesOnMedium();
    void resetFileFailures_data();
    void resetFileFailures();
    void compareWithStorage();
};

void TestUsbStickManager::init()
{
    // compareWithStorage needs no mounts, so it is neither skipped nor affected by a reset.
    if (QTest::currentTestFunction() == QByteArray("compareWithStorage"))
        return;
    if (!TestMedium::available())
        QSKIP(qPrintable(TestMedium::unavailableReason()));
    TestMedium::reset();
}

void TestUsbStickManager::mediumFound()
{
    // A medium with another label is mounted first, so the search must pass over it.
    TestMedium::mount(QStringLiteral("OTHER"), 1 << 20);
    const QString root = TestMedium::mount(QStringLiteral("RY512"), 4 << 20);
    QVERIFY(!root.isEmpty());
    UsbStickManager manager;
    // Before findStorage the manager holds an invalid QStorageInfo.
    QVERIFY(!manager.storage().isValid());
    QVERIFY(manager.findStorage());
    const QStorageInfo storage = manager.storage();
    QCOMPARE(storage.rootPath(), root);
    QCOMPARE(storage.name(), QStringLiteral("RY512"));
    QVERIFY(!storage.isReadOnly());
    QVERIFY(!storage.isRoot());
    // 4 MiB in total, and all of it free on a new medium.
    QCOMPARE(storage.bytesTotal(), qint64(4 << 20));
    QCOMPARE(storage.bytesAvailable(), qint64(4 << 20));

    // The free space is a fact of the moment the medium was found.
    QVERIFY(TestMedium::writeFile(root + QStringLiteral("/a.mp4"), 1 << 20));
    QVERIFY(manager.findStorage());
    // After 1 MiB is written, the second findStorage reports 4 - 1 = 3 MiB free.
    QCOMPARE(manager.storage().bytesAvailable(), qint64(3 << 20));
}

void TestUsbStickManager::noMedium_data()
{
    QTest::addColumn<QStringList>("labels");
    QTest::newRow("nothing mounted") << QStringList();
    // A different case, a longer label, a shorter label and a foreign label are all refused; only
    // RY512 matches.
    QTest::newRow("other labels") << QStringList {
        QStringLiteral("ry512"), QStringLiteral("RY5120"), QStringLiteral("RY51"), QStringLiteral("USB")};
}

void TestUsbStickManager::noMedium()
{
    QFETCH(QStringList, labels);
    for (const QString& label : labels)
        QVERIFY(!TestMedium::mount(label, 1 << 20).isEmpty());
    UsbStickManager manager;
    QVERIFY(!manager.findStorage());
    QVERIFY(!manager.storage().isValid());
}

void TestUsbStickManager::lostMediumKeepsLastOne()
{
    const QString root = TestMedium::mount(QStringLiteral("RY512"), 1 << 20);
    UsbStickManager manager;
    QVERIFY(manager.findStorage());
    TestMedium::reset();
    QVERIFY(!manager.findStorage());
    // After the medium goes, findStorage fails but storage() still returns the last medium found.
    QCOMPARE(manager.storage().rootPath(), root);
}

void TestUsbStickManager::rootVolumeRefused()
{
    QString error;
    // Skipped when the root volume cannot be labelled on this system.
    if (!TestMedium::labelRootVolume(QStringLiteral("RY512"), &error))
        QSKIP(qPrintable(error));
    // QStorageInfo::root() is computed once per process, so look at the listed volumes.
    bool rootLabelled = false;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
        rootLabelled |= volume.isRoot() && volume.name() == QLatin1String("RY512");
    QVERIFY(rootLabelled);
    UsbStickManager manager;
    // Even when labelled RY512, the root volume is refused.
    QVERIFY(!manager.findStorage());
}

void TestUsbStickManager::firstOfTwoMedia()
{
    const QString first = TestMedium::mount(QStringLiteral("RY512"), 1 << 20);
    const QString second = TestMedium::mount(QStringLiteral("RY512"), 2 << 20);
    QVERIFY(!first.isEmpty() && !second.isEmpty());
    UsbStickManager manager;
    QVERIFY(manager.findStorage());
    // With two RY512 media, the first one mounted, 1 MiB, is the one chosen.
    QCOMPARE(manager.storage().rootPath(), first);
    QCOMPARE(manager.storage().bytesTotal(), qint64(1 << 20));
}

void TestUsbStickManager::readOnlyMedium()
{
    const QString root = TestMedium::mount(QStringLiteral("RY512"), 1 << 20, true);
    UsbStickManager manager;
    QVERIFY(manager.findStorage());
    QCOMPARE(manager.storage().rootPath(), root);
    // A read-only medium is still found; its read-only flag is left for callers to check.
    QVERIFY(manager.storage().isReadOnly());
}

void TestUsbStickManager::resetFilesOnMedium()
{
    const QString root = TestMedium::mount(QStringLiteral("RY512"), 1 << 20);
    UsbStickManager manager;
    QVERIFY(manager.findStorage());
    const QString path = root + QStringLiteral("/.__ry512__reset");
    // Kinds 0, 1 and 2 give 32, 32 and 48 bytes; each call rewrites the same path, so only one
    // entry remains.
    const int sizes[] = {32, 32, 48};
    for (int kind = 0; kind < 3; ++kind) {
        QVERIFY(manager.createResetFile(kind));
        QVERIFY(manager.lastError().isEmpty());
        QCOMPARE(QFileInfo(path).size(), qint64(sizes[kind]));
    }
    QCOMPARE(QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList {QStringLiteral(".__ry512__reset")});
}

void TestUsbStickManager::resetFileFailures_data()
{
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QString>("reason");
    QTest::newRow("read-only medium") << true << QString::fromLocal8Bit(strerror(EROFS));
    QTest::newRow("full medium") << false << QString::fromLocal8Bit(strerror(ENOSPC));
}

void TestUsbStickManager::resetFileFailures()
{
    QFETCH(bool, readOnly);
    QFETCH(QString, reason);
    const QString root = TestMedium::mount(QStringLiteral("RY512"), 64 * 1024);
    UsbStickManager manager;
    QVERIFY(manager.findStorage());
    if (readOnly) {
        // The medium is remounted read-only after findStorage, so the failure comes from the write
        // itself and not from the search.
        QVERIFY(TestMedium::remount(root, true));
    } else {
        // Fill every block; the file itself can still be opened, the write then fails.
        QVERIFY(!TestMedium::writeFile(root + QStringLiteral("/filler"), 1 << 20));
    }
    QVERIFY(!manager.createResetFile(ResetFiles::Factory));
    // lastError must contain the system message for EROFS or ENOSPC, depending on the row.
    QVERIFY2(manager.lastError().contains(reason), qPrintable(manager.lastError()));
    QVERIFY(!QFileInfo::exists(root + QStringLiteral("/.__ry512__reset")));

    // The next success clears the error.
    if (readOnly)
        QVERIFY(TestMedium::remount(root, false));
    else
        QVERIFY(QFile::remove(root + QStringLiteral("/filler")));
    // Once the cause is removed, the next success leaves lastError empty.
    QVERIFY(manager.createResetFile(ResetFiles::Factory));
    QVERIFY(manager.lastError().isEmpty());
}

void TestUsbStickManager::compareWithStorage()
{
    QTemporaryDir medium;
    QTemporaryDir local;
    const QString m = medium.path() + QLatin1Char('/');
    const QString l = local.path() + QLatin1Char('/');
    QVERIFY(QDir(local.path()).mkdir(QStringLiteral("other")));
    // The medium holds same, changed (100 bytes against 101 locally), old, notes, config.ini, the
    // reset file and Case.mp4; locally there are same, changed, new, case and other/same.
    for (const auto& [path, size] : QVector<QPair<QString, int>> {{m + "same.mp4", 100}, {m + "changed.mp4", 100},
             {m + "old.mp4", 10}, {m + "notes.txt", 5}, {m + "config.ini", 50}, {m + ".__ry512__reset", 32},
             {m + "Case.mp4", 7}, {l + "same.mp4", 100}, {l + "changed.mp4", 101}, {l + "new.mp4", 20},
             {l + "case.mp4", 7}, {l + "other/same.mp4", 100}})
        QVERIFY(TestMedium::writeFile(path, size));
    QVERIFY(QDir(medium.path()).mkdir(QStringLiteral("folder")));

    // The playlist also points at old.mp4 on the medium itself.
    const QFileInfoList playlist {QFileInfo(l + "same.mp4"), QFileInfo(l + "changed.mp4"), QFileInfo(l + "new.mp4"),
        QFileInfo(l + "case.mp4"), QFileInfo(l + "other/same.mp4"), QFileInfo(m + "old.mp4")};
    QFileInfoList copyList;
    QFileInfoList unused;
    UsbStickManager::compareWithStorage(medium.path(), playlist, &copyList, &unused);
    QStringList copied;
    for (const QFileInfo& f : copyList)
        copied << f.filePath();
    // The medium's own old.mp4 is neither copied onto itself nor unused.
    // The second same.mp4 is no longer among the medium's files: it is copied and ends as the one on the medium.
    QCOMPARE(copied, (QStringList {l + "changed.mp4", l + "new.mp4", l + "case.mp4", l + "other/same.mp4"}));
    QStringList unusedNames;
    for (const QFileInfo& f : unused)
        unusedNames << f.fileName();
    unusedNames.sort();
    // config.ini, the reset file and the folder are not reported as unused; Case.mp4 is, because
    // case.mp4 does not match it.
    QCOMPARE(unusedNames, (QStringList {"Case.mp4", "notes.txt"}));
}

RYDECK_MEDIUM_GUILESS_MAIN(TestUsbStickManager)
#include "tst_usbstickmanager.moc"
