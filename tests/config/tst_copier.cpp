/*
 * Tests Copier, which lives on its own thread, by queuing calls to its copyFiles, removeFiles and
 * cancel slots and recording its signals as text lines, so each test can compare whole ordered
 * lists of events, failures and progress. Each test gets a fresh medium from TestMedium, a new
 * Copier moved onto the thread started once in initTestCase, and source files written into a
 * temporary folder. Cleanup has the copier deleted on its own thread and resets the medium. The
 * copyFileKinds rows call the static Copier::copyFile directly on the test thread, without
 * signals.
 */
#include "basetypes.h"
#include "copier.h"
#include "signalrecorder.h"
#include "testmedium.h"

#include <QCoreApplication>
#include <QThread>
#include <QtTest>

// What the copier reports, received on the test's thread as the main window would.
struct CopierReports {
    SignalRecorder events; // its texts, then "end", "ok", "canceled", in order
    SignalRecorder failures; // "copy <name>: <error>", "remove <name>: <error>"
    SignalRecorder progress; // "<files done>/<files> <bytes done>/<bytes>"

    // Each lambda turns one signal's arguments into one line, so a test checks order and content
    // with a single QStringList comparison.
    explicit CopierReports(Copier* copier)
    {
        events.record(copier, &Copier::setInfo,
            [](const QString& text, int duration) { return QStringLiteral("%1 [%2]").arg(text).arg(duration); });
        events.record(copier, &Copier::endTask, [] { return QStringLiteral("end"); });
        events.record(copier, &Copier::okTask, [] { return QStringLiteral("ok"); });
        events.record(copier, &Copier::canceled, [] { return QStringLiteral("canceled"); });
        failures.record(copier, &Copier::removeFailed, [](const QString& name, const QString& error) {
            return QStringLiteral("remove ") + name + QStringLiteral(": ") + error;
        });
        failures.record(copier, &Copier::copyFailed, [](const QString& name, const QString& error) {
            return QStringLiteral("copy ") + name + QStringLiteral(": ") + error;
        });
        // For sources of 3000, 500 and 20000 bytes, the report after the first file reads "1/3
        // 3000/23500".
        progress.record(
            copier, &Copier::progress, [](int filesDone, int fileCount, qint64 bytesDone, qint64 bytesTotal) {
                return QStringLiteral("%1/%2 %3/%4").arg(filesDone).arg(fileCount).arg(bytesDone).arg(bytesTotal);
            });
    }
    // These only check that a line is present somewhere, not where it is; tests that care about
    // order compare the full list.
    bool ended() const { return events.lines().contains(QStringLiteral("end")); }
    bool ok() const { return events.lines().contains(QStringLiteral("ok")); }
    bool canceled() const { return events.lines().contains(QStringLiteral("canceled")); }
};

// Holds the copier at its progress report after a chosen number of files (a blocking connection runs
// this on the test's thread) and asks it to cancel from there, as the window's Cancel button would.
class CancelAfter : public QObject {
    Q_OBJECT
public:
    CancelAfter(Copier* copier, int files)
        : m_copier(copier)
        , m_files(files)
    {
    }
public slots:
    // Progress reports count files done from 0 to the file count, so m_files 0 cancels before the
    // first file and m_files equal to the count only matches the final report. The cancel is
    // queued, so the copier sees it only when its thread returns to its event loop.
    void onProgress(int filesDone, int, qint64, qint64)
    {
        if (filesDone == m_files)
            QMetaObject::invokeMethod(m_copier, "cancel", Qt::QueuedConnection);
    }

private:
    Copier* m_copier;
    int m_files;
};

class TestCopier : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void copiesInOrder();
    void emptyListStillEnds();
    void replacesFileOfOtherSize();
    void mediumFillsUp();
    void smallFilesOnFullMedium();
    void removesAndReportsFailures();
    void copyFileKinds_data();
    void copyFileKinds();
    void progressOfFilesAndBytes();
    void cancelStopsBetweenFiles_data();
    void cancelStopsBetweenFiles();
    void cancelWithoutCopyDoesNothing();
    void workQueuedDuringCopyWaits();

