/*
 * Runs the main window's write and read actions against a medium mounted by TestMedium, with media
 * files made in a temporary directory. init builds a fresh temporary directory, FixtureWindow and
 * MessageBoxCatcher for each test and puts an event filter on the window's WaitDialog that counts
 * its Show and Hide events; cleanup deletes them in reverse order and calls TestMedium::reset. A
 * test picks a configuration with selectConfiguration, triggers the write, and waitForEnd polls
 * the catcher until a box other than the unused-files question appears. Checks then look at the
 * boxes, the dialogue counts, and the files, inodes and config.ini left on the medium.
 */
#include "appsetup.h"
#include "configfileslist.h"
#include "fixturewindow.h"
#include "mainwindow.h"
#include "messageboxcatcher.h"
#include "ryconfig.h"
#include "settingsfixture.h"
#include "testmedium.h"
#include "waitdialog.h"

#include <QAction>
#include <QApplication>
#include <QListView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

// Writing a configuration with its media to a real medium and reading it back through the main window.
class TestStorageWrite : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void writeAndReadBack();
    void writeAgainCopiesOnlyChanges();
    void unusedFiles_data();
    void unusedFiles();
    void freeSpaceCheck_data();
    void freeSpaceCheck();
    void mediumFillsUp();
    void unusedFileCannotBeRemoved();
    void configFileDoesNotFit();
    void refusedMedia_data();
    void refusedMedia();
    void readWithoutConfigFile();
    void otherConfigurationChosenBeforeTheEnd();

private:
    QString local(const QString& name, qint64 size, char seed = 'a');
    void selectConfiguration(const QStringList& tracks);
    void write();
    // Waits for the end of a write: the box that ends it (success or error).
    bool waitForEnd();
    // Returns 0 when stat fails. An inode that stays the same across a write shows the file was
    // left in place, not replaced by a new copy.
    static ino_t inode(const QString& path)
    {
        struct stat st { };
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
    }
    // An unreadable file yields a marker instead of empty bytes, so a missing file never compares
    // equal to a real empty one.
    static QByteArray contents(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    }
    // Sorted by name, and hidden and system entries are included, so the tests give expected lists
    // in name order and dot files count.
    QStringList mediumEntries() const
    {
        return QDir(m_medium).entryList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }

    SettingsFixture m_settings;
    QTemporaryDir* m_files = nullptr;
    MainWindow* m_window = nullptr;
    MessageBoxCatcher* m_catcher = nullptr;
    // Counted by eventFilter; set back to zero in init and by tests that check a second write.
    int m_waitShows = 0;
    int m_waitHides = 0;
    QString m_medium;

    // Returns false, so the dialogue still receives every event; the filter only counts them.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (qobject_cast<WaitDialog*>(watched)) {
            if (event->type() == QEvent::Show)
                ++m_waitShows;
            else if (event->type() == QEvent::Hide)
                ++m_waitHides;
        }
        return false;
    }
};

void TestStorageWrite::initTestCase()
{
    QVERIFY(m_settings.isValid());
    AppSetup::registerMetaTypes();
}

void TestStorageWrite::init()
{
    if (!TestMedium::available())
        QSKIP(qPrintable(TestMedium::unavailableReason()));
    TestMedium::reset();
    m_files = new QTemporaryDir;
    m_window = new FixtureWindow;
    m_catcher = new MessageBoxCatcher;
    m_waitShows = m_waitHides = 0;
    // The filter goes on the window's WaitDialog child; a window without one fails the test here.
    auto* wait = m_window->findChild<WaitDialog*>();
    QVERIFY(wait);
    wait->installEventFilter(this);
    m_medium.clear();
}

void TestStorageWrite::cleanup()
{
    // Deleted in the reverse order of creation in init: catcher, then window, then temporary
    // files.
    delete m_catcher;
    m_catcher = nullptr;
    delete m_window;
    m_window = nullptr;
    delete m_files;
    m_files = nullptr;
    TestMedium::reset();
}

