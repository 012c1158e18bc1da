/*
 * Drives QFtpPI against a FakeFtpServer that plays a fixed script, and checks what it emits as one
 * text line per signal. recordInterpreter hooks four signals into a SignalRecorder, and endings
 * counts the finished and error lines, so a test can wait until exactly one batch of work has
 * ended. greeting covers the server's first reply after connectToHost. replies first gets through
 * a 220 greeting, clears the recorder, then sends a batch of commands. It compares the signals,
 * the commands the server received, the total in pi.dtp and whether a later NOOP still gets its
 * own answer.
 */
#include "fakeftpserver.h"
#include "qftppi.h"
#include "signalrecorder.h"

#include <QtTest>

namespace {

// What the interpreter reports, one line a signal: "state 3", "reply 200 ok", "finished ok", "error 1 text".
void recordInterpreter(SignalRecorder* rec, QFtpPI* pi)
{
    rec->record(pi, &QFtpPI::connectState, [](int state) { return QStringLiteral("state %1").arg(state); });
    rec->record(pi, &QFtpPI::rawFtpReply,
        [](int code, const QString& text) { return QStringLiteral("reply %1 %2").arg(code).arg(text); });
    rec->record(pi, &QFtpPI::finished, [](const QString& text) { return QStringLiteral("finished ") + text; });
    // qOverload picks the (int, const QString&) form of error so the lambda's two parameters match
    // it.
    rec->record(pi, qOverload<int, const QString&>(&QFtpPI::error),
        [](int code, const QString& text) { return QStringLiteral("error %1 %2").arg(code).arg(text); });
}

int endings(const SignalRecorder& rec)
{
    int n = 0;
    for (const QString& line : rec.lines())
        if (line.startsWith(QLatin1String("finished ")) || line.startsWith(QLatin1String("error ")))
            ++n;
    return n;
}

// The data rows keep commands bare so the same strings can be compared with server.commands(), and
// only what goes to the interpreter gets the CRLF: "TYPE I" becomes "TYPE I\r\n".
QStringList withLineEnds(const QStringList& commands)
{
    QStringList lines;
    for (const QString& c : commands)
        lines << c + QStringLiteral("\r\n");
    return lines;
}

} // namespace

// The control connection's reply handling, fed raw reply lines by a scripted server.
class TestQFtpPI : public QObject {
    Q_OBJECT
private slots:
    void greeting_data();
    void greeting();
    void replies_data();
    void replies();
};

void TestQFtpPI::greeting_data()
{
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<QStringList>("expected");

    // These three states come before any outcome of the greeting. A failed greeting then adds
    // "state 0" ahead of its error line.
    const QStringList connecting {"state 1", "state 2", "state 3"};
    QTest::newRow("220") << QStringList {">220 ready"}
                         << connecting + QStringList {"finished Connected to host 127.0.0.1"};
    // A 120 does not end the connect; only the 220 after it produces the finished line.
    QTest::newRow("120, then 220") << QStringList {">120 in a minute", ">220 ready"}
                                   << connecting + QStringList {"finished Connected to host 127.0.0.1"};
    QTest::newRow("multi-line 220") << QStringList {"=220-Welcome\r\n220-to the player\r\n220 ready\r\n"}
                                    << connecting + QStringList {"finished Connected to host 127.0.0.1"};
    // 421 and 530 both drop to state 0 but report different error codes, 1 and 3.
    QTest::newRow("421") << QStringList {">421 Too many users"}
                         << connecting + QStringList {"state 0", "error 1 Too many users"};
    QTest::newRow("530") << QStringList {">530 Not allowed"}
                         << connecting + QStringList {"state 0", "error 3 Not allowed"};
    QTest::newRow("no code") << QStringList {">hello"}
                             << connecting + QStringList {"state 0", "error 1 Invalid reply from the server: hello"};
}

