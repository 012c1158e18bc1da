/*
 * Drives the main window and the control widget with key presses and checks that the keyboard
 * alone reaches their features: shortcuts, menu mnemonics, Tab order through the playlist, and
 * tooltips on buttons without text. Every slot builds its own FixtureWindow, and init() clears the
 * settings fixture before each slot, so what one slot stores never reaches the next. Each
 * data-driven slot pairs an _data function that lists rows with a body that fetches one row. Slots
 * that switch to Polish install a translator before building widgets. They destroy those widgets
 * in an inner block before removing the translator.
 */
#include "appsetup.h"
#include "configfileslist.h"
#include "controlwidget.h"
#include "fixturewindow.h"
#include "mainwindow.h"
#include "messageboxcatcher.h"
#include "ryconfig.h"
#include "settingsfixture.h"

#include <QAction>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

namespace {

// The letter after a single "&", lower-cased; empty when the text has none.
QString mnemonic(const QString& text)
{
    // Stops one short of the end so text[i + 1] is always in range, and a trailing "&" gives no
    // mnemonic. Example: "&File" returns "f" at i = 0, and "Save && &Quit" skips the "&&" pair and
    // returns "q" at i = 8.
    for (int i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != QLatin1Char('&'))
            continue;
        // A doubled "&" is a literal ampersand, not a mark. Stepping past its second character
        // keeps that character from starting a new pair.
        if (text[i + 1] == QLatin1Char('&')) {
            ++i;
            continue;
        }
        // Lower-cased so that "F" and "f" count as the same key when the slots below look for
        // repeats.
        return text.mid(i + 1, 1).toLower();
    }
    return QString();
}

} // namespace