QString TestStorageWrite::local(const QString& name, qint64 size, char seed)
{
    const QString path = m_files->path() + QLatin1Char('/') + name;
    // mkpath creates subfolders such as one/ and two/ that writeAndReadBack uses.
    QDir().mkpath(QFileInfo(path).path());
    if (!TestMedium::writeFile(path, size, seed))
        qWarning() << "cannot write" << path;
    return path;
}

void TestStorageWrite::selectConfiguration(const QStringList& tracks)
{
    // The configuration is appended to the shared ConfigFilesList instance, so rows from earlier
    // tests remain; selecting the last row picks this one.
    auto* list = ConfigFilesList::instance();
    auto* config = new RyConfig;
    config->setDeviceName(QStringLiteral("Stage"));
    config->setTracks(tracks);
    list->append(config);
    auto* view = m_window->findChild<QListView*>(QStringLiteral("lWConfigs"));
    view->setCurrentIndex(list->index(list->rowCount() - 1));
    // One table row per track also confirms that the selection reached the window.
    QCOMPARE(m_window->findChild<QTableWidget*>(QStringLiteral("tWTracks"))->rowCount(), tracks.size());
}

void TestStorageWrite::write()
{
    m_window->findChild<QAction*>(QStringLiteral("actionWrite"))->trigger();
}

bool TestStorageWrite::waitForEnd()
{
    // The copier ends, then 1.5 s later the configuration file is written and the outcome shown.
    QElapsedTimer timer;
    timer.start();
    // Gives up after 10 s. Any box not titled Unused files ends the wait, because that question
    // comes before the write has finished.
    while (timer.elapsed() < 10000) {
        for (const auto& box : m_catcher->boxes())
            if (box.title != QLatin1String("Unused files"))
                return true;
        QTest::qWait(20);
    }
    return false;
}

void TestStorageWrite::writeAndReadBack()
{
    // 8 MiB, ample room for the 150 KiB of media.
    m_medium = TestMedium::mount(QStringLiteral("RY512"), 8 << 20);
    const QString a = local(QStringLiteral("one/a.mp4"), 100 * 1024, 'a');
    const QString b = local(QStringLiteral("one/b.jpg"), 20 * 1024, 'b');
    const QString laterA = local(QStringLiteral("two/a.mp4"), 30 * 1024, 'z');
    // Two tracks share the name a.mp4 from different folders, with a placeholder between the first
    // a.mp4 and b.jpg.
    selectConfiguration({a, RyConfig::placeholder(), b, laterA});
    QElapsedTimer timer;
    timer.start();
    write();
    QVERIFY(waitForEnd());
    // At least 1.4 s must pass, which allows for the 1.5 s delay before config.ini with some timer
    // slack.
    QVERIFY(timer.elapsed() >= 1400);
    QCOMPARE(m_catcher->count(), 1);
    QCOMPARE(m_catcher->boxes()[0].title, QStringLiteral("Success"));
    QCOMPARE(m_catcher->boxes()[0].text, QStringLiteral("Storage is now configured."));
    QCOMPARE(m_catcher->boxes()[0].icon, QMessageBox::Information);
    // One Show for the whole write; Hide may be counted more than once.
    QCOMPARE(m_waitShows, 1);
    QVERIFY(m_waitHides >= 1);
    QVERIFY(!m_window->findChild<WaitDialog*>()->isVisible());

    // Two entries named a.mp4 end as one file, the later entry's.
    QCOMPARE(mediumEntries(), (QStringList {"a.mp4", "b.jpg", "config.ini"}));
    QCOMPARE(contents(m_medium + "/a.mp4"), contents(laterA));
    QCOMPARE(contents(m_medium + "/b.jpg"), contents(b));
    const QString ini = QString::fromUtf8(contents(m_medium + "/config.ini"));
    // config.ini names a.mp4 twice, once for track 1 and once for track 4, and holds only names on
    // the medium, no local paths.
    QCOMPARE(ini.count(QStringLiteral("=a.mp4")), 2);
    QVERIFY(!ini.contains(m_files->path()));

    auto* list = ConfigFilesList::instance();
    const int before = list->rowCount();
    m_catcher->clear();
    // The read is checked straight after trigger, without QTRY, so it must finish inside the call.
    m_window->findChild<QAction*>(QStringLiteral("actionRead"))->trigger();
    QCOMPARE(list->rowCount(), before + 1);
    QCOMPARE(m_catcher->count(), 0);
    const RyConfig* read = list->at(before);
    QCOMPARE(read->deviceName(), QStringLiteral("Stage"));
    QCOMPARE(read->filePath(), m_medium + "/config.ini");
    // Read back, the track list is padded with placeholders to 85 entries: the 4 written plus 81
    // placeholders.
    QStringList expected {"a.mp4", RyConfig::placeholder(), "b.jpg", "a.mp4"};
    while (expected.size() < 85)
        expected << RyConfig::placeholder();
    QCOMPARE(read->tracks(), expected);

    // Edited and written back, it finds its media on the medium: nothing is copied or lost.
    const ino_t aInode = inode(m_medium + "/a.mp4");
    m_window->findChild<QListView*>(QStringLiteral("lWConfigs"))->setCurrentIndex(list->index(before));
    QCOMPARE(list->currentConfig(), read);
    m_catcher->clear();
    write();
    QVERIFY(waitForEnd());
    QCOMPARE(m_catcher->count(), 1);
    QCOMPARE(m_catcher->boxes()[0].text, QStringLiteral("Storage is now configured."));
    QCOMPARE(inode(m_medium + "/a.mp4"), aInode);
    QCOMPARE(contents(m_medium + "/a.mp4"), contents(laterA));
}