private:
    // Each seed gets its own subfolder, so sources with the same name but different contents do
    // not overwrite each other.
    QFileInfo source(const QString& name, qint64 size, char seed = 'a');
    // Hidden and system entries are listed too, sorted by name, so a leftover temporary file from
    // a failed or cancelled copy makes a comparison fail.
    QStringList mediumEntries() const
    {
        return QDir(m_medium).entryList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }
    // An unreadable file gives a marker instead of an empty array, so a missing target never
    // compares equal to an empty source.
    static QByteArray contents(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    }
    // Calls are queued by slot name on the copier's thread; queued calls from this thread run in
    // the order they were made.
    void copy(const QFileInfoList& files);
    void remove(const QStringList& names);

    QThread m_thread;
    Copier* m_copier = nullptr;
    CopierReports* m_recorder = nullptr;
    QTemporaryDir m_sources;
    QString m_medium;
};

void TestCopier::initTestCase()
{
    // Queued calls carry their arguments as registered metatypes, so this must run before anything
    // is queued.
    BaseTypes::registerMetaTypes();
    m_thread.setObjectName(QStringLiteral("copierThread"));
    // A single thread serves every test; each test's copier is moved onto it.
    m_thread.start();
}

void TestCopier::cleanupTestCase()
{
    m_thread.quit();
    m_thread.wait();
}

void TestCopier::init()
{
    // Without a mountable medium the test is skipped rather than failed.
    if (!TestMedium::available())
        QSKIP(qPrintable(TestMedium::unavailableReason()));
    // A 1 MiB medium by default; tests that need another size mount again.
    m_medium = TestMedium::mount(QStringLiteral("RY512"), 1 << 20);
    QVERIFY(!m_medium.isEmpty());
    m_copier = new Copier;
    // The copier is moved before any call is queued, so its slots run on m_thread and not on the
    // test thread.
    m_copier->moveToThread(&m_thread);
    m_recorder = new CopierReports(m_copier);
}

void TestCopier::cleanup()
{
    // deleteLater lets the copier's own thread delete it, after the events already queued to it.
    if (m_copier)
        m_copier->deleteLater();
    m_copier = nullptr;
    delete m_recorder;
    m_recorder = nullptr;
    TestMedium::reset();
}

QFileInfo TestCopier::source(const QString& name, qint64 size, char seed)
{
    QDir(m_sources.path()).mkpath(QString::number(seed));
    // For example, seed 'b' and "b.jpg" give <sources>/b/b.jpg.
    const QString path = QStringLiteral("%1/%2/%3").arg(m_sources.path(), QString(QChar(seed)), name);
    // This creates the folder the file is actually written into.
    QDir().mkpath(QFileInfo(path).path());
    if (!TestMedium::writeFile(path, size, seed))
        qWarning() << "cannot write" << path;
    return QFileInfo(path);
}

void TestCopier::copy(const QFileInfoList& files)
{
    QMetaObject::invokeMethod(
        m_copier, "copyFiles", Qt::QueuedConnection, Q_ARG(QString, m_medium), Q_ARG(QFileInfoList, files));
}

void TestCopier::remove(const QStringList& names)
{
    QMetaObject::invokeMethod(
        m_copier, "removeFiles", Qt::QueuedConnection, Q_ARG(QString, m_medium), Q_ARG(QStringList, names));
}

