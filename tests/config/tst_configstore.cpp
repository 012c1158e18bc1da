#include "configfileslist.h"
#include "configstore.h"
#include "ryconfig.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

namespace {

QVariantMap fieldsOf(const RyConfig& c)
{
    return {{"showOsd", c.showOsd()}, {"udpControl", c.udpControl()}, {"udpPort", c.udpPort()},
        {"noDmxAction", c.noDmxAction()}, {"noDmxTrack", c.noDmxTrack()}, {"noDmxMode", c.noDmxMode()},
        {"noDmxVolume", c.noDmxVolume()}, {"osdLanguage", c.osdLanguage()}, {"channel", c.channel()},
        {"imageInterval", c.imageInterval()}, {"deviceName", c.deviceName()}, {"tracks", c.tracks()},
        {"filePath", c.filePath()}};
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

// The store that keeps the configuration list between runs, driven without widgets.
class TestConfigStore : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        m_owner = new QObject;
        m_list = new ConfigFilesList(m_owner);
        m_dir = new QTemporaryDir;
        QVERIFY(m_dir->isValid());
    }
    void cleanup()
    {
        delete m_owner;
        delete m_dir;
    }

    // Every field and every playlist entry comes back as it was, the placeholder included; a
    // configuration read from a file keeps where it came from (its bare media names depend on it).
    void everyFieldSurvives()
    {
        auto* full = new RyConfig;
        full->setDeviceName(QStringLiteral("Foyer \"left\" ü"));
        full->setChannel(509);
        full->setImageInterval(100);
        full->setNoDmxAction(2);
        full->setNoDmxTrack(87);
        full->setNoDmxMode(4);
        full->setNoDmxVolume(55);
        full->setShowOsd(true);
        full->setOsdLanguage(1);
        full->setUdpControl(true);
        full->setUdpPort(65535);
        full->setTracks({"/media/a.mp4", RyConfig::placeholder(), "b.png", "C:\\clips\\c.mov"});
        const QString ini = m_dir->filePath("origin.ini");
        QVERIFY(full->writeToFile(ini, true));
        auto* plain = new RyConfig;
        m_list->append(full);
        m_list->append(plain);
        const QVariantMap first = fieldsOf(*full), second = fieldsOf(*plain);
        QCOMPARE(first.value("filePath").toString(), ini);

        {
            ConfigStore store(m_list, m_dir->path());
            QVERIFY(store.save());
            QVERIFY(QFile::exists(store.filePath()));
        }
        restart();
        ConfigStore store(m_list, m_dir->path());
        QVERIFY(store.load());
        QCOMPARE(m_list->rowCount(), 2);
        QCOMPARE(fieldsOf(*m_list->at(0)), first);
        QCOMPARE(fieldsOf(*m_list->at(1)), second);
        QCOMPARE(m_list->currentIndex(), -1);
    }

    // A placeholder is kept language-neutral: saved in Polish it reads back as the English one.
    void placeholderIsStoredNeutral()
    {
        QTranslator polish;
        QVERIFY(polish.load(QStringLiteral("polish.qm"), QStringLiteral(":/translations")));
        QCoreApplication::installTranslator(&polish);
        QCOMPARE(RyConfig::placeholder(), QStringLiteral("Pusty"));
        auto* c = new RyConfig;
        c->setTracks({RyConfig::placeholder(), "x.mp4"});
        m_list->append(c);
        const QByteArray bytes = ConfigStore::serialize({c});
        QCoreApplication::removeTranslator(&polish);
        QVERIFY(bytes.contains("\"Empty\""));
        QVERIFY(!bytes.contains("Pusty"));
        bool ok = false;
        QString error;
        const QVector<RyConfig*> back = ConfigStore::deserialize(bytes, &ok, &error);
        QVERIFY(ok);
        QCOMPARE(back.size(), 1);
        QCOMPARE(back[0]->tracks(), (QStringList {"Empty", "x.mp4"}));
        qDeleteAll(back);
    }

    // No store yet is an empty list, not an error; nothing is written until something changes.
    void missingStoreIsEmpty()
    {
        ConfigStore store(m_list, m_dir->filePath("not/yet"));
        QSignalSpy failed(&store, &ConfigStore::failed);
        QVERIFY(store.load());
        QCOMPARE(m_list->rowCount(), 0);
        QVERIFY(store.save());
        QVERIFY(!QFile::exists(store.filePath()));
        m_list->append(new RyConfig);
        QVERIFY(store.save());
        QVERIFY(QFile::exists(store.filePath())); // folders are made as needed
        QCOMPARE(failed.count(), 0);
    }

    // Edits the list does not announce (a field, a playlist entry) reach the file all the same, soon.
    void editsAreWrittenSoon_data()
    {
        QTest::addColumn<int>("edit");
        QTest::newRow("added row") << 0;
        QTest::newRow("field of the current record") << 1;
        QTest::newRow("playlist entry") << 2;
        QTest::newRow("removed row") << 3;
        QTest::newRow("renamed") << 4;
    }
    void editsAreWrittenSoon()
    {
        QFETCH(int, edit);
        m_list->append(new RyConfig);
        m_list->setCurrentIndex(0);
        ConfigStore store(m_list, m_dir->path());
        QVERIFY(store.load());
        QVERIFY(store.save());
        const QByteArray before = readAll(store.filePath());
        QVERIFY(!before.isEmpty());
        switch (edit) {
        case 0:
            m_list->append(new RyConfig);
            break;
        case 1:
            m_list->setCurrentItemNoDmxVolume(77);
            break;
        case 2:
            m_list->appendTrack(0, QStringLiteral("/m/a.mp4"));
            break;
        case 3:
            m_list->removeCurrentConfig();
            break;
        case 4:
            m_list->setCurrentItemDeviceName(QStringLiteral("Hall"));
            break;
        }
        QTRY_VERIFY_WITH_TIMEOUT(readAll(store.filePath()) != before, 3 * ConfigStore::checkIntervalMs);

        // What was written is what the list holds now.
        bool ok = false;
        QString error;
        const QVector<RyConfig*> back = ConfigStore::deserialize(readAll(store.filePath()), &ok, &error);
        QVERIFY(ok);
        QCOMPARE(back.size(), m_list->rowCount());
        for (int i = 0; i < back.size(); ++i)
            QCOMPARE(fieldsOf(*back[i]), fieldsOf(*m_list->at(i)));
        qDeleteAll(back);
    }