void TestStorageWrite::writeAgainCopiesOnlyChanges()
{
    m_medium = TestMedium::mount(QStringLiteral("RY512"), 8 << 20);
    const QString a = local(QStringLiteral("a.mp4"), 100 * 1024, 'a');
    const QString b = local(QStringLiteral("b.jpg"), 20 * 1024, 'b');
    selectConfiguration({a, b});
    write();
    QVERIFY(waitForEnd());
    QCOMPARE(m_catcher->boxes().last().text, QStringLiteral("Storage is now configured."));
    const ino_t aInode = inode(m_medium + "/a.mp4");
    const ino_t bInode = inode(m_medium + "/b.jpg");
    QVERIFY(aInode && bInode);

    // Same name, other size: copied again. Same size: left alone.
    local(QStringLiteral("b.jpg"), 21 * 1024, 'c');
    m_catcher->clear();
    write();
    QVERIFY(waitForEnd());
    QCOMPARE(m_catcher->boxes().last().text, QStringLiteral("Storage is now configured."));
    QCOMPARE(inode(m_medium + "/a.mp4"), aInode);
    // b.jpg gets a new inode: the fresh copy replaces the old file instead of writing into it.
    QVERIFY(inode(m_medium + "/b.jpg") != bInode);
    QCOMPARE(contents(m_medium + "/b.jpg"), contents(b));
    // After the write the dialogue still shows its last copy message, here for the only file that
    // was copied.
    QCOMPARE(m_window->findChild<WaitDialog*>()->info(), QStringLiteral("Copying file b.jpg"));

    // Nothing changed: nothing copied, the dialogue still comes and goes, config.ini still written.
    QFile::remove(m_medium + "/config.ini");
    m_catcher->clear();
    m_waitShows = m_waitHides = 0;
    write();
    QVERIFY(waitForEnd());
    QCOMPARE(m_catcher->boxes().last().text, QStringLiteral("Storage is now configured."));
    QCOMPARE(inode(m_medium + "/a.mp4"), aInode);
    QCOMPARE(m_waitShows, 1);
    QVERIFY(m_waitHides >= 1);
    QVERIFY(QFileInfo::exists(m_medium + "/config.ini"));
}

void TestStorageWrite::unusedFiles_data()
{
    QTest::addColumn<bool>("remove");
    QTest::newRow("yes") << true;
    QTest::newRow("no") << false;
}

