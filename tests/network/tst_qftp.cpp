/*
 * Drives QFtp against FakeFtpServer, a scripted server that checks each command the client sends
 * and answers as its script says. This way replies that are split, joined, malformed, too long or
 * missing can be staged. The scenarios table pairs a script with one operation: a download, or an
 * upload from a device, a file, plain bytes or nothing. It also gives the expected error text,
 * data and final progress total. Other tests reach into QFtpPI and its data transfer part to see
 * raw replies or to break the data socket, and check that a failed or aborted transfer leaves the
 * connection usable for the next command.
 */
#include "fakeftpserver.h"
#include "qftp.h"
#include "qftpdtp.h"
#include "qftppi.h"

#include <QBuffer>
#include <QSignalSpy>
#include <QTemporaryFile>
#include <QTranslator>
#include <QtTest>

#include <sys/socket.h>

namespace {
// A sink that takes a few bytes and then fails, like a full medium.
class FullDevice : public QIODevice {
public:
    // room is the number of bytes the device will still accept.
    explicit FullDevice(qint64 room)
        : m_room(room)
    {
        open(QIODevice::WriteOnly);
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 len) override
    {
        // A write that does not fit fails as a whole, with no partial write: with room 1000, a
        // write of 600 leaves 400, and a following write of 500 fails.
        if (len > m_room) {
            setErrorString(QStringLiteral("No space left on device"));
            return -1;
        }
        m_room -= len;
        return len;
    }

private:
    qint64 m_room;
};

// The greeting and a USER u / PASS p login that ends in 230, matching login("u", "p") below; steps
// starting with < are what the client must send, and steps starting with > are reply lines.
QStringList loginSteps()
{
    return {">220 fake ready", "<USER u", ">331 Password required", "<PASS p", ">230 Logged in"};
}

// A download of "hello" as file "f" after the login.
QStringList getSteps()
{
    // The 213 reply announces 5 bytes, which becomes the total reported by the progress signal.
    return {"<TYPE I", ">200 Type set", "<SIZE f", ">213 5", "<PASV", "pasv", "accept", "<RETR f",
        ">150 Opening data connection", "data:hello", "dclose", ">226 Transfer complete"};
}

// An upload of f; allo is the answer to ALLO, so a row can replace it with a refusal.
QStringList putSteps(const QString& allo = QStringLiteral(">202 No storage allocation necessary"))
{
    return {"<TYPE I", ">200 Type set", "<PASV", "pasv", "accept", "<ALLO", allo, "<STOR f", ">150 Ok to send data",
        "dread", ">226 Transfer complete"};
}
} // namespace

class TestQFtp : public QObject {
    Q_OBJECT
private slots:
    void scenarios_data();
    void scenarios();
    void multiLineReply();
    void replyDecoding_data();
    void replyDecoding();
    void listing_data();
    void listing();
    void abortDuringDownload_data();
    void abortDuringDownload();
    void localWriteFailure();
    void uploadSocketFailsMidFile();
    void uploadedFileShrinks_data();
    void uploadedFileShrinks();
    void idsIncreaseAcrossObjects();
    void polishErrorTexts();
};