void TestQFtpPI::greeting()
{
    QFETCH(QStringList, script);
    QFETCH(QStringList, expected);
    FakeFtpServer server(script);
    QFtpPI pi;
    SignalRecorder rec;
    recordInterpreter(&rec, &pi);
    pi.connectToHost(server.host(), server.port());
    QTRY_COMPARE(endings(rec), 1);
    QCOMPARE(rec.lines(), expected);
    QVERIFY2(server.failure().isEmpty(), qPrintable(server.failure()));
}

void TestQFtpPI::replies_data()
{
    QTest::addColumn<QStringList>("commands"); // handed to the interpreter at once
    QTest::addColumn<QStringList>("script"); // after the greeting
    QTest::addColumn<QStringList>("expected"); // signals until the commands end
    QTest::addColumn<QStringList>("sent"); // what reached the server
    QTest::addColumn<qint64>("total"); // the data-transfer total afterwards
    QTest::addColumn<bool>("usable"); // a NOOP afterwards is answered as its own

    // A 200 gives one reply line and one finished line carrying the same text.
    QTest::newRow("2xx completes") << QStringList {"TYPE I"} << QStringList {"<TYPE I", ">200 Type set"}
                                   << QStringList {"reply 200 Type set", "finished Type set"} << QStringList {"TYPE I"}
                                   << qint64(0) << true;
    // The 331 makes the interpreter send the next queued line. "state 4" shows up only after the
    // 230.
    QTest::newRow("3xx sends the next line")
        << QStringList {"USER u", "PASS p"} << QStringList {"<USER u", ">331 Password required", "<PASS p", ">230 In"}
        << QStringList {"reply 331 Password required", "reply 230 In", "state 4", "finished In"}
        << QStringList {"USER u", "PASS p"} << qint64(0) << true;
    // The sent column holds only "USER u": a 230 to USER ends the batch without sending PASS.
    QTest::newRow("230 to USER drops PASS")
        << QStringList {"USER u", "PASS p"} << QStringList {"<USER u", ">230 No password needed"}
        << QStringList {"reply 230 No password needed", "state 4", "finished No password needed"}
        << QStringList {"USER u"} << qint64(0) << true;
    // The 150 is reported but does not end the batch; the test waits through the 50 pause for the
    // 257.
    QTest::newRow("1xx waits for the final reply")
        << QStringList {"MKD d"} << QStringList {"<MKD d", ">150 Working", "wait 50", ">257 Made"}
        << QStringList {"reply 150 Working", "reply 257 Made", "finished Made"} << QStringList {"MKD d"} << qint64(0)
        << true;
    // The continuation lines are joined with \r\n. A leading "211-" or "211 " is stripped, while "
    // EPSV" is kept as sent: "211-UTF8" becomes "UTF8" and "211 End" becomes "End".
    QTest::newRow("multi-line reply is one reply")
        << QStringList {"FEAT"} << QStringList {"<FEAT", "=211-Features:\r\n EPSV\r\n211-UTF8\r\n211 End\r\n"}
        << QStringList {"reply 211 Features:\r\n EPSV\r\nUTF8\r\nEnd", "finished Features:\r\n EPSV\r\nUTF8\r\nEnd"}
        << QStringList {"FEAT"} << qint64(0) << true;
    // NOOP is never sent after the 550, yet the follow-up NOOP still works, so the dropped line
    // leaves nothing queued.
    QTest::newRow("5xx fails and drops the rest")
        << QStringList {"DELE f", "NOOP"} << QStringList {"<DELE f", ">550 No such file"}
        << QStringList {"reply 550 No such file", "error 1 No such file"} << QStringList {"DELE f"} << qint64(0)
        << true;
    QTest::newRow("4xx fails") << QStringList {"RETR f"} << QStringList {"<RETR f", ">450 Busy"}
                               << QStringList {"reply 450 Busy", "error 1 Busy"} << QStringList {"RETR f"} << qint64(0)
                               << true;
    // A 202 counts as an error here, while the ALLO row below accepts the same code and carries
    // on.
    QTest::newRow("202 is a refusal") << QStringList {"SITE X"} << QStringList {"<SITE X", ">202 Not implemented"}
                                      << QStringList {"reply 202 Not implemented", "error 1 Not implemented"}
                                      << QStringList {"SITE X"} << qint64(0) << true;
    QTest::newRow("ALLO refused, the next line goes out")
        << QStringList {"ALLO 5", "TYPE I"} << QStringList {"<ALLO 5", ">202 Not needed", "<TYPE I", ">200 Type set"}
        << QStringList {"reply 202 Not needed", "reply 200 Type set", "finished Type set"}
        << QStringList {"ALLO 5", "TYPE I"} << qint64(0) << true;
    // Only a 213 answering SIZE sets the total, 1234 here. The STAT row gets the same reply and
    // leaves 0.
    QTest::newRow("213 to SIZE is the total")
        << QStringList {"SIZE f"} << QStringList {"<SIZE f", ">213 1234"}
        << QStringList {"reply 213 1234", "finished 1234"} << QStringList {"SIZE f"} << qint64(1234) << true;
    QTest::newRow("213 to another command is no size")
        << QStringList {"STAT f"} << QStringList {"<STAT f", ">213 1234"}
        << QStringList {"reply 213 1234", "finished 1234"} << QStringList {"STAT f"} << qint64(0) << true;
    // The total ends at 0 even though the first SIZE reported 999, because the refused second SIZE
    // clears it.
    QTest::newRow("SIZE refused: total unknown, the next line goes out")
        << QStringList {"SIZE f", "SIZE g", "TYPE I"}
        << QStringList {"<SIZE f", ">213 999", "<SIZE g", ">550 Could not get file size", "<TYPE I", ">200 Type set"}
        << QStringList {"reply 213 999", "reply 550 Could not get file size", "reply 200 Type set", "finished Type set"}
        << QStringList {"SIZE f", "SIZE g", "TYPE I"} << qint64(0) << true;
    // After the 500 the interpreter sends PASV itself. "(1,2,3)" has too few numbers to use, which
    // gives the error line.
    QTest::newRow("EPSV refused: PASV instead")
        << QStringList {"EPSV"} << QStringList {"<EPSV", ">500 Unknown command", "<PASV", ">227 Mode (1,2,3)"}
        << QStringList {"reply 500 Unknown command", "reply 227 Mode (1,2,3)",
               "error 1 Passive mode reply not understood: Mode (1,2,3)"}
        << QStringList {"EPSV", "PASV"} << qint64(0) << true;
    // The server records the fallback as a bare "PORT".
    QTest::newRow("EPRT refused: PORT instead")
        << QStringList {"EPRT |1|127.0.0.1|5000|"} << QStringList {"<EPRT", ">502 Not here", "<PORT", ">200 Port set"}
        << QStringList {"reply 502 Not here", "reply 200 Port set", "finished Port set"}
        << QStringList {"EPRT |1|127.0.0.1|5000|", "PORT"} << qint64(0) << true;
    // 300 cannot be one byte of an address or port, so the reply is rejected after being reported.
    QTest::newRow("227 with a number over 255")
        << QStringList {"PASV"} << QStringList {"<PASV", ">227 Entering Passive Mode (127,0,0,1,300,1)"}
        << QStringList {"reply 227 Entering Passive Mode (127,0,0,1,300,1)",
               "error 1 Passive mode reply has a number out of range: Entering Passive Mode (127,0,0,1,300,1)"}
        << QStringList {"PASV"} << qint64(0) << true;
    // Without a parenthesis the 229 is treated as a plain completion.
    QTest::newRow("229 without a parenthesis is not acted on")
        << QStringList {"EPSV"} << QStringList {"<EPSV", ">229 Extended mode"}
        << QStringList {"reply 229 Extended mode", "finished Extended mode"} << QStringList {"EPSV"} << qint64(0)
        << true;
    QTest::newRow("229 with port 0") << QStringList {"EPSV"} << QStringList {"<EPSV", ">229 Extended mode (|||0|)"}
                                     << QStringList {"reply 229 Extended mode (|||0|)",
                                            "error 1 Passive mode reply not understood: Extended mode (|||0|)"}
                                     << QStringList {"EPSV"} << qint64(0) << true;
    QTest::newRow("229 with a port too large")
        << QStringList {"EPSV"} << QStringList {"<EPSV", ">229 Extended mode (!!!70000!)"}
        << QStringList {"reply 229 Extended mode (!!!70000!)",
               "error 1 Passive mode reply not understood: Extended mode (!!!70000!)"}
        << QStringList {"EPSV"} << qint64(0) << true;
    // The second 200 arrives after the batch finished and is not reported. The follow-up NOOP gets
    // "Still here", not "Unasked", so the stray reply was not kept.
    QTest::newRow("a reply while idle is ignored")
        << QStringList {"NOOP"} << QStringList {"<NOOP", "=200 Fine\r\n200 Unasked\r\n"}
        << QStringList {"reply 200 Fine", "finished Fine"} << QStringList {"NOOP"} << qint64(0) << true;
    // No reply line is emitted before "state 0"; usable is false because the connection is gone.
    QTest::newRow("421 closes") << QStringList {"TYPE I"} << QStringList {"<TYPE I", ">421 Service closing"}
                                << QStringList {"state 0", "error 1 Service closing"} << QStringList {"TYPE I"}
                                << qint64(0) << false;
    // 260 falls outside the accepted reply codes and closes the connection like an unreadable
    // line.
    QTest::newRow("code out of range closes")
        << QStringList {"TYPE I"} << QStringList {"<TYPE I", ">260 Odd"}
        << QStringList {"state 0", "error 1 Invalid reply from the server: 260 Odd"} << QStringList {"TYPE I"}
        << qint64(0) << false;
    // "20" is shorter than a three-digit code.
    QTest::newRow("line too short closes") << QStringList {"TYPE I"} << QStringList {"<TYPE I", ">20"}
                                           << QStringList {"state 0", "error 1 Invalid reply from the server: 20"}
                                           << QStringList {"TYPE I"} << qint64(0) << false;
}

