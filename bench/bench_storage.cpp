// Writes a set of media to a labelled medium with the Copier, against cp of the same files to a second
// medium, then writes again with nothing changed. Needs root (private mount namespace, tmpfs media).
//   bench_storage [files=20] [total MiB=1024] [rounds=5]
#include "basetypes.h"
#include "copier.h"
#include "testmedium.h"
#include "usbstickmanager.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QThread>
#include <QTimer>

#include <cstdio>

namespace {

// Times one Copier run: the copy is requested by a queued call, and a local event loop waits for
// endTask. Copy failures are only printed and do not end the wait.
double runCopier(Copier* copier, const QString& dest, const QFileInfoList& files)
{
    QEventLoop loop;
    QObject::connect(copier, &Copier::endTask, &loop, &QEventLoop::quit);
    QObject::connect(copier, &Copier::copyFailed, [](QString name, QString error) {
        std::fprintf(stderr, "copier failed: %s: %s\n", qPrintable(name), qPrintable(error));
    });
    QElapsedTimer timer;
    timer.start();
    // Queued, so the call runs on the copier's own thread; the timer was started first, so the
    // queuing delay is counted.
    QMetaObject::invokeMethod(
        copier, "copyFiles", Qt::QueuedConnection, Q_ARG(QString, dest), Q_ARG(QFileInfoList, files));
    loop.exec();
    // Drops every connection from the copier, the failure printer included, so that the next call
    // does not print each failure twice.
    QObject::disconnect(copier, nullptr, nullptr, nullptr);
    return timer.nsecsElapsed() / 1e9;
}

// Times one cp process that copies every file in a single call; a non-zero exit only prints cp's
// error, and the time is still returned.
double runCp(const QString& dest, const QFileInfoList& files)
{
    QStringList args;
    for (const QFileInfo& f : files)
        args << f.filePath();
    // The trailing slash makes cp treat dest as a directory.
    args << dest + QLatin1Char('/');
    QElapsedTimer timer;
    timer.start();
    QProcess cp;
    cp.start(QStringLiteral("cp"), args);
    // -1 waits with no time limit.
    cp.waitForFinished(-1);
    const double s = timer.nsecsElapsed() / 1e9;
    if (cp.exitCode() != 0)
        std::fprintf(stderr, "cp failed: %s\n", cp.readAllStandardError().constData());
    return s;
}

// Removes the regular and hidden files at the top level of root; subdirectories stay.
void clear(const QString& root)
{
    QDir dir(root);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden))
        dir.remove(name);
}

} // namespace

