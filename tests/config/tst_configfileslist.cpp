/*
 * Exercises ConfigFilesList, a list model of RyConfig records with at most one current row. Before
 * each test, init makes a new owner and list, and cleanup deletes the owner, so every test starts
 * from an empty list. The checks cover the process-wide instance, the model roles, the insertion
 * and removal signals, setters that write only into the current record, duplication, and playlist
 * edits addressed by row. The helpers value and call let one data table drive every setter by slot
 * name through the meta-object system, with the stored field read back as a string.
 */
#include "configfileslist.h"
#include "ryconfig.h"

#include <QSignalSpy>
#include <QtTest>

#include <functional>

class TestConfigFilesList : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        m_owner = new QObject;
        m_list = new ConfigFilesList(m_owner);
    }
    // Deleting the owner also deletes the list, which is its child. onePerProcess sets m_owner to
    // null, which makes this delete do nothing.
    void cleanup() { delete m_owner; }

    void onePerProcess()
    {
        QCOMPARE(m_list->parent(), m_owner);
        QCOMPARE(ConfigFilesList::instance(), m_list);
        QCOMPARE(m_list->currentIndex(), -1);
        QVERIFY(!m_list->currentConfig());
        QCOMPARE(m_list->rowCount(), 0);
        // A second list is not the shared one; the shared one is gone with its owner.
        ConfigFilesList other;
        QCOMPARE(ConfigFilesList::instance(), m_list);
        // Once the owner and its list are gone, instance() must return null.
        delete m_owner;
        m_owner = nullptr;
        QVERIFY(!ConfigFilesList::instance());
    }

    void modelData()
    {
        m_list->append(named("Stage"));
        const QModelIndex i = m_list->index(0);
        QCOMPARE(m_list->data(i, Qt::DisplayRole).toString(), QStringLiteral("Stage"));
        QCOMPARE(m_list->data(i, ConfigFilesList::ConfigName).toString(), QStringLiteral("Stage"));
        // 257 is Qt::UserRole (256) plus one.
        QCOMPARE(int(ConfigFilesList::ConfigName), 257);
        // Fonts are the window's: the list alone answers none.
        QVERIFY(!m_list->data(i, Qt::FontRole).isValid());
        // 4 is the value of Qt::AlignHCenter.
        QCOMPARE(m_list->data(i, Qt::TextAlignmentRole).toInt(), 4);
        QVERIFY(!m_list->data(i, Qt::ToolTipRole).isValid());
        QVERIFY(!m_list->data(QModelIndex(), Qt::DisplayRole).isValid());
        QCOMPARE(m_list->roleNames(), (QHash<int, QByteArray> {{257, "configName"}}));
    }

    // rowsInserted carries the parent, the first row and the last row. The second append inserts
    // row 1 to row 1, and the current row stays at 0.
    void appendKeepsCurrentRow()
    {
        QSignalSpy inserted(m_list, &QAbstractItemModel::rowsInserted);
        m_list->append(named("a"));
        m_list->setCurrentIndex(0);
        m_list->append(named("b"));
        QCOMPARE(inserted.count(), 2);
        QCOMPARE(inserted.at(1).at(1).toInt(), 1);
        QCOMPARE(inserted.at(1).at(2).toInt(), 1);
        QCOMPARE(m_list->currentIndex(), 0);
    }

    // Each setter stores into the current record only, cut to the field's width.
    void setters_data()
    {
        QTest::addColumn<QString>("slot");
        QTest::addColumn<QVariant>("argument");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("stored");
        // The channel keeps 16 bits, so 65537 becomes 1. The volume keeps 8 bits, so 300 becomes
        // 300 - 256 = 44.
        QTest::newRow("channel") << "setCurrentItemDeviceChannel" << QVariant(509) << "channel" << QVariant(509);
        QTest::newRow("channel 16 bits") << "setCurrentItemDeviceChannel" << QVariant(65537) << "channel"
                                         << QVariant(1);
        QTest::newRow("interval") << "setCurrentItemImageInterval" << QVariant(100) << "imageInterval" << QVariant(100);
        QTest::newRow("action") << "setCurrentItemNoDmxAction" << QVariant(2) << "noDmxAction" << QVariant(2);
        QTest::newRow("track") << "setCurrentItemNoDmxTrack" << QVariant(87) << "noDmxTrack" << QVariant(87);
        QTest::newRow("mode") << "setCurrentItemNoDmxMode" << QVariant(4) << "noDmxMode" << QVariant(4);
        QTest::newRow("volume") << "setCurrentItemNoDmxVolume" << QVariant(77) << "noDmxVolume" << QVariant(77);
        QTest::newRow("volume 8 bits") << "setCurrentItemNoDmxVolume" << QVariant(300) << "noDmxVolume" << QVariant(44);
        QTest::newRow("osd") << "setCurrentItemShowOsd" << QVariant(true) << "showOsd" << QVariant(true);
        QTest::newRow("language") << "setCurrentItemOsdLanguage" << QVariant(1) << "osdLanguage" << QVariant(1);
        QTest::newRow("udp control") << "setCurrentItemControlSource" << QVariant(true) << "udpControl"
                                     << QVariant(true);
        QTest::newRow("udp port") << "setCurrentItemUdpPort" << QVariant(50556) << "udpPort" << QVariant(50556);
        QTest::newRow("name") << "setCurrentItemDeviceName" << QVariant("Hall") << "deviceName" << QVariant("Hall");
    }
    // Each slot is called twice. The first call, with no current row, must change nothing: first
    // is compared with a fresh record of the same name. The second call, with row 0 current, must
    // change only first.
    void setters()
    {
        QFETCH(QString, slot);
        QFETCH(QVariant, argument);
        QFETCH(QString, field);
        QFETCH(QVariant, stored);
        RyConfig* first = named("first");
        RyConfig* second = named("second");
        m_list->append(first);
        m_list->append(second);
        const QString untouched = value(*second, field);
        QSignalSpy changed(m_list, &QAbstractItemModel::dataChanged);

        call(slot, argument); // none current: nothing
        QCOMPARE(value(*first, field), value(RyConfigNamed("first"), field));
        QCOMPARE(value(*second, field), untouched);

        m_list->setCurrentIndex(0);
        call(slot, argument);
        QCOMPARE(value(*first, field), stored.toString());
        QCOMPARE(value(*second, field), untouched);

        // Only a new name is announced, for the current row alone.
        if (field == "deviceName") {
            QCOMPARE(changed.count(), 1);
            QCOMPARE(changed.at(0).at(0).toModelIndex().row(), 0);
            QCOMPARE(changed.at(0).at(1).toModelIndex().row(), 0);
        } else {
            QCOMPARE(changed.count(), 0);
        }
    }

    // The rows are named c0, c1 and so on. After the current row is removed, the expected current
    // index is 1 both when row 0 of 3 was current and when the last of 3 was current, and -1 when
    // the list is left empty. With no current row, nothing is removed and no signal comes.
    void removeCurrent_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("current");
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<int>("currentAfter");
        QTest::newRow("none current") << 2 << -1 << QStringList {"c0", "c1"} << -1;
        QTest::newRow("the only one") << 1 << 0 << QStringList() << -1;
        QTest::newRow("row 0 of 3") << 3 << 0 << QStringList {"c1", "c2"} << 1;
        QTest::newRow("last of 3") << 3 << 2 << QStringList {"c0", "c1"} << 1;
    }
    void removeCurrent()
    {
        QFETCH(int, rows);
        QFETCH(int, current);
        QFETCH(QStringList, left);
        QFETCH(int, currentAfter);
        for (int i = 0; i < rows; ++i)
            m_list->append(named(QStringLiteral("c%1").arg(i)));
        m_list->setCurrentIndex(current);
        QSignalSpy removed(m_list, &QAbstractItemModel::rowsRemoved);
        m_list->removeCurrentConfig();
        QCOMPARE(names(), left);
        QCOMPARE(m_list->currentIndex(), currentAfter);
        QCOMPARE(removed.count(), current >= 0 ? 1 : 0);
    }

    // The copy is a distinct object appended at the end, with the same channel and tracks, and the
    // current row stays on the source. findByName returns the first match, which is the source at
    // row 0 rather than the copy at row 2, and it is case-sensitive.
    void duplicate()
    {
        m_list->duplicateCurrentConfig(); // none current: nothing
        QCOMPARE(m_list->rowCount(), 0);
        RyConfig* source = named("Twin");
        source->setChannel(42);
        source->setTracks({"/m/a.mp4"});
        m_list->append(source);
        m_list->append(named("Other"));
        m_list->setCurrentIndex(0);
        m_list->duplicateCurrentConfig();
        QCOMPARE(names(), QStringList({"Twin", "Other", "Twin"}));
        RyConfig* copy = m_list->at(2);
        QVERIFY(copy != source);
        QCOMPARE(copy->channel(), quint16(42));
        QCOMPARE(copy->tracks(), source->tracks());
        QCOMPARE(m_list->currentIndex(), 0);
        QCOMPARE(m_list->findByName("Twin"), source);
        QCOMPARE(m_list->findByName("Other"), m_list->at(1));
        QVERIFY(!m_list->findByName("twin"));
    }

    // Row -1 is ignored by appendTrack, setTrack and clearTracks. setTrack(0, 1, ...) replaces the
    // second track, so b.mp4 becomes c.mp4.
    void playlistByRow()
    {
        m_list->append(named("a"));
        m_list->appendTrack(-1, "x");
        m_list->appendTrack(0, "/m/a.mp4");
        m_list->appendTrack(0, "/m/b.mp4");
        m_list->setTrack(0, 1, "/m/c.mp4");
        m_list->setTrack(-1, 0, "x");
        m_list->clearTracks(-1);
        QCOMPARE(m_list->at(0)->tracks(), QStringList({"/m/a.mp4", "/m/c.mp4"}));
        m_list->clearTracks(0);
        QVERIFY(m_list->at(0)->tracks().isEmpty());
    }