void TestQFtp::scenarios_data()
{
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<QString>("op");
    QTest::addColumn<bool>("ipv6");
    QTest::addColumn<bool>("expectError");
    QTest::addColumn<QString>("errorContains");
    QTest::addColumn<QByteArray>("expectData");
    // lastTotal is the total in the final progress signal, and timeoutMs is QFtp's own reply
    // time-out; error rows check neither the data nor the total.
    QTest::addColumn<qint64>("lastTotal");
    QTest::addColumn<int>("timeoutMs");

    const QByteArray hello("hello");
    const QByteArray payload = FakeFtpServer::pattern(40000, 7);
    const QStringList login = loginSteps();
    const QStringList get = getSteps();
    // Replaces the first step equal to from with the steps of to, keeping their order, because
    // they are inserted from the back at one index. For example, {"a","b","c"} with "b" replaced
    // by {"x","y"}: index 1 is removed, then y and then x are inserted there, giving
    // {"a","x","y","c"}.
    auto replaced = [](QStringList s, const QString& from, const QStringList& to) {
        const int i = s.indexOf(from);
        s.removeAt(i);
        for (int k = to.size() - 1; k >= 0; --k)
            s.insert(i, to.at(k));
        return s;
    };

    QTest::newRow("plain download") << login + get << "get" << false << false << QString() << hello << qint64(5)
                                    << 5000;
    // The 230 after PASS spans three lines and must be taken as one reply.
    QTest::newRow("three-line 230 after PASS")
        << QStringList {">220 fake", "<USER u", ">331 pw", "<PASS p", "=230-Welcome\r\n230-second line\r\n230 end\r\n"}
            + get
        << "get" << false << false << QString() << hello << qint64(5) << 5000;
    // A 230 in answer to USER already means logged in, so the client must not send PASS.
    QTest::newRow("230 to USER skips PASS")
        << QStringList {">220 fake", "<USER u", "=230-No password here\r\n230 in\r\n"} + get << "get" << false << false
        << QString() << hello << qint64(5) << 5000;
    // Codes and line ends are cut at odd places, with 50 ms between the pieces.
    QTest::newRow("reply split across reads")
        << QStringList {"=22", "wait 50", "=0 fake\r\n", "<USER u", "=331 Pass", "wait 50", "=word\r\n", "<PASS p",
               "=230-a\r\n", "wait 50", "=more\r\n23", "wait 50", "=0 end\r\n"}
            + get
        << "get" << false << false << QString() << hello << qint64(5) << 5000;
    // The 200 and the 213 arrive in one read, before SIZE is sent, so the client must keep the
    // second reply for the command after TYPE.
    QTest::newRow("two replies in one read") << login
            + QStringList {"<TYPE I", "=200 ok\r\n213 5\r\n", "<SIZE f", "<PASV", "pasv", "accept", "<RETR f",
                "=150 go\r\n", "data:hello", "dclose", ">226 done"}
                                             << "get" << false << false << QString() << hello << qint64(5) << 5000;
    // The completion reply comes before the data connection closes, and 3000 more bytes follow it.
    // All 6000 bytes must arrive, while the total stays at the announced 5.
    QTest::newRow("226 before the data connection closes")
        << login + get.mid(0, 8)
            + QStringList {">150 go", "data 3000", ">226 Transfer complete", "wait 200", "data 3000", "dclose"}
        << "get" << false << false << QString() << FakeFtpServer::pattern(6000) << qint64(5) << 5000;
    // Without a usable size the total is 0, but the download still succeeds.
    QTest::newRow("SIZE answered 550") << login + replaced(get, ">213 5", {">550 SIZE not allowed in ASCII mode"})
                                       << "get" << false << false << QString() << hello << qint64(0) << 5000;
    QTest::newRow("125 instead of 150") << login
            + replaced(get, ">150 Opening data connection", {">125 Data connection already open"})
                                        << "get" << false << false << QString() << hello << qint64(5) << 5000;
    // A 425, or a 426 after an empty transfer, fails the download even though the control
    // connection works.
    QTest::newRow("425 without data") << login + get.mid(0, 8) + QStringList {">425 Can't open data connection"}
                                      << "get" << false << true << "Can't open data connection" << QByteArray()
                                      << qint64(-1) << 5000;
    QTest::newRow("426 without data") << login + get.mid(0, 8)
            + QStringList {">150 go", "dclose", ">426 Connection closed; transfer aborted"}
                                      << "get" << false << true << "transfer aborted" << QByteArray() << qint64(-1)
                                      << 5000;
    // The 227 names an address other than the server's, and the download still succeeds.
    QTest::newRow("PASV reply with a foreign address") << login + replaced(get, "pasv", {"pasv 10,99,0,1"}) << "get"
                                                       << false << false << QString() << hello << qint64(5) << 5000;
    // Each 227 number is one byte: a larger one must not wrap into some other port.
    QTest::newRow("PASV port byte over 255")
        << login + replaced(get, "pasv", {">227 Entering Passive Mode (198,18,0,2,412,64)"}).mid(0, 6) << "get" << false
        << true << "out of range" << QByteArray() << qint64(-1) << 5000;
    QTest::newRow("PASV address byte over 255")
        << login + replaced(get, "pasv", {">227 Entering Passive Mode (127,0,0,256,4,1)"}).mid(0, 6) << "get" << false
        << true << "out of range" << QByteArray() << qint64(-1) << 5000;
    QTest::newRow("PASV number past any integer")
        << login + replaced(get, "pasv", {">227 Entering Passive Mode (127,0,0,1,99999999999999999999999,1)"}).mid(0, 6)
        << "get" << false << true << "out of range" << QByteArray() << qint64(-1) << 5000;
    QTest::newRow("PASV with five numbers only")
        << login + replaced(get, "pasv", {">227 Entering Passive Mode (127,0,0,1,4)"}).mid(0, 6) << "get" << false
        << true << "not understood" << QByteArray() << qint64(-1) << 5000;
    // The first run has only five numbers; the client must use the six-number run after it.
    QTest::newRow("PASV numbers after a shorter run")
        << login + replaced(get, "pasv", {"pasv=227 Mode 1,2,3,4,5 =127,0,0,1,{p1},{p2}"}) << "get" << false << false
        << QString() << hello << qint64(5) << 5000;
    // A run of seven numbers is still accepted.
    QTest::newRow("PASV with a seventh number")
        << login + replaced(get, "pasv", {"pasv=227 Mode (127,0,0,1,{p1},{p2},9)"}) << "get" << false << false
        << QString() << hello << qint64(5) << 5000;
    // On IPv6 the client asks with EPSV; only a step that is exactly "pasv" becomes "epsv", after
    // replaced has already swapped "<PASV".
    QTest::newRow("EPSV on IPv6") << login
            + replaced(get, "<PASV", {"<EPSV"}).replaceInStrings(QRegularExpression("^pasv$"), "epsv")
                                  << "get" << true << false << QString() << hello << qint64(5) << 5000;
    // When EPSV is refused, the client falls back to PASV on the same connection.
    QTest::newRow("EPSV refused, then PASV")
        << login + replaced(get, "<PASV", {"<EPSV", ">500 EPSV not understood", "<PASV"}) << "get" << true << false
        << QString() << hello << qint64(5) << 5000;
    QTest::newRow("bad reply line") << login + QStringList {"<TYPE I", ">hello there"} << "get" << false << true
                                    << "Invalid reply" << QByteArray() << qint64(-1) << 5000;
    // A server that never ends its reply must not hold the client (and its memory) for ever.
    QTest::newRow("reply line without end")
        << login + QStringList {"<TYPE I", "=200 " + QString(200000, QLatin1Char('x'))} << "get" << false << true
        << "Invalid reply" << QByteArray() << qint64(-1) << 5000;
    // 2000 continuation lines of 106 bytes each, 212000 bytes, with no closing line; a reply
    // spread over many lines is cut off as well.
    QTest::newRow("multi-line reply without end")
        << login
            + QStringList {"<TYPE I",
                "=200-start\r\n" + QString("200-" + QString(100, QLatin1Char('y')) + "\r\n").repeated(2000)}
        << "get" << false << true << "Invalid reply" << QByteArray() << qint64(-1) << 5000;
    // The 300 ms time-out lets the silent rows fail quickly.
    QTest::newRow("silence until the time-out") << login + QStringList {"<TYPE I"} << "get" << false << true
                                                << "did not answer" << QByteArray() << qint64(-1) << 300;
    // mid(0, 9) stops right after the 150 reply; 100 bytes of data follow, then nothing.
    QTest::newRow("silence during the data") << login + get.mid(0, 9) + QStringList {"data 100"} << "get" << false
                                             << true << "did not answer" << QByteArray() << qint64(-1) << 300;
    // A 421, or a closed control connection, in the middle of the transfer fails the download.
    QTest::newRow("421 in the middle of a transfer")
        << login + get.mid(0, 9) + QStringList {"data 1000", ">421 Service closing control connection"} << "get"
        << false << true << "Service closing" << QByteArray() << qint64(-1) << 5000;
    QTest::newRow("control connection closed during a transfer")
        << login + get.mid(0, 9) + QStringList {"data 1000", "close"} << "get" << false << true
        << "closed by the server" << QByteArray() << qint64(-1) << 5000;
    // The error joins the client's prefix to the server's text.
    QTest::newRow("login refused") << QStringList {">220 fake", "<USER u", ">331 pw", "<PASS p",
        ">530 Login incorrect."} << "get"
                                   << false << true << "Login failed:\nLogin incorrect." << QByteArray() << qint64(-1)
                                   << 5000;
    QTest::newRow("421 greeting") << QStringList {">421 Too many users"} << "get" << false << true << "Too many users"
                                  << QByteArray() << qint64(-1) << 5000;
    // Uploads of the 40000-byte pattern; a refused ALLO is not an error.
    QTest::newRow("upload from a device")
        << login + putSteps() << "put" << false << false << QString() << payload << qint64(payload.size()) << 5000;
    QTest::newRow("upload, ALLO refused") << login + putSteps(">500 ALLO not understood") << "put" << false << false
                                          << QString() << payload << qint64(payload.size()) << 5000;
    // A local file goes to the socket by another way than other devices.
    QTest::newRow("upload from a file") << login + putSteps() << "putfile" << false << false << QString() << payload
                                        << qint64(payload.size()) << 5000;
    QTest::newRow("upload of an empty file")
        << login + putSteps() << "putfile" << false << false << QString() << QByteArray() << qint64(0) << 5000;
    QTest::newRow("upload of bytes") << login + putSteps() << "putdata" << false << false << QString() << payload
                                     << qint64(payload.size()) << 5000;
    QTest::newRow("upload of nothing") << login + putSteps() << "putempty" << false << false << QString()
                                       << QByteArray() << qint64(0) << 5000;
    // The server's size tells a cut-off download from a whole one, whatever the completion reply says.
    QTest::newRow("download cut short, then 226")
        << login + replaced(get, ">213 5", {">213 10000"}).mid(0, 9)
            + QStringList {"data 3000", "dclose", ">226 Transfer complete"}
        << "get" << false << true << "closed before the whole file arrived" << QByteArray() << qint64(-1) << 5000;
    // The server aborts the data connection 10 ms into a 32 MiB upload, and the 226 that follows
    // must not make it look complete; this row takes the device path, the next one the local-file
    // path.
    QTest::newRow("upload cut short, then 226")
        << login + putSteps().mid(0, 9) + QStringList {"wait 10", "dabort", ">226 Transfer complete"} << "putbig"
        << false << true << "closed before the whole file was sent" << QByteArray() << qint64(-1) << 5000;
    QTest::newRow("upload from a file cut short, then 226")
        << login + putSteps().mid(0, 9) + QStringList {"wait 10", "dabort", ">226 Transfer complete"} << "putbigfile"
        << false << true << "closed before the whole file was sent" << QByteArray() << qint64(-1) << 5000;
    // mid(0, 8) ends the script at STOR f, so the 553 answers STOR directly.
    QTest::newRow("upload refused") << login + putSteps().mid(0, 8) + QStringList {">553 Could not create file."}
                                    << "put" << false << true << "Uploading file failed:\nCould not create file."
                                    << QByteArray() << qint64(-1) << 5000;
}

