/*
 * Tests RyConfig, the record behind one player's config.ini. It covers defaults, copying and track
 * editing, the exact keys written in INI form, and how hand-written files are read and their
 * numbers cut. It also covers translation of the empty-slot placeholder and how a failed write is
 * reported. Each case writes to a new file name from freshPath inside one temporary folder. Write
 * failures on a read-only or full medium need a private mount namespace. main enters it before the
 * application object exists and hands any refusal reason to the test through mountsWhy, so those
 * rows are skipped rather than failed.
 */
#include "privatemounts.h"
#include "ryconfig.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QTranslator>
#include <QtTest>

namespace {

// Every field of a record, so two records compare as a whole and a failure names the field.
QVariantMap fieldsOf(const RyConfig& c)
{
    return {{"showOsd", c.showOsd()}, {"udpControl", c.udpControl()}, {"udpPort", c.udpPort()},
        {"noDmxAction", c.noDmxAction()}, {"noDmxTrack", c.noDmxTrack()}, {"noDmxMode", c.noDmxMode()},
        {"noDmxVolume", c.noDmxVolume()}, {"osdLanguage", c.osdLanguage()}, {"channel", c.channel()},
        {"imageInterval", c.imageInterval()}, {"deviceName", c.deviceName()}, {"tracks", c.tracks()}};
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    // An unreadable file gives empty bytes, which then simply fails the comparison.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeRaw(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // QVERIFY inside this helper returns only from the helper; the failure is still recorded for
    // the running test.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QStringList placeholders(int n)
{
    // n copies of the placeholder in the current language, as the reader uses for missing slots.
    return QStringList(QVector<QString>(n, RyConfig::placeholder()).toList());
}

} // namespace

class TestRyConfig : public QObject {
    Q_OBJECT
private slots:
    // Every freshPath lies in this folder, so nothing can run without it.
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    // Removes any tmpfs mounts writeFailure made inside the namespace.
    void cleanupTestCase() { PrivateMounts::unmountAll(); }

