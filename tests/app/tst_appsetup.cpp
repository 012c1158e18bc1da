/*
 * Tests the static helpers of AppSetup: replacing upper-case palette names in a style sheet with
 * colours, loading a sheet from a file or from the resources, the application's identity,
 * registering metatypes, and choosing and installing a translation from the stored language
 * setting. The SettingsFixture member must be valid before any test runs, since the language tests
 * write the "language" key through QSettings and read it back with AppSetup::storedLanguage.
 * firstRunLanguageIsEnglish clears those settings, and each language row removes its translator
 * again, so every row starts from untranslated strings.
 */
#include "appsetup.h"
#include "settingsfixture.h"

#include <QFileInfoList>
#include <QSequentialIterable>
#include <QSettings>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

class TestAppSetup : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(m_settings.isValid()); }

    void palette_data()
    {
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QString>("expected");
        QTest::newRow("blue") << "color: BLUE;"
                              << "color: #52B1EE;";
        // Each pair shares a prefix, and each name must still get its own colour rather than the
        // colour of its shorter or longer neighbour.
        QTest::newRow("darkest before dark") << "a: DARKEST_GRAY; b: DARK_GRAY;"
                                             << "a: #323232; b: #5a5a5a;";
        QTest::newRow("brightest before bright") << "BRIGHTEST_GRAY BRIGHT_GRAY"
                                                 << "#c8c8c8 #969696";
        // Matching is case-sensitive: only the upper-case spellings are palette names, and
        // lower-case words pass through unchanged.
        QTest::newRow("lower case untouched") << "color: blue; dark_gray"
                                              << "color: blue; dark_gray";
        QTest::newRow("every occurrence") << "BLUE BLUE"
                                          << "#52B1EE #52B1EE";
        QTest::newRow("literal colours kept") << "background: #101010;"
                                              << "background: #101010;";
    }
    void palette()
    {
        QFETCH(QString, sheet);
        QFETCH(QString, expected);
        QCOMPARE(AppSetup::applyPalette(sheet), expected);
    }

    void loadStyleSheetFromFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("s.qss"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The file has a NUL byte after the first rule and a two-byte UTF-8 sequence inside its
        // comment; the expected result ends at the NUL and keeps that sequence decoded as UTF-8.
        f.write(QByteArray("QLabel { color: DARK_GRAY; } /* \xc5\x82 */") + QByteArray(1, '\0')
            + "QFrame { color: BLUE; }");
        f.close();
        QCOMPARE(AppSetup::loadStyleSheet(path), QString::fromUtf8("QLabel { color: #5a5a5a; } /* \xc5\x82 */"));
        // A file that cannot be read gives an empty string, not an error.
        QCOMPARE(AppSetup::loadStyleSheet(dir.filePath(QStringLiteral("missing.qss"))), QString());
    }

    void shippedSheetLoads()
    {
        // The ":/" prefix reads the sheet built into the resources, the same one the application
        // loads.
        const QString sheet = AppSetup::loadStyleSheet(QStringLiteral(":/style.qss"));
        QVERIFY(sheet.contains(QLatin1String("QMainWindow")));
        QVERIFY(sheet.contains(QLatin1String("#101010")));
        // Resource URLs and literal hex colours must survive loading and the palette step
        // untouched.
        QVERIFY(sheet.contains(QLatin1String(":/graphics/check.png")));
    }

    void identity()
    {
        QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Rydeck"));
        QCOMPARE(QCoreApplication::applicationVersion(), QStringLiteral("4.00"));
        QCOMPARE(QCoreApplication::organizationName(), QStringLiteral("RYK"));
        QVERIFY(!QCoreApplication::organizationDomain().isEmpty());
    }

    void metaTypes()
    {
        // QMetaType::type finds only names that are already registered, so registration has to
        // come before the lookups.
        AppSetup::registerMetaTypes();
        for (const char* name :
            {"QFileInfoList", "QVector<std::tuple<QString, QString, QString>>", "uint8_t", "uint16_t"})
            QVERIFY2(QMetaType::type(name) != QMetaType::UnknownType, name);
        // The copier receives the file list through a queued call and iterates it generically.
        const QFileInfoList files {QFileInfo(QStringLiteral("/a")), QFileInfo(QStringLiteral("/b"))};
        const QVariant v = QVariant::fromValue(files);
        // canConvert to QVariantList succeeds only when the list type is known as a sequential
        // container, which is what lets the receiver iterate it without knowing its type.
        QVERIFY(v.canConvert<QVariantList>());
        QCOMPARE(v.value<QSequentialIterable>().size(), 2);
    }

    void firstRunLanguageIsEnglish()
    {
        // With the key removed, storedLanguage falls back to 0, which the rows below treat as
        // English.
        m_settings.clear();
        QCOMPARE(AppSetup::storedLanguage(), 0);
    }

    void language_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<bool>("installed");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("search");
        // Each row gives the stored value, whether applyLanguage reports a translation as
        // installed, and the expected text of two MainWindow strings.
        QTest::newRow("0 english") << 0 << true << "&File"
                                   << "Search devices";
        QTest::newRow("1 polish") << 1 << true << "&Plik" << QString::fromUtf8("Wyszukaj urządzenia");
        // 257 is 0x101, whose low byte is 1, so only the low byte chooses the language; 256 is
        // 0x100, whose low byte 0 gives English.
        QTest::newRow("257 low byte is polish") << 257 << true << "&Plik" << QString::fromUtf8("Wyszukaj urządzenia");
        // Language 2 has no catalogue: applyLanguage returns false and the source strings come
        // back as they are.
        QTest::newRow("2 nothing installed") << 2 << false << "&File"
                                             << "Search devices";
        QTest::newRow("256 low byte is english") << 256 << true << "&File"
                                                 << "Search devices";
    }
    void language()
    {
        QFETCH(int, language);
        QFETCH(bool, installed);
        QFETCH(QString, file);
        QFETCH(QString, search);

        // The default QSettings constructor reaches the same store that storedLanguage reads, as
        // set up by the fixture.
        QSettings().setValue(QStringLiteral("language"), language);
        QTranslator translator;
        QCOMPARE(AppSetup::applyLanguage(translator, AppSetup::storedLanguage()), installed);
        QCOMPARE(QCoreApplication::translate("MainWindow", "&File"), file);
        QCOMPARE(QCoreApplication::translate("MainWindow", "Search devices"), search);
        // A third string checks that the whole catalogue is in use, not just the two strings of
        // the row.
        QCOMPARE(QCoreApplication::translate("MainWindow", "Empty"),
            file == QLatin1String("&Plik") ? QStringLiteral("Pusty") : QStringLiteral("Empty"));
        // Removing the translator returns the application to untranslated strings before the next
        // row installs its own.
        QCoreApplication::removeTranslator(&translator);
    }

    void telltaleCatalogueRows_data()
    {
        QTest::addColumn<QString>("context");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("polish");
        // Rows of the Polish catalogue; the last two expect the source text itself, as strings
        // that are left untranslated.
        QTest::newRow("Devices") << "MainWindow"
                                 << "&Devices" << QString::fromUtf8("U&rządzenia");
        QTest::newRow("Language") << "MainWindow"
                                  << "&Language" << QString::fromUtf8("&Język");
        QTest::newRow("Help") << "MainWindow"
                              << "&Help"
                              << "Pomo&c";
        QTest::newRow("Login") << "MainWindow"
                               << "Login to selected"
                               << "Zaloguj do wybranych";
        QTest::newRow("Upload") << "MainWindow"
                                << "Upload to selected"
                                << "Wgraj do wybranych";
        QTest::newRow("Write") << "MainWindow"
                               << "&Write configuration" << QString::fromUtf8("&Wgraj konfigurację");
        QTest::newRow("Storage") << "MainWindow"
                                 << "Storage"
                                 << "USB";
        QTest::newRow("No devices") << "MainWindow"
                                    << "No devices" << QString::fromUtf8("Brak urządzeń");
        QTest::newRow("Searching") << "MainWindow"
                                   << "Searching devices. Please wait"
                                   << QString::fromUtf8("Wyszukiwanie urządzeń. Proszę czekać");
        QTest::newRow("stays english: play") << "MainWindow"
                                             << "play"
                                             << "play";
        QTest::newRow("stays english: title") << "MainWindow"
                                              << "ZE Rodoreveri Zavodi"
                                              << "ZE Rodoreveri Zavodi";
    }
    void telltaleCatalogueRows()
    {
        QFETCH(QString, context);
        QFETCH(QString, source);
        QFETCH(QString, polish);
        QTranslator translator;
        // The catalogue is loaded straight from the ":/translations" resource folder, without
        // going through applyLanguage.
        QVERIFY(translator.load(QStringLiteral("polish.qm"), QStringLiteral(":/translations")));
        const QString t = translator.translate(context.toLatin1(), source.toUtf8());
        // translate gives an empty string for a missing entry; substituting the source means the
        // rows that stay English pass whether the entry is absent or holds the same text.
        QCOMPARE(t.isEmpty() ? source : t, polish);
    }

private:
    SettingsFixture m_settings;
};

QTEST_GUILESS_MAIN(TestAppSetup)
#include "tst_appsetup.moc"
