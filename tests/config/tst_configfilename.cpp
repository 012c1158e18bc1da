/*
 * Table-driven checks of ConfigFileName. proposed() turns a display name into a path inside a
 * folder, and withExtension() completes a path typed by the user. Each test function fetches its
 * row and compares the result with the expected path exactly.
 */
#include "configfilename.h"

#include <QtTest>

// The names the save dialog proposes and the extension added to a typed name.
class TestConfigFileName : public QObject {
    Q_OBJECT
private slots:
    // The expected paths show the rules: each path separator, each of : * ? " < > | and each
    // control character becomes one underscore, so "x:*?\"<>|y" gives seven. Surrounding spaces
    // are trimmed, and a name left empty or equal to ".." becomes "config". A .ini ending is kept
    // in any letter case, and dots inside a name stay.
    void proposed_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "/home/u"
                               << "foyer"
                               << "/home/u/foyer.ini";
        QTest::newRow("folder with slash") << "/home/u/"
                                           << "foyer"
                                           << "/home/u/foyer.ini";
        QTest::newRow("already .ini") << "/d"
                                      << "stage.INI"
                                      << "/d/stage.INI";
        QTest::newRow("dots stay") << "/d"
                                   << "Stage 2.1"
                                   << "/d/Stage 2.1.ini";
        QTest::newRow("separators") << "/d"
                                    << "a/b\\c"
                                    << "/d/a_b_c.ini";
        QTest::newRow("refused elsewhere") << "/d"
                                           << "x:*?\"<>|y"
                                           << "/d/x_______y.ini";
        // Built as a QString so that the tab and newline reach proposed() as control characters.
        QTest::newRow("control character") << "/d" << QString("a\tb\nc") << "/d/a_b_c.ini";
        QTest::newRow("spaces around") << "/d"
                                       << "  hall  "
                                       << "/d/hall.ini";
        QTest::newRow("nothing left") << "/d"
                                      << "   "
                                      << "/d/config.ini";
        QTest::newRow("parent") << "/d"
                                << ".."
                                << "/d/config.ini";
        QTest::newRow("polish") << "/d" << QString::fromUtf8("Scena główna")
                                << QString::fromUtf8("/d/Scena główna.ini");
    }
    void proposed()
    {
        QFETCH(QString, folder);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(ConfigFileName::proposed(folder, name), expected);
    }

    // Only the last path segment is looked at, so a dot in a folder name does not count. A
    // trailing dot gets "ini" after it. A name that only starts with a dot gets ".ini" added. An
    // extension other than ini is kept, and an empty path or a folder path comes back unchanged.
    void withExtension_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no extension") << "/d/foyer"
                                      << "/d/foyer.ini";
        QTest::newRow("ini") << "/d/foyer.ini"
                             << "/d/foyer.ini";
        QTest::newRow("other extension kept") << "/d/foyer.cfg"
                                              << "/d/foyer.cfg";
        QTest::newRow("dot in folder only") << "/d/v1.2/foyer"
                                            << "/d/v1.2/foyer.ini";
        QTest::newRow("trailing dot") << "/d/foyer."
                                      << "/d/foyer.ini";
        QTest::newRow("hidden name") << "/d/.foyer"
                                     << "/d/.foyer.ini";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("folder") << "/d/"
                                << "/d/";
    }
    void withExtension()
    {
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        QCOMPARE(ConfigFileName::withExtension(typed), expected);
    }
};

// Runs without any application object.
QTEST_APPLESS_MAIN(TestConfigFileName)
#include "tst_configfilename.moc"