void TestCopier::copiesInOrder()
{
    const QFileInfo a = source(QStringLiteral("a.mp4"), 300 * 1024, 'a');
    // 512000 bytes; with the 307200 bytes of a.mp4 both fit on the 1 MiB medium.
    const QFileInfo b = source(QStringLiteral("b.jpg"), 1500 * 1024 / 3, 'b');
    QElapsedTimer timer;
    timer.start();
    copy({a, b});
    // "end" must be seen while "ok" has not come yet; "ok" arrives later, and the whole run takes
    // at least 1400 ms.
    QTRY_VERIFY(m_recorder->ended());
    QVERIFY(!m_recorder->ok());
    QTRY_VERIFY_WITH_TIMEOUT(m_recorder->ok(), 5000);
    QVERIFY(timer.elapsed() >= 1400);
    QCOMPARE(m_recorder->events.lines(),
        (QStringList {QStringLiteral("Copying file a.mp4 [0]"), QStringLiteral("Copying file b.jpg [0]"),
            QStringLiteral("end"), QStringLiteral("ok")}));
    QVERIFY(m_recorder->failures.lines().isEmpty());
    QCOMPARE(mediumEntries(), (QStringList {QStringLiteral("a.mp4"), QStringLiteral("b.jpg")}));
    QCOMPARE(contents(m_medium + QStringLiteral("/a.mp4")), contents(a.filePath()));
    QCOMPARE(contents(m_medium + QStringLiteral("/b.jpg")), contents(b.filePath()));
}

void TestCopier::emptyListStillEnds()
{
    // An empty list emits no "Copying" lines, but still emits "end" and then "ok".
    copy({});
    QTRY_VERIFY_WITH_TIMEOUT(m_recorder->ok(), 5000);
    QCOMPARE(m_recorder->events.lines(), (QStringList {QStringLiteral("end"), QStringLiteral("ok")}));
}

void TestCopier::replacesFileOfOtherSize()
{
    const QString target = m_medium + QStringLiteral("/clip.mp4");
    QVERIFY(TestMedium::writeFile(target, 1000, 'x'));
    // The old copy is read-only and of a different size; the copy must still replace it without
    // reporting a failure.
    QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    const QFileInfo clip = source(QStringLiteral("clip.mp4"), 5000, 'c');
    copy({clip});
    QTRY_VERIFY(m_recorder->ended());
    QVERIFY(m_recorder->failures.lines().isEmpty());
    QCOMPARE(mediumEntries(), QStringList {QStringLiteral("clip.mp4")});
    QCOMPARE(contents(target), contents(clip.filePath()));
}

void TestCopier::mediumFillsUp()
{
    // The old copy stays until a new one is complete: a copy that runs out of space loses nothing.
    const QString old = m_medium + QStringLiteral("/big.mp4");
    QVERIFY(TestMedium::writeFile(old, 200 * 1024, 'o'));
    const QByteArray oldContents = contents(old);
    // 900 KiB cannot fit next to the 200 KiB old copy on a 1 MiB medium, so this copy fails with
    // ENOSPC and the old file must stay unchanged.
    const QFileInfo big = source(QStringLiteral("big.mp4"), 900 * 1024, 'n');
    const QFileInfo small = source(QStringLiteral("small.png"), 10 * 1024, 's');
    const QFileInfo missing(m_sources.path() + QStringLiteral("/missing.mp3"));
    // A failure does not stop the list: the missing source is reported next, and small.png is
    // still copied.
    copy({big, missing, small});
    QTRY_VERIFY(m_recorder->ended());
    QCOMPARE(m_recorder->failures.lines().size(), 2);
    QVERIFY2(m_recorder->failures.lines()[0].startsWith(QStringLiteral("copy big.mp4: ")),
        qPrintable(m_recorder->failures.lines()[0]));
    QVERIFY2(m_recorder->failures.lines()[0].contains(QString::fromLocal8Bit(strerror(ENOSPC))),
        qPrintable(m_recorder->failures.lines()[0]));
    QVERIFY(m_recorder->failures.lines()[1].startsWith(QStringLiteral("copy missing.mp3: ")));
    QCOMPARE(mediumEntries(), (QStringList {QStringLiteral("big.mp4"), QStringLiteral("small.png")}));
    QCOMPARE(contents(old), oldContents);
    QCOMPARE(contents(m_medium + QStringLiteral("/small.png")), contents(small.filePath()));
}