// Work with the keyboard alone: shortcuts, menu mnemonics, Tab through the playlist, and tooltips on
// the buttons that show no words.
class TestKeyboard : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // A failing check here skips every slot, because they all rely on the settings fixture.
        QVERIFY(m_settings.isValid());
        AppSetup::registerMetaTypes();
    }
    // Clearing before each slot means nothing one slot stores, such as a configuration or a
    // setting, changes the next slot's starting state.
    void init() { m_settings.clear(); }

    void shortcuts_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QKeySequence>("keys");
        // Each row names an action by object name and gives the key sequence it must carry; the
        // body checks the shortcut property and that pressing the keys triggers the action.
        QTest::newRow("open") << "actionOpen" << QKeySequence(Qt::CTRL + Qt::Key_O);
        QTest::newRow("save") << "actionSave" << QKeySequence(Qt::CTRL + Qt::Key_S);
        QTest::newRow("new configuration") << "actionNew" << QKeySequence(Qt::CTRL + Qt::Key_N);
        QTest::newRow("search players") << "actionSearch" << QKeySequence(Qt::Key_F5);
    }
    // Each key reaches its action in the shown window, wherever the focus is in it.
    void shortcuts()
    {
        QFETCH(QString, action);
        QFETCH(QKeySequence, keys);
        FixtureWindow w;
        // The chooser returns no paths, so an action that asks a file question after its key is
        // pressed gets an empty answer instead of a dialog that would block.
        w.setFileChooser(
            [](MainWindow::FileQuestion, const QString&, const QString&, const QString&) { return QStringList(); });
        w.show();
        w.activateWindow();
        // Shortcuts reach only the active window, so keys are sent only after activation.
        QVERIFY(QTest::qWaitForWindowActive(&w));
        auto* a = w.findChild<QAction*>(action);
        QVERIFY(a);
        QCOMPARE(a->shortcut(), keys);
        QSignalSpy triggered(a, &QAction::triggered);
        // Focus is put inside the tracks table, so the shortcut must work while a child widget
        // holds focus rather than the window itself.
        w.findChild<QTableWidget*>("tWTracks")->setFocus();
        QTest::keySequence(&w, keys);
        // Exactly one trigger for one key sequence.
        QCOMPARE(triggered.count(), 1);
    }

    // Ctrl+N adds a configuration and Ctrl+S saves the selected one, as the buttons do.
    void newAndSaveByKeys()
    {
        QTemporaryDir target;
        FixtureWindow w;
        QStringList asked;
        // Records each question's caption and always answers with a path without extension in the
        // temporary folder; the file is then expected as foyer.ini.
        w.setFileChooser([&](MainWindow::FileQuestion, const QString& caption, const QString&, const QString&) {
            asked << caption;
            return QStringList {target.filePath("foyer")};
        });
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        auto* list = ConfigFilesList::instance();
        // The expected count of 1 holds only if the shared list had no configuration before this
        // key press.
        QTest::keyClick(&w, Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(list->rowCount(), 1);
        QTest::keyClick(&w, Qt::Key_S, Qt::ControlModifier);
        QVERIFY(asked.isEmpty()); // nothing selected yet: nothing to save
        // Selecting row 0 in the list view is what gives the next Ctrl+S something to save.
        w.findChild<QListView*>("lWConfigs")->setCurrentIndex(list->index(0));
        QTest::keyClick(&w, Qt::Key_S, Qt::ControlModifier);
        // A single question with the save caption: the earlier Ctrl+S asked nothing.
        QCOMPARE(asked, QStringList {"Save File"});
        QVERIFY(QFile::exists(target.filePath("foyer.ini")));
    }

    // Every menu and every entry has a mnemonic, none twice at the same level, in both languages.
    void mnemonics_data()
    {
        // Code 0 keeps the built-in English texts; code 1 installs the Polish translation through
        // AppSetup::applyLanguage.
        QTest::addColumn<int>("language");
        QTest::newRow("english") << 0;
        QTest::newRow("polish") << 1;
    }
    void mnemonics()
    {
        QFETCH(int, language);
        QTranslator translator;
        // Installed before the window below is created, so the texts checked are the ones that
        // window starts with.
        if (language == 1)
            QVERIFY(AppSetup::applyLanguage(translator, 1));
        {
            // The window lives in this inner block so it is destroyed before the translator it was
            // built with is removed.
            FixtureWindow w;
            QStringList barKeys;
            // Letters on the menu bar form one set, and each menu's entries get a fresh set. The
            // same letter may appear once on the bar and again inside a menu.
            for (QAction* menuAction : w.menuBar()->actions()) {
                const QString key = mnemonic(menuAction->text());
                // On failure, QVERIFY2 prints the text in question, so a missing or repeated
                // mnemonic names its menu or entry.
                QVERIFY2(!key.isEmpty(), qPrintable(menuAction->text()));
                QVERIFY2(!barKeys.contains(key), qPrintable(menuAction->text()));
                barKeys << key;
                QStringList keys;
                for (QAction* a : menuAction->menu()->actions()) {
                    // Separators carry no text and are left out.
                    if (a->isSeparator())
                        continue;
                    const QString k = mnemonic(a->text());
                    QVERIFY2(!k.isEmpty(), qPrintable(a->text()));
                    QVERIFY2(!keys.contains(k), qPrintable(menuAction->text() + ": " + a->text()));
                    keys << k;
                }
            }
        }
        // For the English row nothing was installed, and removing a translator that is not
        // installed changes nothing.
        QCoreApplication::removeTranslator(&translator);
    }

    // Alt and a menu's letter opens it.
    void altOpensMenu()
    {
        FixtureWindow w;
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        auto* file = w.findChild<QMenu*>("menuFile");
        // The menu must start hidden, or the later visibility check would prove nothing.
        QVERIFY(!file->isVisible());
        // Alt with F is sent to the window, so the File menu's mnemonic is expected to be F in
        // English.
        QTest::keyClick(&w, Qt::Key_F, Qt::AltModifier);
        // Polls while the event loop runs until the popup becomes visible or the default timeout
        // ends.
        QTRY_VERIFY(file->isVisible());
        // Closed so the popup does not remain open after the slot ends.
        file->close();
    }

    // Tab goes through the playlist one row at a time and leaves it after the last row (and Shift+Tab
    // before the first), instead of wrapping round inside the table.
    void tabThroughPlaylist()
    {
        FixtureWindow w;
        auto* list = ConfigFilesList::instance();
        auto* c = new RyConfig;
        // Three tracks with a placeholder in the middle give the playlist three rows: 0, 1 and 2.
        c->setTracks({"/m/a.mp4", RyConfig::placeholder(), "/m/c.mp4"});
        list->append(c);
        // Selecting the configuration fills the tracks table with its rows before the window is
        // shown.
        w.findChild<QListView*>("lWConfigs")->setCurrentIndex(list->index(0));
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        auto* table = w.findChild<QTableWidget*>("tWTracks");
        table->setFocus();
        // Starting at row 0, two Tabs should visit rows 1 and 2 while the table keeps focus.
        table->setCurrentCell(0, 0);
        QTRY_VERIFY(table->hasFocus());
        QWidget* before = table->previousInFocusChain();
        QStringList rows;
        for (int i = 0; i < 2; ++i) {
            // Each key goes to whatever widget holds focus now, as a real Tab would.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QVERIFY(table->hasFocus());
            rows << QString::number(table->currentRow());
        }
        QCOMPARE(rows, (QStringList {"1", "2"}));
        // A third Tab from the last row leaves the table for the next widget in the focus chain,
        // the add-file button.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(!table->hasFocus());
        QCOMPARE(QApplication::focusWidget(), w.findChild<QPushButton*>("pBAddFile"));
        // Leaving the table keeps its current row, so a return with Shift+Tab resumes at row 2.
        QCOMPARE(table->currentRow(), 2);

        // And back the other way.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        // Shift+Tab from the button re-enters the table at the row it left, not at row 0.
        QVERIFY(table->hasFocus());
        QCOMPARE(table->currentRow(), 2);
        // Two Shift+Tabs inside the table move from row 2 to row 0 without leaving it.
        QTest::keyClick(table, Qt::Key_Backtab, Qt::ShiftModifier);
        QTest::keyClick(table, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(table->currentRow(), 0);
        QVERIFY(table->hasFocus());
        // A Shift+Tab on row 0 leaves the table instead of wrapping to the last row.
        QTest::keyClick(table, Qt::Key_Backtab, Qt::ShiftModifier);
        QVERIFY(!table->hasFocus());
        Q_UNUSED(before);
    }

    // Buttons that show only a picture, and the device buttons, say what they do.
    void tooltips_data()
    {
        QTest::addColumn<int>("language");
        QTest::newRow("english") << 0;
        QTest::newRow("polish") << 1;
    }
    void tooltips()
    {
        QFETCH(int, language);
        QTranslator translator;
        if (language == 1)
            QVERIFY(AppSetup::applyLanguage(translator, 1));
        {
            ControlWidget control;
            // Expected tooltips in the same order as the button names in the loop: play, pause,
            // stop.
            const QStringList expected = language == 1 ? QStringList {"Odtwarzaj", "Wstrzymaj", "Zatrzymaj"}
                                                       : QStringList {"Play", "Pause", "Stop"};
            QStringList tips;
            for (const char* name : {"pBPlay", "pBPause", "pBStop"}) {
                auto* b = control.findChild<QPushButton*>(name);
                // These buttons show no text, so the tooltip is their only description, and the
                // accessible name must match it.
                QVERIFY(b->text().isEmpty());
                tips << b->toolTip();
                QCOMPARE(b->accessibleName(), b->toolTip());
            }
            QCOMPARE(tips, expected);

            // A full window built in the same block has its device buttons checked under the same
            // translator.
            FixtureWindow w;
            QStringList seen;
            for (const char* name : {"pBSearch", "pbLogin", "pbPassword", "pBUpload", "pBDownloadwFiles", "pBControl",
                     "pBReboot", "pBSetbackground"}) {
                auto* b = w.findChild<QPushButton*>(name);
                QVERIFY2(!b->toolTip().isEmpty(), name);
                // Tooltips must differ from each other and from the button's own text, so each one
                // says more than the label.
                QVERIFY2(!seen.contains(b->toolTip()), name);
                QVERIFY2(b->toolTip() != b->text(), name);
                seen << b->toolTip();
            }
            // The search tooltip names F5, the same key shortcuts() expects on actionSearch.
            QCOMPARE(w.findChild<QPushButton*>("pBSearch")->toolTip(),
                language == 1 ? QStringLiteral("Wyszukaj odtwarzacze w sieci (F5)")
                              : QStringLiteral("Find the players on the network (F5)"));
        }
        QCoreApplication::removeTranslator(&translator);
    }

private:
    // Checked once in initTestCase and cleared by init() before every slot.
    SettingsFixture m_settings;
};

// Creates the application object that widgets need and runs the private slots in the order they
// are declared.
QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