    // A new record (add button) and a file that lacks keys differ in OSD and volume only.
    void defaults_data()
    {
        QTest::addColumn<QByteArray>("file"); // "-" for a new record, "absent" for no file at all
        QTest::addColumn<bool>("showOsd");
        QTest::addColumn<int>("volume");
        QTest::addColumn<QString>("name");
        // A new record has the OSD off and volume 0, while a file without those keys gives OSD on
        // and volume 100; both carry the default device name.
        QTest::newRow("new record") << QByteArray("-") << false << 0 << "RY512";
        QTest::newRow("empty file") << QByteArray("") << true << 100 << "RY512";
        QTest::newRow("no file at the path") << QByteArray("absent") << true << 100 << "RY512";
        QTest::newRow("only devname") << QByteArray("[General]\ndevname=Stage left\n") << true << 100 << "Stage left";
    }
    void defaults()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, showOsd);
        QFETCH(int, volume);
        QFETCH(QString, name);
        RyConfig c;
        if (file != "-") {
            const QString path = freshPath();
            if (file != "absent")
                writeRaw(path, file);
            // Even a path with no file reads successfully, and the record takes that path.
            QVERIFY(c.readFromFile(path));
            QCOMPARE(c.filePath(), path);
        } else {
            QVERIFY(c.filePath().isEmpty());
        }
        // Values are compared as text, so 5555u against the port or 10u against the interval match
        // whatever integer type the getter returns.
        QVariantMap expected = {{"showOsd", showOsd}, {"udpControl", false}, {"udpPort", 5555u}, {"noDmxAction", 0},
            {"noDmxTrack", 0}, {"noDmxMode", 0}, {"noDmxVolume", volume}, {"osdLanguage", 0}, {"channel", 1},
            {"imageInterval", 10u}, {"deviceName", name}, {"tracks", QStringList()}};
        const QVariantMap actual = fieldsOf(c);
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            QVERIFY2(actual.value(it.key()).toString() == it.value().toString(), qPrintable(it.key()));
    }

    void recordOperations()
    {
        RyConfig source;
        source.setDeviceName("Hall");
        source.setChannel(300);
        source.setNoDmxVolume(55);
        source.setUdpControl(true);
        source.setTracks({"/m/a.mp4", "/m/b.mp4"});
        // The source is written so it has a file path, which the copy must not take over.
        QVERIFY(source.writeToFile(freshPath(), true));

        RyConfig copy;
        copy.copyFrom(source);
        QCOMPARE(fieldsOf(copy), fieldsOf(source));
        QVERIFY(copy.filePath().isEmpty()); // the copy belongs to no file yet

        copy.setTrack(1, "/m/c.mp4");
        // Indices past the end or below zero are ignored, not appended.
        copy.setTrack(2, "/m/ignored.mp4"); // past the end: nothing
        copy.setTrack(-1, "/m/ignored.mp4");
        QCOMPARE(copy.tracks(), QStringList({"/m/a.mp4", "/m/c.mp4"}));
        copy.clearTracks();
        QVERIFY(copy.tracks().isEmpty());
    }

    // What lands in the file: declared size, entries present, bare names or full paths.
    void writtenFile_data()
    {
        QTest::addColumn<QStringList>("tracks");
        QTest::addColumn<bool>("keepPaths");
        QTest::addColumn<QStringList>("written");
        const QString e = RyConfig::placeholder();
        QTest::newRow("three files, bare names")
            << QStringList {"/m/a.mp4", "/m/x/b.png", "/m/c.mp3"} << false << QStringList {"a.mp4", "b.png", "c.mp3"};
        QTest::newRow("three files, full paths") << QStringList {"/m/a.mp4", "/m/x/b.png", "/m/c.mp3"} << true
                                                 << QStringList {"/m/a.mp4", "/m/x/b.png", "/m/c.mp3"};
        // The placeholder is stored as the word Empty.
        QTest::newRow("placeholders as Empty")
            << QStringList {e, "/m/a.mp4", e} << false << QStringList {"Empty", "a.mp4", "Empty"};
        // Even an empty playlist declares size 85, as the raw check demands of every row.
        QTest::newRow("empty playlist") << QStringList() << true << QStringList();
        QStringList many;
        for (int i = 1; i <= 90; ++i)
            many << QStringLiteral("/m/%1.mp4").arg(i);
        // With 90 tracks only the first 85 are written; 86 to 90 are dropped.
        QTest::newRow("beyond 85 not written") << many << false << [&] {
            QStringList names;
            for (int i = 1; i <= 85; ++i)
                names << QStringLiteral("%1.mp4").arg(i);
            return names;
        }();
    }
    void writtenFile()
    {
        QFETCH(QStringList, tracks);
        QFETCH(bool, keepPaths);
        QFETCH(QStringList, written);
        RyConfig c;
        // Quotes and a comma in the name check that the INI quoting survives the round trip.
        c.setDeviceName("Bar \"north\", left");
        c.setChannel(509);
        c.setImageInterval(100);
        c.setNoDmxAction(2);
        c.setNoDmxTrack(87);
        c.setNoDmxMode(4);
        c.setNoDmxVolume(100);
        c.setShowOsd(true);
        c.setOsdLanguage(1);
        c.setUdpControl(true);
        // 65535 is the largest port and must be written without wrapping.
        c.setUdpPort(65535);
        c.setTracks(tracks);
        const QString path = freshPath();
        QVERIFY(c.writeToFile(path, keepPaths));
        QCOMPARE(c.filePath(), path);

        const QByteArray raw = readAll(path);
        QVERIFY(raw.contains("[General]"));
        QVERIFY(raw.contains("[playlist]"));
        // The playlist always declares 85 entries, whatever the number of tracks.
        QVERIFY(raw.contains("\nsize=85"));
        for (const char* line : {"channel=509", "imageinterval=100", "nodmxaction=2", "nodmxtrack=87", "nodmxmode=4",
                 "nodmxvolume=100", "showosd=true", "language=1", "udpcontrol=true", "udpport=65535"})
            QVERIFY2(raw.contains(QByteArray("\n") + line + "\n"), line);

        QSettings s(path, QSettings::IniFormat);
        QCOMPARE(s.value("devname").toString(), c.deviceName());
        QStringList expectedKeys = {"devname", "channel", "imageinterval", "nodmxaction", "nodmxtrack", "nodmxmode",
            "nodmxvolume", "showosd", "language", "udpcontrol", "udpport", "playlist/size"};
        for (int i = 0; i < written.size(); ++i) {
            expectedKeys << QStringLiteral("playlist/%1/track").arg(i + 1);
            QCOMPARE(s.value(QStringLiteral("playlist/%1/track").arg(i + 1)).toString(), written[i]);
        }
        QStringList keys = s.allKeys();
        keys.sort();
        expectedKeys.sort();
        // Sorted key lists must match exactly: no keys beyond the eleven general ones, the size
        // and the written tracks.
        QCOMPARE(keys, expectedKeys);

        // Read back: the declared 85 entries, missing ones as empty slots.
        RyConfig back;
        QVERIFY(back.readFromFile(path));
        QStringList expectedTracks;
        for (int i = 0; i < written.size(); ++i)
            expectedTracks << (written[i] == "Empty" ? RyConfig::placeholder() : written[i]);
        expectedTracks += placeholders(85 - written.size());
        QCOMPARE(back.tracks(), expectedTracks);
        // Every other field must survive writing and reading unchanged.
        QVariantMap a = fieldsOf(back), b = fieldsOf(c);
        a.remove("tracks");
        b.remove("tracks");
        QCOMPARE(a, b);
    }

    // Hand-made files: numbers, widths, playlist paths.
    void readFile_data()
    {
        QTest::addColumn<QString>("fileName"); // backslashes make a Windows-like path on this system
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("expected");
        const QString e = RyConfig::placeholder();
        // Text that is not a number reads as 0 rather than making the file fail.
        QTest::newRow("letters in channel") << "config.ini" << QByteArray("channel=abc\n") << "channel" << QVariant(0);
        QTest::newRow("letters in udpport") << "config.ini" << QByteArray("udpport=5x5\n") << "udpPort" << QVariant(0);
        // A negative volume reads as 0, not as a wrapped 255.
        QTest::newRow("negative volume") << "config.ini" << QByteArray("nodmxvolume=-1\n") << "noDmxVolume"
                                         << QVariant(0);
        // Values too large keep only their low bits: 300 - 256 = 44 for the 8-bit volume.
        QTest::newRow("volume 300 cut to 8 bits")
            << "config.ini" << QByteArray("nodmxvolume=300\n") << "noDmxVolume" << QVariant(44);
        // Likewise 65537 - 65536 = 1 for the 16-bit channel.
        QTest::newRow("channel 65537 cut to 16 bits")
            << "config.ini" << QByteArray("channel=65537\n") << "channel" << QVariant(1);
        QTest::newRow("osd false") << "config.ini" << QByteArray("showosd=false\n") << "showOsd" << QVariant(false);
        // Entries without a size key are ignored, leaving the playlist empty.
        QTest::newRow("playlist without size")
            << "config.ini" << QByteArray("[playlist]\n1\\track=a.mp4\n") << "tracks" << QVariant(QStringList());
        // A size larger than the entries pads the rest: a.mp4, then a placeholder for Empty and
        // one for the absent third entry.
        QTest::newRow("size beyond the entries")
            << "config.ini" << QByteArray("[playlist]\n1\\track=a.mp4\n2\\track=Empty\nsize=3\n") << "tracks"
            << QVariant(QStringList {"a.mp4", e, e});
        // A damaged or hostile size must not make millions of rows; no player holds more than 85.
        QTest::newRow("huge size") << "config.ini" << QByteArray("[playlist]\n1\\track=a.mp4\nsize=2000000000\n")
                                   << "tracks" << QVariant(QStringList {"a.mp4"} + placeholders(84));
        // An entry numbered 86 lies outside the 85 slots and is dropped, so all 85 stay empty.
        QTest::newRow("size past 85") << "config.ini" << QByteArray("[playlist]\n86\\track=b.mp4\nsize=86\n")
                                      << "tracks" << QVariant(placeholders(85));
        QTest::newRow("bare name, forward-slash path stays bare")
            << "config.ini" << QByteArray("[playlist]\n1\\track=a.mp4\nsize=1\n") << "tracks"
            << QVariant(QStringList {"a.mp4"});
        QTest::newRow("full path taken as it is")
            << "config.ini" << QByteArray("[playlist]\n1\\track=/media/show/a.mp4\nsize=1\n") << "tracks"
            << QVariant(QStringList {"/media/show/a.mp4"});
        // Here the whole "D:\show\config.ini" is one file name in the folder; a bare track takes
        // everything before its last backslash as its folder, giving "<dir>/D:\show\a.mp4".
        QTest::newRow("backslash path gets its folder")
            << "D:\\show\\config.ini" << QByteArray("[playlist]\n1\\track=a.mp4\n2\\track=Empty\nsize=2\n") << "tracks"
            << QVariant(QStringList {"<dir>/D:\\show\\a.mp4", e});
        // A track that already holds a backslash is taken as it is, not joined to the folder.
        QTest::newRow("track with backslash unchanged")
            << "D:\\show\\config.ini" << QByteArray("[playlist]\n1\\track=\"C:\\\\media\\\\a.mp4\"\nsize=1\n")
            << "tracks" << QVariant(QStringList {"C:\\media\\a.mp4"});
    }
    void readFile()
    {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, content);
        QFETCH(QString, field);
        QFETCH(QVariant, expected);
        QDir folder(freshPath());
        QVERIFY(folder.mkpath("."));
        const QString path = folder.filePath(fileName);
        writeRaw(path, content);
        RyConfig c;
        QVERIFY(c.readFromFile(path));
        QVariant actual = fieldsOf(c).value(field);
        // Only playlist rows carry a list, and "<dir>" in them stands for the real folder, known
        // only at run time.
        if (expected.type() == QVariant::StringList) {
            QStringList want = expected.toStringList();
            want.replaceInStrings("<dir>", folder.path());
            QCOMPARE(actual.toStringList(), want);
        } else {
            // Scalar fields are compared as text, as in defaults.
            QCOMPARE(actual.toString(), expected.toString());
        }
    }

    void malformedFileRefused()
    {
        const QString path = freshPath();
        // The section header lacks its closing bracket.
        writeRaw(path, "[General\ndevname=broken\n");
        RyConfig c;
        c.setDeviceName("untouched");
        // A refused file leaves every field and the file path as they were.
        QVERIFY(!c.readFromFile(path));
        QCOMPARE(c.deviceName(), QStringLiteral("untouched"));
        QVERIFY(c.filePath().isEmpty());
    }

    void overwriteRemovesOldKeys()
    {
        const QString path = freshPath();
        // Unknown keys, another section and a stale entry 90 are all in the file before the write.
        writeRaw(path, "[General]\nfoo=1\ndevname=old\n[other]\nbar=2\n[playlist]\n90\\track=x.mp4\nsize=90\n");
        RyConfig c;
        c.setTracks({"/m/a.mp4"});
        QVERIFY(c.writeToFile(path, false));
        QSettings s(path, QSettings::IniFormat);
        // Writing replaces the file as a whole rather than merging keys into it.
        for (const char* gone : {"foo", "other/bar", "playlist/90/track"})
            QVERIFY2(!s.contains(gone), gone);
        // The record was never named, so the default device name is written.
        QCOMPARE(s.value("devname").toString(), QStringLiteral("RY512"));
        QCOMPARE(s.value("playlist/size").toInt(), 85);
    }

    void polishPlaceholder()
    {
        QTranslator translator;
        // Loads the Polish translation from resources, after which the placeholder reads Pusty.
        QVERIFY(translator.load(QStringLiteral("polish.qm"), QStringLiteral(":/translations")));
        QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
        QCoreApplication::installTranslator(&translator);
        QCOMPARE(RyConfig::placeholder(), QStringLiteral("Pusty"));
        RyConfig c;
        // The translated placeholder, a real file and the English word in one playlist.
        c.setTracks({"Pusty", "/m/a.mp4", "Empty"});
        const QString path = freshPath();
        QVERIFY(c.writeToFile(path, false));
        QSettings s(path, QSettings::IniFormat);
        // Whatever the language, the placeholder is stored in the file as Empty.
        QCOMPARE(s.value("playlist/1/track").toString(), QStringLiteral("Empty"));
        // An English placeholder is a file name in Polish mode and goes out as such.
        QCOMPARE(s.value("playlist/3/track").toString(), QStringLiteral("Empty"));
        RyConfig back;
        QVERIFY(back.readFromFile(path));
        // On reading, Empty becomes the current placeholder, so the English word written out
        // returns as Pusty.
        QCOMPARE(back.tracks().mid(0, 3), QStringList({"Pusty", "a.mp4", "Pusty"}));
        QCoreApplication::removeTranslator(&translator);
        // Removing the translator restores the English placeholder for the cases that follow.
        QCOMPARE(RyConfig::placeholder(), QStringLiteral("Empty"));
    }

    // A store that cannot be written is a failure, also when only the final flush fails;
    // the record keeps the file it last belonged to and an old file stays as it was.
    void writeFailure_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("read-only medium") << "ro";
        QTest::newRow("full medium") << "full";
        QTest::newRow("kernel file") << "proc";
    }
    void writeFailure()
    {
        QFETCH(QString, kind);
        RyConfig c;
        c.setTracks({"/m/a.mp4"});
        const QString good = freshPath();
        // A successful write comes first, so the record has a file path that the failed write must
        // keep.
        QVERIFY(c.writeToFile(good, true));

        QString target;
        QByteArray oldContent = "[General]\ndevname=old\n";
        if (kind == "proc") {
            // A kernel file that cannot be written; its current text is the content that must be
            // preserved.
            target = QStringLiteral("/proc/version");
            oldContent = readAll(target);
        } else {
            if (!PrivateMounts::entered())
                QSKIP(qPrintable("needs a private mount namespace: " + mountsWhy));
            QDir medium(freshPath());
            QVERIFY(medium.mkpath("."));
            // A 16 KiB tmpfs is small enough to fill with a few blocks.
            QString why = PrivateMounts::mountTmpfs(medium.path(), "size=16k");
            QVERIFY2(why.isEmpty(), qPrintable(why));
            target = medium.filePath("config.ini");
            writeRaw(target, oldContent);
            if (kind == "ro") {
                why = PrivateMounts::remountReadOnly(medium.path());
                QVERIFY2(why.isEmpty(), qPrintable(why));
            } else {
                QFile filler(medium.filePath("filler"));
                QVERIFY(filler.open(QIODevice::WriteOnly));
                const QByteArray block(4096, 'x');
                // Writes 4096-byte blocks until a write comes up short or a flush fails, leaving
                // the medium full.
                while (filler.write(block) == block.size() && filler.flush()) { }
            }
        }
        // The setup itself must not have changed the target.
        QCOMPARE(readAll(target), oldContent);

        c.setDeviceName("changed");
        // The changed name gives the write something new to store, which must not reach the
        // target.
        QVERIFY(!c.writeToFile(target, true));
        QCOMPARE(c.filePath(), good);
        QCOMPARE(readAll(target), oldContent);
    }

public:
    // The reason PrivateMounts::enter gave for refusing, empty on success; main sets it before the
    // tests run.
    QString mountsWhy;

private:
    QString freshPath()
    {
        // A new name each time: the settings class caches files by name.
        return m_dir.filePath(QStringLiteral("c%1.ini").arg(++m_counter));
    }

    QTemporaryDir m_dir;
    // Counts the names handed out and is never reset, so no two cases share a file.
    int m_counter = 0;
};

// A custom main, so the mount namespace is entered first and its outcome reaches the test object.
int main(int argc, char** argv)
{
    const QString why = PrivateMounts::enter(); // before any thread exists
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Rydeck"));
    QCoreApplication::setOrganizationName(QStringLiteral("RYK"));
    TestRyConfig test;
    test.mountsWhy = why;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ryconfig.moc"
