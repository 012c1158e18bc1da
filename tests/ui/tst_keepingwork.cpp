#include "appsetup.h"
#include "configfileslist.h"
#include "configstore.h"
#include "filedialoganswerer.h"
#include "fixturewindow.h"
#include "mainwindow.h"
#include "messageboxcatcher.h"
#include "ryconfig.h"
#include "settingsfixture.h"

#include <QAction>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace {

struct Question {
    MainWindow::FileQuestion kind;
    QString caption, directory, filter;
};

// The main window as the program starts it: configurations kept in dataDir, file questions answered
// from a list.
struct Site {
    explicit Site(const QString& dataDir)
    {
        w.setFileChooser(
            [this](MainWindow::FileQuestion kind, const QString& caption, const QString& dir, const QString& filter) {
                questions.append({kind, caption, dir, filter});
                return answers.isEmpty() ? QStringList() : answers.takeFirst();
            });
        store = AppSetup::keepConfigurations(&w, dataDir);
    }
    void click(const char* button) { w.findChild<QPushButton*>(button)->click(); }
    void select(int row) { configs->setCurrentIndex(list->index(row)); }
    template <typename T> T* widget(const char* name) { return w.findChild<T*>(name); }

    FixtureWindow w;
    ConfigStore* store = nullptr;
    ConfigFilesList* list = ConfigFilesList::instance();
    QListView* configs = w.findChild<QListView*>("lWConfigs");
    QVector<Question> questions;
    QList<QStringList> answers;
};

QStringList playlistOf(const RyConfig* c)
{
    return c ? c->tracks() : QStringList {"<none>"};
}

} // namespace

