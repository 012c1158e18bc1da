/*
 * Drives the progress dialogue through its whole life without a network. A subclass records each
 * player the dialogue would start, and the tests feed it results, progress and byte counts by
 * calling its slots directly. Each test makes players whose records stay in the test object until
 * cleanup, so they outlast the dialogue built on the test's stack. The checks read outcomes from
 * the row icons, the overall bar, the Close and Cancel buttons and spies on the dialogue's
 * signals. The last two tests check the spinner icon on its own.
 */
#include "appsetup.h"
#include "device.h"
#include "deviceprogresswidget.h"
#include "iconwidget.h"
#include "progressdialogue.h"
#include "textfit.h"

#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTimer>
#include <QTranslator>
#include <QtTest>

#include <memory>

namespace {
// Resource paths of the two outcome symbols. The icons helper returns these strings for finished
// rows, so expected lists compare against them.
const QString passed = QStringLiteral(":/graphics/status_icon/passed.svg");
const QString failed = QStringLiteral(":/graphics/status_icon/failed.svg");

// The dialogue without the network: records which player it would start a transfer for.
class RecordingDialogue : public ProgressDialogue {
public:
    using ProgressDialogue::ProgressDialogue;
    // Serial numbers in the order the dialogue asked to start them; its size tells how many
    // transfers began.
    QStringList started;

protected:
    // Replaces the dialogue's real start of a transfer, so nothing leaves the process and the test
    // decides when each one ends.
    void queueAction(Device* device) override { started << device->sn(); }
};
} // namespace

// Each test function builds its own dialogue; the fixture only owns the player records and the
// lookup helpers.
class TestProgressDialogue : public QObject {
    Q_OBJECT

    std::vector<std::unique_ptr<Device>> m_records;

    // Makes count players numbered from 1 and keeps ownership in m_records, so the raw pointers
    // handed to the dialogue stay valid until cleanup. For i = 1 the serial is "RY000001" (six
    // digits, zero padded) and the address is 198.18.0.10.
    QVector<Device*> players(int count)
    {
        QVector<Device*> list;
        for (int i = 1; i <= count; ++i) {
            const QString sn = QStringLiteral("RY%1").arg(i, 6, 10, QLatin1Char('0'));
            m_records.emplace_back(new Device(
                QStringLiteral("Player %1").arg(i), QString(), sn, QStringLiteral("198.18.0.%1").arg(9 + i)));
            list << m_records.back().get();
        }
        return list;
    }
    // Returns one entry per row: "spinning" while the row's icon animates, otherwise the icon path
    // it shows. That path is empty for a row showing a progress figure instead, as playersAtOnce
    // expects.
    static QStringList icons(ProgressDialogue& d, int rows)
    {
        QStringList list;
        for (int row = 0; row < rows; ++row)
            list << (d.rowWidget(row)->icon()->isAnimating() ? QStringLiteral("spinning")
                                                             : d.rowWidget(row)->icon()->icon());
        return list;
    }
    // These helpers find widgets by object name, so renaming them in the form breaks the lookups.
    static QProgressBar* bar(ProgressDialogue& d) { return d.findChild<QProgressBar*>("pActionProgress"); }
    static QPushButton* closeButton(ProgressDialogue& d) { return d.findChild<QPushButton*>("pbClose"); }
    static QPushButton* cancelButton(ProgressDialogue& d) { return d.findChild<QPushButton*>("pbCancel"); }

private slots:
    // Runs once, before any dialogue or spy is made.
    void initTestCase() { AppSetup::registerMetaTypes(); }
    // Deletes the player records after each test function, by which time its dialogue is already
    // gone.
    void cleanup() { m_records.clear(); }