void TestStorageWrite::unusedFiles()
{
    QFETCH(bool, remove);
    m_medium = TestMedium::mount(QStringLiteral("RY512"), 8 << 20);
    // A plain file, a text file, a hidden file and a folder holding a file are all on the medium
    // before the write.
    for (const char* name : {"old.mp4", "notes.txt", ".hidden", "folder/inside.mp4"}) {
        QDir().mkpath(QFileInfo(m_medium + "/" + name).path());
        QVERIFY(TestMedium::writeFile(m_medium + "/" + name, 100));
    }
    QFile oldConfig(m_medium + "/config.ini");
    QVERIFY(oldConfig.open(QIODevice::WriteOnly));
    oldConfig.write("[General]\ndevname=Old\n");
    oldConfig.close();
    selectConfiguration({local(QStringLiteral("a.mp4"), 1000)});
    // The catcher answers the unused-files question with Yes or No, depending on the row.
    m_catcher->setAnswer(remove ? QMessageBox::Yes : QMessageBox::No);
    write();
    QVERIFY(waitForEnd());
    QCOMPARE(m_catcher->count(), 2);
    const auto question = m_catcher->boxes()[0];
    QCOMPARE(question.title, QStringLiteral("Unused files"));
    QCOMPARE(question.text, QStringLiteral("Current storage contains unused files. Remove those files?"));
    QCOMPARE(question.buttonCount, 2);
    QCOMPARE(m_catcher->boxes()[1].text, QStringLiteral("Storage is now configured."));
    // .hidden, the folder and config.ini are present in both rows, so only notes.txt and old.mp4
    // depend on the answer.
    QStringList expected {".hidden", "a.mp4", "config.ini", "folder"};
    if (!remove)
        expected << "notes.txt"
                 << "old.mp4";
    expected.sort();
    QCOMPARE(mediumEntries(), expected);
    QVERIFY(QFileInfo::exists(m_medium + "/folder/inside.mp4"));
}

void TestStorageWrite::freeSpaceCheck_data()
{
    QTest::addColumn<bool>("remove");
    QTest::newRow("yes: 4 MB free + 7 MB unused >= 10 MB") << true;
    QTest::newRow("no: 4 MB free < 10 MB") << false;
}

void TestStorageWrite::freeSpaceCheck()
{
    QFETCH(bool, remove);
    // On an 11 MiB medium, 4 + 3 MiB of unused files leave 4 MiB free, and the two new files need
    // 10 MiB; only removing the old files makes room, since 4 + 7 = 11 >= 10.
    m_medium = TestMedium::mount(QStringLiteral("RY512"), 11 << 20);
    QVERIFY(TestMedium::writeFile(m_medium + "/old1.mp4", 4 << 20));
    QVERIFY(TestMedium::writeFile(m_medium + "/old2.mp4", 3 << 20));
    selectConfiguration({local(QStringLiteral("new1.mp4"), 5 << 20), local(QStringLiteral("new2.mp4"), 5 << 20, 'b')});
    m_catcher->setAnswer(remove ? QMessageBox::Yes : QMessageBox::No);
    write();
    QVERIFY(waitForEnd());
    QCOMPARE(m_catcher->count(), 2);
    QCOMPARE(m_catcher->boxes()[0].title, QStringLiteral("Unused files"));
    if (remove) {
        QCOMPARE(m_catcher->boxes()[1].text, QStringLiteral("Storage is now configured."));
        QCOMPARE(mediumEntries(), (QStringList {"config.ini", "new1.mp4", "new2.mp4"}));
    } else {
        QCOMPARE(m_catcher->boxes()[1].title, QStringLiteral("No space on device"));
        QCOMPARE(m_catcher->boxes()[1].text,
            QStringLiteral("Current storage is too small to write current configuration. Abort"));
        QCOMPARE(m_catcher->boxes()[1].icon, QMessageBox::Critical);
        QCOMPARE(mediumEntries(), (QStringList {"old1.mp4", "old2.mp4"}));
        // The write is refused before any copying starts, so the wait dialogue is never shown.
        QCOMPARE(m_waitShows, 0);
    }
}

