/*
 * Checks the main window's fixed shape and its window-level behaviour. This covers object names,
 * texts, ranges and defaults of its widgets, the menu tree, the Polish texts, and whether text
 * fits at two sizes. It also covers geometry kept in QSettings across windows, refusing to close
 * during a transfer, the about and language message boxes, and the end of its worker threads.
 * Every slot builds a fresh FixtureWindow after init() clears the settings fixture, so stored
 * values come only from what the slot writes itself. Message boxes are checked through the title,
 * text and icon that MessageBoxCatcher records.
 */
#include "appsetup.h"
#include "fixturewindow.h"
#include "mainwindow.h"
#include "messageboxcatcher.h"
#include "settingsfixture.h"
#include "textfit.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSettings>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(m_settings.isValid());
        AppSetup::registerMetaTypes();
    }
    void init() { m_settings.clear(); }

    void widgetTree()
    {
        FixtureWindow w;
        // The title is the same in both languages; polishTexts checks it again under the Polish
        // translator.
        QCOMPARE(w.windowTitle(), QStringLiteral("ZE Rodoreveri Zavodi"));
        QVERIFY(!w.windowIcon().isNull());

        // Pairs of object name and expected English text; QVERIFY2 names any button that is
        // missing.
        const QVector<QPair<const char*, const char*>> buttons = {{"pBAddConfig", "add"}, {"pBDelConfig", "del"},
            {"pBDuplicateConfig", "duplicate"}, {"pBOpenConfig", "open"}, {"pBSaveConfig", "save"},
            {"pBAddFile", "add media"}, {"pBAddEmpty", "add empty"}, {"pBRemove", "remove media"},
            {"pBRemoveAll", "remove all"}, {"pBUp", "move up"}, {"pBDown", "move down"}};
        for (const auto& [name, text] : buttons) {
            auto* b = w.findChild<QPushButton*>(name);
            QVERIFY2(b, name);
            QCOMPARE(b->text(), QString(text));
        }

        // Only the search button works before a search has found and selected players.
        const QVector<QPair<const char*, const char*>> deviceButtons = {{"pBSearch", "Search devices"},
            {"pbLogin", "Login to selected"}, {"pbPassword", "Change password for selected"},
            {"pBUpload", "Upload to selected"}, {"pBDownloadwFiles", "Download from selected"},
            {"pBControl", "Control selected"}, {"pBReboot", "Reboot selected"}, {"pBSetbackground", "Set background"}};
        for (const auto& [name, text] : deviceButtons) {
            auto* b = w.findChild<QPushButton*>(name);
            QVERIFY2(b, name);
            QCOMPARE(b->text(), QString(text));
            // Comparing the name with pBSearch gives the expected enabled state: true for the
            // search button alone, false for the seven others.
            QCOMPARE(b->isEnabled(), QByteArray(name) == "pBSearch");
        }

        // The configuration frame starts disabled in a fresh window.
        QVERIFY(!w.findChild<QWidget*>("frameCfg")->isEnabled());
        QVERIFY(w.findChild<QWidget*>("scrollDevices"));
        QVERIFY(w.findChild<QWidget*>("lWConfigs"));
        QVERIFY(w.findChild<QWidget*>("wNoDMX"));

        struct Spin {
            const char* name;
            int min, max, value;
            const char* suffix;
        };
        // Range, start value and suffix of each spin box. The UDP port, for example, runs from
        // 1025 to 65535 and starts at 5555, the port the control packets in the players suite are
        // expected to carry.
        for (const Spin& s : {Spin {"sBBaseChannel", 1, 509, 1, ""}, Spin {"sBImageInterval", 1, 100, 10, "s"},
                 Spin {"sBNoDMXTrack", 1, 87, 1, ""}, Spin {"sBNoDMXVolume", 0, 100, 100, "%"},
                 Spin {"sBUDPPort", 1025, 65535, 5555, ""}}) {
            auto* sb = w.findChild<QSpinBox*>(s.name);
            QVERIFY2(sb, s.name);
            QCOMPARE(sb->minimum(), s.min);
            QCOMPARE(sb->maximum(), s.max);
            QCOMPARE(sb->value(), s.value);
            QCOMPARE(sb->suffix(), QString(s.suffix));
        }
        // Returns an empty list when no combo box has that name, so a wrong name fails the
        // comparison instead of dereferencing null.
        auto items = [&](const char* name) {
            QStringList l;
            auto* cb = w.findChild<QComboBox*>(name);
            for (int i = 0; cb && i < cb->count(); ++i)
                l << cb->itemText(i);
            return l;
        };
        QCOMPARE(items("cBNoDMXAction"), QStringList({"play", "stop", "monitor off"}));
        QCOMPARE(items("cBNoDMXMode"), QStringList({"track", "loop track", "playlist", "loop playlist", "shuffle"}));
        QCOMPARE(items("cBOsdLang"), QStringList({"English", "Polish"}));
        QVERIFY(!w.findChild<QCheckBox*>("cBShowOsd")->isChecked());
        QVERIFY(w.findChild<QRadioButton*>("rbDMX")->isChecked());
        QVERIFY(!w.findChild<QRadioButton*>("rBUDP")->isChecked());

        // The port-in-use warning exists but starts hidden and disabled, and its rich text must
        // carry the colour value checked below.
        auto* used = w.findChild<QLabel*>("lbUdpPortUsed");
        QVERIFY(used->isHidden());
        QVERIFY(!used->isEnabled());
        QVERIFY(used->text().contains("Port just in used"));
        QVERIFY(used->text().contains("#ff0000"));

        auto* tracks = w.findChild<QTableWidget*>("tWTracks");
        QCOMPARE(tracks->columnCount(), 1);
        QVERIFY(tracks->horizontalHeader()->isHidden());
        // The playlist table is read-only and selects one whole row at a time.
        QCOMPARE(tracks->editTriggers(), QAbstractItemView::NoEditTriggers);
        QCOMPARE(tracks->selectionMode(), QAbstractItemView::SingleSelection);
        QCOMPARE(tracks->selectionBehavior(), QAbstractItemView::SelectRows);
        QVERIFY(tracks->minimumWidth() >= 390);
        // A row is added first so that section 0 exists when the vertical header's resize mode is
        // read for it.
        tracks->setRowCount(1);
        QCOMPARE(tracks->horizontalHeader()->sectionResizeMode(0), QHeaderView::Stretch);
        QCOMPARE(tracks->verticalHeader()->sectionResizeMode(0), QHeaderView::ResizeToContents);
    }

    // Every label and button of the window shows its whole text, in either language, at the size the
    // window opens with and at the smallest it can be made; the section titles stand out.
    void textsShownWhole_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<bool>("smallest");
        // Each language at the window's first size and at its least size: four rows in all.
        QTest::newRow("English, first size") << 0 << false;
        QTest::newRow("English, smallest") << 0 << true;
        QTest::newRow("Polish, first size") << 1 << false;
        QTest::newRow("Polish, smallest") << 1 << true;
    }
    void textsShownWhole()
    {
        QFETCH(int, language);
        QFETCH(bool, smallest);
        QTranslator translator;
        if (language == 1)
            QVERIFY(AppSetup::applyLanguage(translator, 1));
        {
            FixtureWindow w;
            if (smallest)
                w.resize(1, 1); // held at the least size the window allows
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            // TextFit::cut lists the texts that are cut off. Joining them with newlines prints
            // every one at once on failure, and the slot passes on an empty result.
            QCOMPARE(TextFit::cut(w).join(QLatin1Char('\n')), QString());

            // Section titles label_11 and label_13 must use a larger point size than the form
            // label label_9.
            const qreal formLabel = w.findChild<QLabel*>(QStringLiteral("label_9"))->font().pointSizeF();
            for (const char* title : {"label_11", "label_13"})
                QVERIFY2(w.findChild<QLabel*>(QLatin1String(title))->font().pointSizeF() > formLabel, title);
        }
        QCoreApplication::removeTranslator(&translator);
    }

    void menus()
    {
        FixtureWindow w;
        const QList<QAction*> bar = w.menuBar()->actions();
        // Expected menu tree in bar order; an empty string stands for a separator, matching what
        // the loop records for separators.
        const QVector<QPair<QString, QStringList>> expected = {{"File", {"New configuration", "Save", "Open", "Exit"}},
            {"USB", {"Read configuration", "Write configuration"}},
            {"Devices",
                {"Search", "", "Create file to reset network", "Create file to reset password",
                    "Create file to factory reset"}},
            {"Language", {"English", "Polish"}}, {"Help", {"Contact", "About", "About Qt"}}};
        // Comparing sizes first stops the slot before expected[i] could be read out of range.
        QCOMPARE(bar.size(), expected.size());
        // Texts without their mnemonic marks (the keyboard test checks those).
        const auto plain = [](QString text) { return text.remove(QLatin1Char('&')); };
        for (int i = 0; i < bar.size(); ++i) {
            QCOMPARE(plain(bar[i]->text()), expected[i].first);
            QStringList texts;
            for (QAction* a : bar[i]->menu()->actions())
                texts << (a->isSeparator() ? QString() : plain(a->text()));
            QCOMPARE(texts, expected[i].second);
        }
        // Every action must exist under its object name, the name other slots use to find and
        // trigger it.
        for (const char* name : {"actionNew", "actionSave", "actionOpen", "actionExit", "actionRead", "actionWrite",
                 "actionSearch", "actionResetNetwork", "actionResetPassword", "actionResetFactory", "actionEnglish",
                 "actionPolish", "actionContact", "actionAbout", "actionAbout_Qt"})
            QVERIFY2(w.findChild<QAction*>(name), name);
    }

    void polishTexts()
    {
        QTranslator translator;
        // Installed without condition here; removing it after the block keeps later slots in
        // English.
        QVERIFY(AppSetup::applyLanguage(translator, 1));
        {
            FixtureWindow w;
            QCOMPARE(w.findChild<QPushButton*>("pBSearch")->text(), QString::fromUtf8("Wyszukaj urządzenia"));
            // The first menu keeps its mnemonic mark in the Polish text.
            QCOMPARE(w.menuBar()->actions().first()->text(), QStringLiteral("&Plik"));
            QCOMPARE(w.findChild<QRadioButton*>("rbDMX")->text(), QStringLiteral("DMX"));
            QCOMPARE(w.windowTitle(), QStringLiteral("ZE Rodoreveri Zavodi"));
        }
        QCoreApplication::removeTranslator(&translator);
    }

    void geometrySavedAndRestored()
    {
        QRect placed;
        {
            FixtureWindow w;
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            // QTRY_COMPARE waits until the new size takes effect. Only sizes are compared, here
            // and in the second window.
            w.setGeometry(40, 50, 1300, 800);
            QTRY_COMPARE(w.geometry().size(), QSize(1300, 800));
            placed = w.geometry();
            // Closing is what stores the geometry; closeRefusedWhileTransferActive shows nothing
            // is stored while close is refused.
            QVERIFY(w.close());
        }
        QVERIFY(!QSettings().value("geometry").toByteArray().isEmpty());
        // Built after the first window is gone, it reads the stored geometry at construction,
        // without being shown.
        FixtureWindow again;
        QCOMPARE(again.geometry().size(), placed.size());
    }

    void firstRunKeepsFormGeometry()
    {
        FixtureWindow w;
        // With nothing stored, the window keeps its designed 1232x770 size, and building it writes
        // no geometry.
        QCOMPARE(w.size(), QSize(1232, 770));
        QVERIFY(!QSettings().contains("geometry"));
    }

    void closeRefusedWhileTransferActive()
    {
        MessageBoxCatcher catcher;
        FixtureWindow w;
        w.show();
        // While the transfer flag is set, close() is refused with one information box and the
        // window stays visible.
        w.setIsTransferActive(true);
        QVERIFY(!w.close());
        QVERIFY(w.isVisible());
        QCOMPARE(catcher.count(), 1);
        QCOMPARE(catcher.boxes()[0].title, QStringLiteral("Transfers"));
        QCOMPARE(catcher.boxes()[0].text,
            QStringLiteral(
                "There are unfinished transfers. Wait for all transfers to be finished, or cancel all transfers"));
        QCOMPARE(catcher.boxes()[0].icon, QMessageBox::Information);
        // A refused close stores no geometry.
        QVERIFY(!QSettings().contains("geometry"));

        // Clearing the flag lets the same close succeed, and only then is the geometry written.
        w.setIsTransferActive(false);
        QVERIFY(w.close());
        QVERIFY(QSettings().contains("geometry"));
    }

    void aboutBox()
    {
        MessageBoxCatcher catcher;
        FixtureWindow w;
        // Triggered directly on a window that was never shown; exactly one box must follow.
        w.findChild<QAction*>("actionAbout")->trigger();
        QCOMPARE(catcher.count(), 1);
        QCOMPARE(catcher.boxes()[0].title, QStringLiteral("About"));
        QCOMPARE(catcher.boxes()[0].text, QStringLiteral("Rydeck\nVersion:4.00"));
    }

    void languageMenu_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("stored");
        QTest::newRow("polish") << "actionPolish" << 1;
        QTest::newRow("english") << "actionEnglish" << 0;
    }
    void languageMenu()
    {
        QFETCH(QString, action);
        QFETCH(int, stored);
        // An unrelated stored code shows that choosing a language overwrites whatever was there.
        QSettings().setValue("language", 7);
        MessageBoxCatcher catcher;
        FixtureWindow w;
        w.findChild<QAction*>(action)->trigger();
        // The action stores its code at once: 1 for Polish, 0 for English.
        QCOMPARE(QSettings().value("language").toInt(), stored);
        QCOMPARE(catcher.count(), 1);
        QCOMPARE(catcher.boxes()[0].title, QStringLiteral("Program's language"));
        QCOMPARE(catcher.boxes()[0].text,
            QStringLiteral("You have to restart the application so that this change takes effect."));
        // The running window keeps its language until the next start.
        QCOMPARE(w.findChild<QPushButton*>("pBSearch")->text(), QStringLiteral("Search devices"));
        // The menu shows the choice, and only that one.
        QVERIFY(w.findChild<QAction*>(action)->isChecked());
        QCOMPARE(w.findChild<QAction*>("actionEnglish")->isChecked(), stored == 0);
        QCOMPARE(w.findChild<QAction*>("actionPolish")->isChecked(), stored == 1);
    }

    // The Language menu shows the language in use checked: the stored one, by its low byte as at start.
    void languageMenuShowsCurrent_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("polish");
        QTest::newRow("nothing stored") << QVariant() << false;
        QTest::newRow("english") << QVariant(0) << false;
        QTest::newRow("polish") << QVariant(1) << true;
        QTest::newRow("unknown code") << QVariant(7) << false;
        // Only the low byte counts: 257 is 0x101, whose low byte 1 means Polish, while 7 and a
        // missing value leave English checked.
        QTest::newRow("257 is polish") << QVariant(257) << true;
    }
    void languageMenuShowsCurrent()
    {
        QFETCH(QVariant, stored);
        QFETCH(bool, polish);
        // An invalid QVariant writes nothing, so the window starts with the key absent.
        if (stored.isValid())
            QSettings().setValue("language", stored);
        FixtureWindow w;
        auto* english = w.findChild<QAction*>("actionEnglish");
        auto* polishAction = w.findChild<QAction*>("actionPolish");
        // Both must be checkable, since a non-checkable action always reports unchecked and would
        // make the comparisons below meaningless.
        QVERIFY(english->isCheckable() && polishAction->isCheckable());
        QCOMPARE(english->isChecked(), !polish);
        QCOMPARE(polishAction->isChecked(), polish);
    }

    void destructorStopsWorkerThreads()
    {
        // A QPointer becomes null when its QThread is deleted, which is how the slot sees both
        // threads gone after the block.
        QPointer<QThread> copier, network;
        {
            FixtureWindow w;
            // The copier thread is found under the window, the network thread under the window's
            // services object.
            copier = w.findChild<QThread*>("copierThread");
            network = w.services().findChild<QThread*>("networkThread");
            QVERIFY(copier && network);
            QVERIFY(copier->isRunning());
            QVERIFY(network->isRunning());
        }
        // Joined and gone: the copier's with the window, the network's with the services after it.
        QVERIFY(!copier && !network);
    }

private:
    // Checked once in initTestCase and cleared by init() before every slot.
    SettingsFixture m_settings;
};

// Creates the application object and runs the private slots in declaration order.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