int main(int argc, char** argv)
{
    TestMedium::enterPrivateNamespace();
    QCoreApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& msg) {
        if (type != QtDebugMsg)
            std::fprintf(stderr, "%s\n", qPrintable(msg));
    });
    BaseTypes::registerMetaTypes();
    if (!TestMedium::available()) {
        std::printf("bench_storage: %s\n", qPrintable(TestMedium::unavailableReason()));
        return 2;
    }
    // A missing argument takes its default, and text that is not a number parses to 0.
    const int fileCount = argc > 1 ? QByteArray(argv[1]).toInt() : 20;
    const qint64 totalMiB = argc > 2 ? QByteArray(argv[2]).toLongLong() : 1024;
    const int rounds = argc > 3 ? QByteArray(argv[3]).toInt() : 5;
    // MiB to bytes: 1024 << 20 = 1073741824. Each medium gets an eighth more plus 16 MiB, so 1024
    // + 128 + 16 = 1168 MiB with the defaults.
    const qint64 total = totalMiB << 20;
    const qint64 room = total + total / 8 + (16 << 20);

    const QString sources = TestMedium::mount(QStringLiteral("MEDIA"), room);
    const QString medium = TestMedium::mount(QStringLiteral("RY512"), room);
    const QString peer = TestMedium::mount(QStringLiteral("CPPEER"), room);
    if (sources.isEmpty() || medium.isEmpty() || peer.isEmpty()) {
        std::printf("bench_storage: cannot mount media\n");
        return 2;
    }

    // Sizes vary around the mean so that both small and large files are written.
    QFileInfoList playlist;
    const qint64 mean = total / fileCount;
    qint64 left = total;
    for (int i = 0; i < fileCount; ++i) {
        // The sizes cycle through 0.5, 0.75, 1, 1.25 and 1.5 times the mean. With 1024 MiB and 20
        // files (mean 51.2 MiB), files 0 to 18 take 18.5 means, and the last file takes the
        // remaining 1.5 means, about 76.8 MiB.
        qint64 size = i == fileCount - 1 ? left : mean / 2 + (mean * (i % 5)) / 4;
        // Keeps left from going below zero.
        size = qMin(size, left);
        left -= size;
        const QString path = QStringLiteral("%1/clip%2.mp4").arg(sources).arg(i, 2, 10, QLatin1Char('0'));
        // Each file is filled with its own byte ('a' for clip00, 'b' for clip01), so no two files
        // have the same content.
        if (!TestMedium::writeFile(path, size, static_cast<char>('a' + i))) {
            std::printf("bench_storage: cannot write sources\n");
            return 2;
        }
        playlist << QFileInfo(path);
    }

    QThread thread;
    thread.setObjectName(QStringLiteral("copierThread"));
    thread.start();
    auto* copier = new Copier;
    // The copier now lives on its own thread, so runCopier can reach it only by queued calls.
    copier->moveToThread(&thread);

    // Rounds run both programs back to back, in turns first, so that load on the shared machine falls on
    // both alike. Each round prints a raw line for bench/summarize.py: time and MiB/s, copier and cp.
    const double mib = double(total) / (1 << 20);
    const QString measure = QStringLiteral("usb_write_%1files_%2MiB").arg(fileCount).arg(totalMiB);
    for (int round = 0; round < rounds; ++round) {
        clear(medium);
        clear(peer);
        QFileInfoList copyList;
        QFileInfoList unused;
        // The Copier gets only what the comparison leaves to copy against the cleared medium,
        // while cp always gets the whole playlist.
        UsbStickManager::compareWithStorage(medium, playlist, &copyList, &unused);
        double copierSeconds = 0, cpSeconds = 0;
        // Even rounds run the Copier first, and odd rounds run cp first.
        if (round % 2 == 0) {
            copierSeconds = runCopier(copier, medium, copyList);
            cpSeconds = runCp(peer, playlist);
        } else {
            cpSeconds = runCp(peer, playlist);
            copierSeconds = runCopier(copier, medium, copyList);
        }
        // Each field line holds the measure, the round, the Copier value, the cp value and the
        // direction that counts as better.
        std::printf("RAW %s_s %d %.4f %.4f lower\n", qPrintable(measure), round, copierSeconds, cpSeconds);
        std::printf(
            "RAW %s_MiBps %d %.1f %.1f higher\n", qPrintable(measure), round, mib / copierSeconds, mib / cpSeconds);
        std::fflush(stdout);
    }
    // Only sizes are checked, and only those of the last round's copies.
    for (const QFileInfo& f : playlist) {
        const QString copied = medium + QLatin1Char('/') + f.fileName();
        if (QFileInfo(copied).size() != f.size())
            std::printf("bench_storage: %s differs on the medium\n", qPrintable(f.fileName()));
    }

    // Second write, nothing changed: the comparison must leave nothing to copy.
    QElapsedTimer timer;
    // The timer covers the comparison as well as the copy, so the figure is the whole unchanged
    // rewrite.
    timer.start();
    QFileInfoList copyList;
    QFileInfoList unused;
    UsbStickManager::compareWithStorage(medium, playlist, &copyList, &unused);
    runCopier(copier, medium, copyList);
    const double again = timer.nsecsElapsed() / 1e9;
    std::printf("NOTE usb_rewrite_unchanged_s %.3f s, %d files copied, %d unused (goal: 0 copied, under 1 s)\n", again,
        int(copyList.size()), int(unused.size()));

    // Deletion is handed to the copier's thread, and that thread is then stopped and joined before
    // the QThread object is destroyed at return.
    copier->deleteLater();
    thread.quit();
    thread.wait();
    TestMedium::reset();
    return 0;
}
