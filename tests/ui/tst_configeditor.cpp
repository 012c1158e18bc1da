/*
 * Drives the main window's configuration editor through its real widgets and checks what ends up
 * in the RyConfig records held by the ConfigFilesList singleton. Editor bundles a FixtureWindow
 * with widgets found by object name, and installs a file chooser that logs every question and
 * answers from a queue. Each test builds records, appends them to the list, selects a row, works
 * the widgets, and then compares records as field maps from fieldsOf or compares the table rows.
 * MessageBoxCatcher records message boxes instead of showing them. main enters private mounts
 * before QApplication exists and passes the reason to mountsWhy, and saveFailureShowsWriteError
 * skips without them.
 */
#include "appsetup.h"
#include "configfileslist.h"
#include "contactwindow.h"
#include "filedialoganswerer.h"
#include "fixturewindow.h"
#include "mainwindow.h"
#include "messageboxcatcher.h"
#include "privatemounts.h"
#include "ryconfig.h"
#include "settingsfixture.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

namespace {

// One file question as the window put it to the chooser, kept so tests can check the kind,
// caption, starting directory and filter it used.
struct Question {
    MainWindow::FileQuestion kind;
    QString caption, directory, filter;
};

// Snapshots every compared field of a record into one map. Tests then prove "nothing changed" with
// a single QCOMPARE, and editorsStore can look a field up by name. A field left out here goes
// unchecked by all of those comparisons.
QVariantMap fieldsOf(const RyConfig& c)
{
    return {{"showOsd", c.showOsd()}, {"udpControl", c.udpControl()}, {"udpPort", c.udpPort()},
        {"noDmxAction", c.noDmxAction()}, {"noDmxTrack", c.noDmxTrack()}, {"noDmxMode", c.noDmxMode()},
        {"noDmxVolume", c.noDmxVolume()}, {"osdLanguage", c.osdLanguage()}, {"channel", c.channel()},
        {"imageInterval", c.imageInterval()}, {"deviceName", c.deviceName()}, {"tracks", c.tracks()},
        {"filePath", c.filePath()}};
}

// The main window with its configuration widgets at hand and its file questions answered from a list.
struct Editor {
    // Declared first because members initialise in declaration order, so the findChild lookups
    // below search an already constructed window. Moving it down would make them search a window
    // that is not built yet.
    FixtureWindow w;
    // The same model the window's list view shows; newConfiguration checks that the view's model
    // is this object.
    ConfigFilesList* list = ConfigFilesList::instance();
    // Each lookup yields null if the form's object name changes, and the test that uses it then
    // crashes rather than failing with a message.
    QListView* configs = w.findChild<QListView*>("lWConfigs");
    QTableWidget* tracks = w.findChild<QTableWidget*>("tWTracks");
    QLineEdit* name = w.findChild<QLineEdit*>("lEDevName");
    QSpinBox* port = w.findChild<QSpinBox*>("sBUDPPort");
    QLabel* portUsed = w.findChild<QLabel*>("lbUdpPortUsed");
    QWidget* frame = w.findChild<QWidget*>("frameCfg");
    // Every question the window asked, in order, whether or not an answer was queued.
    QVector<Question> questions;
    // Answers consumed front first, one per question. A question with nothing queued gets an empty
    // list, which the window treats as a cancelled dialog.
    QList<QStringList> answers;

    Editor()
    {
        // Replaces the window's dialogs with this lambda for the Editor's lifetime. The lambda
        // captures this, so the Editor must outlive any window call that asks a question.
        w.setFileChooser(
            [this](MainWindow::FileQuestion kind, const QString& caption, const QString& dir, const QString& filter) {
                questions.append({kind, caption, dir, filter});
                return answers.isEmpty() ? QStringList() : answers.takeFirst();
            });
    }
    // Clicks through QPushButton::click, which emits clicked without mouse events. A wrong name
    // dereferences null.
    void click(const char* button) { w.findChild<QPushButton*>(button)->click(); }
    // Selection goes through the view; the tests expect list->currentIndex() to follow it, and the
    // editors are filled from that record.
    void select(int row) { configs->setCurrentIndex(list->index(row)); }
    RyConfig* current() const { return list->currentConfig(); }
    QStringList rows() const
    {
        QStringList texts;
        for (int r = 0; r < tracks->rowCount(); ++r)
            texts << (tracks->item(r, 0) ? tracks->item(r, 0)->text() : QStringLiteral("<none>"));
        return texts;
    }
    // A selected configuration whose playlist holds the given entries.
    void startWith(const QStringList& entries)
    {
        // A record with default fields and only its playlist set, so the tests start from the
        // defaults newConfiguration checks.
        auto* c = new RyConfig;
        c->setTracks(entries);
        list->append(c);
        // Selects the row just appended, the last one. Calling this twice leaves the second record
        // selected.
        select(list->rowCount() - 1);
    }
    template <typename T> T* widget(const char* objectName) { return w.findChild<T*>(objectName); }
};

// Formats pattern once for each i from `from` to `to` inclusive, so ("/m/%1.mp4", 1, 3) gives
// /m/1.mp4, /m/2.mp4, /m/3.mp4. When from > to the list is empty, as with filesChosen 0 in
// trackLimit.
QStringList numbered(const QString& pattern, int from, int to)
{
    QStringList l;
    for (int i = from; i <= to; ++i)
        l << pattern.arg(i);
    return l;
}

} // namespace