void TestCopier::smallFilesOnFullMedium()
{
    // A file smaller than the write buffer reaches the medium only when the buffer is flushed; a
    // flush that fails must not put an empty file in place of the old one.
    m_medium = TestMedium::mount(QStringLiteral("RY512"), 8 * 1024);
    QVERIFY(TestMedium::writeFile(m_medium + QStringLiteral("/b.txt"), 50, 'o'));
    const QByteArray old = contents(m_medium + QStringLiteral("/b.txt"));
    copy({source(QStringLiteral("a.txt"), 100, 'a'), source(QStringLiteral("b.txt"), 100, 'b')});
    QTRY_VERIFY(m_recorder->ended());
    QCOMPARE(m_recorder->failures.lines().size(), 1);
    QVERIFY2(m_recorder->failures.lines()[0].startsWith(QStringLiteral("copy b.txt: ")),
        qPrintable(m_recorder->failures.lines()[0]));
    QCOMPARE(contents(m_medium + QStringLiteral("/b.txt")), old);
    QCOMPARE(QFileInfo(m_medium + QStringLiteral("/a.txt")).size(), qint64(100));
    QCOMPARE(mediumEntries(), (QStringList {QStringLiteral("a.txt"), QStringLiteral("b.txt")}));
}

void TestCopier::removesAndReportsFailures()
{
    QVERIFY(TestMedium::writeFile(m_medium + QStringLiteral("/old.mp4"), 100));
    QVERIFY(TestMedium::writeFile(m_medium + QStringLiteral("/notes.txt"), 100));
    QVERIFY(TestMedium::writeFile(m_medium + QStringLiteral("/keep.jpg"), 100));
    const QFileInfo fresh = source(QStringLiteral("fresh.mp4"), 1000, 'f');
    // Removal runs completely before the copy that is queued after it.
    remove({QStringLiteral("old.mp4"), QStringLiteral("gone.mp4"), QStringLiteral("notes.txt")});
    copy({fresh});
    QTRY_VERIFY_WITH_TIMEOUT(m_recorder->ok(), 5000);
    QCOMPARE(m_recorder->events.lines(),
        (QStringList {QStringLiteral("Removing file old.mp4 [0]"), QStringLiteral("Removing file gone.mp4 [0]"),
            QStringLiteral("Removing file notes.txt [0]"), QStringLiteral("Copying file fresh.mp4 [0]"),
            QStringLiteral("end"), QStringLiteral("ok")}));
    QCOMPARE(m_recorder->failures.lines().size(), 1);
    QVERIFY(m_recorder->failures.lines()[0].startsWith(QStringLiteral("remove gone.mp4: ")));
    QCOMPARE(mediumEntries(), (QStringList {QStringLiteral("fresh.mp4"), QStringLiteral("keep.jpg")}));
}

void TestCopier::progressOfFilesAndBytes()
{
    const QFileInfo a = source(QStringLiteral("a.mp4"), 3000, 'a');
    const QFileInfo b = source(QStringLiteral("b.jpg"), 500, 'b');
    const QFileInfo c = source(QStringLiteral("c.mp3"), 20000, 'c');
    copy({a, b, c});
    QTRY_VERIFY_WITH_TIMEOUT(m_recorder->ok(), 5000);
    // One report comes before the first file and one after each file, with running byte totals: 0,
    // 3000, 3500, then 23500 bytes.
    QCOMPARE(m_recorder->progress.lines(),
        (QStringList {QStringLiteral("0/3 0/23500"), QStringLiteral("1/3 3000/23500"), QStringLiteral("2/3 3500/23500"),
            QStringLiteral("3/3 23500/23500")}));
    QCOMPARE(m_recorder->events.lines(),
        (QStringList {QStringLiteral("Copying file a.mp4 [0]"), QStringLiteral("Copying file b.jpg [0]"),
            QStringLiteral("Copying file c.mp3 [0]"), QStringLiteral("end"), QStringLiteral("ok")}));
}