    // A damaged store is never overwritten: it is moved aside, reported, and the list starts empty.
    void damagedStore_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("not json") << QByteArray("configurations = 3\n");
        QTest::newRow("cut short") << QByteArray("{\"format\": 1, \"configurations\": [{\"devname\": \"a\"");
        QTest::newRow("array at the top") << QByteArray("[1, 2]");
        QTest::newRow("no list") << QByteArray("{\"format\": 1}");
        QTest::newRow("later format") << QByteArray("{\"format\": 2, \"configurations\": []}");
        QTest::newRow("entry not an object") << QByteArray("{\"format\": 1, \"configurations\": [{}, 7]}");
        QTest::newRow("binary") << QByteArray("\x00\xff\xfe{", 4);
    }
    void damagedStore()
    {
        QFETCH(QByteArray, bytes);
        ConfigStore store(m_list, m_dir->path());
        QVERIFY(writeAll(store.filePath(), bytes));
        QSignalSpy failed(&store, &ConfigStore::failed);
        QVERIFY(!store.load());
        QCOMPARE(m_list->rowCount(), 0);
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed[0][0].toString(), QStringLiteral("Configurations"));
        QVERIFY(failed[0][1].toString().contains(QStringLiteral("put aside")));
        QCOMPARE(readAll(store.filePath() + ".damaged"), bytes);

        // New work is kept in a fresh store.
        m_list->append(new RyConfig);
        QVERIFY(store.save());
        QCOMPARE(readAll(store.filePath() + ".damaged"), bytes);
        bool ok = false;
        QString error;
        qDeleteAll(ConfigStore::deserialize(readAll(store.filePath()), &ok, &error));
        QVERIFY(ok);
    }

    // Numbers out of a field's range are cut to its width as in a config.ini; missing keys get the
    // values of a new configuration.
    void valuesNarrowedAndDefaulted()
    {
        const QByteArray bytes = "{\"format\": 1, \"configurations\": ["
                                 "{\"nodmxvolume\": 300, \"channel\": 65537, \"playlist\": [\"Empty\", 5]},"
                                 "{}]}";
        bool ok = false;
        QString error;
        const QVector<RyConfig*> back = ConfigStore::deserialize(bytes, &ok, &error);
        QVERIFY2(ok, qPrintable(error));
        QCOMPARE(back.size(), 2);
        QCOMPARE(int(back[0]->noDmxVolume()), 44);
        QCOMPARE(int(back[0]->channel()), 1);
        QCOMPARE(back[0]->tracks(), (QStringList {RyConfig::placeholder(), RyConfig::placeholder()}));
        RyConfig fresh;
        QCOMPARE(fieldsOf(*back[1]), fieldsOf(fresh));
        qDeleteAll(back);
    }

    // A write that fails is reported once per run of failures, and again after it worked in between.
    void failedWriteIsReported()
    {
        // A folder that is a file: nothing can be made in it, whoever runs the test.
        const QString blocker = m_dir->filePath("blocker");
        QVERIFY(writeAll(blocker, "x"));
        ConfigStore store(m_list, blocker + "/data");
        QSignalSpy failed(&store, &ConfigStore::failed);
        QVERIFY(store.load());
        m_list->append(new RyConfig);
        QVERIFY(!store.save());
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed[0][0].toString(), QStringLiteral("Configurations"));
        QVERIFY(failed[0][1].toString().contains(blocker + "/data/configurations.json"));
        m_list->append(new RyConfig);
        QVERIFY(!store.save());
        QCOMPARE(failed.count(), 1); // the same trouble, told once
        QCOMPARE(store.lastError(), failed[0][1].toString()); // still there for a last word at exit

        // The folder becomes usable: written; a later failure is told again.
        QVERIFY(QFile::remove(blocker));
        QVERIFY(store.save());
        QVERIFY(QFile::exists(store.filePath()));
        QCOMPARE(store.lastError(), QString());
        QVERIFY(QDir(blocker + "/data").removeRecursively());
        QVERIFY(writeAll(blocker + "/data", "x"));
        m_list->append(new RyConfig);
        QVERIFY(!store.save());
        QCOMPARE(failed.count(), 2);
    }

private:
    // What a new start sees: a fresh list, empty.
    void restart()
    {
        delete m_owner;
        m_owner = new QObject;
        m_list = new ConfigFilesList(m_owner);
        QCOMPARE(m_list->rowCount(), 0);
    }

    QObject* m_owner = nullptr;
    ConfigFilesList* m_list = nullptr;
    QTemporaryDir* m_dir = nullptr;
};

QTEST_GUILESS_MAIN(TestConfigStore)
#include "tst_configstore.moc"