// Test cases run in declaration order on one object. The settings fixture and the two temporary
// folders live as long as the object and are shared by every case.
class TestConfigEditor : public QObject {
    Q_OBJECT
private slots:
    // Fails the run early if the fixtures could not be set up, then creates three empty media
    // files. Tests that need real paths use a.mp4 and b.png.
    void initTestCase()
    {
        QVERIFY(m_settings.isValid() && m_media.isValid());
        AppSetup::registerMetaTypes();
        for (const char* n : {"a.mp4", "b.png", "c.mp3"}) {
            // Opening write-only creates an empty file; f closes when it leaves scope at the end
            // of each loop pass.
            QFile f(m_media.filePath(n));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
    }
    // Undoes the tmpfs mounts made by saveFailureShowsWriteError.
    void cleanupTestCase() { PrivateMounts::unmountAll(); }

    // A new row is added unselected, so the editor frame stays disabled until selection. Selecting
    // it shows the defaults.
    void newConfiguration()
    {
        Editor e;
        QCOMPARE(e.configs->model(), e.list);
        e.click("pBAddConfig");
        QCOMPARE(e.list->rowCount(), 1);
        QCOMPARE(e.list->currentIndex(), -1); // a new row is not selected
        QVERIFY(!e.frame->isEnabled());
        // The list shows its rows in 10-point type.
        QCOMPARE(e.configs->model()->index(0, 0).data(Qt::FontRole).value<QFont>().pointSize(), 10);
        // Taken before selection, so the final compare proves that loading the editors with
        // defaults changed no field.
        const QVariantMap before = fieldsOf(*e.list->at(0));

        e.select(0);
        QVERIFY(e.frame->isEnabled());
        QCOMPARE(e.list->currentIndex(), 0);
        QCOMPARE(e.name->text(), QStringLiteral("RY512"));
        QCOMPARE(e.widget<QSpinBox>("sBBaseChannel")->value(), 1);
        QCOMPARE(e.widget<QSpinBox>("sBImageInterval")->value(), 10);
        QCOMPARE(e.widget<QSpinBox>("sBNoDMXTrack")->value(), 1); // 0 cannot be shown
        QCOMPARE(e.widget<QSpinBox>("sBNoDMXVolume")->value(), 0);
        QVERIFY(!e.widget<QCheckBox>("cBShowOsd")->isChecked());
        QVERIFY(e.widget<QRadioButton>("rbDMX")->isChecked());
        QCOMPARE(e.port->value(), 5555);
        // Disabled because control defaults to DMX, as rbDMX shows.
        QVERIFY(!e.port->isEnabled());
        // Hidden because the default port 5555 is not among those refused in udpPort_data.
        QVERIFY(e.portUsed->isHidden());
        QCOMPARE(e.tracks->rowCount(), 0);
        // Filling the editors wrote nothing back (the track editor shows 1, the record keeps 0).
        QCOMPARE(fieldsOf(*e.list->at(0)), before);
    }

    // Editors write into the record being edited; switching back and forth writes nothing.
    void switchingWritesNothingBack()
    {
        // Record a uses UDP control, no-signal action 1 and a refused port, and has two playlist
        // entries. Record b keeps those at their defaults but changes other fields. Alternating 0,
        // 1, 0, 1, 0 reloads each record several times, so any write-back during loading would
        // show up in the final compares.
        Editor e;
        auto* a = new RyConfig;
        a->setDeviceName("Alpha");
        a->setNoDmxAction(1);
        a->setUdpControl(true);
        a->setUdpPort(50555); // a reserved port read from a file is shown, not changed
        a->setTracks({"/m/a.mp4", RyConfig::placeholder()});
        auto* b = new RyConfig;
        b->setDeviceName("Beta");
        b->setChannel(509);
        b->setNoDmxVolume(100);
        b->setShowOsd(true);
        b->setOsdLanguage(1);
        e.list->append(a);
        e.list->append(b);
        const QVariantMap aBefore = fieldsOf(*a), bBefore = fieldsOf(*b);
        for (int row : {0, 1, 0, 1, 0}) {
            e.select(row);
            QCOMPARE(e.name->text(), row == 0 ? QStringLiteral("Alpha") : QStringLiteral("Beta"));
            // Action 1 hides the no-signal panel; b keeps the default action, so the panel shows
            // for it.
            QCOMPARE(e.widget<QWidget>("wNoDMX")->isHidden(), row == 0);
            QCOMPARE(e.port->isEnabled(), row == 0);
            QCOMPARE(e.portUsed->isHidden(), row != 0);
            // Record b has no tracks, so the table must be cleared rather than keep a's rows.
            QCOMPARE(e.rows(), row == 0 ? a->tracks() : QStringList());
        }
        QCOMPARE(fieldsOf(*a), aBefore);
        QCOMPARE(fieldsOf(*b), bBefore);
    }

    // Each row names an editor widget, the value to give it and the field it must reach. For
    // buttons the value 1 stands for one click, since a checked box or radio converts to 1.
    void editorsStore_data()
    {
        QTest::addColumn<QString>("editor");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("field");
        QTest::newRow("DMX address") << "sBBaseChannel" << 509 << "channel";
        QTest::newRow("image interval") << "sBImageInterval" << 100 << "imageInterval";
        QTest::newRow("no-signal action") << "cBNoDMXAction" << 2 << "noDmxAction";
        QTest::newRow("no-signal track") << "sBNoDMXTrack" << 87 << "noDmxTrack";
        QTest::newRow("no-signal mode") << "cBNoDMXMode" << 4 << "noDmxMode";
        QTest::newRow("no-signal volume") << "sBNoDMXVolume" << 33 << "noDmxVolume";
        QTest::newRow("show OSD") << "cBShowOsd" << 1 << "showOsd";
        QTest::newRow("OSD language") << "cBOsdLang" << 1 << "osdLanguage";
        QTest::newRow("UDP control") << "rBUDP" << 1 << "udpControl";
        QTest::newRow("UDP port") << "sBUDPPort" << 50556 << "udpPort";
    }
    // Two records with the first selected; after changing one editor, only record 0's field may
    // differ.
    void editorsStore()
    {
        QFETCH(QString, editor);
        QFETCH(int, value);
        QFETCH(QString, field);
        Editor e;
        e.startWith({});
        e.startWith({});
        // startWith left row 1 selected, so switching back proves the edit reaches the selected
        // record, not the last one appended.
        e.select(0);
        const QVariantMap other = fieldsOf(*e.list->at(1));
        QWidget* w = e.widget<QWidget>(qPrintable(editor));
        // The widget's type decides how to drive it. QCheckBox and QRadioButton both land in the
        // QAbstractButton branch, where one click checks them.
        if (auto* spin = qobject_cast<QSpinBox*>(w))
            spin->setValue(value);
        else if (auto* combo = qobject_cast<QComboBox*>(w))
            combo->setCurrentIndex(value);
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            button->click();
        // toInt turns a stored true into 1, matching the value column for button rows.
        QCOMPARE(fieldsOf(*e.list->at(0)).value(field).toInt(), value);
        QCOMPARE(fieldsOf(*e.list->at(1)), other);
    }

    // The radio pair switches both the port editor and the record's flag. The no-signal panel
    // shows only for action 0: in the loop, 1 and 2 hide it and 0 brings it back.
    void controlModeAndPanel()
    {
        Editor e;
        e.startWith({});
        e.widget<QRadioButton>("rBUDP")->click();
        QVERIFY(e.port->isEnabled());
        QVERIFY(e.current()->udpControl());
        e.widget<QRadioButton>("rbDMX")->click();
        QVERIFY(!e.port->isEnabled());
        QVERIFY(!e.current()->udpControl());
        auto* action = e.widget<QComboBox>("cBNoDMXAction");
        for (int i : {1, 2, 0}) {
            action->setCurrentIndex(i);
            QCOMPARE(e.widget<QWidget>("wNoDMX")->isHidden(), i != 0);
        }
    }

    // Ports in the record change only when not refused. 50000, 50002, 50003 and 50555 are refused;
    // 50001 sits among them but is accepted.
    void udpPort_data()
    {
        QTest::addColumn<int>("port");
        QTest::addColumn<bool>("refused");
        QTest::newRow("50555") << 50555 << true;
        QTest::newRow("50000") << 50000 << true;
        QTest::newRow("50002") << 50002 << true;
        QTest::newRow("50003") << 50003 << true;
        QTest::newRow("50556") << 50556 << false;
        QTest::newRow("50001") << 50001 << false;
    }
    // A refused port leaves the record at its previous port but marks the spin box and shows the
    // warning label. The next accepted port clears both.
    void udpPort()
    {
        QFETCH(int, port);
        QFETCH(bool, refused);
        Editor e;
        e.startWith({});
        e.widget<QRadioButton>("rBUDP")->click();
        // A known accepted value first, so the refused case has a previous port to compare
        // against, 6000.
        e.port->setValue(6000);
        e.port->setValue(port);
        QCOMPARE(e.current()->udpPort(), refused ? 6000u : quint32(port));
        // The window is never shown, so isVisible alone stays false; !isHidden reports a label
        // that was explicitly shown.
        QCOMPARE(e.portUsed->isVisible() || !e.portUsed->isHidden(), refused);
        QCOMPARE(
            e.port->styleSheet(), refused ? QStringLiteral("border: 1px solid red") : QStringLiteral("border: 0px"));
        e.port->setValue(6001); // a free port again clears the warning
        QVERIFY(e.portUsed->isHidden());
        QCOMPARE(e.port->styleSheet(), QStringLiteral("border: 0px"));
        QCOMPARE(e.current()->udpPort(), 6001u);
    }

    // Typing into the name field, a key at a time, as a user does.
    void deviceNameRule_data()
    {
        QTest::addColumn<QString>("typed"); // into the emptied field
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("record");
        QTest::newRow("ordinary name") << "Stage left"
                                       << "Stage left"
                                       << "Stage left";
        QTest::newRow("UNSELECTED") << "UNSELECTED"
                                    << "UNSELECTE"
                                    << "UNSELECTE";
        QTest::newRow("UNSELECTED and more") << "UNSELECTED2"
                                             << "UNSELECTE2"
                                             << "UNSELECTE2";
        QTest::newRow("another word first") << "x UNSELECTED"
                                            << "x UNSELECTED"
                                            << "x UNSELECTED";
        QTest::newRow("no word character") << "--"
                                           << ""
                                           << "Old";
        QTest::newRow("emptied") << ""
                                 << ""
                                 << "Old";
    }
    // The field starts as "Old"; one backspace on a full selection empties it, and the text is
    // then typed key by key. Rows show the rule: a trailing D completing UNSELECTED at the start
    // is refused ("UNSELECTE"), later keys still go in ("UNSELECTE2"), and text with no word
    // character, or none at all, leaves the record at "Old".
    void deviceNameRule()
    {
        QFETCH(QString, typed);
        QFETCH(QString, field);
        QFETCH(QString, record);
        Editor e;
        auto* c = new RyConfig;
        c->setDeviceName("Old");
        e.list->append(c);
        e.select(0);
        // Created after selection, so only edits are counted, not the loading of the editors.
        QSignalSpy changed(e.list, &QAbstractItemModel::dataChanged);
        e.name->setFocus();
        e.name->selectAll();
        QTest::keyClick(e.name, Qt::Key_Backspace); // one edit: the record keeps its name
        QTest::keyClicks(e.name, typed);
        QCOMPARE(e.name->text(), field);
        QCOMPARE(c->deviceName(), record);
        QCOMPARE(e.list->data(e.list->index(0)).toString(), record);
        // dataChanged fires exactly when the record's name changed, so the view is never told of
        // an unchanged record.
        QCOMPARE(changed.isEmpty(), record == "Old");
    }

    // Deleting the selected row: the editors and the record they write to stay the same one.
    void deleteConfiguration_data()
    {
        // Deleting row 0 of c0, c1, c2 moves c1 up and shows it, and row 1 shows c2 for the same
        // reason. Deleting the last row falls back to the row before it, c1; deleting the only row
        // leaves nothing selected.
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("shown"); // empty: nothing selected any more
        QTest::newRow("row 0 of 3") << 3 << 0 << "c1";
        QTest::newRow("row 1 of 3") << 3 << 1 << "c2";
        QTest::newRow("last of 3") << 3 << 2 << "c1";
        QTest::newRow("the only one") << 1 << 0 << "";
    }
    // Deletes the selected row after a Yes, then proves the view, the list's current index and the
    // editors all point at one record. A channel edit must reach only that record.
    void deleteConfiguration()
    {
        QFETCH(int, rows);
        QFETCH(int, selected);
        QFETCH(QString, shown);
        Editor e;
        for (int i = 0; i < rows; ++i) {
            auto* c = new RyConfig;
            c->setDeviceName(QStringLiteral("c%1").arg(i));
            e.list->append(c);
        }
        e.select(selected);
        // The answer is set before the click, because the delete asks first and the catcher
        // answers it in place of the user.
        MessageBoxCatcher catcher;
        catcher.setAnswer(QMessageBox::Yes);
        e.click("pBDelConfig");
        QCOMPARE(catcher.count(), 1); // asked first
        QCOMPARE(e.list->rowCount(), rows - 1);
        if (shown.isEmpty()) {
            QCOMPARE(e.list->currentIndex(), -1);
            QVERIFY(!e.frame->isEnabled());
            return;
        }
        // The list's own current index must agree with the view's row, or later edits would go to
        // a different record than the one shown.
        QCOMPARE(e.list->currentIndex(), e.configs->currentIndex().row());
        QCOMPARE(e.current()->deviceName(), shown);
        QCOMPARE(e.name->text(), shown);
        e.widget<QSpinBox>("sBBaseChannel")->setValue(77);
        QCOMPARE(e.list->findByName(shown)->channel(), quint16(77));
        // The other rows keep the default channel 1 that newConfiguration shows.
        for (int r = 0; r < e.list->rowCount(); ++r) {
            if (e.list->at(r)->deviceName() != shown)
                QCOMPARE(e.list->at(r)->channel(), quint16(1));
        }
    }

    // Duplicating copies name, channel and playlist into a new last row. The original stays
    // selected at row 0, and findByName returns the first record with a matching name, the
    // original.
    void duplicateConfiguration()
    {
        Editor e;
        e.click("pBDuplicateConfig"); // nothing selected: nothing
        QCOMPARE(e.list->rowCount(), 0);
        e.startWith({"/m/a.mp4"});
        e.widget<QSpinBox>("sBBaseChannel")->setValue(12);
        e.click("pBDuplicateConfig");
        QCOMPARE(e.list->rowCount(), 2);
        QCOMPARE(e.list->at(1)->deviceName(), QStringLiteral("RY512"));
        QCOMPARE(e.list->at(1)->channel(), quint16(12));
        QCOMPARE(e.list->at(1)->tracks(), QStringList({"/m/a.mp4"}));
        QCOMPARE(e.list->findByName("RY512"), e.list->at(0));
        QCOMPARE(e.list->currentIndex(), 0);
    }

    // The queue answers three clicks: one file, a cancel, then two files. The first question
    // starts in the home folder; after a file has been inserted, the next starts in that file's
    // folder even after a cancel. Chosen files are appended in the order given.
    void addFiles()
    {
        Editor e;
        e.startWith({});
        const QString a = m_media.filePath("a.mp4"), b = m_media.filePath("b.png");
        e.answers = {{a}, {}, {a, b}};
        e.click("pBAddFile");
        QCOMPARE(e.questions.size(), 1);
        QCOMPARE(int(e.questions[0].kind), int(MainWindow::FileQuestion::OpenFiles));
        QCOMPARE(e.questions[0].caption, QStringLiteral("Insert files"));
        QCOMPARE(e.questions[0].directory, QDir::homePath());
        QCOMPARE(e.questions[0].filter,
            QStringLiteral("*.mkv *.avi *.mp4 *.mpeg *.ogg *.mp3 *.mov *.flv *.wmv *.mpg *.jpeg *.png *.jpg"));
        e.click("pBAddFile"); // cancelled
        QCOMPARE(e.questions[1].directory, m_media.path()); // the folder of the last file inserted
        e.click("pBAddFile");
        QCOMPARE(e.rows(), QStringList({a, a, b}));
        QCOMPARE(e.current()->tracks(), e.rows());

        // One file onto a selected empty slot fills that slot.
        e.click("pBAddEmpty");
        // Two placeholder rows now sit at rows 3 and 4.
        e.click("pBAddEmpty");
        e.tracks->setCurrentCell(3, 0);
        e.answers = {{b}};
        e.click("pBAddFile");
        // Row 3 is filled in place; the row count stays at five, and the second slot stays a
        // placeholder.
        QCOMPARE(e.rows(), QStringList({a, a, b, b, RyConfig::placeholder()}));
        QCOMPARE(e.current()->tracks(), e.rows());
        // With a file row selected it is appended.
        e.answers = {{a}};
        // Row 3, now holding b, is still current, so a goes to a new sixth row.
        e.click("pBAddFile");
        QCOMPARE(e.rows().size(), 6);
        QCOMPARE(e.current()->tracks(), e.rows());
    }

    // The 85-row limit of the table.
    void trackLimit_data()
    {
        QTest::addColumn<int>("rowsBefore");
        QTest::addColumn<int>("selectedRow"); // -1: no current item
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("filesChosen");
        QTest::addColumn<int>("rowsAfter");
        QTest::addColumn<bool>("warned");
        QTest::addColumn<QString>("question"); // caption asked, empty for none
        QTest::newRow("ten files onto 80 rows") << 80 << -1 << "pBAddFile" << 10 << 85 << false << "Insert files";
        QTest::newRow("empty onto 84 rows") << 84 << -1 << "pBAddEmpty" << 0 << 85 << false << "";
        QTest::newRow("empty onto 85 rows") << 85 << -1 << "pBAddEmpty" << 0 << 85 << true << "";
        QTest::newRow("file onto 85 rows, none selected") << 85 << -1 << "pBAddFile" << 1 << 85 << true << "";
        QTest::newRow("file onto 85 rows, empty slot selected")
            << 85 << 84 << "pBAddFile" << 1 << 85 << false << "Insert file";
        QTest::newRow("file onto 85 rows, file selected") << 85 << 3 << "pBAddFile" << 1 << 85 << false << "";
    }
    // Starts from rowsBefore rows, optionally with a current row, presses the button and checks
    // the row count, the questions asked and any warning. The cases show the rule: ten files onto
    // 80 rows keep only five; a full table refuses new rows with a warning when no row is current.
    // With a placeholder current, a full table asks for one file ("Insert file") and fills it.
    // With a file row current, nothing is asked or warned.
    void trackLimit()
    {
        QFETCH(int, rowsBefore);
        QFETCH(int, selectedRow);
        QFETCH(QString, button);
        QFETCH(int, filesChosen);
        QFETCH(int, rowsAfter);
        QFETCH(bool, warned);
        QFETCH(QString, question);
        MessageBoxCatcher catcher;
        Editor e;
        QStringList start = numbered("/m/%1.mp4", 1, rowsBefore);
        // Only the "empty slot selected" case picks row 84, the last of 85 rows, and makes it a
        // placeholder there.
        if (selectedRow == 84)
            start[84] = RyConfig::placeholder();
        e.startWith(start);
        if (selectedRow >= 0)
            e.tracks->setCurrentCell(selectedRow, 0);
        const QStringList chosen = numbered("/n/%1.mp4", 1, filesChosen);
        // One queued answer. In the cases where no question is asked it stays unused, and
        // questions stays empty.
        e.answers = {chosen};
        e.click(qPrintable(button));

        QCOMPARE(e.tracks->rowCount(), rowsAfter);
        QCOMPARE(e.current()->tracks(), e.rows());
        QCOMPARE(e.questions.size(), question.isEmpty() ? 0 : 1);
        if (!question.isEmpty())
            QCOMPARE(e.questions[0].caption, question);
        if (question == "Insert file")
            QCOMPARE(e.rows()[84], chosen[0]);
        if (filesChosen == 10)
            QCOMPARE(e.rows().mid(80), chosen.mid(0, 5));
        QCOMPARE(catcher.count(), warned ? 1 : 0);
        if (warned) {
            QCOMPARE(catcher.boxes()[0].title, QStringLiteral("Maximum tracks"));
            QCOMPARE(catcher.boxes()[0].text, QStringLiteral("All tracks are set. You can not add another one"));
            QCOMPARE(catcher.boxes()[0].icon, QMessageBox::Warning);
        }
    }

    // pBRemove turns the current row into a placeholder and keeps the row count. pBRemoveAll does
    // so for every row while the record's playlist becomes empty. Filling a slot afterwards stores
    // leading placeholders so the file keeps its table position, and with no current row the file
    // goes after all table rows.
    void removeTracks()
    {
        Editor e;
        const QString p = RyConfig::placeholder();
        e.startWith(numbered("/m/%1.mp4", 1, 5));
        // Without a current item the click leaves every row as it was.
        e.click("pBRemove"); // no current item: nothing
        QCOMPARE(e.rows(), numbered("/m/%1.mp4", 1, 5));
        e.tracks->setCurrentCell(2, 0);
        e.click("pBRemove");
        QCOMPARE(e.rows(), QStringList({"/m/1.mp4", "/m/2.mp4", p, "/m/4.mp4", "/m/5.mp4"}));
        QCOMPARE(e.current()->tracks(), e.rows());

        e.click("pBRemoveAll");
        // Five placeholders, one per former row; the table keeps its length.
        QCOMPARE(e.rows(), QStringList(QVector<QString>(5, p).toList()));
        QVERIFY(e.current()->tracks().isEmpty());

        // Filling a slot afterwards puts the file where the table shows it, not first.
        e.tracks->setCurrentCell(2, 0);
        const QString a = m_media.filePath("a.mp4");
        e.answers = {{a}};
        e.click("pBAddFile");
        // The record regains p, p and then a, matching the table up to the filled slot, with no
        // trailing placeholders.
        QCOMPARE(e.current()->tracks(), QStringList({p, p, a}));
        e.tracks->setCurrentItem(nullptr);
        e.answers = {{a}};
        e.click("pBAddFile");
        // The table's five rows stay, and the appended file becomes row 6; the record now matches
        // the table.
        QCOMPARE(e.rows(), QStringList({p, p, a, p, p, a}));
        QCOMPARE(e.current()->tracks(), e.rows());
    }

    void moveTracks_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<int>("currentAfter");
        QTest::newRow("first up") << 0 << "pBUp" << QStringList {"a", "b", "c"} << 0;
        QTest::newRow("last down") << 2 << "pBDown" << QStringList {"a", "b", "c"} << 2;
        QTest::newRow("middle up") << 1 << "pBUp" << QStringList {"b", "a", "c"} << 0;
        QTest::newRow("middle down") << 1 << "pBDown" << QStringList {"a", "c", "b"} << 2;
        QTest::newRow("none selected") << -1 << "pBUp" << QStringList {"a", "b", "c"} << -1;
    }
    // Up swaps the current row with the one above and Down with the one below, and the current row
    // follows the moved entry. At the ends, or with no current row, the order and current row stay
    // as they were.
    void moveTracks()
    {
        QFETCH(int, row);
        QFETCH(QString, button);
        QFETCH(QStringList, order);
        QFETCH(int, currentAfter);
        Editor e;
        e.startWith({"a", "b", "c"});
        if (row >= 0)
            e.tracks->setCurrentCell(row, 0);
        e.click(qPrintable(button));
        QCOMPARE(e.rows(), order);
        QCOMPARE(e.current()->tracks(), order);
        QCOMPARE(e.tracks->currentRow(), currentAfter);
    }

