/*
 * Drives FtpClient against FakeFtpServer, which is given a script of steps for one session, and
 * checks the signals, the commands the server saw and the files left on disk. The helpers build
 * those scripts: login() for the greeting and sign-in, getSteps() for one download and putSteps()
 * for one upload, joined in the order the client is expected to work through its list. Each test
 * starts the server, points the client at its port, waits on a QSignalSpy for filesDownloaded or
 * filesUploaded and checks that server.failure() stayed empty. The full-disk test needs the
 * private mount namespace entered in main() before the application starts, and cleanupTestCase()
 * unmounts what it mounted.
 */
#include "fakeftpserver.h"
#include "ftpclient.h"
#include "privatemounts.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Greeting and sign-in steps that open most scripts; the download and upload helpers assume these
// have already run.
QStringList login()
{
    return {">220 player ready", "<USER ry512", ">331 pw", "<PASS t7qhw", ">230 ok"};
}

// One download; an empty size text answers SIZE with 550. data: "data ..." steps.
QStringList getSteps(const QString& name, const QString& size, const QStringList& data)
{
    // The client is expected to send SIZE and then still open the passive data connection and send
    // RETR even when SIZE is answered with 550, as the failure rows also script.
    QStringList s {"<TYPE I", ">200 ok", "<SIZE " + name,
        size.isEmpty() ? QStringLiteral(">550 Could not get file size.") : ">213 " + size, "<PASV", "pasv", "accept",
        "<RETR " + name, ">150 Opening BINARY mode data connection"};
    // Data steps go between the 150 reply and the close of the data connection, and the 226 comes
    // only after that close.
    s << data << "dclose"
      << ">226 Transfer complete";
    return s;
}

// One upload: TYPE I, the passive connection and ALLO all come before STOR. A non-empty storReply
// becomes the answer to STOR and ends the script there, which the failure rows use to refuse a
// file with 553; otherwise the server answers 150, takes the data and confirms with 226.
QStringList putSteps(const QString& name, const QString& storReply = QString())
{
    QStringList s {"<TYPE I", ">200 ok", "<PASV", "pasv", "accept", "<ALLO", ">202 ok", "<STOR " + name};
    if (!storReply.isEmpty())
        return s << storReply;
    return s << ">150 Ok to send data"
             << "dread"
             << ">226 Transfer complete";
}

// A file that cannot be opened yields a marker instead of empty bytes, so it is never mistaken for
// the empty downloads some tests expect.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), qint64(bytes.size()));
}
} // namespace

class TestFtpClient : public QObject {
    Q_OBJECT
private slots:
    void twoEntryDownload();
    void emptySetCompletesAtOnce_data();
    void emptySetCompletesAtOnce();
    void progressSharesOfThreeFiles();
    void unsizedAndEmptyDownloads();
    void refusedNames_data();
    void refusedNames();
    void failureInTheRunningDirection_data();
    void failureInTheRunningDirection();
    void localFileCannotBeCreated();
    void fullDiskLeavesNoPartialFile();
    // Runs once after all test functions, unmounting the tmpfs that fullDiskLeavesNoPartialFile
    // mounted.
    void cleanupTestCase() { PrivateMounts::unmountAll(); }

public:
    // Reason returned by PrivateMounts::enter() in main(), shown in the skip message of the
    // full-disk test.
    QString mountsWhy;
};

void TestFtpClient::twoEntryDownload()
{
    // The first entry is a full remote path, yet the script expects SIZE and RETR with its base
    // name only, and the local copy must be stored under that base name.
    FakeFtpServer server(
        login() + getSteps("clip1.mp4", "1000", {"data 1000"}) + getSteps("config.ini", "5", {"data:[a]\r\n"}));
    QTemporaryDir dir;
    FtpClient client;
    client.setPort(server.port());
    QSignalSpy downloaded(&client, &FtpClient::filesDownloaded);
    client.getFiles(server.host(), {QByteArray("/mnt/media/clip1.mp4"), QByteArray("config.ini")}, dir.path());
    QVERIFY(downloaded.wait(10000));
    QVERIFY2(server.failure().isEmpty(), qPrintable(server.failure()));
    QCOMPARE(downloaded.first().at(0).toBool(), true);
    QCOMPARE(downloaded.first().at(1).toString(), dir.path());
    const QStringList retrieved = server.commands().filter(QRegularExpression("^RETR "));
    QCOMPARE(retrieved, QStringList({"RETR clip1.mp4", "RETR config.ini"}));
    QCOMPARE(readFile(dir.path() + "/clip1.mp4"), FakeFtpServer::pattern(1000));
    QCOMPARE(readFile(dir.path() + "/config.ini"), QByteArray("[a]\r\n"));
    // Exactly two entries afterwards means no temporary or leftover file stays beside the two
    // downloads.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot).size(), 2);
}

