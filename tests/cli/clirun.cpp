/*
 * Starts the command-line tool built with these tests as a child process, waits in a local event
 * loop until it finishes, fails to start or runs past the time limit, then gathers its exit status
 * and both outputs into a CliRun. Because the loop runs in this thread, objects in the test
 * process keep handling their events while the tool works.
 */
#include "clirun.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QProcess>
#include <QTimer>

QJsonObject CliRun::json() const
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(out, &error);
    // A parse error, or a document whose top level is not an object, gives an empty object.
    return error.error == QJsonParseError::NoError && document.isObject() ? document.object() : QJsonObject();
}

QByteArray CliRun::describe() const
{
    return "exit " + QByteArray::number(exitCode) + (finished ? "" : " (did not finish)") + " after "
        + QByteArray::number(elapsedMs) + " ms\n--- stdout\n" + out + "--- stderr\n" + err;
}

CliRun CliRun::run(const QStringList& arguments, int timeoutMs)
{
    CliRun result;
    QProcess process;
    QEventLoop loop;
    QObject::connect(&process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), &loop, &QEventLoop::quit);
    // Only FailedToStart ends the wait here; for other errors the wait ends on finished or on the
    // time limit.
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&loop](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            loop.quit();
    });
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    clock.start();
    process.start(QStringLiteral(RYDECK_CLI_PATH), arguments);
    // The limit is counted from the start of the process.
    limit.start(timeoutMs);
    loop.exec();
    result.elapsedMs = clock.elapsed();
    // A process still running means the time limit ended the loop: it is killed, and finished
    // stays false and exitCode stays -1.
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(5000);
    } else {
        // A crash also counts as not finished, even though an exit code is still recorded.
        result.finished = process.exitStatus() == QProcess::NormalExit;
        result.exitCode = process.exitCode();
    }
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}