    // The three answers serve the action (cancelled), the button (good.ini) and the action again
    // (bad.ini). A good file is appended unselected with its path stored. bad.ini has an unclosed
    // section header and adds nothing; it shows one critical box.
    void openConfig()
    {
        MessageBoxCatcher catcher;
        Editor e;
        const QString good = m_files.filePath("good.ini"), bad = m_files.filePath("bad.ini");
        {
            RyConfig c;
            c.setDeviceName("From file");
            QVERIFY(c.writeToFile(good, true));
            QFile f(bad);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("[General\ndevname=x\n");
        }
        e.answers = {{}, {good}, {bad}};
        e.widget<QAction>("actionOpen")->trigger(); // cancelled
        QCOMPARE(e.list->rowCount(), 0);
        QCOMPARE(e.questions.size(), 1);
        QCOMPARE(int(e.questions[0].kind), int(MainWindow::FileQuestion::OpenFile));
        QCOMPARE(e.questions[0].caption, QStringLiteral("Open config file"));
        QCOMPARE(e.questions[0].directory, QDir::homePath());
        QCOMPARE(e.questions[0].filter, QStringLiteral("*.ini"));

        e.click("pBOpenConfig");
        QCOMPARE(e.list->rowCount(), 1);
        QCOMPARE(e.list->at(0)->deviceName(), QStringLiteral("From file"));
        QCOMPARE(e.list->at(0)->filePath(), good);
        QCOMPARE(e.list->currentIndex(), -1); // not selected
        QCOMPARE(catcher.count(), 0);

        e.widget<QAction>("actionOpen")->trigger();
        QCOMPARE(e.list->rowCount(), 1);
        QCOMPARE(catcher.count(), 1);
        QCOMPARE(catcher.boxes()[0].title, QStringLiteral("Config error"));
        QCOMPARE(catcher.boxes()[0].text, QStringLiteral("This config contains errors!"));
        QCOMPARE(catcher.boxes()[0].icon, QMessageBox::Critical);
    }

