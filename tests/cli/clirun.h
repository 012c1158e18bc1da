#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

// Runs the rydeck-cli executable of this build and keeps what it printed. The event loop runs while it
// works, so emulated players and catchers in the test process keep going.
struct CliRun {
    int exitCode = -1;
    bool finished = false; // false: it crashed or had to be killed
    QByteArray out;
    QByteArray err;
    qint64 elapsedMs = 0;

    QString outText() const { return QString::fromUtf8(out); }
    QString errText() const { return QString::fromUtf8(err); }
    // Standard output as one JSON object; empty when it is not one.
    QJsonObject json() const;
    // For QVERIFY2: the exit status and both outputs.
    QByteArray describe() const;

    static CliRun run(const QStringList& arguments, int timeoutMs = 120000);
};