void TestQFtpPI::replies()
{
    QFETCH(QStringList, commands);
    QFETCH(QStringList, script);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, sent);
    QFETCH(qint64, total);
    QFETCH(bool, usable);

    const QStringList noop {"<NOOP", ">200 Still here"};
    // The NOOP exchange is added only for rows that keep the connection, so the server expects it
    // exactly where the test sends it.
    FakeFtpServer server(QStringList {">220 ready"} + script + (usable ? noop : QStringList()));
    QFtpPI pi;
    pi.setTimeout(5000);
    SignalRecorder rec;
    recordInterpreter(&rec, &pi);
    pi.connectToHost(server.host(), server.port());
    QTRY_COMPARE(endings(rec), 1);
    // The batch must not start until the greeting has finished. Clearing makes expected begin at
    // the batch's first signal.
    QCOMPARE(rec.lines().last(), QStringLiteral("finished Connected to host 127.0.0.1"));
    rec.clear();

    // All commands are handed over at once; the interpreter decides from each reply whether to
    // send the next.
    QVERIFY(pi.sendCommands(withLineEnds(commands)));
    QTRY_COMPARE(endings(rec), 1);
    QCOMPARE(rec.lines(), expected);
    // Checked after every row, so a stale total from an earlier reply would show up here.
    QCOMPARE(pi.dtp.bytesTotal(), total);
    if (usable) {
        // Back to idle, with nothing left over from the commands before.
        rec.clear();
        QVERIFY(pi.sendCommand(QStringLiteral("NOOP\r\n")));
        QTRY_COMPARE(endings(rec), 1);
        QCOMPARE(rec.lines(), (QStringList {"reply 200 Still here", "finished Still here"}));
        // The NOOP is added to sent so the final comparison covers every command in order.
        sent << QStringLiteral("NOOP");
    } else {
        QVERIFY(!pi.isConnected());
    }
    QVERIFY2(server.failure().isEmpty(), qPrintable(server.failure()));
    // server.commands() holds what the server actually received, so dropped lines such as PASS or
    // NOOP show up as missing entries here.
    QCOMPARE(server.commands(), sent);
}

QTEST_GUILESS_MAIN(TestQFtpPI)
#include "tst_qftppi.moc"