void TestQFtp::scenarios()
{
    QFETCH(QStringList, script);
    QFETCH(QString, op);
    QFETCH(bool, ipv6);
    QFETCH(bool, expectError);
    QFETCH(QString, errorContains);
    QFETCH(QByteArray, expectData);
    QFETCH(qint64, lastTotal);
    QFETCH(int, timeoutMs);

    // IPv6 rows use ::1, and they skip when the fake server cannot listen there.
    FakeFtpServer server(script, ipv6 ? QHostAddress::LocalHostIPv6 : QHostAddress::LocalHost);
    if (!server.isListening())
        QSKIP("cannot listen on the loopback address of this family");

    QFtp ftp;
    ftp.setTimeout(timeoutMs);
    QSignalSpy done(&ftp, &QFtp::done);
    QSignalSpy progress(&ftp, &QFtp::dataTransferProgress);
    QSignalSpy finished(&ftp, &QFtp::commandFinished);

    QByteArray sink;
    QBuffer sinkDevice(&sink);
    sinkDevice.open(QIODevice::WriteOnly);
    // The expected data doubles as the upload source; sourceDevice reads from this array.
    QByteArray source = expectData;
    QBuffer sourceDevice(&source);
    QTemporaryFile sourceFile;
    // The file operations get a temporary file holding the data, or 32 MiB for putbigfile, rewound
    // so the upload starts at the beginning.
    if (op.endsWith(QLatin1String("file"))) {
        QVERIFY(sourceFile.open());
        QCOMPARE(sourceFile.write(op == QLatin1String("putbigfile") ? FakeFtpServer::pattern(32 << 20) : expectData),
            op == QLatin1String("putbigfile") ? qint64(32 << 20) : qint64(expectData.size()));
        QVERIFY(sourceFile.seek(0));
    }

    ftp.connectToHost(server.host(), server.port());
    ftp.login(QStringLiteral("u"), QStringLiteral("p"));
    // opId keeps the id of the transfer command, the last one queued; putdata and putempty hand
    // their bytes to put directly, with no device.
    int opId = -1;
    if (op == QLatin1String("get"))
        opId = ftp.get(QStringLiteral("f"), &sinkDevice);
    else if (op == QLatin1String("put"))
        opId = ftp.put(&sourceDevice, QStringLiteral("f"));
    else if (op == QLatin1String("putbig")) {
        // Replacing the array the buffer refers to gives the device 32 MiB to send.
        source = FakeFtpServer::pattern(32 << 20);
        opId = ftp.put(&sourceDevice, QStringLiteral("f"));
    } else if (op.endsWith(QLatin1String("file")))
        opId = ftp.put(&sourceFile, QStringLiteral("f"));
    else if (op == QLatin1String("putdata"))
        opId = ftp.put(expectData, QStringLiteral("f"));
    else
        opId = ftp.put(QByteArray(), QStringLiteral("f"));

    // The sink is copied when the transfer command finishes, so the check sees what had been
    // written by then and not what came later. The connection is made before the event loop runs,
    // so no finish can be missed.
    QByteArray atFinish;
    connect(&ftp, &QFtp::commandFinished, this, [&](int id, bool) {
        if (id == opId)
            atFinish = sink;
    });

    // There is one done for the whole queue; its flag and the last commandFinished flag must both
    // match the expected error.
    QVERIFY(done.wait(10000));
    QCOMPARE(done.count(), 1);
    // The fake server records any step that went other than scripted, and any such text fails the
    // row.
    QVERIFY2(server.failure().isEmpty(), qPrintable(server.failure()));
    QCOMPARE(done.first().at(0).toBool(), expectError);
    QCOMPARE(finished.last().at(1).toBool(), expectError);
    if (expectError) {
        QVERIFY2(ftp.errorString().contains(errorContains), qPrintable(ftp.errorString()));
        QVERIFY(ftp.error() != QFtp::NoError);
        return;
    }
    QCOMPARE(ftp.error(), QFtp::NoError);
    QCOMPARE(finished.last().at(0).toInt(), opId);
    // On success the whole script must have been used.
    QVERIFY(server.scriptDone());
    // Uploaded data is polled, since the server may still be reading after the client has
    // finished.
    if (op == QLatin1String("get"))
        QCOMPARE(atFinish, expectData);
    else
        QTRY_COMPARE(server.uploaded(), expectData);
    QVERIFY(!progress.isEmpty());
    // The final progress signal carries the bytes done and the total; the bytes done must equal
    // the data size.
    QCOMPARE(progress.last().at(1).toLongLong(), lastTotal);
    QCOMPARE(progress.last().at(0).toLongLong(), qint64(expectData.size()));
}

