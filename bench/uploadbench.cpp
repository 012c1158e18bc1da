// One configuration with 20 media files (1 GiB in all) uploaded to one emulated player through the
// connection manager, against curl putting the same files to the same player in the same run.
// Run inside the test network: bench/upload.sh.
#include "baseservices.h"
#include "basetypes.h"
#include "configfileslist.h"
#include "connectionmanager.h"
#include "device.h"
#include "deviceactionqueue.h"
#include "devicemanager.h"
#include "loginaction.h"
#include "playeremulator.h"
#include "playerhome.h"
#include "ryconfig.h"
#include "sendaction.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    BaseTypes::registerMetaTypes();
    const int files = 20;
    // The optional first argument is the total size in MiB (default 1024, so 1 GiB), split evenly
    // with the remainder dropped: 1073741824 / 20 gives 53687091 bytes per file, which is why the
    // checks compare with each * files, not total.
    const qint64 total = qint64(argc > 1 ? QByteArray(argv[1]).toInt() : 1024) * 1024 * 1024;
    const qint64 each = total / files;
    QString why;
    // Without a usable emulator the run stops before writing any media, printing the reason and
    // returning a status distinct from the failure status 1.
    if (!PlayerEmulator::available(&why)) {
        std::fprintf(stderr, "uploadbench: %s\n", qPrintable(why));
        return 77;
    }
    QTemporaryDir media;
    QStringList paths;
    {
        // One 1 MiB pattern block is built once and written repeatedly; the enclosing scope
        // releases it before the emulator starts.
        QByteArray block(1 << 20, Qt::Uninitialized);
        for (int i = 0; i < block.size(); ++i)
            block[i] = char((i * 131) ^ (i >> 9));
        for (int n = 0; n < files; ++n) {
            const QString path = media.filePath(QStringLiteral("clip%1.mp4").arg(n, 2, 10, QLatin1Char('0')));
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly))
                return 1;
            // Each file is written in whole blocks with a shorter last one: 53687091 bytes are 51
            // blocks plus 209715 bytes. Setting the first byte to the file number makes the files'
            // contents differ.
            for (qint64 done = 0; done < each; done += block.size()) {
                block[0] = char(n);
                f.write(block.constData(), qMin<qint64>(block.size(), each - done));
            }
            paths << path;
        }
    }

    PlayerEmulator emu;
    PlayerEmulator::Player p;
    p.serial = "BENCH001";
    p.password = "pw";
    // addPlayer returns the serial the player answers with; every later lookup and home-folder
    // access uses it, and the login below uses the same password.
    const QString sn = emu.addPlayer(p);
    if (!emu.start()) {
        std::fprintf(stderr, "uploadbench: %s\n", qPrintable(emu.errorString()));
        return 1;
    }
    const QString ip = emu.address(sn);
    // The services as the application makes them: the connection manager on the network thread.
    BaseServices services;
    DeviceManager* devices = services.deviceManager();
    DeviceActionQueue* queue = services.actionQueue();
    ConnectionManager* manager = services.connectionManager();

    // The connection manager lives on the network thread, so the search is queued to it; qWaitFor
    // keeps the event loop running until the device manager lists the player or 10 seconds pass.
    QMetaObject::invokeMethod(manager, "searchDevices", Qt::QueuedConnection);
    if (!QTest::qWaitFor([&] { return devices->deviceBySn(sn.toUtf8()) != nullptr; }, 10000))
        return 1;
    queue->addAction(new LoginAction(qMakePair(ip, QStringLiteral("pw"))));
    if (!QTest::qWaitFor([&] { return devices->deviceBySn(sn.toUtf8())->isLoggedIn(); }, 10000))
        return 1;

    // runTool finds this configuration through the device name, setting the device's
    // newConfiguration to the same "Bench".
    auto* config = new RyConfig;
    config->setDeviceName(QStringLiteral("Bench"));
    config->setTracks(paths);
    ConfigFilesList::instance()->append(config);

    auto runCurl = [&]() -> qint64 {
        // Emptying the home folder first means the byte check sees only this run's upload; curl's
        // brace list sends all files in one invocation, and a non-zero exit or a short total
        // yields -1.
        PlayerHome::clear(emu.homeDir(sn));
        QStringList args {"-s", "-S", "--ftp-pasv", "-u", "ry512:t7qhw", "-T",
            QStringLiteral("{%1}").arg(paths.join(QLatin1Char(','))), QStringLiteral("ftp://%1/").arg(ip)};
        QElapsedTimer t;
        t.start();
        const int rc = QProcess::execute(QStringLiteral("curl"), args);
        const qint64 ms = t.elapsed();
        return rc == 0 && PlayerHome::mediaBytes(emu.homeDir(sn)) == each * files ? ms : -1;
    };
    bool ok = false;
    auto runTool = [&]() -> qint64 {
        PlayerHome::clear(emu.homeDir(sn));
        Device* device = devices->deviceBySn(sn.toUtf8());
        device->foundDevice()->newConfiguration = QStringLiteral("Bench");
        bool done = false;
        // The slot writes to done and ok through references; disconnecting after the wait keeps a
        // later turn's transfer from reaching this turn's finished locals.
        auto c = QObject::connect(
            manager, &ConnectionManager::transferFinished, &app, [&](QString, bool result, QString reason) {
                done = true;
                ok = result;
                if (!result)
                    std::fprintf(stderr, "uploadbench: failed: %s\n", qPrintable(reason));
            });
        QElapsedTimer t;
        // The clock runs from queueing the send to transferFinished, the interval printed as
        // tool_request_to_outcome_ms; the wait gives up after 10 minutes.
        t.start();
        queue->addAction(new SendAction(device));
        const bool ended = QTest::qWaitFor([&] { return done; }, 600000);
        const qint64 ms = t.elapsed();
        QObject::disconnect(c);
        return ended && ok && PlayerHome::mediaBytes(emu.homeDir(sn)) == each * files ? ms : -1;
    };
    // Alternating turns, best of each: the machine is shared, a single turn may be slowed by others.
    QVector<qint64> curlRuns, toolRuns;
    for (int turn = 0; turn < 3; ++turn) {
        curlRuns << runCurl();
        toolRuns << runTool();
    }
    services.stopNetwork();
    // Any failed run (-1) makes the whole series -1; otherwise the minimum is kept, so 900, 850,
    // 870 gives 850.
    auto best = [](const QVector<qint64>& runs) {
        qint64 b = -1;
        for (qint64 r : runs) {
            if (r < 0)
                return qint64(-1);
            b = b < 0 ? r : qMin(b, r);
        }
        return b;
    };
    auto list = [](const QVector<qint64>& runs) {
        QStringList l;
        for (qint64 r : runs)
            l << QString::number(r);
        return l.join(QLatin1Char(','));
    };
    const qint64 curl = best(curlRuns);
    const qint64 tool = best(toolRuns);
    if (tool < 0 || curl < 0) {
        std::fprintf(stderr, "uploadbench: a run failed (tool %s ms, curl %s ms)\n", qPrintable(list(toolRuns)),
            qPrintable(list(curlRuns)));
        return 1;
    }
    // Throughput uses the bytes actually written (each * files); the ratio is curl time over tool
    // time, so curl 10000 ms against tool 8000 ms prints 1.250, above 1 when the tool is faster.
    const double mib = double(each) * files / (1024.0 * 1024.0);
    std::printf("files=%d size=%.0fMiB curl_ms=%s tool_request_to_outcome_ms=%s best: curl_MiBps=%.1f tool_MiBps=%.1f "
                "ratio=%.3f\n",
        files, mib, qPrintable(list(curlRuns)), qPrintable(list(toolRuns)), mib * 1000.0 / curl, mib * 1000.0 / tool,
        double(curl) / double(tool));
    return 0;
}
