/*
 * Tests SearchScheduler, which runs a requested search at once when nothing holds it back and
 * otherwise keeps one pending search. The pending search runs when the transfer has ended and
 * every open dialog has closed. Each data row drives transfer flags, dialog opens and closes, and
 * requests in order, and checks the running count of searchNow emissions after every step.
 * DialogGuard is checked as a scoped open and close.
 */
#include "searchscheduler.h"

#include <QSignalSpy>
#include <QtTest>

// A search replaces every device record, so one the user did not ask for waits while a transfer
// runs or a dialog that holds players is open.
class TestSearchScheduler : public QObject {
    Q_OBJECT
private slots:
    // When nothing is busy, the search is emitted synchronously and nothing stays pending.
    void freeRunsAtOnce()
    {
        SearchScheduler s;
        QSignalSpy run(&s, &SearchScheduler::searchNow);
        s.requestSearch();
        QCOMPARE(run.count(), 1);
        QVERIFY(!s.isPending());
    }

    // Steps: t+/t- transfer active or not, d+/d- a dialog opens or closes, r a request.
    // Expected: the number of searches after each step.
    void postponed_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QList<int>>("searches");
        // The second request does not queue a second search, and the second t- with nothing
        // pending emits nothing.
        QTest::newRow("during a transfer") << QStringList {"t+", "r", "r", "t-", "t-"} << QList<int> {0, 0, 0, 1, 1};
        QTest::newRow("while a dialog is open") << QStringList {"d+", "r", "d-"} << QList<int> {0, 0, 1};
        QTest::newRow("two dialogs") << QStringList {"d+", "d+", "r", "d-", "d-"} << QList<int> {0, 0, 0, 0, 1};
        // Both holds must clear, and the search runs only when the last one ends, whichever ends
        // last.
        QTest::newRow("dialog during transfer")
            << QStringList {"t+", "d+", "r", "t-", "d-"} << QList<int> {0, 0, 0, 0, 1};
        QTest::newRow("transfer after a dialog")
            << QStringList {"d+", "r", "t+", "d-", "t-"} << QList<int> {0, 0, 0, 0, 1};
        // Becoming free without a request emits nothing.
        QTest::newRow("nothing asked") << QStringList {"t+", "d+", "d-", "t-"} << QList<int> {0, 0, 0, 0};
        // The stray close before any open does not offset the later open: the one close after it
        // is enough to run the search.
        QTest::newRow("one more close than opens") << QStringList {"d-", "d+", "r", "d-"} << QList<int> {0, 0, 0, 1};
    }
    void postponed()
    {
        QFETCH(QStringList, steps);
        QFETCH(QList<int>, searches);
        SearchScheduler s;
        QSignalSpy run(&s, &SearchScheduler::searchNow);
        for (int i = 0; i < steps.size(); ++i) {
            const QString& step = steps.at(i);
            if (step == QLatin1String("t+"))
                s.setTransferActive(true);
            else if (step == QLatin1String("t-"))
                s.setTransferActive(false);
            else if (step == QLatin1String("d+"))
                s.dialogOpened();
            else if (step == QLatin1String("d-"))
                s.dialogClosed();
            else
                s.requestSearch();
            // The message names the step index, so a failure points at the step where the count
            // went wrong.
            QVERIFY2(run.count() == searches.at(i), qPrintable(QStringLiteral("after step %1").arg(i)));
        }
    }

    void guardHoldsForItsScope()
    {
        SearchScheduler s;
        QSignalSpy run(&s, &SearchScheduler::searchNow);
        {
            // The guard counts as an open dialog for its scope. Its destruction closes it and runs
            // the pending search.
            SearchScheduler::DialogGuard guard(&s);
            QVERIFY(s.isBusy());
            s.requestSearch();
            QCOMPARE(run.count(), 0);
        }
        QCOMPARE(run.count(), 1);
        QVERIFY(!s.isBusy());
    }
};

QTEST_GUILESS_MAIN(TestSearchScheduler)
#include "tst_searchscheduler.moc"
