// Uploads of one configuration (50 MiB of media) to 16 emulated players whose FTP is limited to
// 10 MB/s each, through the connection manager: one player after another (1 at once) against
// 8 players at once, in the same run. Run inside the test network: bench/parallel.sh.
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
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    BaseTypes::registerMetaTypes();
    const int players = argc > 1 ? QByteArray(argv[1]).toInt() : 16;
    const qint64 eachMiB = argc > 2 ? QByteArray(argv[2]).toInt() : 50;
    const double rate = argc > 3 ? QByteArray(argv[3]).toDouble() : 10e6;
    const int atOnce = argc > 4 ? QByteArray(argv[4]).toInt() : 8;
    const int files = 5;
    // Each of the 5 files gets a fifth of the total: 50 MiB gives 52428800 / 5 = 10485760 bytes
    // per file.
    const qint64 each = eachMiB * 1024 * 1024 / files;
    QString why;
    if (!PlayerEmulator::available(&why)) {
        std::fprintf(stderr, "parallelbench: %s\n", qPrintable(why));
        // When the emulator cannot run, the exit status is 77, kept apart from the status 1 used
        // for failures.
        return 77;
    }
    QTemporaryDir media;
    QStringList paths;
    {
        // The block is uninitialised at first, but the loop below sets every byte to a fixed
        // pattern.
        QByteArray block(1 << 20, Qt::Uninitialized);
        for (int i = 0; i < block.size(); ++i)
            block[i] = char((i * 131) ^ (i >> 9));
        for (int n = 0; n < files; ++n) {
            const QString path = media.filePath(QStringLiteral("clip%1.mp4").arg(n, 2, 10, QLatin1Char('0')));
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly))
                return 1;
            for (qint64 done = 0; done < each; done += block.size()) {
                // The first byte carries the file number, so the five files differ. qMin cuts the
                // last write to the bytes that are left.
                block[0] = char(n);
                f.write(block.constData(), qMin<qint64>(block.size(), each - done));
            }
            paths << path;
        }
    }

    PlayerEmulator emu;
    for (int i = 0; i < players; ++i) {
        PlayerEmulator::Player p;
        // The serials run PAR00001, PAR00002 and on, padded to five digits.
        p.serial = QStringLiteral("PAR%1").arg(i + 1, 5, 10, QLatin1Char('0'));
        p.password = QStringLiteral("pw");
        // The FTP limit of each player in bytes per second: the default 10e6 is 10 MB/s.
        p.ftpRate = rate;
        emu.addPlayer(p);
    }
    if (!emu.start()) {
        std::fprintf(stderr, "parallelbench: %s\n", qPrintable(emu.errorString()));
        return 1;
    }
    const QStringList serials = emu.serials();
    BaseServices services;
    DeviceManager* devices = services.deviceManager();
    DeviceActionQueue* queue = services.actionQueue();
    ConnectionManager* manager = services.connectionManager();

    // The call is queued, so the search starts only when events are processed, which qWaitFor
    // below does while it polls.
    QMetaObject::invokeMethod(manager, "searchDevices", Qt::QueuedConnection);
    auto allFound = [&] {
        for (const QString& sn : serials) {
            if (!devices->deviceBySn(sn.toUtf8()))
                return false;
        }
        return true;
    };
    // Polls for up to 10 s until every emulated serial is known to the device manager.
    if (!QTest::qWaitFor(allFound, 10000)) {
        std::fprintf(stderr, "parallelbench: not every player was found\n");
        return 1;
    }
    // One login per player, using the emulator's address for that serial and the password "pw".
    for (const QString& sn : serials)
        queue->addAction(new LoginAction(qMakePair(emu.address(sn), QStringLiteral("pw"))));
    auto allIn = [&] {
        for (const QString& sn : serials) {
            if (!devices->deviceBySn(sn.toUtf8())->isLoggedIn())
                return false;
        }
        return true;
    };
    // deviceBySn cannot return null here, because every serial was found above.
    if (!QTest::qWaitFor(allIn, 20000)) {
        std::fprintf(stderr, "parallelbench: not every player logged in\n");
        return 1;
    }
    auto* config = new RyConfig;
    config->setDeviceName(QStringLiteral("Bench"));
    config->setTracks(paths);
    ConfigFilesList::instance()->append(config);

    // Every player's upload asked for at once; the manager runs `count` of them at a time.
    auto run = [&](int count) -> qint64 {
        for (const QString& sn : serials) {
            // Each run starts from empty player homes, so the media byte count below measures only
            // this run.
            PlayerHome::clear(emu.homeDir(sn));
            devices->deviceBySn(sn.toUtf8())->foundDevice()->newConfiguration = QStringLiteral("Bench");
        }
        manager->setParallelTransfers(count);
        QSet<QString> ended;
        bool allOk = true;
        auto c = QObject::connect(
            manager, &ConnectionManager::transferFinished, &app, [&](QString sn, bool ok, QString reason) {
                if (ended.contains(sn))
                    allOk = false; // a second outcome
                ended.insert(sn);
                if (!ok) {
                    allOk = false;
                    std::fprintf(stderr, "parallelbench: %s failed: %s\n", qPrintable(sn), qPrintable(reason));
                }
            });
        QElapsedTimer t;
        t.start();
        for (const QString& sn : serials)
            queue->addAction(new SendAction(devices->deviceBySn(sn.toUtf8())));
        // Waits for up to 900000 ms, that is 15 minutes, until every player has reported an
        // outcome.
        const bool allEnded = QTest::qWaitFor([&] { return ended.size() == serials.size(); }, 900000);
        const qint64 ms = t.elapsed();
        // The handler refers to this call's local variables by reference, so it must be gone
        // before run returns and before the second run starts.
        QObject::disconnect(c);
        for (const QString& sn : serials)
            allOk = allOk && PlayerHome::mediaBytes(emu.homeDir(sn)) == each * files;
        return allOk && allEnded ? ms : -1;
    };
    // The one-at-a-time run goes first, then the parallel run, against the same emulated players
    // and the same configuration.
    const qint64 serial = run(1);
    const qint64 parallel = run(atOnce);
    services.stopNetwork();
    if (serial < 0 || parallel < 0) {
        std::fprintf(stderr, "parallelbench: a run failed (1 at once %lld ms, %d at once %lld ms)\n",
            static_cast<long long>(serial), atOnce, static_cast<long long>(parallel));
        return 1;
    }
    // The ratio is serial time over parallel time. With the defaults, one upload takes about
    // 52428800 / 10e6 = 5.2 s, so one at a time takes about 84 s and two waves of 8 take about
    // 10.5 s, a ratio near 8 if each player's own limit is the only bound.
    std::printf("players=%d size_each=%lldMiB rate_Bps=%.0f at_once=%d one_at_once_ms=%lld parallel_ms=%lld "
                "ratio=%.2f\n",
        players, static_cast<long long>(eachMiB), rate, atOnce, static_cast<long long>(serial),
        static_cast<long long>(parallel), double(serial) / double(parallel));
    return 0;
}