    // Background mode is expected to show the upload text.
    void formFollowsTheMode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("description");
        QTest::newRow("upload") << int(UploadMode) << "Upload files to devices:";
        QTest::newRow("download") << int(DownloadMode) << "Download files from devices:";
        QTest::newRow("background") << int(BackgroundMode) << "Upload files to devices:";
    }
    void formFollowsTheMode()
    {
        QFETCH(int, mode);
        QFETCH(QString, description);
        RecordingDialogue d(players(2), ProgressDialogueMode(mode));
        QCOMPARE(d.objectName(), QStringLiteral("ProgressDialogue"));
        QCOMPARE(d.windowTitle(), QStringLiteral("Progress Dialogue"));
        QCOMPARE(d.findChild<QLabel*>("lDescription")->text(), description);
        auto* list = d.findChild<QListWidget*>("lWDevices");
        QCOMPARE(list->count(), 2);
        QCOMPARE(list->currentRow(), 0);
        QCOMPARE(d.rowWidget(1)->deviceName(), QStringLiteral("Player 2"));
        QCOMPARE(bar(d)->value(), 0);
        QCOMPARE(bar(d)->maximum(), 100);
        QVERIFY(!closeButton(d)->isEnabled());
        QCOMPARE(closeButton(d)->text(), QStringLiteral("Close"));
        QVERIFY(cancelButton(d)->isEnabled());
        QCOMPARE(icons(d, 2), (QStringList {"spinning", "spinning"}));

        // Shown, every row reads whole, players' names included, and the rows stand apart.
        d.show();
        // Geometry is only meaningful once the window is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        // TextFit::cut is expected to list texts that do not fit; an empty join means it found
        // none.
        QCOMPARE(TextFit::cut(d).join(QLatin1Char('\n')), QString());
        // Rows must not overlap: the first row's bottom edge lies above the second row's top.
        const QRect first = list->visualItemRect(list->item(0));
        const QRect second = list->visualItemRect(list->item(1));
        QVERIFY2(
            first.bottom() < second.top(), qPrintable(QStringLiteral("%1 %2").arg(first.bottom()).arg(second.top())));
        for (int row : {0, 1}) {
            const QRect rect = list->visualItemRect(list->item(row));
            for (QWidget* part : {static_cast<QWidget*>(d.rowWidget(row)->icon()),
                     static_cast<QWidget*>(d.rowWidget(row)->findChild<QLabel*>(QStringLiteral("lDeviceName")))}) {
                // Maps each part's top-left corner into the list's viewport, the same space
                // visualItemRect uses, so the containment check compares like with like.
                const QRect shown(part->mapTo(list->viewport(), QPoint(0, 0)), part->size());
                QVERIFY2(part->isVisible() && rect.contains(shown), qPrintable(part->objectName()));
            }
        }
    }

    // Results arrive either as the player's own outcome or, as the window reports the end of the
    // running transfer, without one.
    void threePlayersSecondFailing_data()
    {
        // True reports through onTransferFinished with the player's serial and an error text;
        // false uses onActionFinished, which only knows the running transfer.
        QTest::addColumn<bool>("bySerial");
        QTest::newRow("outcome per serial number") << true;
        QTest::newRow("end of the running transfer") << false;
    }
    void threePlayersSecondFailing()
    {
        QFETCH(bool, bySerial);
        const QVector<Device*> list = players(3);
        RecordingDialogue d(list, UploadMode);
        QSignalSpy active(&d, &ProgressDialogue::transferActive);
        // With one at a time, only the first player starts.
        d.startCurrentAction();
        QCOMPARE(d.started, QStringList {"RY000001"});

        const bool outcomes[] = {true, false, true};
        for (int i = 0; i < 3; ++i) {
            QVERIFY(!closeButton(d)->isEnabled());
            QVERIFY(d.isRunning());
            if (bySerial)
                d.onTransferFinished(list[i]->sn(), outcomes[i], outcomes[i] ? QString() : QStringLiteral("refused"));
            else
                d.onActionFinished(outcomes[i]);
            // Each result starts the next player until all three have begun: after results 1, 2
            // and 3 the count is 2, 3 and 3.
            QCOMPARE(d.started.size(), qMin(i + 2, 3));
        }
        QCOMPARE(d.started, (QStringList {"RY000001", "RY000002", "RY000003"}));
        QCOMPARE(icons(d, 3), (QStringList {passed, failed, passed}));
        QVERIFY(closeButton(d)->isEnabled());
        QVERIFY(!cancelButton(d)->isEnabled());
        QCOMPARE(bar(d)->value(), 100);
        // transferActive fires once, with false, when the last player ends.
        QCOMPARE(active.count(), 1);
        QCOMPARE(active.first().first().toBool(), false);
        if (bySerial)
            QCOMPARE(d.rowWidget(1)->toolTip(), QStringLiteral("refused"));

        // Nothing more happens on a further result.
        d.onActionFinished(false);
        d.onTransferFinished(list[2]->sn(), false, QString());
        QCOMPARE(icons(d, 3), (QStringList {passed, failed, passed}));
        QCOMPARE(active.count(), 1);
    }

    void resultsForOtherPlayersAreIgnored()
    {
        const QVector<Device*> list = players(2);
        RecordingDialogue d(list, DownloadMode);
        d.startCurrentAction();
        d.onTransferFinished(list[1]->sn(), true, QString()); // not running yet
        // A serial that belongs to no row is ignored as well.
        d.onTransferFinished(QStringLiteral("RY999999"), true, QString());
        QCOMPARE(icons(d, 2), (QStringList {"spinning", "spinning"}));
        QCOMPARE(d.currentRow(), 0);

        d.onTransferFinished(list[0]->sn(), true, QString());
        // A second report for the first player, late, must not end the second one.
        d.onTransferFinished(list[0]->sn(), false, QString());
        // The duplicate failure leaves the first row passed and the second still running.
        QCOMPARE(icons(d, 2), (QStringList {passed, "spinning"}));
        QVERIFY(d.isRunning());
    }

    void progressAddsUpIncrements()
    {
        RecordingDialogue d(players(2), UploadMode);
        d.startCurrentAction();
        struct Step {
            double report;
            int bar;
        };
        // Traced through the table: each rise of the report adds its difference to the bar, so 10,
        // then +20, then +30 reach 60. A drop to 5 adds nothing but becomes the new base, so 25
        // then adds 20 and gives 80.
        for (const Step& s : {Step {10, 10}, Step {30, 30}, Step {60, 60}, Step {5, 60}, Step {25, 80}}) {
            d.onTransferProgressChanged(s.report);
            QCOMPARE(bar(d)->value(), s.bar);
        }
        // The next player's transfer counts from its own start.
        d.onActionFinished(true);
        // A finished player resets the bar to 0 before the next one reports.
        QCOMPARE(bar(d)->value(), 0);
        d.onTransferProgressChanged(15);
        QCOMPARE(bar(d)->value(), 15);
    }

    // Progress must not carry from one dialogue into another: after the first reached 60 and was
    // destroyed, a fresh one shows 10 for a report of 10.
    void progressBelongsToOneDialogue()
    {
        {
            RecordingDialogue first(players(1), UploadMode);
            first.startCurrentAction();
            first.onTransferProgressChanged(60);
            QCOMPARE(bar(first)->value(), 60);
        }
        RecordingDialogue second(players(1), UploadMode);
        second.startCurrentAction();
        second.onTransferProgressChanged(10);
        QCOMPARE(bar(second)->value(), 10);
    }

    // Several players at once: each shows its own progress, the next one starts as any running one
    // ends, and the bar adds up the bytes of the running ones.
    void playersAtOnce()
    {
        const QVector<Device*> list = players(5);
        RecordingDialogue d(list, UploadMode);
        // parallelTransfersChanged reports each new count, whether it is set in code or through
        // the spin box.
        QSignalSpy chosen(&d, &ProgressDialogue::parallelTransfersChanged);
        auto* spin = d.findChild<QSpinBox*>("sbParallel");
        QVERIFY(spin);
        // One player at a time by default.
        QCOMPARE(spin->value(), 1);
        QCOMPARE(d.findChild<QLabel*>("lParallel")->text(), QStringLiteral("players at once"));
        d.setParallelTransfers(3);
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.first().first().toInt(), 3);
        QVERIFY(d.started.isEmpty()); // nothing runs before the dialogue is started
        d.startCurrentAction();
        QCOMPARE(d.started, (QStringList {"RY000001", "RY000002", "RY000003"}));
        // runningRows lists the running rows in row order.
        QCOMPARE(d.runningRows(), (QVector<int> {0, 1, 2}));

        // In integer percent, 300 of 1000 gives 30 on row 1, and 100 of 3000 gives 3 on row 2
        // (3.33 cut to 3).
        d.onPlayerProgress("RY000002", 300, 1000);
        d.onPlayerProgress("RY000003", 100, 3000);
        d.onPlayerProgress("RY000005", 10, 10); // not running: ignored
        QCOMPARE(d.rowWidget(1)->icon()->progress(), 30);
        QCOMPARE(d.rowWidget(2)->icon()->progress(), 3);
        // Rows with a byte count show their figure instead of the spinner, so the helper returns
        // empty strings for them.
        QCOMPARE(icons(d, 5), (QStringList {"spinning", "", "", "spinning", "spinning"}));
        QCOMPARE(bar(d)->value(), 10); // 400 of 4000 bytes

        // The second ends first: the fourth takes its place; a late second result changes nothing.
        d.onTransferFinished("RY000002", true, QString());
        d.onTransferFinished("RY000002", false, "late");
        QCOMPARE(d.started.last(), QStringLiteral("RY000004"));
        // Row 3 takes row 1's place, and the list stays in ascending order.
        QCOMPARE(d.runningRows(), (QVector<int> {0, 2, 3}));
        // The current row does not move to the newly started one.
        QCOMPARE(d.currentRow(), 0);
        QCOMPARE(bar(d)->value(), 3); // 100 of 3000
        QCOMPARE(icons(d, 5), (QStringList {"spinning", passed, "", "spinning", "spinning"}));

        // Fewer at once: the running ones finish, the next starts once fewer than that run.
        spin->setValue(1);
        // Changing the spin box emits the signal a second time.
        QCOMPARE(chosen.count(), 2);
        d.onTransferFinished("RY000001", false, "refused");
        d.onTransferFinished("RY000003", true, QString());
        // The two ends leave only row 3 running, which already meets the new limit of one, so no
        // player starts.
        QCOMPARE(d.started.size(), 4);
        d.onTransferFinished("RY000004", true, QString());
        // Row 3's end drops the count to zero, so row 4 starts.
        QCOMPARE(d.started.size(), 5);
        QVERIFY(d.isRunning());
        d.onTransferFinished("RY000005", true, QString());
        QVERIFY(!d.isRunning());
        QCOMPARE(icons(d, 5), (QStringList {failed, passed, passed, passed, passed}));
        QCOMPARE(d.rowWidget(0)->toolTip(), QStringLiteral("refused"));
        // The bar reads 100 once every player has ended.
        QCOMPARE(bar(d)->value(), 100);
        QVERIFY(closeButton(d)->isEnabled());
    }

    // Of two running players the silent one is given up alone; the other goes on.
    void silentPlayerAmongSeveralTimesOutAlone()
    {
        RecordingDialogue d(players(3), DownloadMode);
        // 300 ms without progress counts as silence.
        d.setNoProgressTimeout(300);
        d.setParallelTransfers(2);
        QSignalSpy abort(&d, &ProgressDialogue::abortRequested);
        d.startCurrentAction();
        QElapsedTimer clock;
        clock.start();
        // Reports every 50 ms for 700 ms keep rows 1 and 2 alive. Row 0 never reports, so only it
        // reaches the 300 ms limit.
        while (clock.elapsed() < 700) {
            // The third one, started in the first one's place, reports too.
            d.onPlayerProgress("RY000002", clock.elapsed(), 100000);
            d.onPlayerProgress("RY000003", clock.elapsed(), 100000);
            QTest::qWait(50);
        }
        QCOMPARE(abort.count(), 1);
        // The abort request names only the silent player's serial.
        QCOMPARE(abort.first().first().toString(), QStringLiteral("RY000001"));
        QCOMPARE(icons(d, 3).first(), failed);
        QVERIFY(!d.rowWidget(0)->toolTip().isEmpty());
        QVERIFY(d.rowWidget(1)->icon()->progress() >= 0);
        QCOMPARE(d.started, (QStringList {"RY000001", "RY000002", "RY000003"}));
        // Two rows still run, so the dialogue has not ended.
        QVERIFY(d.isRunning());
    }

    // Cancel with four running ends every player that has no outcome yet, asks once to end all
    // transfers, and leaves the dialogue closable.
    void cancelWithFourRunning()
    {
        const QVector<Device*> list = players(6);
        RecordingDialogue d(list, UploadMode);
        QSignalSpy abort(&d, &ProgressDialogue::abortRequested);
        QSignalSpy active(&d, &ProgressDialogue::transferActive);
        QSignalSpy closing(&d, &ProgressDialogue::closeRequested);
        // Four at once, out of six players.
        d.setParallelTransfers(4);
        d.show();
        d.startCurrentAction();
        // Row 2 ends before the cancel, so row 4 starts in its place and row 2 keeps its pass.
        d.onTransferFinished("RY000003", true, QString());
        d.onPlayerProgress("RY000001", 50, 100);
        QCOMPARE(d.runningRows(), (QVector<int> {0, 1, 3, 4}));

        QTest::mouseClick(cancelButton(d), Qt::LeftButton);
        // One request covers all running transfers rather than one per player.
        QCOMPARE(abort.count(), 1);
        QVERIFY(abort.first().first().toString().isEmpty()); // every transfer
        QVERIFY(!d.isRunning());
        QVERIFY(d.runningRows().isEmpty());
        // Row 5, which never started, is failed and marked cancelled along with the four running
        // ones.
        QCOMPARE(icons(d, 6), (QStringList {failed, failed, passed, failed, failed, failed}));
        for (int row : {0, 1, 3, 4, 5})
            QCOMPARE(d.rowWidget(row)->toolTip(), QStringLiteral("cancelled"));
        // transferActive still fires only once for the whole run.
        QCOMPARE(active.count(), 1);
        QVERIFY(closeButton(d)->isEnabled());
        QVERIFY(!cancelButton(d)->isEnabled());

        // The cancelled transfers' own ends change nothing.
        for (const Device* device : list)
            d.onTransferFinished(device->sn(), true, QString());
        QCOMPARE(icons(d, 6), (QStringList {failed, failed, passed, failed, failed, failed}));
        // The late ends start nothing: five players had begun before the cancel, and the count is
        // still five.
        QCOMPARE(d.started.size(), 5);
        QTest::mouseClick(closeButton(d), Qt::LeftButton);
        // Close hides the dialogue and emits closeRequested exactly once.
        QVERIFY(!d.isVisible());
        QCOMPARE(closing.count(), 1);
    }

    // Nine rows, three ways to close in each of three modes. The expected flag is true for upload
    // and background and false for download.
    void closeAsksForASearchAfterUploads_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("search");
        for (const char* how : {"button", "escape", "window"}) {
            QTest::newRow(qPrintable(QString("upload ") + how)) << int(UploadMode) << QString(how) << true;
            QTest::newRow(qPrintable(QString("download ") + how)) << int(DownloadMode) << QString(how) << false;
            QTest::newRow(qPrintable(QString("background ") + how)) << int(BackgroundMode) << QString(how) << true;
        }
    }
    void closeAsksForASearchAfterUploads()
    {
        QFETCH(int, mode);
        QFETCH(QString, how);
        QFETCH(bool, search);
        const QVector<Device*> list = players(1);
        RecordingDialogue d(list, ProgressDialogueMode(mode));
        QSignalSpy closing(&d, &ProgressDialogue::closeRequested);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        d.startCurrentAction();

        // A click on Close, the Escape key, or close() as a window close would call it.
        auto tryClose = [&] {
            if (how == QLatin1String("button"))
                QTest::mouseClick(closeButton(d), Qt::LeftButton);
            else if (how == QLatin1String("escape"))
                QTest::keyClick(&d, Qt::Key_Escape);
            else
                d.close();
        };
        // While the player runs, nothing closes the dialogue.
        tryClose();
        QVERIFY(d.isVisible());
        QCOMPARE(closing.count(), 0);

        d.onTransferFinished(list[0]->sn(), true, QString());
        tryClose();
        QVERIFY(!d.isVisible());
        QCOMPARE(closing.count(), 1);
        // The signal's argument tells whether to ask for a new search after the transfers.
        QCOMPARE(closing.first().first().toBool(), search);
        // A second close of the already hidden dialogue emits nothing more.
        d.close();
        QCOMPARE(closing.count(), 1);
    }

    void cancelEndsTheSequence()
    {
        const QVector<Device*> list = players(3);
        RecordingDialogue d(list, UploadMode);
        QSignalSpy abort(&d, &ProgressDialogue::abortRequested);
        QSignalSpy active(&d, &ProgressDialogue::transferActive);
        QSignalSpy closing(&d, &ProgressDialogue::closeRequested);
        d.show();
        d.startCurrentAction();
        d.onTransferFinished(list[0]->sn(), true, QString());
        // Row 1 is running at 40 % when Cancel is pressed.
        d.onTransferProgressChanged(40);

        QTest::mouseClick(cancelButton(d), Qt::LeftButton);
        QCOMPARE(abort.count(), 1);
        QCOMPARE(active.count(), 1);
        QCOMPARE(active.first().first().toBool(), false);
        QVERIFY(!d.isRunning());
        // Row 0 keeps its pass; row 1, which was running, and row 2, which never started, both
        // fail.
        QCOMPARE(icons(d, 3), (QStringList {passed, failed, failed}));
        QCOMPARE(d.rowWidget(1)->toolTip(), QStringLiteral("cancelled"));
        QCOMPARE(d.rowWidget(2)->toolTip(), QStringLiteral("cancelled"));
        QVERIFY(closeButton(d)->isEnabled());
        QVERIFY(!cancelButton(d)->isEnabled());
        // The third player never started.
        QCOMPARE(d.started, (QStringList {"RY000001", "RY000002"}));

        // The aborted transfer's own end and late progress change nothing.
        d.onTransferFinished(list[1]->sn(), true, QString());
        d.onActionFinished(true);
        d.onTransferProgressChanged(90);
        QCOMPARE(icons(d, 3), (QStringList {passed, failed, failed}));
        QCOMPARE(d.started.size(), 2);
        QCOMPARE(abort.count(), 1);

        QTest::mouseClick(closeButton(d), Qt::LeftButton);
        QCOMPARE(closing.count(), 1);
        // A cancelled upload still asks for a search on close.
        QCOMPARE(closing.first().first().toBool(), true);
    }

    void silentPlayerTimesOut()
    {
        const QVector<Device*> list = players(2);
        RecordingDialogue d(list, UploadMode);
        // A 300 ms limit for the test.
        d.setNoProgressTimeout(300);
        QSignalSpy abort(&d, &ProgressDialogue::abortRequested);
        QSignalSpy active(&d, &ProgressDialogue::transferActive);
        d.startCurrentAction();

        // Progress keeps the first player alive past the time-out.
        QElapsedTimer clock;
        clock.start();
        double progress = 0;
        // A report every 100 ms, well inside the limit, for 600 ms: twice the limit passes without
        // a time-out.
        while (clock.elapsed() < 600) {
            d.onTransferProgressChanged(progress += 5);
            QTest::qWait(100);
        }
        QCOMPARE(abort.count(), 0);
        QCOMPARE(icons(d, 2), (QStringList {"spinning", "spinning"}));

        // Then silence: failed, the transfer is given up, and the next player runs.
        QTRY_COMPARE_WITH_TIMEOUT(abort.count(), 1, 2000);
        QCOMPARE(icons(d, 2), (QStringList {failed, "spinning"}));
        QVERIFY(!d.rowWidget(0)->toolTip().isEmpty());
        // The second player starts once the first is given up.
        QCOMPARE(d.started, (QStringList {"RY000001", "RY000002"}));
        // The given-up transfer's late end is not the second player's.
        d.onTransferFinished(list[0]->sn(), true, QString());
        QCOMPARE(icons(d, 2), (QStringList {failed, "spinning"}));

        // The last one times out too: the dialogue ends and can be closed.
        QTRY_COMPARE_WITH_TIMEOUT(active.count(), 1, 2000);
        QCOMPARE(icons(d, 2), (QStringList {failed, failed}));
        QVERIFY(closeButton(d)->isEnabled());
        // Each given-up player caused its own abort request.
        QCOMPARE(abort.count(), 2);
    }

    void vanishedPlayerFailsAndTheNextRuns()
    {
        const QVector<Device*> list = players(3);
        RecordingDialogue d(list, BackgroundMode);
        m_records[1].reset(); // a new search took the record away
        d.startCurrentAction();
        d.onTransferFinished(QStringLiteral("RY000001"), true, QString());
        // QTRY_COMPARE keeps running the event loop, so the skip over the vanished row is found
        // whether it happens at once or later; row 1 never starts.
        QTRY_COMPARE(d.started, (QStringList {"RY000001", "RY000003"}));
        // The vanished row fails and the third one runs.
        QCOMPARE(icons(d, 3), (QStringList {passed, failed, "spinning"}));
    }

    void polishTexts()
    {
        QTranslator translator;
        // Language 1 installs the Polish translation; the test stops if applyLanguage returns
        // false.
        QVERIFY(AppSetup::applyLanguage(translator, 1));
        RecordingDialogue d(players(2), DownloadMode);
        QCOMPARE(d.windowTitle(), QStringLiteral("Postęp przesyłania"));
        QCOMPARE(d.findChild<QLabel*>("lDescription")->text(), QStringLiteral("Pobierz pliki z urządzeń:"));
        QCOMPARE(cancelButton(d)->text(), QStringLiteral("Anuluj"));
        QCOMPARE(closeButton(d)->text(), QStringLiteral("Zamknij"));
        QCOMPARE(d.findChild<QLabel*>("lParallel")->text(), QStringLiteral("odtwarzaczy naraz"));
        d.startCurrentAction();
        // Calling cancel() in code gives the same translated tool tip as pressing the button.
        d.cancel();
        QCOMPARE(d.rowWidget(0)->toolTip(), QStringLiteral("anulowano"));
        // A second dialogue in upload mode checks the other description text under the same
        // translation.
        RecordingDialogue upload(players(1), UploadMode);
        QCOMPARE(upload.findChild<QLabel*>("lDescription")->text(), QStringLiteral("Wyślij pliki do urządzeń:"));
        // Removes the translation so that later tests read English texts.
        QCoreApplication::removeTranslator(&translator);
    }

    void noPlayersNothingRuns()
    {
        // An empty list of players.
        RecordingDialogue d({}, UploadMode);
        d.startCurrentAction();
        QVERIFY(d.started.isEmpty());
        QVERIFY(!d.isRunning());
        // There is no row to be current.
        QCOMPARE(d.currentRow(), -1);
        // With nothing to wait for, Close is enabled at once.
        QVERIFY(closeButton(d)->isEnabled());
    }

    // 100 ms frames: the arc shrinks from 180 degrees by 20 per frame, reverses at 0 and at 360.
    void spinnerFrames_data()
    {
        QTest::addColumn<int>("frames");
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("span");
        // Frame 1 is the start of 90 and span of 180 moved by 20 once. At frame 9 the start is
        // 90+180=270 and the span is 0. After that the span grows by 20 and the start falls by 20,
        // so start plus span stays 270 in every row; frame 27 gives -90 and 360.
        QTest::newRow("1") << 1 << 110.0 << 160.0;
        QTest::newRow("9: empty") << 9 << 270.0 << 0.0;
        QTest::newRow("10: grows back") << 10 << 250.0 << 20.0;
        QTest::newRow("27: full circle") << 27 << -90.0 << 360.0;
        QTest::newRow("28: shrinks again") << 28 << -70.0 << 340.0;
    }
    void spinnerFrames()
    {
        QFETCH(int, frames);
        QFETCH(double, start);
        QFETCH(double, span);
        // The icon is never shown, and the expected angles assume each render below advances
        // exactly one frame.
        IconWidget icon;
        icon.resize(40, 30);
        QPixmap canvas(icon.size());
        for (int i = 0; i < frames; ++i)
            icon.render(&canvas);
        QCOMPARE(icon.currentStartAngle(), start);
        QCOMPARE(icon.currentSpanAngle(), span);
    }

    void spinnerStopsForGoodWithItsSymbol()
    {
        DeviceProgressWidget row(QStringLiteral("Stage left"));
        row.show();
        IconWidget* icon = row.icon();
        QVERIFY(icon->isAnimating());
        auto* timer = icon->findChild<QTimer*>();
        // The spinner runs on a child timer with a 100 ms interval.
        QVERIFY(timer && timer->isActive());
        QCOMPARE(timer->interval(), 100);
        // Waits until at least one tick has shrunk the arc below 180.
        QTRY_VERIFY(icon->currentSpanAngle() < 180.0); // the timer drives frames

        // Setting a symbol stops both the animation and the timer.
        row.setIcon(failed);
        QVERIFY(!icon->isAnimating());
        QVERIFY(!timer->isActive());
        const double start = icon->currentStartAngle();
        const double span = icon->currentSpanAngle();
        // Fires the timer's timeout by hand, as a tick queued before the stop would. Neither it,
        // nor a render, nor 250 ms (two and a half intervals) may move the arc.
        QMetaObject::invokeMethod(timer, "timeout"); // a tick already on its way
        QPixmap canvas(icon->size());
        icon->render(&canvas);
        QTest::qWait(250);
        QCOMPARE(icon->currentStartAngle(), start);
        QCOMPARE(icon->currentSpanAngle(), span);

        // The symbol itself is drawn.
        QImage image(30, 30, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        icon->resize(30, 30);
        icon->render(&image);
        bool drawn = false;
        for (int y = 0; y < image.height() && !drawn; ++y)
            for (int x = 0; x < image.width() && !drawn; ++x)
                drawn = qAlpha(image.pixel(x, y)) > 0;
        QVERIFY(drawn);
    }
};

// Creates the application the widgets need and runs each private slot as a test.
QTEST_MAIN(TestProgressDialogue)
#include "tst_progressdialogue.moc"