    // Saving with nothing selected asks nothing. The first save is cancelled and writes no file.
    // The suggested target is the record's name in the home folder. The second save writes target,
    // keys playlist entries from 1, writes the placeholder as "Empty", and stores target as the
    // record's path.
    void saveConfig()
    {
        MessageBoxCatcher catcher;
        Editor e;
        e.widget<QAction>("actionSave")->trigger(); // nothing selected: no question
        QVERIFY(e.questions.isEmpty());
        e.startWith({m_media.filePath("a.mp4"), RyConfig::placeholder()});
        const QString target = m_files.filePath("saved.ini");
        e.answers = {{}, {target}};
        e.click("pBSaveConfig"); // cancelled
        QVERIFY(!QFile::exists(target));
        QCOMPARE(int(e.questions[0].kind), int(MainWindow::FileQuestion::SaveFile));
        QCOMPARE(e.questions[0].caption, QStringLiteral("Save File"));
        // The configuration's name in the home folder while nothing was saved or opened yet.
        QCOMPARE(e.questions[0].directory, QDir::homePath() + "/RY512.ini");
        QCOMPARE(e.questions[0].filter, QStringLiteral("RY512 configs (*.ini)"));
        e.widget<QAction>("actionSave")->trigger();
        // Reads the written file back as INI, independent of RyConfig's own reader.
        QSettings s(target, QSettings::IniFormat);
        QCOMPARE(s.value("playlist/1/track").toString(), m_media.filePath("a.mp4")); // full path kept
        QCOMPARE(s.value("playlist/2/track").toString(), QStringLiteral("Empty"));
        QCOMPARE(e.current()->filePath(), target);
        QCOMPARE(catcher.count(), 0);
    }

