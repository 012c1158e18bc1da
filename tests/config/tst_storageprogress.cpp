/*
 * Drives the main window's write action against a real test medium and checks the progress
 * reports, the wait dialogue and the files left on the medium. It does this for a complete write
 * and for one cancelled after two files. init mounts a fresh medium holding two old files, an old
 * 10-byte clip3.mp4 and a config.ini, and takes a snapshot of it. It then adds a record of five 64
 * KiB clips to the shared config list and selects that record. The copier's progress signal
 * reaches ProgressWatcher through a blocking queued connection, so each report is handled, and
 * Cancel pressed, before copying goes on. waitForEnd then polls the message-box catcher for the
 * closing box.
 */
#include "appsetup.h"
#include "configfileslist.h"
#include "copier.h"
#include "fixturewindow.h"
#include "mainwindow.h"
#include "messageboxcatcher.h"
#include "ryconfig.h"
#include "settingsfixture.h"
#include "testmedium.h"
#include "waitdialog.h"

#include <QAction>
#include <QApplication>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

// Runs on the test's thread while the copier waits (blocking connection): records each report, and
// presses the wait dialogue's Cancel after a chosen number of files, as the user would.
class ProgressWatcher : public QObject {
    Q_OBJECT
public:
    // The wait dialogue of the window under test; it must be set before any report arrives.
    WaitDialog* dialog = nullptr;
    // Number of finished files at which Cancel is pressed; -1 never presses it.
    int cancelAfter = -1;
    QStringList reports;
    // Stays true only if every report found Cancel visible, and enabled exactly as the next
    // condition requires.
    bool cancelOffered = true;

public slots:
    void onProgress(int filesDone, int fileCount, qint64 bytesDone, qint64 bytesTotal)
    {
        reports << QStringLiteral("%1/%2 %3/%4").arg(filesDone).arg(fileCount).arg(bytesDone).arg(bytesTotal);
        auto* cancel = dialog->findChild<QPushButton*>(QStringLiteral("pBCancel"));
        // Cancel must be enabled up to and including the cancelling report and disabled after it;
        // with cancelAfter at -1 it must be enabled throughout.
        cancelOffered = cancelOffered && cancel->isVisible()
            && cancel->isEnabled() == (filesDone <= cancelAfter || cancelAfter < 0);
        // The report for file 2 arrives once file 2 is copied, so clicking here stops the write
        // before the third file.
        if (filesDone == cancelAfter)
            cancel->click();
    }
};