void TestQFtp::multiLineReply()
{
    FakeFtpServer server(
        {">220 fake", "<USER u", ">331 pw", "<PASS p", "=230-Welcome\r\n230-second line\r\n230 end\r\n"});
    QFtp ftp;
    // The protocol interpreter is a child of the QFtp object, and its rawFtpReply gives each
    // reply's code and text.
    auto* pi = ftp.findChild<QFtpPI*>();
    QVERIFY(pi);
    QSignalSpy replies(pi, &QFtpPI::rawFtpReply);
    QSignalSpy done(&ftp, &QFtp::done);
    ftp.connectToHost(server.host(), server.port());
    ftp.login(QStringLiteral("u"), QStringLiteral("p"));
    QVERIFY(done.wait(5000));
    QCOMPARE(done.first().at(0).toBool(), false);
    QCOMPARE(ftp.state(), QFtp::LoggedIn);
    QList<QList<QVariant>> with230;
    for (const auto& r : replies)
        if (r.at(0).toInt() == 230)
            with230 << r;
    // The three-line reply comes as one signal, its lines joined by CRLF and stripped of their
    // "230-" and "230 " prefixes.
    QCOMPARE(with230.size(), 1);
    QCOMPARE(with230.first().at(1).toString(), QStringLiteral("Welcome\r\nsecond line\r\nend"));
}

