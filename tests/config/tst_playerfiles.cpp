/*
 * Tests PlayerFiles' static path helpers and its upload list against real temporary folders. Each
 * case builds its own QTemporaryDir, so nothing carries over between cases. filesForUpload needs a
 * ConfigFilesList to exist before it is called. The test creates one, appends records to it and
 * looks them up by device name. It does this first with absolute track paths, then with a record
 * read back from a config.ini inside a medium folder.
 */
#include "configfileslist.h"
#include "playerfiles.h"
#include "ryconfig.h"

#include <QTemporaryDir>
#include <QtTest>

class TestPlayerFiles : public QObject {
    Q_OBJECT
private slots:
    void resolveRelativePaths_data();
    void resolveRelativePaths();
    void createUniqueDirectory();
    void createUniqueDirectoryFailure_data();
    void createUniqueDirectoryFailure();
    void copyReplacing();
    void filesForUpload();
};

void TestPlayerFiles::resolveRelativePaths_data()
{
    QTest::addColumn<QString>("configPath");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("expected");
    const QStringList files {"/tmp/config.ini", "a.mp4", "/home/u/b.jpg", "c d.mp3"};
    // Relative names are joined to the folder of the config path and absolute ones stay: "a.mp4"
    // with "/media/RY512/config.ini" becomes "/media/RY512/a.mp4", and the space in "c d.mp3" is
    // kept as it is.
    QTest::newRow("medium") << "/media/RY512/config.ini" << files
                            << QStringList {
                                   "/tmp/config.ini", "/media/RY512/a.mp4", "/home/u/b.jpg", "/media/RY512/c d.mp3"};
    // A config path with no folder part, like an empty one, leaves every entry unchanged.
    QTest::newRow("no folder") << "config.ini" << files << files;
    QTest::newRow("empty") << "" << files << files;
    // The folder of "/config.ini" is the root, giving "/a.mp4" with a single slash.
    QTest::newRow("root") << "/config.ini" << QStringList {"a.mp4"} << QStringList {"/a.mp4"};
}

void TestPlayerFiles::resolveRelativePaths()
{
    QFETCH(QString, configPath);
    QFETCH(QStringList, files);
    QFETCH(QStringList, expected);
    // The helper edits a QVector in place, so the rows are converted there and back.
    QVector<QString> list = files.toVector();
    PlayerFiles::resolveRelativePaths(configPath, list);
    QCOMPARE(QStringList::fromVector(list), expected);
}

void TestPlayerFiles::createUniqueDirectory()
{
    QTemporaryDir dir;
    const QString base = dir.path() + QLatin1Char('/');
    QCOMPARE(PlayerFiles::createUniqueDirectory(base, "Stage left"), base + "Stage left");
    // Each later call with the same name appends the first free counter in parentheses with no
    // space: "(1)", then "(2)".
    QCOMPARE(PlayerFiles::createUniqueDirectory(base, "Stage left"), base + "Stage left(1)");
    QCOMPARE(PlayerFiles::createUniqueDirectory(base, "Stage left"), base + "Stage left(2)");
    // A file of the name is taken as well.
    QFile file(base + "Bar");
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QCOMPARE(PlayerFiles::createUniqueDirectory(base, "Bar"), base + "Bar(1)");
    // The returned name was created as a real directory, not only computed.
    QVERIFY(QFileInfo(base + "Stage left(2)").isDir());
}

void TestPlayerFiles::createUniqueDirectoryFailure_data()
{
    QTest::addColumn<QString>("sub");
    // Both rows make the base unusable: one folder does not exist, the other names the plain file
    // made below.
    QTest::newRow("missing base folder") << "gone/";
    QTest::newRow("base is a file") << "file/";
}

void TestPlayerFiles::createUniqueDirectoryFailure()
{
    QFETCH(QString, sub);
    QTemporaryDir dir;
    QFile file(dir.path() + "/file");
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    const QString base = dir.path() + QLatin1Char('/') + sub;
    // Stops at once instead of trying ten million names.
    QElapsedTimer timer;
    timer.start();
    // On failure the base itself comes back, with no name appended.
    QCOMPARE(PlayerFiles::createUniqueDirectory(base, "Player"), base);
    QVERIFY(timer.elapsed() < 1000);
}