void TestFtpClient::emptySetCompletesAtOnce_data()
{
    QTest::addColumn<bool>("upload");
    QTest::newRow("download") << false;
    QTest::newRow("upload") << true;
}

void TestFtpClient::emptySetCompletesAtOnce()
{
    QFETCH(bool, upload);
    FtpClient client;
    // Port 1 is set so that any attempt to connect would fail; an empty list must finish inside
    // the call with success instead.
    client.setPort(1);
    QSignalSpy downloaded(&client, &FtpClient::filesDownloaded);
    QSignalSpy uploaded(&client, &FtpClient::filesUploaded);
    if (upload)
        client.sendFiles(QStringLiteral("127.0.0.1"), {});
    else
        client.getFiles(QStringLiteral("127.0.0.1"), {}, QStringLiteral("/some/dir"));
    // From within the call, before the event loop ran.
    QCOMPARE(uploaded.count(), upload ? 1 : 0);
    QCOMPARE(downloaded.count(), upload ? 0 : 1);
    const QList<QVariant> args = upload ? uploaded.first() : downloaded.first();
    QCOMPARE(args.at(0).toBool(), true);
    // A download reports the target directory as its second argument, an upload the host.
    QCOMPARE(args.at(1).toString(), upload ? QStringLiteral("127.0.0.1") : QStringLiteral("/some/dir"));
}

void TestFtpClient::progressSharesOfThreeFiles()
{
    // Each file arrives in two halves with a wait step between them, so the client has a chance to
    // report a value at the halfway point.
    const QStringList halves {"data 500", "wait 100", "data 500"};
    FakeFtpServer server(
        login() + getSteps("a", "1000", halves) + getSteps("b", "1000", halves) + getSteps("c", "1000", halves));
    QTemporaryDir dir;
    FtpClient client;
    client.setPort(server.port());
    QSignalSpy progress(&client, &FtpClient::transferProgress);
    QSignalSpy downloaded(&client, &FtpClient::filesDownloaded);
    client.getFiles(server.host(), {"a", "b", "c"}, dir.path());
    QVERIFY(downloaded.wait(10000));
    QCOMPARE(downloaded.first().at(0).toBool(), true);
    QList<double> values;
    for (const auto& p : progress)
        values << p.at(0).toDouble();
    // Each file is a third of the batch and no value exceeds 33, so each report is the running
    // file's share, not a total: 500 of 1000 bytes gives 500 / 1000 × 100 / 3 ≈ 16.7, reported as
    // 17, and the whole file 33.
    QVERIFY2(values.contains(17.0), qPrintable(QString::number(values.size())));
    QVERIFY(values.contains(33.0));
    for (double v : values)
        QVERIFY(v >= 0 && v <= 33.0);
    // Exactly three 17s: one halfway report per file, never repeated.
    QCOMPARE(values.count(17.0), 3);
}

void TestFtpClient::unsizedAndEmptyDownloads()
{
    // No size told, one file empty: the ends come from the server's completion replies.
    FakeFtpServer server(login() + getSteps("unsized.mp4", "", {"data 20000"}) + getSteps("empty.bin", "0", {})
        + getSteps("config.ini", "", {}));
    QTemporaryDir dir;
    FtpClient client;
    client.setPort(server.port());
    QSignalSpy progress(&client, &FtpClient::transferProgress);
    QSignalSpy downloaded(&client, &FtpClient::filesDownloaded);
    client.getFiles(server.host(), {"unsized.mp4", "empty.bin", "config.ini"}, dir.path());
    QVERIFY(downloaded.wait(10000));
    QVERIFY2(server.failure().isEmpty(), qPrintable(server.failure()));
    QCOMPARE(downloaded.first().at(0).toBool(), true);
    QCOMPARE(readFile(dir.path() + "/unsized.mp4"), FakeFtpServer::pattern(20000));
    // The empty downloads must exist as files, since readFile() of a missing file returns a marker
    // rather than empty bytes.
    QCOMPARE(readFile(dir.path() + "/empty.bin"), QByteArray());
    QCOMPARE(readFile(dir.path() + "/config.ini"), QByteArray());
    // With no size or a size of 0 the share cannot come from bytes over size; a division by the
    // missing or zero size would show here as infinity or NaN.
    for (const auto& p : progress)
        QVERIFY(qIsFinite(p.at(0).toDouble()) && p.at(0).toDouble() <= 33.0);
}