// Nothing of the user's work is lost: configurations survive a restart, removing one is confirmed,
// and saving to a file lands where Open finds it.
class TestKeepingWork : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(m_settings.isValid() && m_media.isValid());
        AppSetup::registerMetaTypes();
        for (const char* n : {"a.mp4", "b.png", "c.mp3"}) {
            QFile f(m_media.filePath(n));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
    }
    void init()
    {
        m_data = new QTemporaryDir;
        QVERIFY(m_data->isValid());
    }
    void cleanup() { delete m_data; }

    // Two configurations built with the window's own controls are there again after a restart,
    // with every field and their playlists, and the window shows them.
    void restartRestoresConfigurations()
    {
        const QString a = m_media.filePath("a.mp4"), b = m_media.filePath("b.png"), c = m_media.filePath("c.mp3");
        QVariantList before;
        {
            Site s(m_data->path());
            QCOMPARE(s.list->rowCount(), 0);
            s.click("pBAddConfig");
            s.click("pBAddConfig");
            s.select(0);
            s.widget<QLineEdit>("lEDevName")->setText("Foyer");
            s.widget<QSpinBox>("sBBaseChannel")->setValue(200);
            s.answers << QStringList {a, b};
            s.click("pBAddFile");
            s.click("pBAddEmpty");
            s.select(1);
            s.widget<QLineEdit>("lEDevName")->setText("Hall");
            s.widget<QSpinBox>("sBNoDMXVolume")->setValue(80);
            s.answers << QStringList {c};
            s.click("pBAddFile");
            QCOMPARE(playlistOf(s.list->at(0)), (QStringList {a, b, RyConfig::placeholder()}));
            QCOMPARE(playlistOf(s.list->at(1)), (QStringList {c}));
            // Written within the check interval without any further step of the user.
            QTRY_VERIFY_WITH_TIMEOUT(QFile(s.store->filePath()).size() > 0, 3 * ConfigStore::checkIntervalMs);
            QTRY_VERIFY_WITH_TIMEOUT(contents(s.store->filePath()).contains("c.mp3"), 3 * ConfigStore::checkIntervalMs);
            QVERIFY(s.store->save());
            for (int i = 0; i < 2; ++i) {
                const RyConfig* saved = s.list->at(i);
                before.append(QVariant(
                    QVariantList {saved->deviceName(), saved->channel(), saved->noDmxVolume(), saved->tracks()}));
            }
        }
        Site again(m_data->path());
        QCOMPARE(again.list->rowCount(), 2);
        for (int i = 0; i < 2; ++i) {
            const RyConfig* read = again.list->at(i);
            QCOMPARE((QVariantList {read->deviceName(), read->channel(), read->noDmxVolume(), read->tracks()}),
                before[i].toList());
        }
        again.select(0);
        QCOMPARE(again.widget<QLineEdit>("lEDevName")->text(), QStringLiteral("Foyer"));
        QCOMPARE(again.widget<QSpinBox>("sBBaseChannel")->value(), 200);
        QCOMPARE(again.widget<QTableWidget>("tWTracks")->rowCount(), 3);
    }

    // The store cannot be written: the user is told (once), the work goes on.
    void failedStoreWriteIsReported()
    {
        const QString blocker = m_data->filePath("file");
        QVERIFY(QFile(blocker).open(QIODevice::WriteOnly));
        MessageBoxCatcher catcher;
        Site s(blocker + "/Rydeck");
        s.click("pBAddConfig");
        QTRY_COMPARE_WITH_TIMEOUT(catcher.count(), 1, 3 * ConfigStore::checkIntervalMs);
        QCOMPARE(catcher.boxes()[0].title, QStringLiteral("Configurations"));
        QCOMPARE(catcher.boxes()[0].icon, QMessageBox::Critical);
        QVERIFY(catcher.boxes()[0].text.contains(blocker + "/Rydeck/configurations.json"));
        QVERIFY(catcher.boxes()[0].text.contains("Save them to files"));
        s.click("pBAddConfig");
        QTest::qWait(2 * ConfigStore::checkIntervalMs);
        QCOMPARE(catcher.count(), 1);
        QCOMPARE(s.list->rowCount(), 2);
    }

    // A store that cannot be read is reported at the start and kept aside, not overwritten.
    void damagedStoreIsReportedAtStart()
    {
        {
            QFile f(m_data->filePath("configurations.json"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("{\"format\": 1, \"configurations\": [");
        }
        MessageBoxCatcher catcher;
        Site s(m_data->path());
        QTRY_COMPARE(catcher.count(), 1);
        QCOMPARE(catcher.boxes()[0].title, QStringLiteral("Configurations"));
        QVERIFY(catcher.boxes()[0].text.contains("configurations.json.damaged"));
        QCOMPARE(contents(m_data->filePath("configurations.json.damaged")),
            QByteArray("{\"format\": 1, \"configurations\": ["));
        QCOMPARE(s.list->rowCount(), 0);
    }

    // "del" asks first; only Yes removes, and with nothing selected nothing is asked.
    void removalIsConfirmed_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("rowsAfter");
        QTest::newRow("yes") << int(QMessageBox::Yes) << 1;
        QTest::newRow("no") << int(QMessageBox::No) << 2;
        QTest::newRow("escape") << int(QMessageBox::NoButton) << 2;
    }
    void removalIsConfirmed()
    {
        QFETCH(int, answer);
        QFETCH(int, rowsAfter);
        MessageBoxCatcher catcher;
        catcher.setAnswer(QMessageBox::StandardButton(answer));
        Site s(m_data->path());
        s.click("pBAddConfig");
        s.click("pBDelConfig");
        QCOMPARE(catcher.count(), 0); // nothing selected: nothing to ask about
        s.click("pBAddConfig");
        s.select(1);
        s.widget<QLineEdit>("lEDevName")->setText("Stage <b>left</b>");
        s.click("pBDelConfig");
        QCOMPARE(catcher.count(), 1);
        QCOMPARE(catcher.boxes()[0].title, QStringLiteral("Remove configuration"));
        QCOMPARE(catcher.boxes()[0].icon, QMessageBox::Question);
        QVERIFY(catcher.boxes()[0].text.contains("\"Stage <b>left</b>\""));
        QCOMPARE(catcher.boxes()[0].buttonCount, 2);
        QCOMPARE(s.list->rowCount(), rowsAfter);
        if (rowsAfter == 2)
            QCOMPARE(s.list->at(1)->deviceName(), QStringLiteral("Stage <b>left</b>"));
    }

    // Saving proposes the configuration's name in the folder used last, adds ".ini" to a bare name,
    // and Open then starts in that folder too.
    void saveProposesNameAndFolder()
    {
        QTemporaryDir target;
        Site s(m_data->path());
        s.click("pBAddConfig");
        s.select(0);
        s.widget<QLineEdit>("lEDevName")->setText("foyer");
        s.answers << QStringList {target.filePath("foyer")};
        s.click("pBSaveConfig");
        QCOMPARE(s.questions.size(), 1);
        QCOMPARE(s.questions[0].kind, MainWindow::FileQuestion::SaveFile);
        QCOMPARE(s.questions[0].caption, QStringLiteral("Save File"));
        QCOMPARE(s.questions[0].directory, QDir::homePath() + "/foyer.ini");
        QCOMPARE(s.questions[0].filter, QStringLiteral("RY512 configs (*.ini)"));
        QVERIFY(QFile::exists(target.filePath("foyer.ini")));
        QVERIFY(!QFile::exists(target.filePath("foyer")));
        QCOMPARE(s.list->at(0)->filePath(), target.filePath("foyer.ini"));
        RyConfig back;
        QVERIFY(back.readFromFile(target.filePath("foyer.ini")));
        QCOMPARE(back.deviceName(), QStringLiteral("foyer"));

        // The next save starts there, with the name of the configuration being saved.
        s.click("pBAddConfig");
        s.select(1);
        s.widget<QLineEdit>("lEDevName")->setText("Hall 2.1");
        s.answers << QStringList {target.filePath("hall.cfg")};
        s.click("pBSaveConfig");
        QCOMPARE(s.questions[1].directory, target.filePath("Hall 2.1.ini"));
        QVERIFY(QFile::exists(target.filePath("hall.cfg"))); // a chosen extension is kept

        s.click("pBOpenConfig");
        QCOMPARE(s.questions[2].kind, MainWindow::FileQuestion::OpenFile);
        QCOMPARE(s.questions[2].directory, target.path());
    }

    // The framework's own save dialog, as the user sees it: typing "foyer" saves foyer.ini, and the
    // dialog's filter lists the .ini files of the folder.
    void realSaveDialogAddsExtension()
    {
        QTemporaryDir target;
        {
            QFile other(target.filePath("old.ini"));
            QVERIFY(other.open(QIODevice::WriteOnly));
        }
        FixtureWindow w;
        auto* list = ConfigFilesList::instance();
        list->append(new RyConfig);
        w.findChild<QListView*>("lWConfigs")->setCurrentIndex(list->index(0));
        // Start the dialog in the target folder: open a file there first.
        w.setFileChooser([&](MainWindow::FileQuestion kind, const QString&, const QString&, const QString&) {
            return kind == MainWindow::FileQuestion::OpenFile ? QStringList {target.filePath("old.ini")}
                                                              : QStringList();
        });
        w.findChild<QPushButton*>("pBOpenConfig")->click();
        w.setFileChooser({});
        FileDialogAnswerer answerer;
        answerer.addAnswer(QStringLiteral("foyer"));
        w.findChild<QPushButton*>("pBSaveConfig")->click();
        QCOMPARE(answerer.questions().size(), 1);
        QCOMPARE(answerer.questions()[0].directory, target.path());
        QCOMPARE(answerer.questions()[0].acceptMode, QFileDialog::AcceptSave);
        QCOMPARE(answerer.questions()[0].nameFilters, (QStringList {"RY512 configs (*.ini)"}));
        QTRY_VERIFY(QFile::exists(target.filePath("foyer.ini")));
        QVERIFY(!QFile::exists(target.filePath("foyer")));
    }

private:
    static QByteArray contents(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    SettingsFixture m_settings;
    QTemporaryDir m_media;
    QTemporaryDir* m_data = nullptr;
};

QTEST_MAIN(TestKeepingWork)
#include "tst_keepingwork.moc"