void TestStorageWrite::mediumFillsUp()
{
    // Each small file takes a whole page: the sizes fit the free space, the pages do not.
    m_medium = TestMedium::mount(QStringLiteral("RY512"), 64 * 1024);
    // An older t19.txt with other contents is already on the medium, and it must survive the
    // failed write.
    QVERIFY(TestMedium::writeFile(m_medium + "/t19.txt", 50, 'o'));
    const QByteArray old = contents(m_medium + "/t19.txt");
    QStringList tracks;
    // Twenty 100-byte files t00 to t19; the zero padding to two digits keeps the names in track
    // order.
    for (int i = 0; i < 20; ++i)
        tracks << local(QStringLiteral("t%1.txt").arg(i, 2, 10, QLatin1Char('0')), 100, 'n');
    selectConfiguration(tracks);
    write();
    QVERIFY(waitForEnd());
    QCOMPARE(m_catcher->count(), 1);
    const auto box = m_catcher->boxes()[0];
    QCOMPARE(box.title, QStringLiteral("Storage"));
    QCOMPARE(box.icon, QMessageBox::Critical);
    // The error names t19.txt with ENOSPC's message; the first file, t00.txt, must not appear in
    // it.
    QVERIFY2(box.text.contains(QStringLiteral("t19.txt: ") + QString::fromLocal8Bit(strerror(ENOSPC))),
        qPrintable(box.text));
    QVERIFY(!box.text.contains(QStringLiteral("t00.txt")));
    // The old copy is kept, no temporary file is left, and the configuration file is not written.
    QCOMPARE(contents(m_medium + "/t19.txt"), old);
    const QStringList entries = mediumEntries();
    QVERIFY(!entries.contains(QStringLiteral("config.ini")));
    // Every remaining entry must match the tNN.txt pattern, so no temporary or partial file under
    // another name is left.
    for (const QString& name : entries)
        QVERIFY2(QRegularExpression(QStringLiteral("^t\\d\\d\\.txt$")).match(name).hasMatch(), qPrintable(name));
    // Fewer than 20 entries confirms that the medium filled up before all the files were copied.
    QVERIFY(entries.size() < 20);
}

void TestStorageWrite::unusedFileCannotBeRemoved()
{
    m_medium = TestMedium::mount(QStringLiteral("RY512"), 1 << 20);
    QVERIFY(TestMedium::writeFile(m_medium + "/locked.mp4", 100));
    QVERIFY(TestMedium::writeFile(m_medium + "/old.mp4", 100));
    // Binding another file over locked.mp4 makes its removal fail; the test expects EBUSY.
    QVERIFY(TestMedium::bindFile(local(QStringLiteral("elsewhere"), 10), m_medium + "/locked.mp4"));
    selectConfiguration({local(QStringLiteral("a.mp4"), 1000)});
    m_catcher->setAnswer(QMessageBox::Yes);
    write();
    QVERIFY(waitForEnd());
    QCOMPARE(m_catcher->count(), 2);
    // The configuration is complete on the medium, but the user learns what is left over.
    QCOMPARE(m_catcher->boxes()[1].title, QStringLiteral("Storage"));
    QCOMPARE(m_catcher->boxes()[1].icon, QMessageBox::Critical);
    QCOMPARE(m_catcher->boxes()[1].text,
        QStringLiteral("These unused files could not be removed from the storage:\nlocked.mp4: %1")
            .arg(QString::fromLocal8Bit(strerror(EBUSY))));
    // old.mp4 is removed and locked.mp4 stays.
    QCOMPARE(mediumEntries(), (QStringList {"a.mp4", "config.ini", "locked.mp4"}));
}

void TestStorageWrite::configFileDoesNotFit()
{
    // The media fit exactly; config.ini then finds no room, and that is not reported as success.
    m_medium = TestMedium::mount(QStringLiteral("RY512"), 16 * 1024);
    QStringList tracks;
    for (int i = 0; i < 4; ++i)
        tracks << local(QStringLiteral("p%1.png").arg(i), 4096, 'p');
    selectConfiguration(tracks);
    write();
    QVERIFY(waitForEnd());
    QCOMPARE(m_catcher->count(), 1);
    QCOMPARE(m_catcher->boxes()[0].title, QStringLiteral("Storage"));
    // This message differs from the per-file ENOSPC error that mediumFillsUp expects.
    QCOMPARE(m_catcher->boxes()[0].text, QStringLiteral("Cannot write the configuration file to the storage."));
    QCOMPARE(m_catcher->boxes()[0].icon, QMessageBox::Critical);
}