void TestCopier::cancelStopsBetweenFiles_data()
{
    QTest::addColumn<int>("after");
    QTest::addColumn<bool>("stopped");
    QTest::newRow("before the first") << 0 << true;
    QTest::newRow("after the second") << 2 << true;
    // With four files, 4 matches only the last report, so the cancel arrives after the copy has
    // finished and the run ends with "ok".
    QTest::newRow("after the last: too late") << 4 << false;
}

void TestCopier::cancelStopsBetweenFiles()
{
    QFETCH(int, after);
    QFETCH(bool, stopped);
    QFileInfoList files;
    QStringList names;
    for (int i = 1; i <= 4; ++i) {
        names << QStringLiteral("f%1.mp4").arg(i);
        // Four 40 KiB sources, each with its own seed, from 'b' to 'e'.
        files << source(names.last(), 40 * 1024, char('a' + i));
    }
    // An older f3.mp4 with other contents; when the cancel comes before f3 is copied, it must be
    // left as it was.
    QVERIFY(TestMedium::writeFile(m_medium + QStringLiteral("/f3.mp4"), 100, 'o'));
    const QByteArray oldThird = contents(m_medium + QStringLiteral("/f3.mp4"));
    CancelAfter canceller(m_copier, after);
    // A blocking connection holds the copier until onProgress returns on the test thread, which
    // handles it while QTRY_VERIFY spins the event loop.
    connect(m_copier, &Copier::progress, &canceller, &CancelAfter::onProgress, Qt::BlockingQueuedConnection);
    copy(files);
    QTRY_VERIFY(m_recorder->ended());
    QCOMPARE(m_recorder->canceled(), stopped);
    // For example, after 2 the medium should hold f1.mp4, f2.mp4 and the old f3.mp4.
    QStringList expected = names.mid(0, stopped ? after : 4);
    if (stopped && after < 3)
        expected << QStringLiteral("f3.mp4");
    expected.sort();
    // Whole files only: the one being copied when Cancel came is complete, nothing is half-written.
    QCOMPARE(mediumEntries(), expected);
    for (int i = 0; i < (stopped ? after : 4); ++i)
        QCOMPARE(contents(m_medium + QLatin1Char('/') + names[i]), contents(files[i].filePath()));
    if (stopped && after < 3)
        QCOMPARE(contents(m_medium + QStringLiteral("/f3.mp4")), oldThird);
    if (stopped) {
        // The number of "Copying" lines equals the number of files copied before the cancel.
        QCOMPARE(m_recorder->events.lines().filter(QStringLiteral("Copying")).size(), after);
        QCOMPARE(
            m_recorder->events.lines().mid(m_recorder->events.lines().size() - 2), (QStringList {"canceled", "end"}));
        // Waits to show that "ok" never arrives after a cancel.
        QTest::qWait(2000);
        QVERIFY(!m_recorder->ok()); // nothing follows that would write config.ini
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(m_recorder->ok(), 5000);
    }
}

void TestCopier::cancelWithoutCopyDoesNothing()
{
    // The cancel arrives while no copy is running; the copy queued after it must still complete
    // and must not be reported as cancelled.
    QMetaObject::invokeMethod(m_copier, "cancel", Qt::QueuedConnection);
    const QFileInfo a = source(QStringLiteral("a.mp4"), 1000, 'a');
    copy({a});
    QTRY_VERIFY_WITH_TIMEOUT(m_recorder->ok(), 5000);
    QVERIFY(!m_recorder->canceled());
    QCOMPARE(mediumEntries(), QStringList {QStringLiteral("a.mp4")});
}