void TestFtpClient::refusedNames_data()
{
    QTest::addColumn<QByteArray>("name");
    // Every row is a name the client must reject before connecting: empty, a directory path, a dot
    // entry, a backslash path, or one with a line break that would put a second command on the
    // control connection.
    QTest::newRow("empty") << QByteArray("");
    QTest::newRow("ends in a slash") << QByteArray("media/");
    QTest::newRow("dot") << QByteArray(".");
    QTest::newRow("dot dot") << QByteArray("..");
    QTest::newRow("dot dot after a path") << QByteArray("/mnt/media/..");
    QTest::newRow("backslash") << QByteArray("..\\..\\evil.ini");
    QTest::newRow("line end") << QByteArray("a\r\nDELE config.ini");
}

void TestFtpClient::refusedNames()
{
    QFETCH(QByteArray, name);
    FakeFtpServer server(login());
    QTemporaryDir parent;
    const QString dir = parent.path() + "/download";
    QVERIFY(QDir().mkpath(dir));
    FtpClient client;
    client.setPort(server.port());
    QSignalSpy downloaded(&client, &FtpClient::filesDownloaded);
    QSignalSpy uploaded(&client, &FtpClient::filesUploaded);
    // The valid name comes first, so the whole list must be checked before any transfer starts.
    client.getFiles(server.host(), {QByteArray("config.ini"), name}, dir);
    // The refusal is reported from within the call, with false and an empty second argument.
    QCOMPARE(downloaded.count(), 1);
    QCOMPARE(downloaded.first().at(0).toBool(), false);
    QCOMPARE(downloaded.first().at(1).toString(), QString());
    QCOMPARE(uploaded.count(), 0);
    // Only after the event loop has run can a stray connection show in server.connections().
    QTest::qWait(100); // a connection that should not be made gets its chance
    QCOMPARE(server.connections(), 0);
    // Nothing appears in the target or beside it in the parent, so a dot-dot name did not write
    // one level up either.
    QCOMPARE(QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    QCOMPARE(QDir(parent.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList {"download"});
}

void TestFtpClient::failureInTheRunningDirection_data()
{
    QTest::addColumn<bool>("upload");
    QTest::addColumn<QStringList>("script");
    const QStringList sendA = putSteps("a.mp4");
    // The upload rows fail at different stages: after one file has gone through, on the first
    // STOR, or at login with 530.
    QTest::newRow("upload, last file refused") << true << login() + sendA + putSteps("config.ini", ">553 No space");
    QTest::newRow("upload, first file refused") << true << login() + putSteps("a.mp4", ">553 No space");
    QTest::newRow("upload, login refused")
        << true << QStringList {">220 hi", "<USER ry512", ">331 pw", "<PASS t7qhw", ">530 Login incorrect."};
    // SIZE fails here as in getSteps with an empty size, but RETR is then refused too, so the
    // second download never receives data.
    QTest::newRow("download, last file missing") << false
                                                 << login() + getSteps("a.mp4", "4", {"data:abcd"})
            + QStringList {"<TYPE I", ">200 ok", "<SIZE config.ini", ">550 No such file", "<PASV", "pasv", "accept",
                "<RETR config.ini", ">550 No such file"};
    // mid(0, 10) keeps the steps up to and including "data 1000", dropping the close and the 226;
    // so 1000 of the 40000 announced bytes arrive and the transfer ends with 426 instead.
    QTest::newRow("download, cut off by 426") << false
                                              << login() + getSteps("a.mp4", "40000", {"data 1000"}).mid(0, 10)
            + QStringList {"dclose", ">426 Transfer aborted"};
}

void TestFtpClient::failureInTheRunningDirection()
{
    QFETCH(bool, upload);
    QFETCH(QStringList, script);
    FakeFtpServer server(script);
    QTemporaryDir dir;
    // Local sources for the upload rows; the download rows leave them alone and write into target.
    writeFile(dir.path() + "/a.mp4", FakeFtpServer::pattern(3000));
    writeFile(dir.path() + "/config.ini", "[x]\n");
    QTemporaryDir target;
    FtpClient client;
    client.setPort(server.port());
    QSignalSpy downloaded(&client, &FtpClient::filesDownloaded);
    QSignalSpy uploaded(&client, &FtpClient::filesUploaded);
    if (upload)
        client.sendFiles(server.host(), {dir.path() + "/a.mp4", dir.path() + "/config.ini"});
    else
        client.getFiles(server.host(), {"a.mp4", "config.ini"}, target.path());
    QSignalSpy& expected = upload ? uploaded : downloaded;
    QVERIFY(expected.wait(10000));
    QVERIFY2(server.failure().isEmpty(), qPrintable(server.failure()));
    QCOMPARE(expected.count(), 1);
    QCOMPARE(expected.first().at(0).toBool(), false);
    // A failed upload still names the host while a failed download gives an empty string, and the
    // signal of the other direction never fires.
    QCOMPARE(expected.first().at(1).toString(), upload ? server.host() : QString());
    QCOMPARE((upload ? downloaded : uploaded).count(), 0);
    if (!upload) {
        // No file that failed half-way stays behind looking complete.
        const QStringList left = QDir(target.path()).entryList(QDir::Files);
        QVERIFY(!left.contains("config.ini"));
        // a.mp4 may remain only when it arrived whole, as the four bytes abcd of the missing-file
        // row; the 1000 bytes cut off by 426 must not be kept.
        if (left.contains("a.mp4"))
            QCOMPARE(readFile(target.path() + "/a.mp4"), QByteArray("abcd"));
    }
}

void TestFtpClient::localFileCannotBeCreated()
{
    FakeFtpServer server(login());
    FtpClient client;
    client.setPort(server.port());
    QSignalSpy downloaded(&client, &FtpClient::filesDownloaded);
    QTemporaryDir dir;
    // The target directory does not exist, so the local file cannot be created; QTRY_COMPARE polls
    // because the failure may come from within the call or later from the event loop.
    client.getFiles(server.host(), {"config.ini"}, dir.path() + "/missing/dir");
    QTRY_COMPARE(downloaded.count(), 1);
    QCOMPARE(downloaded.first().at(0).toBool(), false);
}

// The last bytes of a file reach the disk only when it is closed; a disk that is full by then must
// not leave a cut-off file behind next to the reported failure.
void TestFtpClient::fullDiskLeavesNoPartialFile()
{
    if (!PrivateMounts::entered())
        QSKIP(qPrintable("needs a private mount namespace: " + mountsWhy));
    QTemporaryDir dir;
    // A 16 KiB tmpfs, then filled with 4096-byte blocks until a write or flush fails, leaves
    // almost no room for the 5000-byte download.
    const QString why = PrivateMounts::mountTmpfs(dir.path(), "size=16k");
    QVERIFY2(why.isEmpty(), qPrintable(why));
    QFile filler(dir.path() + "/filler");
    QVERIFY(filler.open(QIODevice::WriteOnly));
    const QByteArray block(4096, 'x');
    while (filler.write(block) == block.size() && filler.flush()) { }
    filler.close();

    FakeFtpServer server(login() + getSteps("a.mp4", "5000", {"data 5000"}));
    FtpClient client;
    client.setPort(server.port());
    QSignalSpy downloaded(&client, &FtpClient::filesDownloaded);
    client.getFiles(server.host(), {QByteArray("a.mp4")}, dir.path());
    QVERIFY(downloaded.wait(10000));
    QCOMPARE(downloaded.first().at(0).toBool(), false);
    // The failure must also remove the partial file, not only report it.
    QVERIFY(!QFile::exists(dir.path() + "/a.mp4"));
}

int main(int argc, char** argv)
{
    // A hand-written main instead of QTEST_MAIN lets the namespace be entered before
    // QCoreApplication exists and hands its reason to the test object.
    const QString why = PrivateMounts::enter(); // before any thread exists
    QCoreApplication app(argc, argv);
    TestFtpClient test;
    test.mountsWhy = why;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_ftpclient.moc"