void TestPlayerFiles::copyReplacing()
{
    QTemporaryDir dir;
    const QString source = dir.path() + "/source.jpg";
    const QString target = dir.path() + "/SKINDEFAULT.jpg";
    QFile s(source);
    QVERIFY(s.open(QIODevice::WriteOnly));
    s.write("new image");
    s.close();
    QFile t(target);
    QVERIFY(t.open(QIODevice::WriteOnly));
    t.write("an older and longer image");
    t.close();
    // The target is left readable only by its owner; the copy must still replace it, and the
    // shorter new content must leave no tail of the old one.
    QVERIFY(QFile::setPermissions(target, QFile::ReadOwner));
    QVERIFY(PlayerFiles::copyReplacing(source, target));
    QVERIFY(t.open(QIODevice::ReadOnly));
    QCOMPARE(t.readAll(), QByteArray("new image"));
    t.close();
    // A missing source fails and leaves the earlier target untouched.
    QVERIFY(!PlayerFiles::copyReplacing(dir.path() + "/missing.jpg", target));
    QVERIFY(t.open(QIODevice::ReadOnly));
    QCOMPARE(t.readAll(), QByteArray("new image"));
    // Only source.jpg and SKINDEFAULT.jpg remain, hidden entries included, so the replacement left
    // no temporary file behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

void TestPlayerFiles::filesForUpload()
{
    QTemporaryDir dir;
    // The shared list, as the program's services make it before anything reads it.
    auto* list = new ConfigFilesList;
    PlayerFiles files;
    // A device name with no record gives an empty list.
    QVERIFY(files.filesForUpload(QStringLiteral("Nobody")).isEmpty());

    auto* local = new RyConfig;
    local->setDeviceName(QStringLiteral("Stage"));
    local->setTracks({dir.path() + "/media/a.mp4", RyConfig::placeholder(), dir.path() + "/media/b.jpg",
        dir.path() + "/media/a.mp4"});
    list->append(local);
    const QString temp = QDir::tempPath() + "/config.ini";
    // The first entry is a config.ini written into the system temp folder; the placeholder track
    // is skipped and the repeated a.mp4 stays in the list twice.
    QCOMPARE(files.filesForUpload(QStringLiteral("Stage")),
        (QVector<QString> {
            temp, dir.path() + "/media/a.mp4", dir.path() + "/media/b.jpg", dir.path() + "/media/a.mp4"}));
    // The uploaded config.ini names bare files.
    RyConfig uploaded;
    QVERIFY(uploaded.readFromFile(temp));
    // Only the first three slots are compared because reading back fills the playlist out with
    // placeholders.
    QCOMPARE(uploaded.tracks().mid(0, 3), (QStringList {"a.mp4", RyConfig::placeholder(), "b.jpg"}));

    // A configuration read from a medium uploads the media from that medium.
    QVERIFY(QDir(dir.path()).mkdir("medium"));
    auto* fromMedium = new RyConfig;
    QVERIFY(uploaded.writeToFile(dir.path() + "/medium/config.ini", false));
    QVERIFY(fromMedium->readFromFile(dir.path() + "/medium/config.ini"));
    fromMedium->setDeviceName(QStringLiteral("Medium"));
    list->append(fromMedium);
    const QVector<QString> set = files.filesForUpload(QStringLiteral("Medium"));
    // Bare names from a file read off the medium resolve against that file's folder, not the
    // folders the tracks first came from.
    QCOMPARE(set.mid(0, 3), (QVector<QString> {temp, dir.path() + "/medium/a.mp4", dir.path() + "/medium/b.jpg"}));
    // The fourth entry is the second a.mp4; the placeholder slots add nothing.
    QCOMPARE(set.size(), 4);
    delete list;
}

QTEST_GUILESS_MAIN(TestPlayerFiles)
#include "tst_playerfiles.moc"