void TestStorageWrite::refusedMedia_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QString>("text");
    QTest::newRow("none") << "USB" << false << "No proper storage found! Please mount proper storage.";
    QTest::newRow("read-only") << "RY512" << true << "Current storage is read only filesystem!";
}

void TestStorageWrite::refusedMedia()
{
    QFETCH(QString, label);
    QFETCH(bool, readOnly);
    QFETCH(QString, text);
    m_medium = TestMedium::mount(label, 1 << 20, readOnly);
    selectConfiguration({local(QStringLiteral("a.mp4"), 1000)});
    write();
    QTRY_COMPARE(m_catcher->count(), 1);
    QCOMPARE(m_catcher->boxes()[0].title, QStringLiteral("Storage"));
    QCOMPARE(m_catcher->boxes()[0].text, text);
    QCOMPARE(m_catcher->boxes()[0].icon, QMessageBox::Critical);
    // Both refusals come before the wait dialogue would appear.
    QCOMPARE(m_waitShows, 0);
    QVERIFY(mediumEntries().isEmpty());
    // The read action is checked only for the row without a proper medium, which must give the
    // same text as the write.
    if (readOnly)
        return;
    m_catcher->clear();
    m_window->findChild<QAction*>(QStringLiteral("actionRead"))->trigger();
    QTRY_COMPARE(m_catcher->count(), 1);
    QCOMPARE(m_catcher->boxes()[0].text, text);
}

void TestStorageWrite::readWithoutConfigFile()
{
    m_medium = TestMedium::mount(QStringLiteral("RY512"), 1 << 20);
    const int before = ConfigFilesList::instance()->rowCount();
    m_window->findChild<QAction*>(QStringLiteral("actionRead"))->trigger();
    QTRY_COMPARE(m_catcher->count(), 1);
    QCOMPARE(m_catcher->boxes()[0].title, QStringLiteral("Config error"));
    QCOMPARE(m_catcher->boxes()[0].text, QStringLiteral("Current device doesn't contain proper config file!"));
    // A failed read adds no configuration to the list.
    QCOMPARE(ConfigFilesList::instance()->rowCount(), before);
}

// The wait dialog goes 1.5 s before config.ini is written; a configuration chosen in that time must
// not land on the medium without its media.
void TestStorageWrite::otherConfigurationChosenBeforeTheEnd()
{
    m_medium = TestMedium::mount(QStringLiteral("RY512"), 8 << 20);
    const QString a = local(QStringLiteral("a.mp4"), 10 * 1024, 'a');
    auto* list = ConfigFilesList::instance();
    auto* other = new RyConfig;
    other->setDeviceName(QStringLiteral("Other"));
    other->setTracks({local(QStringLiteral("b.mp4"), 10 * 1024, 'b')});
    list->append(other);
    selectConfiguration({a});
    write();
    // Waits until the dialogue hides: copying is over, config.ini is not yet written, and no box
    // has appeared.
    QTRY_VERIFY(m_waitHides >= 1);
    QCOMPARE(m_catcher->count(), 0);
    // Other was appended before selectConfiguration added Stage, so it sits one row above the
    // last.
    m_window->findChild<QListView*>(QStringLiteral("lWConfigs"))->setCurrentIndex(list->index(list->rowCount() - 2));
    QCOMPARE(list->currentConfig(), other);
    QVERIFY(waitForEnd());
    QCOMPARE(m_catcher->boxes().last().text, QStringLiteral("Storage is now configured."));
    QCOMPARE(mediumEntries(), (QStringList {"a.mp4", "config.ini"}));
    const QString ini = QString::fromUtf8(contents(m_medium + "/config.ini"));
    // config.ini holds the configuration that was written, not the one selected during the delay.
    QVERIFY2(ini.contains(QStringLiteral("devname=Stage")) && ini.contains(QStringLiteral("=a.mp4")), qPrintable(ini));
}

RYDECK_MEDIUM_TEST_MAIN(TestStorageWrite)
#include "tst_storagewrite.moc"