private:
    static RyConfig* named(const QString& name)
    {
        auto* c = new RyConfig;
        c->setDeviceName(name);
        return c;
    }
    // A record built as a value, used as the reference for a field's value in a record that has
    // only a name.
    static RyConfig RyConfigNamed(const QString& name)
    {
        RyConfig c;
        c.setDeviceName(name);
        return c;
    }
    // Reads each row through data()'s default DisplayRole, which gives the configuration's name.
    QStringList names() const
    {
        QStringList n;
        for (int i = 0; i < m_list->rowCount(); ++i)
            n << m_list->data(m_list->index(i)).toString();
        return n;
    }
    // Each lambda captures c by reference, which holds because the map is used only within this
    // call. Turning every value into a string lets fields of different types, such as quint16,
    // bool and QString, be compared one way.
    static QString value(const RyConfig& c, const QString& field)
    {
        const QMap<QString, std::function<QVariant()>> get = {{"channel", [&] { return QVariant(c.channel()); }},
            {"imageInterval", [&] { return QVariant(c.imageInterval()); }},
            {"noDmxAction", [&] { return QVariant(c.noDmxAction()); }},
            {"noDmxTrack", [&] { return QVariant(c.noDmxTrack()); }},
            {"noDmxMode", [&] { return QVariant(c.noDmxMode()); }},
            {"noDmxVolume", [&] { return QVariant(c.noDmxVolume()); }},
            {"showOsd", [&] { return QVariant(c.showOsd()); }},
            {"osdLanguage", [&] { return QVariant(c.osdLanguage()); }},
            {"udpControl", [&] { return QVariant(c.udpControl()); }},
            {"udpPort", [&] { return QVariant(c.udpPort()); }},
            {"deviceName", [&] { return QVariant(c.deviceName()); }}};
        return get.value(field)().toString();
    }
    // The Q_ARG type is chosen from the variant's type: bool, QString, or int for anything else.
    // The slot must be invokable with exactly that argument type, or invokeMethod returns false
    // and QVERIFY2 reports the slot name.
    void call(const QString& slot, const QVariant& argument)
    {
        const QByteArray name = slot.toLatin1();
        bool ok = false;
        if (argument.type() == QVariant::Bool)
            ok = QMetaObject::invokeMethod(m_list, name.constData(), Q_ARG(bool, argument.toBool()));
        else if (argument.type() == QVariant::String)
            ok = QMetaObject::invokeMethod(m_list, name.constData(), Q_ARG(QString, argument.toString()));
        else
            ok = QMetaObject::invokeMethod(m_list, name.constData(), Q_ARG(int, argument.toInt()));
        QVERIFY2(ok, name.constData());
    }

    QObject* m_owner = nullptr;
    ConfigFilesList* m_list = nullptr;
};

QTEST_GUILESS_MAIN(TestConfigFilesList)
#include "tst_configfileslist.moc"