    // In Polish the table and the record show the Polish placeholder; the file still says "Empty".
    void polishPlaceholder()
    {
        // Language 1 installs the Polish translation into translator for the scope below.
        QTranslator translator;
        QVERIFY(AppSetup::applyLanguage(translator, 1));
        {
            MessageBoxCatcher catcher;
            Editor e;
            // 84 tracks leave room for exactly one more row.
            e.startWith(QStringList(QVector<QString>(84, QStringLiteral("/m/a.mp4")).toList()));
            e.click("pBAddEmpty");
            QCOMPARE(e.rows().last(), QStringLiteral("Pusty"));
            QCOMPARE(e.current()->tracks().last(), QStringLiteral("Pusty"));
            // The 86th row is refused, and the warning title comes from the translation.
            e.click("pBAddEmpty");
            QCOMPARE(catcher.count(), 1);
            QCOMPARE(catcher.boxes()[0].title, QString::fromUtf8("Maksymalna liczba utworów"));
            const QString target = m_files.filePath("polish.ini");
            e.answers = {{target}};
            e.click("pBSaveConfig");
            // Row 85 holds the Polish placeholder in the table, yet the file stores the
            // untranslated "Empty".
            QCOMPARE(
                QSettings(target, QSettings::IniFormat).value("playlist/85/track").toString(), QStringLiteral("Empty"));
        }
        // Removed after the inner scope has destroyed the window and catcher, so later cases again
        // see English captions and placeholders.
        QCoreApplication::removeTranslator(&translator);
    }