void TestCopier::workQueuedDuringCopyWaits()
{
    // The copier copies one file per event-loop pass; a removal queued behind a copy must still run
    // after the whole copy, not between its files.
    const QFileInfo a = source(QStringLiteral("a.mp4"), 50 * 1024, 'a');
    const QFileInfo b = source(QStringLiteral("b.mp4"), 50 * 1024, 'b');
    copy({a, b});
    // Three calls are queued back to back; one "ok" per copy is expected, and the removals must
    // come after the first copy's "end".
    remove({QStringLiteral("a.mp4"), QStringLiteral("b.mp4")});
    copy({source(QStringLiteral("c.mp4"), 100, 'c')});
    QTRY_VERIFY_WITH_TIMEOUT(m_recorder->events.lines().count(QStringLiteral("ok")) == 2, 8000);
    QCOMPARE(m_recorder->events.lines().filter(QRegularExpression(QStringLiteral("^(Copying|Removing|end)"))),
        (QStringList {QStringLiteral("Copying file a.mp4 [0]"), QStringLiteral("Copying file b.mp4 [0]"),
            QStringLiteral("end"), QStringLiteral("Removing file a.mp4 [0]"), QStringLiteral("Removing file b.mp4 [0]"),
            QStringLiteral("Copying file c.mp4 [0]"), QStringLiteral("end")}));
    // The removal deleted a.mp4 and b.mp4, so only the file copied last remains.
    QCOMPARE(mediumEntries(), QStringList {QStringLiteral("c.mp4")});
}

RYDECK_MEDIUM_GUILESS_MAIN(TestCopier)
#include "tst_copier.moc"

void TestCopier::copyFileKinds_data()
{
    // Where the source lives decides how the kernel may copy it; the result must not depend on it.
    QTest::addColumn<QString>("kind");
    // "medium" puts the source on a separate medium, "same" in a subfolder of the target medium,
    // "local" in the temporary folder, and "proc" uses a /proc file.
    QTest::addColumn<qint64>("size");
    QTest::newRow("other medium, small") << "medium" << qint64(5000);
    QTest::newRow("other medium, empty") << "medium" << qint64(0);
    QTest::newRow("same medium") << "same" << qint64(300 * 1024);
    QTest::newRow("local folder") << "local" << qint64(200 * 1024 + 7);
    // 67112961 bytes: just over 64 MiB and not a whole number of blocks, so the last piece is
    // partial.
    QTest::newRow("more than one kernel step") << "medium" << qint64(64LL * 1024 * 1024 + 4097);
    QTest::newRow("file without size (/proc)") << "proc" << qint64(-1);
}

void TestCopier::copyFileKinds()
{
    QFETCH(QString, kind);
    QFETCH(qint64, size);
    QString path;
    if (kind == QLatin1String("proc")) {
        path = QStringLiteral("/proc/self/mountinfo");
    } else {
        QString dir = m_sources.path();
        if (kind == QLatin1String("medium"))
            dir = TestMedium::mount(QStringLiteral("MEDIA"), size + (1 << 20));
        else if (kind == QLatin1String("same")) {
            // The same medium holds the source, the old target and the new copy, so it is given
            // three times the size plus 1 MiB.
            m_medium = TestMedium::mount(QStringLiteral("RY512"), 3 * size + (1 << 20));
            dir = m_medium + QStringLiteral("/sub");
            QVERIFY(QDir().mkpath(dir));
        }
        QVERIFY(!dir.isEmpty());
        path = dir + QStringLiteral("/clip.mp4");
        QVERIFY(TestMedium::writeFile(path, size, 'k'));
    }
    if (kind != QLatin1String("same"))
        m_medium = TestMedium::mount(QStringLiteral("RY512"), qMax<qint64>(size, 0) + (1 << 20));
    const QString target = m_medium + QStringLiteral("/clip.mp4");
    // An old copy of another size is replaced.
    QVERIFY(TestMedium::writeFile(target, 10, 'o'));
    const QByteArray expected = contents(path);
    // The /proc file must still read as non-empty; only the empty row may give empty contents.
    QVERIFY(!expected.isEmpty() || size == 0);
    QString error;
    QVERIFY2(Copier::copyFile(path, target, &error), qPrintable(error));
    QCOMPARE(contents(target).size(), expected.size());
    QVERIFY(contents(target) == expected);
    // Hidden files are listed too, so a temporary file left beside clip.mp4 would fail this check.
    QCOMPARE(QDir(m_medium).entryList(QDir::Files | QDir::Hidden), QStringList {QStringLiteral("clip.mp4")});
}