void TestQFtp::replyDecoding_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("text");
    // The raw step's bytes are percent-encoded. The first row is valid UTF-8; the second is not
    // and must be read as Latin-1.
    QTest::newRow("UTF-8") << "raw:230 Witaj %C5%81%C3%B3d%C5%BA%0D%0A"
                           << QString::fromUtf8("Witaj \xc5\x81\xc3\xb3"
                                                "d\xc5\xba");
    QTest::newRow("Latin-1 fallback") << "raw:230 Caf%E9 %FCber%0D%0A"
                                      << QString::fromUtf8("Caf\xc3\xa9 \xc3\xbc"
                                                           "ber");
}

void TestQFtp::replyDecoding()
{
    QFETCH(QString, reply);
    QFETCH(QString, text);
    FakeFtpServer server({">220 fake", "<USER u", ">331 pw", "<PASS p", reply});
    QFtp ftp;
    QSignalSpy replies(ftp.findChild<QFtpPI*>(), &QFtpPI::rawFtpReply);
    QSignalSpy done(&ftp, &QFtp::done);
    ftp.connectToHost(server.host(), server.port());
    ftp.login(QStringLiteral("u"), QStringLiteral("p"));
    QVERIFY(done.wait(5000));
    QCOMPARE(replies.last().at(0).toInt(), 230);
    // The last reply is the 230, and its text must decode as given.
    QCOMPARE(replies.last().at(1).toString(), text);
}