    // The user is told when the file could not be written, also when only the final flush fails.
    void saveFailureShowsWriteError_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("read-only folder") << "ro";
        QTest::newRow("full medium") << "full";
    }
    // Mounts a 16k tmpfs on a fresh folder, read-only or writable. For the writable kind it first
    // fills the mount until a write or flush fails. A save to an ordinary file sets the record's
    // path; the next save into the mount must fail, keep that path, leave no config.ini behind,
    // and show one Write error box.
    void saveFailureShowsWriteError()
    {
        QFETCH(QString, kind);
        if (!PrivateMounts::entered())
            QSKIP(qPrintable("needs a private mount namespace: " + mountsWhy));
        QDir folder(m_files.filePath(kind));
        QVERIFY(folder.mkpath("."));
        const QString why = PrivateMounts::mountTmpfs(folder.path(), kind == "ro" ? "ro,size=16k" : "size=16k");
        QVERIFY2(why.isEmpty(), qPrintable(why));
        if (kind == "full") {
            QFile filler(folder.filePath("filler"));
            QVERIFY(filler.open(QIODevice::WriteOnly));
            const QByteArray block(4096, 'x');
            // Stops at the first short write or failed flush, so the medium is full before the
            // window tries to save.
            while (filler.write(block) == block.size() && filler.flush()) { }
        }

        MessageBoxCatcher catcher;
        Editor e;
        e.startWith({});
        const QString before = m_files.filePath(kind + "-before.ini");
        // The first answer is an ordinary file, so the record has a path before the failing save;
        // the second points into the mount.
        e.answers = {{before}, {folder.filePath("config.ini")}};
        e.click("pBSaveConfig");
        QCOMPARE(e.current()->filePath(), before);
        QCOMPARE(catcher.count(), 0);
        e.click("pBSaveConfig");
        QCOMPARE(e.current()->filePath(), before);
        QVERIFY(!QFile::exists(folder.filePath("config.ini")));
        QCOMPARE(catcher.count(), 1);
        QCOMPARE(catcher.boxes()[0].title, QStringLiteral("Write error"));
        QCOMPARE(catcher.boxes()[0].text,
            QStringLiteral("Error durning writing config! Probably you don't have write permissions"));
        QCOMPARE(catcher.boxes()[0].icon, QMessageBox::Critical);
    }

    // Without a test chooser the window asks through the framework's own file dialog.
    void realOpenDialog()
    {
        // Written through RyConfig, so the window opens a file it can load.
        const QString path = m_files.filePath("real.ini");
        RyConfig c;
        c.setDeviceName("Real");
        QVERIFY(c.writeToFile(path, true));
        // No setFileChooser here, so the window opens a real QFileDialog; FileDialogAnswerer
        // records its settings and picks path.
        FixtureWindow w;
        FileDialogAnswerer answerer;
        answerer.addAnswer(path);
        w.findChild<QAction*>("actionOpen")->trigger();
        QCOMPARE(answerer.questions().size(), 1);
        QCOMPARE(answerer.questions()[0].title, QStringLiteral("Open config file"));
        QCOMPARE(answerer.questions()[0].directory, QDir::homePath());
        QCOMPARE(answerer.questions()[0].nameFilters, QStringList({"*.ini"}));
        QCOMPARE(answerer.questions()[0].fileMode, QFileDialog::ExistingFile);
        QCOMPARE(ConfigFilesList::instance()->rowCount(), 1);
        QCOMPARE(ConfigFilesList::instance()->at(0)->deviceName(), QStringLiteral("Real"));
    }

    // trigger blocks in the modal window's event loop until it closes, so a 20 ms timer polls for
    // the active modal widget. It reads the title and logo, clicks OK, and leaves the results in
    // the captured locals, which are checked after trigger returns.
    void contactWindow()
    {
        FixtureWindow w;
        QString title;
        bool logo = false, closed = false;
        QTimer poll;
        connect(&poll, &QTimer::timeout, [&] {
            auto* contact = qobject_cast<ContactWindow*>(QApplication::activeModalWidget());
            // Ticks before the window opens find no modal widget and do nothing.
            if (!contact)
                return;
            title = contact->windowTitle();
            const QPixmap pixmap = contact->findChild<QLabel*>("label_3")->pixmap(Qt::ReturnByValue);
            logo = !pixmap.isNull();
            contact->findChild<QPushButton*>("okButton")->click();
            // Read right after the click, so closed is true only if OK hides the window at once.
            closed = !contact->isVisible();
        });
        poll.start(20);
        w.findChild<QAction*>("actionContact")->trigger(); // returns once the window is closed
        QCOMPARE(title, QStringLiteral("RY512 - Contact"));
        QVERIFY(logo);
        QVERIFY(closed);
    }

public:
    // Public so main can set it; holds PrivateMounts::enter's reason, used as the skip message.
    QString mountsWhy;

private:
    // Built with the test object, before initTestCase checks that they are valid.
    SettingsFixture m_settings;
    QTemporaryDir m_media, m_files;
};

// A custom main instead of QTEST_MAIN, because PrivateMounts::enter must run before QApplication
// exists. Its result is kept rather than checked, so the run goes on without mounts and only the
// cases that need them skip.
int main(int argc, char** argv)
{
    const QString why = PrivateMounts::enter(); // before any thread exists
    QApplication app(argc, argv);
    TestConfigEditor test;
    test.mountsWhy = why;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_configeditor.moc"