// Writing to a real medium shows which file of how many and how many bytes are done, and Cancel
// stops after the file being copied, leaving the medium's configuration as it was.
class TestStorageProgress : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(m_settings.isValid());
        AppSetup::registerMetaTypes();
        QLocale::setDefault(QLocale::c()); // sizes as "320.0 KiB" whatever the machine's language
    }
    void init()
    {
        if (!TestMedium::available())
            QSKIP(qPrintable(TestMedium::unavailableReason()));
        TestMedium::reset();
        m_files = new QTemporaryDir;
        m_window = new FixtureWindow;
        m_catcher = new MessageBoxCatcher;
        m_watcher = new ProgressWatcher;
        m_watcher->dialog = m_window->findChild<WaitDialog*>();
        QVERIFY(m_watcher->dialog);
        // Blocking, so the copier waits for onProgress to return; the click and the button check
        // take effect before copying resumes.
        connect(m_window->fileCopier(), &Copier::progress, m_watcher, &ProgressWatcher::onProgress,
            Qt::BlockingQueuedConnection);

        // An 8 MiB medium (8 << 20 bytes); a mount failure gives an empty path.
        m_medium = TestMedium::mount(QStringLiteral("RY512"), 8 << 20);
        QVERIFY(!m_medium.isEmpty());
        QVERIFY(TestMedium::writeFile(m_medium + "/old1.mp4", 1000, 'o'));
        QVERIFY(TestMedium::writeFile(m_medium + "/old2.mp4", 2000, 'p'));
        // The third new file replaces an old one of the same name and another size.
        QVERIFY(TestMedium::writeFile(m_medium + "/clip3.mp4", 10, 'q'));
        QFile config(m_medium + "/config.ini");
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write("[General]\ndevname=Before\n[playlist]\nsize=2\n1\\track=old1.mp4\n2\\track=old2.mp4\n");
        config.close();
        // What the medium holds before any write, which is the baseline for the cancel check.
        m_before = snapshot();

        QStringList tracks;
        for (int i = 1; i <= 5; ++i) {
            const QString path = m_files->filePath(QStringLiteral("clip%1.mp4").arg(i));
            // 64 * 1024 = 65536 bytes each, filled with 'b' to 'f', so the five clips total 327680
            // bytes.
            QVERIFY(TestMedium::writeFile(path, 64 * 1024, char('a' + i)));
            tracks << path;
        }
        auto* list = ConfigFilesList::instance();
        auto* c = new RyConfig;
        c->setDeviceName(QStringLiteral("Stage"));
        c->setTracks(tracks);
        list->append(c);
        // Selects the new record, the last row, as the one to write.
        m_window->findChild<QListView*>(QStringLiteral("lWConfigs"))
            ->setCurrentIndex(list->index(list->rowCount() - 1));
        // Keep the old files: the unused-files question is answered No.
        m_catcher->setAnswer(QMessageBox::No);
    }
    void cleanup()
    {
        delete m_watcher;
        m_watcher = nullptr;
        delete m_catcher;
        m_catcher = nullptr;
        delete m_window;
        m_window = nullptr;
        delete m_files;
        m_files = nullptr;
        TestMedium::reset();
    }

    void writeReportsEveryFile()
    {
        m_window->findChild<QAction*>(QStringLiteral("actionWrite"))->trigger();
        QVERIFY(waitForEnd());
        QCOMPARE(m_catcher->boxes().last().text, QStringLiteral("Storage is now configured."));
        QCOMPARE(m_watcher->reports,
            (QStringList {"0/5 0/327680", "1/5 65536/327680", "2/5 131072/327680", "3/5 196608/327680",
                "4/5 262144/327680", "5/5 327680/327680"}));
        QVERIFY(m_watcher->cancelOffered);
        // 327680 bytes are 320.0 KiB in the C locale set at start-up.
        QCOMPARE(m_watcher->dialog->progressText(), QStringLiteral("File 5 of 5\n320.0 KiB of 320.0 KiB copied"));
        // The bar stands at 1000 once all bytes are done.
        QCOMPARE(m_watcher->dialog->findChild<QProgressBar*>()->value(), 1000);
        const QMap<QString, QByteArray> after = snapshot();
        // The old files stay because the question was answered No, and clip3.mp4 is now the new
        // clip.
        QCOMPARE(after.keys(),
            (QStringList {"clip1.mp4", "clip2.mp4", "clip3.mp4", "clip4.mp4", "clip5.mp4", "config.ini", "old1.mp4",
                "old2.mp4"}));
        QVERIFY(after.value("config.ini").contains("devname=Stage"));
    }

    void cancelAfterTheSecondFile()
    {
        m_watcher->cancelAfter = 2;
        m_window->findChild<QAction*>(QStringLiteral("actionWrite"))->trigger();
        QVERIFY(waitForEnd());
        QCOMPARE(m_catcher->boxes().last().title, QStringLiteral("Storage"));
        QCOMPARE(m_catcher->boxes().last().icon, QMessageBox::Information);
        QVERIFY(m_catcher->boxes().last().text.startsWith(QStringLiteral("Writing to the storage was cancelled.")));
        // No report follows 2/5, so the copier stopped before the third file.
        QCOMPARE(m_watcher->reports, (QStringList {"0/5 0/327680", "1/5 65536/327680", "2/5 131072/327680"}));
        QTRY_VERIFY(!m_watcher->dialog->isVisible());

        // The first two new files are whole, everything else is as it was: the old files, the old
        // third file, config.ini, and no temporary leftovers.
        QTest::qWait(2000); // past the moment the configuration file would have been written
        QMap<QString, QByteArray> expected = m_before;
        expected.insert("clip1.mp4", contents(m_files->filePath("clip1.mp4")));
        expected.insert("clip2.mp4", contents(m_files->filePath("clip2.mp4")));
        // clip3.mp4 still holds its old 10 bytes and config.ini still names Before.
        QCOMPARE(snapshot(), expected);
        QCOMPARE(m_catcher->boxes().last().title, QStringLiteral("Storage"));

        // The next write starts afresh and completes.
        m_watcher->cancelAfter = -1;
        m_watcher->reports.clear();
        m_catcher->clear();
        m_window->findChild<QAction*>(QStringLiteral("actionWrite"))->trigger();
        QVERIFY(waitForEnd());
        QCOMPARE(m_catcher->boxes().last().text, QStringLiteral("Storage is now configured."));
        // clip1 and clip2 already match, so they are not copied again: 3 × 65536 = 196608 bytes.
        QCOMPARE(m_watcher->reports.first(), QStringLiteral("0/3 0/196608")); // two are there already
        // Cancel is enabled again after being pressed in the earlier write.
        QVERIFY(m_watcher->dialog->findChild<QPushButton*>(QStringLiteral("pBCancel"))->isEnabled());
    }

private:
    // Polls every 20 ms for up to 15 s. The Unused files question appears during the write, so
    // only a box with another title ends the wait.
    bool waitForEnd()
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 15000) {
            for (const auto& box : m_catcher->boxes())
                if (box.title != QLatin1String("Unused files"))
                    return true;
            QTest::qWait(20);
        }
        return false;
    }
    static QByteArray contents(const QString& path)
    {
        QFile f(path);
        // A marker instead of empty bytes, so an unreadable file can never match an empty one.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    }
    QMap<QString, QByteArray> snapshot() const
    {
        QMap<QString, QByteArray> all;
        for (const QString& name :
            QDir(m_medium).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
            all.insert(name, contents(m_medium + QLatin1Char('/') + name));
        return all;
    }

    SettingsFixture m_settings;
    // Created anew in each init and deleted in cleanup.
    QTemporaryDir* m_files = nullptr;
    MainWindow* m_window = nullptr;
    MessageBoxCatcher* m_catcher = nullptr;
    ProgressWatcher* m_watcher = nullptr;
    QString m_medium;
    QMap<QString, QByteArray> m_before;
};

RYDECK_MEDIUM_TEST_MAIN(TestStorageProgress)
#include "tst_storageprogress.moc"