void TestQFtp::listing_data()
{
    QTest::addColumn<QStringList>("pieces"); // written on the data connection one after another
    QTest::addColumn<QStringList>("names");

    const QString a = QStringLiteral("-rw-r--r-- 1 ftp ftp 5 Jan 01  2024 a\r\n");
    const QString b = QStringLiteral("-rw-r--r-- 1 ftp ftp 5 Jan 01  2024 b\r\n");
    // The "total" line gives no entry, and a final line without its CRLF is still read; the d in
    // its mode makes "my media" a directory, which listing() checks.
    QTest::newRow("last line without its line end")
        << QStringList {"total 2\r\n-rw-r--r-- 1 ftp ftp 5 Jan 01  2024 config.ini\r\n",
               "drwxr-xr-x 2 ftp ftp 4096 Jan 01  2024 my media"}
        << QStringList {"config.ini", "my media"};
    // A 1 MiB line is skipped, and the lines around it survive.
    QTest::newRow("a 1 MiB line between good ones")
        << QStringList {a, "-rwxrwxrwx 1 u" + QString(1 << 20, QLatin1Char(' ')) + "x\r\n", b}
        << QStringList {"a", "b"};
    // The long line is 36 bytes of fields, 20000 name bytes and CRLF, 20038 in all, sent as 314
    // pieces of 64 bytes with a last piece of 6; only a and b come out.
    QStringList trickle {a};
    const QString longLine = "-rw-r--r-- 1 ftp ftp 5 Jan 01  2024 " + QString(20000, QLatin1Char('n')) + "\r\n";
    for (int i = 0; i < longLine.size(); i += 64)
        trickle << longLine.mid(i, 64);
    trickle << b;
    QTest::newRow("a long line in small pieces") << trickle << QStringList {"a", "b"};
    // Without its CRLF, the overlong line at the end is dropped too.
    QTest::newRow("a long last line without its line end")
        << QStringList {a, longLine.left(longLine.size() - 2)} << QStringList {"a"};
    const QString head = QStringLiteral("-rw-r--r-- 1 ftp ftp 5 Jan 01  2024 ");
    // head is 36 characters, so this line is exactly MaxListLineLength characters counting its
    // CRLF; it must be kept whole even though it is split at 5000.
    const QString longest = head + QString(QFtpDTP::MaxListLineLength - head.size() - 2, QLatin1Char('m')) + "\r\n";
    QTest::newRow("the longest line, in two pieces") << QStringList {longest.left(5000), longest.mid(5000),
        b} << QStringList {QString(QFtpDTP::MaxListLineLength - head.size() - 2, QLatin1Char('m')), "b"};
}

void TestQFtp::listing()
{
    QFETCH(QStringList, pieces);
    QFETCH(QStringList, names);
    // Listings are fetched in ASCII mode, so TYPE A is expected.
    QStringList script
        = loginSteps() + QStringList {"<TYPE A", ">200 ok", "<PASV", "pasv", "accept", "<LIST", ">150 Here it comes"};
    for (const QString& piece : pieces)
        script << "data:" + piece;
    script << "dclose"
           << ">226 Directory send OK.";
    FakeFtpServer server(script);
    QFtp ftp;
    QSignalSpy entries(&ftp, &QFtp::listInfo);
    QSignalSpy done(&ftp, &QFtp::done);
    ftp.connectToHost(server.host(), server.port());
    ftp.login(QStringLiteral("u"), QStringLiteral("p"));
    ftp.list();
    QVERIFY(done.wait(10000));
    QCOMPARE(done.first().at(0).toBool(), false);
    QStringList got;
    for (const auto& e : entries)
        got << e.at(0).value<QUrlInfo>().name();
    QCOMPARE(got, names);
    // Entry 1 is "my media", the second line of the first row.
    if (names.contains(QStringLiteral("my media")))
        QVERIFY(entries.at(1).at(0).value<QUrlInfo>().isDir());
}

void TestQFtp::abortDuringDownload_data()
{
    QTest::addColumn<QString>("abortReply");
    QTest::newRow("426 then 226") << ">226 ABOR command successful";
    QTest::newRow("426 then 225") << ">225 ABOR command successful";
}

void TestQFtp::abortDuringDownload()
{
    QFETCH(QString, abortReply);
    // A second download of g that returns "world": " f" becomes " g" in the SIZE and RETR steps.
    QStringList second = getSteps().replaceInStrings(QStringLiteral(" f"), QStringLiteral(" g"));
    second.replaceInStrings(QStringLiteral("data:hello"), QStringLiteral("data:world"));
    // The first download gets 2000 bytes, and then the client must send ABOR; the server answers
    // 426 and then the row's 226 or 225.
    FakeFtpServer server(loginSteps() + getSteps().mid(0, 9)
        + QStringList {"data 2000", "<ABOR", ">426 Connection closed; transfer aborted", abortReply} + second);
    QFtp ftp;
    ftp.setTimeout(5000);
    QByteArray first, again;
    QBuffer firstDevice(&first), againDevice(&again);
    firstDevice.open(QIODevice::WriteOnly);
    againDevice.open(QIODevice::WriteOnly);
    QSignalSpy finished(&ftp, &QFtp::commandFinished);
    ftp.connectToHost(server.host(), server.port());
    ftp.login(QStringLiteral("u"), QStringLiteral("p"));
    const int getId = ftp.get(QStringLiteral("f"), &firstDevice);
    // Aborts on the first progress that carries data, and only while the get is the current
    // command.
    connect(&ftp, &QFtp::dataTransferProgress, this, [&](qint64 done, qint64) {
        if (done > 0 && ftp.currentId() == getId)
            ftp.abort();
    });
    QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty() && finished.last().at(0).toInt() == getId, 5000);
    // The aborted get finishes with its error flag set.
    QCOMPARE(finished.last().at(1).toBool(), true);

    // The abort's second reply must not be taken for the next command's.
    const int nextId = ftp.get(QStringLiteral("g"), &againDevice);
    // This passes only if both abort replies were used up before g's replies, and g's data arrived
    // whole.
    QTRY_VERIFY_WITH_TIMEOUT(finished.last().at(0).toInt() == nextId, 5000);
    QVERIFY2(server.failure().isEmpty(), qPrintable(server.failure()));
    QCOMPARE(finished.last().at(1).toBool(), false);
    QCOMPARE(again, QByteArray("world"));
}

void TestQFtp::localWriteFailure()
{
    QStringList second = getSteps().replaceInStrings(QStringLiteral(" f"), QStringLiteral(" g"));
    // After 100000 bytes of data the script expects ABOR, so the client must abort on its own once
    // the local write fails.
    FakeFtpServer server(loginSteps() + getSteps().mid(0, 9)
        + QStringList {"data 100000", "<ABOR", ">426 Connection closed; transfer aborted",
            ">226 ABOR command successful"}
        + second);
    QFtp ftp;
    ftp.setTimeout(5000);
    // Room for only 1000 bytes, far less than the 100000 sent.
    FullDevice full(1000);
    QByteArray again;
    QBuffer againDevice(&again);
    againDevice.open(QIODevice::WriteOnly);
    QSignalSpy finished(&ftp, &QFtp::commandFinished);
    ftp.connectToHost(server.host(), server.port());
    ftp.login(QStringLiteral("u"), QStringLiteral("p"));
    const int getId = ftp.get(QStringLiteral("f"), &full);
    QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty() && finished.last().at(0).toInt() == getId, 5000);
    QCOMPARE(finished.last().at(1).toBool(), true);
    // The device's error text is passed on in the error string.
    QVERIFY2(ftp.errorString().contains(QStringLiteral("No space left on device")), qPrintable(ftp.errorString()));

    const int nextId = ftp.get(QStringLiteral("g"), &againDevice);
    QTRY_VERIFY_WITH_TIMEOUT(finished.last().at(0).toInt() == nextId, 5000);
    QVERIFY2(server.failure().isEmpty(), qPrintable(server.failure()));
    QCOMPARE(finished.last().at(1).toBool(), false);
    // The next download works over the same control connection.
    QCOMPARE(again, QByteArray("hello"));
}

// A write that fails on the data socket (EPIPE) ends the upload of a local file as the close of the
// connection does.
void TestQFtp::uploadSocketFailsMidFile()
{
    // After the 150, the server reads the data until the connection closes, then answers 226.
    FakeFtpServer server(loginSteps() + putSteps().mid(0, 9) + QStringList {"dread", ">226 Transfer complete"});
    QTemporaryFile file;
    QVERIFY(file.open());
    // 64 MiB keeps the upload going well past the first progress signal.
    QVERIFY(file.resize(64 << 20));
    QFtp ftp;
    ftp.setTimeout(5000);
    QSignalSpy finished(&ftp, &QFtp::commandFinished);
    ftp.connectToHost(server.host(), server.port());
    ftp.login(QStringLiteral("u"), QStringLiteral("p"));
    const int putId = ftp.put(&file, QStringLiteral("f"));
    bool shut = false;
    // On the first progress with data, the write side of the data socket is shut once, and shut
    // records that it happened.
    connect(&ftp, &QFtp::dataTransferProgress, this, [&](qint64 done, qint64) {
        if (done == 0 || shut)
            return;
        // The data socket is found as a QTcpSocket child of the interpreter's data transfer part.
        const auto* data = ftp.findChild<QFtpPI*>()->dtp.findChild<QTcpSocket*>();
        shut = data && ::shutdown(int(data->socketDescriptor()), SHUT_WR) == 0;
    });
    QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty() && finished.last().at(0).toInt() == putId, 10000);
    QVERIFY(shut);
    QCOMPARE(finished.last().at(1).toBool(), true);
    // The upload ends with the same text as when the data connection is closed.
    QVERIFY2(ftp.errorString().contains(QStringLiteral("closed before the whole file was sent")),
        qPrintable(ftp.errorString()));
    QVERIFY2(server.failure().isEmpty(), qPrintable(server.failure()));
}

void TestQFtp::uploadedFileShrinks_data()
{
    QTest::addColumn<bool>("fromFile");
    QTest::newRow("local file") << true;
    QTest::newRow("other device") << false;
}

// A source cut down while it is sent must fail the upload, not end it early as a whole file.
void TestQFtp::uploadedFileShrinks()
{
    QFETCH(bool, fromFile);
    // After the 150 the script expects ABOR and answers 426 and 226, so the client must abort
    // instead of finishing.
    FakeFtpServer server(loginSteps() + putSteps().mid(0, 8)
        + QStringList {">150 Ok to send data", "<ABOR", ">426 Connection closed; transfer aborted",
            ">226 ABOR command successful"});
    QTemporaryFile file;
    QVERIFY(file.open());
    QVERIFY(file.resize(64 << 20));
    QByteArray bytes(64 << 20, 'x');
    QBuffer buffer(&bytes);
    // The same check runs for a local file and for a QBuffer, the two ways a source reaches the
    // socket.
    QIODevice* const source = fromFile ? static_cast<QIODevice*>(&file) : &buffer;
    QFtp ftp;
    ftp.setTimeout(5000);
    QSignalSpy finished(&ftp, &QFtp::commandFinished);
    ftp.connectToHost(server.host(), server.port());
    ftp.login(QStringLiteral("u"), QStringLiteral("p"));
    const int putId = ftp.put(source, QStringLiteral("f"));
    bool cut = false;
    // Once data has been sent, the source is cut to 4096 bytes: the file by resize, the buffer's
    // array by truncate.
    connect(&ftp, &QFtp::dataTransferProgress, this, [&](qint64 done, qint64) {
        if (done > 0 && !cut) {
            cut = true;
            if (fromFile)
                QVERIFY(file.resize(4096));
            else
                bytes.truncate(4096);
        }
    });
    QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty() && finished.last().at(0).toInt() == putId, 10000);
    QVERIFY(cut);
    QCOMPARE(finished.last().at(1).toBool(), true);
    // The error must say the source got shorter.
    QVERIFY2(ftp.errorString().contains(QStringLiteral("shorter")), qPrintable(ftp.errorString()));
    // Polls until the server has seen the ABOR and the rest of its script.
    QTRY_VERIFY2_WITH_TIMEOUT(server.failure().isEmpty() && server.scriptDone(), qPrintable(server.failure()), 5000);
}

void TestQFtp::idsIncreaseAcrossObjects()
{
    QFtp a, b, c;
    QList<int> ids;
    // Six commands queued on three objects get consecutive ids, so the counter is shared by all
    // QFtp objects and starts at 1 or more.
    ids << a.connectToHost(QStringLiteral("127.0.0.1"), 1) << b.login() << c.close() << a.get(QStringLiteral("x"))
        << b.put(QByteArray("y"), QStringLiteral("y")) << c.list();
    for (int i = 1; i < ids.size(); ++i)
        QCOMPARE(ids.at(i), ids.at(i - 1) + 1);
    QVERIFY(ids.first() >= 1);
}

void TestQFtp::polishErrorTexts()
{
    QTranslator polish;
    // The translation is loaded from the :/translations resources and installed before the error
    // arises.
    QVERIFY(polish.load(QStringLiteral("polish.qm"), QStringLiteral(":/translations")));
    QCoreApplication::installTranslator(&polish);
    FakeFtpServer server({">220 fake", "<USER u", ">331 pw", "<PASS p", ">530 Login incorrect."});
    QFtp ftp;
    QSignalSpy done(&ftp, &QFtp::done);
    ftp.connectToHost(server.host(), server.port());
    ftp.login(QStringLiteral("u"), QStringLiteral("p"));
    QVERIFY(done.wait(5000));
    // The translator is removed again so later tests see untranslated texts.
    QCoreApplication::removeTranslator(&polish);
    // Only the client's prefix is translated; the server's reply after it stays as sent.
    QCOMPARE(ftp.errorString(), QString::fromUtf8("Logowanie nie powiod\xc5\x82o si\xc4\x99:\nLogin incorrect."));
}

// The moc include is needed because TestQFtp is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestQFtp)
#include "tst_qftp.moc"
