// rydeck-cli against emulated players in the test network: what it prints, its exit status, and what
// the players received.
#include "clirun.h"
#include "playeremulator.h"
#include "ryconfig.h"
#include "tcpclient.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Finds the entry of the "players" array with this serial; with none found the result is empty, so
// callers reading a field of it get that field's default, such as false, 0 or an empty string.
QJsonObject entryFor(const QJsonObject& document, const QString& serial)
{
    for (const QJsonValue& value : document.value(QStringLiteral("players")).toArray()) {
        if (value.toObject().value(QStringLiteral("serial")).toString() == serial)
            return value.toObject();
    }
    return QJsonObject();
}

// "<missing>" differs from any content the tests write, so an absent file fails the compare.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Everything the player heard from the tool, apart from the emulator's own bookkeeping.
int trafficTo(const PlayerEmulator& emu, const QString& serial)
{
    // Only events of these four protocols count; a protocol the tool might use that is not named
    // here would go uncounted by argumentErrorsTouchNoPlayer.
    int count = 0;
    for (const QJsonObject& event : emu.events(serial)) {
        const QString proto = event.value(QStringLiteral("proto")).toString();
        if (proto == QLatin1String("discovery") || proto == QLatin1String("tcp") || proto == QLatin1String("ftp")
            || proto == QLatin1String("control"))
            ++count;
    }
    return count;
}

// A configuration with one clip and one image beside it; the path of its file.
QString writeShow(const QTemporaryDir& folder, const QByteArray& clip, const QByteArray& image)
{
    // Writes clip.mp4 and logo.jpg; a failed open or a short write returns an empty path, which
    // the callers check with isEmpty.
    for (const auto& file :
        {qMakePair(QStringLiteral("clip.mp4"), clip), qMakePair(QStringLiteral("logo.jpg"), image)}) {
        QFile out(folder.filePath(file.first));
        if (!out.open(QIODevice::WriteOnly) || out.write(file.second) != file.second.size())
            return QString();
    }
    RyConfig config;
    config.setDeviceName(QStringLiteral("Show"));
    config.appendTrack(folder.filePath(QStringLiteral("clip.mp4")));
    config.appendTrack(folder.filePath(QStringLiteral("logo.jpg")));
    const QString path = folder.filePath(QStringLiteral("show.ini"));
    // An empty path also signals that writing the configuration failed.
    return config.writeToFile(path, true) ? path : QString();
}

} // namespace

class TestCliPlayers : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QString reason;
        // The whole class is skipped when the emulator cannot run, and its reason is reported.
        if (!PlayerEmulator::available(&reason))
            QSKIP(qPrintable(reason));
    }

    void discoverListsTwentyPlayers()
    {
        PlayerEmulator emu;
        PlayerEmulator::Player named;
        named.name = QStringLiteral("Stage left");
        named.serial = QStringLiteral("SN000001");
        // Only this player gets a chosen DMX value; the other nineteen take the emulator's
        // defaults.
        named.dmx = 200;
        emu.addPlayer(named);
        // With the named player that makes twenty.
        emu.addPlayers(19);
        QVERIFY2(emu.start(), qPrintable(emu.errorString()));

        const CliRun json = CliRun::run(
            {QStringLiteral("discover"), QStringLiteral("--json"), QStringLiteral("--timeout"), QStringLiteral("2")});
        QVERIFY2(json.finished && json.exitCode == 0, json.describe());
        const QJsonObject document = json.json();
        QVERIFY2(!document.isEmpty(), json.describe());
        const QJsonArray players = document.value(QStringLiteral("players")).toArray();
        QCOMPARE(players.size(), 20);
        // Every player the emulator reports must be listed with its own name, DMX value and
        // address.
        for (const QJsonValue& value : emu.state()) {
            const QJsonObject player = value.toObject();
            const QString serial = player.value(QStringLiteral("serial")).toString();
            const QJsonObject found = entryFor(document, serial);
            QVERIFY2(!found.isEmpty(), qPrintable(serial));
            QCOMPARE(found.value(QStringLiteral("name")).toString(), player.value(QStringLiteral("name")).toString());
            QCOMPARE(found.value(QStringLiteral("dmx")).toInt(), player.value(QStringLiteral("dmx")).toInt());
            QCOMPARE(found.value(QStringLiteral("address")).toString(), emu.address(serial));
        }
        // A fixed value on top of the comparison with the state, so that both sides holding the
        // same default cannot pass unnoticed.
        QCOMPARE(entryFor(document, QStringLiteral("SN000001")).value(QStringLiteral("dmx")).toInt(), 200);

        // Without --json: one line per player, tab-separated name, serial, DMX, address.
        const CliRun plain
            = CliRun::run({QStringLiteral("discover"), QStringLiteral("--timeout"), QStringLiteral("2")});
        QVERIFY2(plain.exitCode == 0, plain.describe());
        // SkipEmptyParts drops the empty piece after the final newline, so twenty pieces mean
        // exactly one line per player.
        const QStringList lines = plain.outText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 20);
        QVERIFY2(lines.contains(
                     QStringLiteral("Stage left\tSN000001\t200\t%1").arg(emu.address(QStringLiteral("SN000001")))),
            plain.describe());
    }

    void loginWithRightAndWrongPassword_data()
    {
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<bool>("plainOk");
        QTest::addColumn<bool>("secretOk");
        // Without --password the tool tries each player's serial number: the player with no
        // password of its own accepts it, and the one with "secret" refuses. One failure makes the
        // exit status 1.
        QTest::newRow("default password: the serial") << QStringList() << 1 << true << false;
        QTest::newRow("one password for both")
            << QStringList {QStringLiteral("--password"), QStringLiteral("secret")} << 1 << false << true;
    }
    void loginWithRightAndWrongPassword()
    {
        QFETCH(QStringList, extra);
        QFETCH(int, exitCode);
        QFETCH(bool, plainOk);
        QFETCH(bool, secretOk);
        PlayerEmulator emu;
        PlayerEmulator::Player plain;
        plain.serial = QStringLiteral("RY000001");
        emu.addPlayer(plain);
        PlayerEmulator::Player secret;
        secret.serial = QStringLiteral("RY000002");
        secret.password = QStringLiteral("secret");
        emu.addPlayer(secret);
        QVERIFY2(emu.start(), qPrintable(emu.errorString()));

        // One player by serial number, one by address.
        const CliRun run = CliRun::run(
            QStringList {QStringLiteral("login"), QStringLiteral("--json"), QStringLiteral("--player"),
                QStringLiteral("RY000001"), QStringLiteral("--player"), emu.address(QStringLiteral("RY000002"))}
            + extra);
        // The exit status is 1 whenever any player fails, even though the other succeeds.
        QVERIFY2(run.finished && run.exitCode == exitCode, run.describe());
        const QJsonObject document = run.json();
        QCOMPARE(document.value(QStringLiteral("succeeded")).toInt(), 1);
        QCOMPARE(document.value(QStringLiteral("failed")).toInt(), 1);
        QCOMPARE(entryFor(document, QStringLiteral("RY000001")).value(QStringLiteral("ok")).toBool(), plainOk);
        QCOMPARE(entryFor(document, QStringLiteral("RY000002")).value(QStringLiteral("ok")).toBool(), secretOk);
        // The refusing player is whichever one the row expects to fail.
        const QString failed = plainOk ? QStringLiteral("RY000002") : QStringLiteral("RY000001");
        QCOMPARE(
            entryFor(document, failed).value(QStringLiteral("reason")).toString(), QStringLiteral("Wrong password"));
        // The error names the player and the reason.
        QVERIFY2(
            run.errText().contains(failed) && run.errText().contains(QStringLiteral("Wrong password")), run.describe());
        // Exactly one refused login, so the tool does not retry after a wrong password.
        QCOMPARE(emu.events(failed, QStringLiteral("tcp"), QStringLiteral("login-refused")).size(), 1);

        // The plain summary: a line per player and the count.
        const CliRun again
            = CliRun::run(QStringList {QStringLiteral("login"), QStringLiteral("--player"), QStringLiteral("RY000001"),
                              QStringLiteral("--player"), QStringLiteral("RY000002")}
                + extra);
        QCOMPARE(again.exitCode, exitCode);
        QVERIFY2(again.outText().contains(QStringLiteral("FAILED: Wrong password")), again.describe());
        QVERIFY2(again.outText().contains(QStringLiteral("1 of 2 player(s) succeeded")), again.describe());
    }

    void uploadToThreeWithOneRejecting()
    {
        QTemporaryDir media;
        QVERIFY(media.isValid());
        const QByteArray clip(300000, 'c');
        // The image is a fixed four-byte prefix followed by 1000 bytes of 'i'.
        const QByteArray image = QByteArray::fromHex("ffd8ffe0") + QByteArray(1000, 'i');
        for (const auto& file :
            {qMakePair(QStringLiteral("clip.mp4"), clip), qMakePair(QStringLiteral("logo.jpg"), image)}) {
            QFile out(media.filePath(file.first));
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(file.second);
        }
        RyConfig config;
        config.setDeviceName(QStringLiteral("Show"));
        config.appendTrack(media.filePath(QStringLiteral("clip.mp4")));
        // A placeholder track between the two files keeps its position in the track list the
        // player receives.
        config.appendTrack(RyConfig::placeholder());
        config.appendTrack(media.filePath(QStringLiteral("logo.jpg")));
        QVERIFY(config.writeToFile(media.filePath(QStringLiteral("show.ini")), true));

        PlayerEmulator emu;
        // addPlayer returns the serial number the emulator gave the player; {} adds one with
        // default settings.
        const QString first = emu.addPlayer({});
        PlayerEmulator::Player refusing;
        refusing.faults = QJsonObject {{QStringLiteral("reject_uploads"), true}};
        const QString second = emu.addPlayer(refusing);
        const QString third = emu.addPlayer({});
        QVERIFY2(emu.start(), qPrintable(emu.errorString()));

        // --label and --dmx override the name and channel stored in show.ini for what is sent to
        // every player.
        const CliRun run = CliRun::run({QStringLiteral("upload"), QStringLiteral("--json"), QStringLiteral("--config"),
            media.filePath(QStringLiteral("show.ini")), QStringLiteral("--label"), QStringLiteral("Foyer"),
            QStringLiteral("--dmx"), QStringLiteral("9"), QStringLiteral("--player"), first, QStringLiteral("--player"),
            second, QStringLiteral("--player"), third});
        // One of the three refuses, so the exit status is 1, yet the other two must still receive
        // everything.
        QVERIFY2(run.finished && run.exitCode == 1, run.describe());
        const QJsonObject document = run.json();
        QCOMPARE(document.value(QStringLiteral("succeeded")).toInt(), 2);
        QCOMPARE(document.value(QStringLiteral("failed")).toInt(), 1);
        QVERIFY(!entryFor(document, second).value(QStringLiteral("ok")).toBool());
        QVERIFY2(!entryFor(document, second).value(QStringLiteral("reason")).toString().isEmpty(), run.describe());
        QVERIFY2(run.errText().contains(second), run.describe());

        for (const QString& serial : {first, third}) {
            QVERIFY(entryFor(document, serial).value(QStringLiteral("ok")).toBool());
            const QString home = emu.homeDir(serial);
            QCOMPARE(readAll(home + QStringLiteral("/clip.mp4")), clip);
            QCOMPARE(readAll(home + QStringLiteral("/logo.jpg")), image);
            // The label and DMX address went into the configuration the player took.
            RyConfig taken;
            QVERIFY(taken.readFromFile(home + QStringLiteral("/config.ini")));
            QCOMPARE(taken.deviceName(), QStringLiteral("Foyer"));
            QCOMPARE(int(taken.channel()), 9);
            // The player's configuration names its media by bare file name, with the placeholder
            // kept in place; mid(0, 3) ignores whatever follows the first three tracks.
            QCOMPARE(taken.tracks().mid(0, 3),
                (QStringList {QStringLiteral("clip.mp4"), RyConfig::placeholder(), QStringLiteral("logo.jpg")}));
            // The emulator's state for this player must show the new name and DMX value as well as
            // the file it was sent.
            const QJsonObject state = emu.state(serial).first().toObject();
            QCOMPARE(state.value(QStringLiteral("name")).toString(), QStringLiteral("Foyer"));
            QCOMPARE(state.value(QStringLiteral("dmx")).toInt(), 9);
        }
        // The refusing player rejected exactly one upload.
        QCOMPARE(emu.events(second, QStringLiteral("tcp"), QStringLiteral("upload-rejected")).size(), 1);
    }

    // Four players at once, one refusing the files and one refusing the login: each ends on its own.
    void uploadToFourAtOnce()
    {
        QTemporaryDir media;
        QVERIFY(media.isValid());
        const QByteArray clip(600000, 'c');
        const QByteArray image = QByteArray::fromHex("ffd8ffe0") + QByteArray(3000, 'i');
        const QString show = writeShow(media, clip, image);
        QVERIFY(!show.isEmpty());

        PlayerEmulator emu;
        QStringList uploading;
        // Index into the uploading list of the player that rejects files.
        const int refusing = 1;
        for (int i = 0; i < 4; ++i) {
            PlayerEmulator::Player p;
            // At this rate the clip alone, 600000 bytes, takes about half a second, long enough
            // for the four uploads to overlap measurably.
            p.ftpRate = 1e6; // slow players, as in the field: a transfer takes a while
            if (i == refusing)
                p.faults = QJsonObject {{QStringLiteral("reject_uploads"), true}};
            uploading << emu.addPlayer(p);
        }
        PlayerEmulator::Player locked;
        locked.password = QStringLiteral("other");
        // This player's password is "other"; with no --password given, the tool's login is
        // refused.
        const QString lockedSerial = emu.addPlayer(locked);
        QVERIFY2(emu.start(), qPrintable(emu.errorString()));

        QStringList arguments {QStringLiteral("upload"), QStringLiteral("--json"), QStringLiteral("--config"), show,
            QStringLiteral("--parallel"), QStringLiteral("4")};
        QStringList order = uploading;
        // The locked player sits third in the order, with two players still after it.
        order.insert(2, lockedSerial); // players after it still get their files
        for (const QString& serial : qAsConst(order))
            arguments << QStringLiteral("--player") << serial;
        const CliRun run = CliRun::run(arguments);
        QVERIFY2(run.finished && run.exitCode == 1, run.describe());
        const QJsonObject document = run.json();
        // Three of the four uploading players succeed; the refusing one and the locked one make
        // the two failures.
        QCOMPARE(document.value(QStringLiteral("succeeded")).toInt(), 3);
        QCOMPARE(document.value(QStringLiteral("failed")).toInt(), 2);
        QStringList listed;
        for (const QJsonValue& value : document.value(QStringLiteral("players")).toArray())
            listed << value.toObject().value(QStringLiteral("serial")).toString();
        // The JSON lists the players in command-line order, one entry each, however the parallel
        // uploads finished.
        QCOMPARE(listed, order); // each player once

        QCOMPARE(entryFor(document, lockedSerial).value(QStringLiteral("reason")).toString(),
            QStringLiteral("Wrong password"));
        // The locked player never got as far as an upload or an FTP connection.
        QCOMPARE(emu.events(lockedSerial, QStringLiteral("tcp"), QStringLiteral("upload-starting")).size(), 0);
        QCOMPARE(emu.events(lockedSerial, QStringLiteral("ftp"), QStringLiteral("connect")).size(), 0);

        const QString refused = uploading.at(refusing);
        QVERIFY(!entryFor(document, refused).value(QStringLiteral("ok")).toBool());
        QVERIFY2(!entryFor(document, refused).value(QStringLiteral("reason")).toString().isEmpty(), run.describe());
        QCOMPARE(emu.events(refused, QStringLiteral("tcp"), QStringLiteral("upload-rejected")).size(), 1);
        QVERIFY2(
            run.errText().contains(QStringLiteral("%1 (%2): ").arg(refused, emu.address(refused))), run.describe());

        for (const QString& serial : qAsConst(uploading)) {
            // Every player's files are told, however the players' lines interleave.
            QVERIFY2(run.errText().contains(QStringLiteral("%1 (%2): file 3 of 3").arg(serial, emu.address(serial))),
                run.describe());
            // Each uploading player began exactly one upload.
            QCOMPARE(emu.events(serial, QStringLiteral("tcp"), QStringLiteral("upload-starting")).size(), 1);
            if (serial == refused)
                continue;
            QVERIFY(entryFor(document, serial).value(QStringLiteral("ok")).toBool());
            const QString home = emu.homeDir(serial);
            QCOMPARE(readAll(home + QStringLiteral("/clip.mp4")), clip);
            QCOMPARE(readAll(home + QStringLiteral("/logo.jpg")), image);
            RyConfig taken;
            QVERIFY(taken.readFromFile(home + QStringLiteral("/config.ini")));
            QCOMPARE(taken.tracks().mid(0, 2), (QStringList {QStringLiteral("clip.mp4"), QStringLiteral("logo.jpg")}));
        }

        // The four uploads ran side by side: together they took little more than one.
        const PlayerEmulator::Overlap overlap
            = emu.overlap(uploading, QStringLiteral("tcp"), QStringLiteral("upload-starting"), QStringLiteral("tcp"),
                {QStringLiteral("upload-accepted"), QStringLiteral("upload-rejected")});
        // At some moment all four uploads were under way together.
        QCOMPARE(overlap.most, 4);
        // busy, the summed lengths of the four uploads, must exceed 4 * 0.5 = 2.0, so each upload
        // was long enough for the overlap to mean something.
        QVERIFY2(overlap.busy > 4 * 0.5, qPrintable(QString::number(overlap.busy)));
        // span, from the first start to the last end, must be under half of busy; for example a
        // busy of 2.8 allows a span below 1.4, which serial uploads could not reach.
        QVERIFY2(overlap.span < overlap.busy / 2,
            qPrintable(QStringLiteral("%1 of %2").arg(overlap.span).arg(overlap.busy)));
    }

    // Ctrl-C amid transfers of several players at once ends every one of them, the waiting one too.
    void interruptCancelsEveryTransfer()
    {
        QTemporaryDir media;
        QVERIFY(media.isValid());
        // A 2000000-byte clip, so each transfer lasts long enough to be interrupted in the middle.
        const QString show = writeShow(media, QByteArray(2000000, 'c'), QByteArray(100, 'i'));
        QVERIFY(!show.isEmpty());
        PlayerEmulator emu;
        for (int i = 0; i < 3; ++i) {
            PlayerEmulator::Player p;
            p.ftpRate = 2e5; // ten seconds each
            emu.addPlayer(p);
        }
        QVERIFY2(emu.start(), qPrintable(emu.errorString()));
        const QStringList serials = emu.serials();

        QProcess tool;
        QStringList arguments {QStringLiteral("upload"), QStringLiteral("--json"), QStringLiteral("--config"), show,
            QStringLiteral("--parallel"), QStringLiteral("2")};
        for (const QString& serial : serials)
            arguments << QStringLiteral("--player") << serial;
        tool.start(QStringLiteral(RYDECK_CLI_PATH), arguments);
        // Waits up to 15 s for each of the first two to have received a file, so both transfers
        // are under way when the tool is stopped.
        for (int i = 0; i < 2; ++i)
            QVERIFY(emu.waitForEvent(serials.at(i), QStringLiteral("ftp"), QStringLiteral("file-received"), 15000));
        QElapsedTimer clock;
        clock.start();
        // terminate sends SIGTERM, which the tool handles like an interrupt from Ctrl-C.
        tool.terminate();
        QVERIFY(tool.waitForFinished(5000));
        // The tool must end within 3 s, although each transfer would need about ten.
        QVERIFY(clock.elapsed() < 3000);
        // A normal exit with status 1 shows the tool handled the signal and quit on its own rather
        // than being killed by it.
        QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
        QCOMPARE(tool.exitCode(), 1);
        const QByteArray err = tool.readAllStandardError();
        QVERIFY2(err.contains("Interrupted"), err.constData());
        // Even after the interrupt, standard output holds a complete JSON document.
        const QJsonObject document = QJsonDocument::fromJson(tool.readAllStandardOutput()).object();
        const QJsonArray players = document.value(QStringLiteral("players")).toArray();
        QCOMPARE(players.size(), 3);
        for (const QString& serial : serials) {
            const QJsonObject entry = entryFor(document, serial);
            QVERIFY(!entry.value(QStringLiteral("ok")).toBool());
            // Every player, the one that never began included, reports "cancelled".
            QCOMPARE(entry.value(QStringLiteral("reason")).toString(), QStringLiteral("cancelled"));
        }
        // The third waited for a place and never began.
        QCOMPARE(emu.events(serials.at(2), QStringLiteral("tcp"), QStringLiteral("upload-starting")).size(), 0);
        QCOMPARE(emu.events(serials.at(2), QStringLiteral("ftp"), QStringLiteral("connect")).size(), 0);
    }

    void uploadOfLabelAlone()
    {
        PlayerEmulator emu;
        const QString serial = emu.addPlayer({});
        QVERIFY2(emu.start(), qPrintable(emu.errorString()));
        // Only --label and --dmx, with no configuration: the player gets a label change and no
        // files.
        const CliRun run = CliRun::run({QStringLiteral("upload"), QStringLiteral("--label"), QStringLiteral("Bar"),
            QStringLiteral("--dmx"), QStringLiteral("44"), QStringLiteral("--player"), serial});
        QVERIFY2(run.exitCode == 0, run.describe());
        // Waiting for the player's own label-set event first keeps the check below from racing the
        // emulator's logging.
        QVERIFY(emu.waitForEvent(serial, QStringLiteral("player"), QStringLiteral("label-set")));
        const auto labels = emu.events(serial, QStringLiteral("tcp"), QStringLiteral("set-label"));
        QCOMPARE(labels.size(), 1);
        QCOMPARE(labels.first().value(QStringLiteral("label")).toString(), QStringLiteral("Bar"));
        QCOMPARE(labels.first().value(QStringLiteral("dmx")).toInt(), 44);
        // No file transfer was opened for a label change.
        QCOMPARE(emu.events(serial, QStringLiteral("ftp"), QStringLiteral("connect")).size(), 0);
    }

    void downloadIntoFolderPerPlayer()
    {
        PlayerEmulator emu;
        QMap<QString, QMap<QString, QByteArray>> homes;
        // Players "Hall 1" and "Hall 2", each with a config.ini and a movie of 50000 * i bytes:
        // 50000 bytes of 'b' and 100000 bytes of 'c'.
        for (int i = 1; i <= 2; ++i) {
            PlayerEmulator::Player p;
            p.name = QStringLiteral("Hall %1").arg(i);
            p.files.insert(
                QStringLiteral("config.ini"), QStringLiteral("[General]\ndevname=Hall %1\n").arg(i).toUtf8());
            p.files.insert(QStringLiteral("movie.mp4"), QByteArray(50000 * i, char('a' + i)));
            const QString serial = emu.addPlayer(p);
            // The map is keyed and ordered by serial number, and keeps the files expected in that
            // player's folder.
            homes.insert(serial, p.files);
        }
        QVERIFY2(emu.start(), qPrintable(emu.errorString()));
        QTemporaryDir target;
        QVERIFY(target.isValid());
        const QString into = target.filePath(QStringLiteral("fetched")); // made by the tool

        const CliRun run = CliRun::run({QStringLiteral("download"), QStringLiteral("--json"), QStringLiteral("--to"),
            into, QStringLiteral("--player"), homes.firstKey(), QStringLiteral("--player"), homes.lastKey()});
        QVERIFY2(run.exitCode == 0, run.describe());
        const QJsonObject document = run.json();
        // index ties the n-th serial in map order to folder "Hall n", which holds while the
        // emulator's serials sort in the order the players were added.
        int index = 1;
        for (auto it = homes.cbegin(); it != homes.cend(); ++it, ++index) {
            // Each player's files land in a subfolder named after the player's name.
            const QString folder = into + QStringLiteral("/Hall %1").arg(index);
            QCOMPARE(entryFor(document, it.key()).value(QStringLiteral("folder")).toString(), folder);
            // The folder holds exactly the player's two files, listed by name.
            QCOMPARE(QDir(folder).entryList(QDir::Files, QDir::Name),
                (QStringList {QStringLiteral("config.ini"), QStringLiteral("movie.mp4")}));
            for (auto file = it->cbegin(); file != it->cend(); ++file)
                QCOMPARE(readAll(folder + QLatin1Char('/') + file.key()), file.value());
        }
    }

    void downloadFromFourThreeAtOnce()
    {
        PlayerEmulator emu;
        QMap<QString, QMap<QString, QByteArray>> homes;
        QMap<QString, QString> names;
        for (int i = 1; i <= 4; ++i) {
            PlayerEmulator::Player p;
            p.name = QStringLiteral("Hall %1").arg(i);
            p.ftpRate = 1e6;
            p.files.insert(
                QStringLiteral("config.ini"), QStringLiteral("[General]\ndevname=Hall %1\n").arg(i).toUtf8());
            // Movie sizes of 400001 to 400004 bytes, and different fill bytes, make any file
            // landing in the wrong folder fail the compare.
            p.files.insert(QStringLiteral("movie.mp4"), QByteArray(400000 + i, char('a' + i)));
            p.files.insert(QStringLiteral("logo.jpg"), QByteArray(100 * i, char('k' + i)));
            const QString serial = emu.addPlayer(p);
            homes.insert(serial, p.files);
            names.insert(serial, p.name);
        }
        QVERIFY2(emu.start(), qPrintable(emu.errorString()));
        QTemporaryDir target;
        QVERIFY(target.isValid());
        const QString into = target.filePath(QStringLiteral("fetched"));

        QStringList arguments {QStringLiteral("download"), QStringLiteral("--json"), QStringLiteral("--to"), into,
            QStringLiteral("--parallel"), QStringLiteral("3")};
        // Players are named in serial-number order, the order of the map's keys.
        for (const QString& serial : homes.keys())
            arguments << QStringLiteral("--player") << serial;
        // The first once more, by its address: its files are fetched once.
        const QString twice = emu.address(homes.firstKey());
        // A fifth entry names the first player again, this time by address.
        arguments << QStringLiteral("--player") << twice;
        const CliRun run = CliRun::run(arguments);
        // The duplicate counts as a failure, so the exit status is 1 although all four real
        // fetches succeed.
        QVERIFY2(run.finished && run.exitCode == 1, run.describe());
        const QJsonObject document = run.json();
        QCOMPARE(document.value(QStringLiteral("succeeded")).toInt(), 4);
        const QJsonArray players = document.value(QStringLiteral("players")).toArray();
        // One entry for each --player given, the duplicate as the fifth and last.
        QCOMPARE(players.size(), 5);
        // The duplicate's entry holds the player as it was given on the command line.
        QCOMPARE(players.last().toObject().value(QStringLiteral("player")).toString(), twice);
        QCOMPARE(players.last().toObject().value(QStringLiteral("reason")).toString(),
            QStringLiteral("The player was named more than once"));
        // The first player's files were fetched over a single FTP connection despite being named
        // twice.
        QCOMPARE(emu.events(homes.firstKey(), QStringLiteral("ftp"), QStringLiteral("connect")).size(), 1);
        for (auto it = homes.cbegin(); it != homes.cend(); ++it) {
            // Each player's files in its own folder, whatever order the transfers ended in.
            const QString folder = into + QLatin1Char('/') + names.value(it.key());
            QCOMPARE(entryFor(document, it.key()).value(QStringLiteral("folder")).toString(), folder);
            QCOMPARE(QDir(folder).entryList(QDir::Files, QDir::Name),
                (QStringList {QStringLiteral("config.ini"), QStringLiteral("logo.jpg"), QStringLiteral("movie.mp4")}));
            for (auto file = it->cbegin(); file != it->cend(); ++file)
                QCOMPARE(readAll(folder + QLatin1Char('/') + file.key()), file.value());
        }
        // Three ran side by side and never more: the fourth waited for a place, and says when it begins.
        const QString last = homes.lastKey();
        // The fourth of the five entries, with the same "serial (address): " prefix as the other
        // messages.
        const QString title = QStringLiteral("[4/5] %1 (%2): ").arg(last, emu.address(last));
        const int waits = run.errText().indexOf(title + QStringLiteral("waits for a free place"));
        const int begins = run.errText().indexOf(title + QStringLiteral("fetching the files"));
        // The fourth player announced that it was waiting, and began fetching only after some
        // player had already reported ": done".
        QVERIFY2(waits >= 0 && begins > run.errText().indexOf(QStringLiteral(": done")), run.describe());
        // The waiting message came before any fetch had finished.
        QVERIFY2(run.errText().indexOf(QStringLiteral(": done")) > waits, run.describe());
        // Each fetch is measured from the player's file-list event to its file-sent events.
        const PlayerEmulator::Overlap overlap = emu.overlap(homes.keys(), QStringLiteral("tcp"),
            QStringLiteral("file-list"), QStringLiteral("ftp"), {QStringLiteral("file-sent")});
        // The --parallel limit of 3 was reached and never exceeded.
        QCOMPARE(overlap.most, 3);
    }

    void rebootOfThree()
    {
        PlayerEmulator emu;
        emu.addPlayers(3);
        emu.setExtraArguments({QStringLiteral("--reboot-seconds"), QStringLiteral("30")});
        QVERIFY2(emu.start(), qPrintable(emu.errorString()));
        QStringList arguments {QStringLiteral("reboot")};
        for (const QString& serial : emu.serials())
            arguments << QStringLiteral("--player") << serial;
        const CliRun run = CliRun::run(arguments);
        QVERIFY2(run.exitCode == 0, run.describe());
        // The plain summary counts all three players as successful.
        QVERIFY2(run.outText().contains(QStringLiteral("3 of 3 player(s) succeeded")), run.describe());
        for (const QString& serial : emu.serials()) {
            const auto reboots = emu.events(serial, QStringLiteral("tcp"), QStringLiteral("reboot"));
            QCOMPARE(reboots.size(), 1);
            // The emulator logged the reboot command as exactly this single byte, in hex.
            QCOMPARE(reboots.first().value(QStringLiteral("hex")).toString(), QStringLiteral("08"));
            // Each player acknowledged its reboot exactly once.
            QCOMPARE(emu.events(serial, QStringLiteral("tcp"), QStringLiteral("reboot-accepted")).size(), 1);
        }
    }

    void silentPlayerFailsWithinTheReplyTimeout()
    {
        PlayerEmulator emu;
        PlayerEmulator::Player silent;
        // This player takes the login but never answers it.
        silent.faults = QJsonObject {{QStringLiteral("no_answer"), true}};
        const QString serial = emu.addPlayer(silent);
        QVERIFY2(emu.start(), qPrintable(emu.errorString()));

        const CliRun run
            = CliRun::run({QStringLiteral("login"), QStringLiteral("--json"), QStringLiteral("--player"), serial});
        QVERIFY2(run.finished && run.exitCode == 1, run.describe());
        // The search ends as soon as the player answers it; then only the reply time-out is waited.
        QVERIFY2(run.elapsedMs < TcpClient::ReplyTimeoutMs + 4000, run.describe());
        // Coarse timers may fire up to 5 % early.
        QVERIFY2(run.elapsedMs >= TcpClient::ReplyTimeoutMs * 95 / 100, run.describe());
        const QJsonObject entry = entryFor(run.json(), serial);
        QVERIFY(!entry.value(QStringLiteral("ok")).toBool());
        QVERIFY2(entry.value(QStringLiteral("reason")).toString().contains(TcpClient::noAnswerText()), run.describe());
        // The login was sent once, and not repeated after the timeout.
        QCOMPARE(emu.events(serial, QStringLiteral("tcp"), QStringLiteral("login")).size(), 1);
    }

    void interruptedRunSaysWhatBecameOfEachPlayer()
    {
        PlayerEmulator emu;
        PlayerEmulator::Player slow;
        slow.faults = QJsonObject {{QStringLiteral("slow_answer"), 10}};
        const QString first = emu.addPlayer(slow);
        const QString second = emu.addPlayer({});
        QVERIFY2(emu.start(), qPrintable(emu.errorString()));

        QProcess tool;
        tool.start(QStringLiteral(RYDECK_CLI_PATH),
            {QStringLiteral("login"), QStringLiteral("--json"), QStringLiteral("--player"), first,
                QStringLiteral("--player"), second});
        // Waits up to 10 s until the first player has the login, so the interrupt lands while the
        // tool awaits its slow answer.
        QVERIFY(emu.waitForEvent(first, QStringLiteral("tcp"), QStringLiteral("login"), 10000));
        QElapsedTimer clock;
        clock.start();
        tool.terminate(); // SIGTERM, as Ctrl-C's SIGINT
        QVERIFY(tool.waitForFinished(5000));
        QVERIFY(clock.elapsed() < 3000);
        QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
        QCOMPARE(tool.exitCode(), 1);
        const QJsonObject document = QJsonDocument::fromJson(tool.readAllStandardOutput()).object();
        QCOMPARE(entryFor(document, first).value(QStringLiteral("reason")).toString(),
            QStringLiteral("Interrupted before the player answered"));
        // The second player had not begun, since here the players are handled one after another.
        QCOMPARE(entryFor(document, second).value(QStringLiteral("reason")).toString(),
            QStringLiteral("Not begun: interrupted"));
        QVERIFY(tool.readAllStandardError().contains("Interrupted"));
        // The tool never even connected to the second player.
        QCOMPARE(emu.events(second, QStringLiteral("tcp"), QStringLiteral("connect")).size(), 0);
    }

    void missingPlayerIsAFailureOfItsOwn()
    {
        PlayerEmulator emu;
        const QString serial = emu.addPlayer({});
        QVERIFY2(emu.start(), qPrintable(emu.errorString()));
        // Three players: one that exists, a serial number nobody has, and an address where no
        // player answers; the search lasts one second.
        const CliRun run = CliRun::run({QStringLiteral("login"), QStringLiteral("--json"), QStringLiteral("--timeout"),
            QStringLiteral("1"), QStringLiteral("--player"), serial, QStringLiteral("--player"),
            QStringLiteral("NOSUCH"), QStringLiteral("--player"), QStringLiteral("198.18.7.7")});
        QVERIFY2(run.exitCode == 1, run.describe());
        const QJsonObject document = run.json();
        QCOMPARE(document.value(QStringLiteral("succeeded")).toInt(), 1);
        QCOMPARE(document.value(QStringLiteral("failed")).toInt(), 2);
        // The reason for an unknown serial states the search time, 1 s here.
        QVERIFY2(run.errText().contains(QStringLiteral("NOSUCH: Not found by the device search within 1 s")),
            run.describe());
        QVERIFY2(
            run.errText().contains(QStringLiteral("198.18.7.7: No player answered at 198.18.7.7")), run.describe());
    }

    void commandsReachThePlayer()
    {
        PlayerEmulator emu;
        PlayerEmulator::Player p;
        p.udpPort = 6100;
        p.files.insert(QStringLiteral("config.ini"), "[General]\n");
        p.files.insert(QStringLiteral("b.mp4"), "bb");
        const QString serial = emu.addPlayer(p);
        QVERIFY2(emu.start(), qPrintable(emu.errorString()));
        const QStringList player {QStringLiteral("--player"), serial};

        const CliRun files = CliRun::run(QStringList {QStringLiteral("files"), QStringLiteral("--json")} + player);
        QVERIFY2(files.exitCode == 0, files.describe());
        // The files command lists the player's files under its serial number.
        QCOMPARE(entryFor(files.json(), serial).value(QStringLiteral("files")).toArray(),
            (QJsonArray {QStringLiteral("config.ini"), QStringLiteral("b.mp4")}));

        const CliRun control
            = CliRun::run(QStringList {QStringLiteral("control"), QStringLiteral("--play"), QStringLiteral("--track"),
                              QStringLiteral("85"), QStringLiteral("--volume"), QStringLiteral("50"),
                              QStringLiteral("--mode"), QStringLiteral("shuffle")}
                + player);
        QVERIFY2(control.exitCode == 0, control.describe());
        QVERIFY(emu.waitForEvent(serial, QStringLiteral("control"), QStringLiteral("packet")));
        const auto packets = emu.events(serial, QStringLiteral("control"), QStringLiteral("packet"));
        QCOMPARE(packets.size(), 1);
        // The whole control packet for play, track 85, volume 50 and shuffle, compared byte for
        // byte in hex.
        QCOMPARE(packets.first().value(QStringLiteral("hex")).toString(), QStringLiteral("7279353132c0fffd80"));

        const CliRun password = CliRun::run(
            QStringList {QStringLiteral("set-password"), QStringLiteral("--new-password"), QStringLiteral("n3w")}
            + player);
        QVERIFY2(password.exitCode == 0, password.describe());
        // The emulator stores the MD5 of the new password in hex, so both sides are compared in
        // that form.
        QCOMPARE(emu.state(serial).first().toObject().value(QStringLiteral("password_md5")).toString(),
            QString::fromLatin1(QCryptographicHash::hash("n3w", QCryptographicHash::Md5).toHex()));
        // The old password no longer logs in; the new one does.
        const CliRun old = CliRun::run(
            QStringList {QStringLiteral("set-password"), QStringLiteral("--new-password"), QStringLiteral("again")}
            + player);
        // Without --password the tool's login is now refused, so this second change fails with
        // status 1.
        QVERIFY2(old.exitCode == 1, old.describe());
        QVERIFY2(CliRun::run(QStringList {QStringLiteral("login"), QStringLiteral("--password"), QStringLiteral("n3w")}
                     + player)
                     .exitCode
                == 0,
            "login with the new password");

        const CliRun network = CliRun::run(
            QStringList {QStringLiteral("set-network"), QStringLiteral("--password"), QStringLiteral("n3w"),
                QStringLiteral("--ip"), QStringLiteral("198.18.0.77"), QStringLiteral("--mask"),
                QStringLiteral("255.255.0.0"), QStringLiteral("--gw"), QStringLiteral("198.18.0.1")}
            + player);
        QVERIFY2(network.exitCode == 0, network.describe());
        const auto sets = emu.events(serial, QStringLiteral("tcp"), QStringLiteral("set-network"));
        QCOMPARE(sets.size(), 1);
        QCOMPARE(sets.first().value(QStringLiteral("ip")).toString(), QStringLiteral("198.18.0.77"));
        // The dotted mask of two full octets arrives as prefix 16.
        QCOMPARE(sets.first().value(QStringLiteral("prefix")).toInt(), 16);
        // A fixed address sends dhcp as 0.
        QCOMPARE(sets.first().value(QStringLiteral("dhcp")).toInt(), 0);
        // The network command carries the serial number of the player it is meant for.
        QCOMPARE(sets.first().value(QStringLiteral("sn")).toString(), serial);
    }

    void argumentErrorsTouchNoPlayer_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        // Each row splits its command line at spaces into arguments; an empty line gives no
        // arguments at all.
        const auto row = [](const char* name, const QString& line, const QString& message) {
            QTest::newRow(name) << line.split(QLatin1Char(' '), Qt::SkipEmptyParts) << message;
        };
        row("no command", QString(), QStringLiteral("Usage: rydeck-cli COMMAND"));
        row("unknown command", QStringLiteral("fly --all"), QStringLiteral("unknown command \"fly\""));
        row("unknown option", QStringLiteral("login --all --colour"), QStringLiteral("Unknown option 'colour'"));
        row("no players", QStringLiteral("login"), QStringLiteral("say which players: --player or --all"));
        row("players and all", QStringLiteral("reboot --all --player RY000001"),
            QStringLiteral("use either --player or --all, not both"));
        // RY followed by seven digits, one more than RY000001 has, is neither a serial number nor
        // an address.
        row("bad player", QStringLiteral("reboot --player RY0000001"),
            QStringLiteral("\"RY0000001\" is neither a serial number"));
        // An octet of 300 is beyond 255, so this is no address either.
        row("bad address", QStringLiteral("reboot --player 198.18.0.300"),
            QStringLiteral("\"198.18.0.300\" is neither a serial number"));
        // --to belongs to download, not to reboot.
        row("option of another command", QStringLiteral("reboot --all --to /tmp"),
            QStringLiteral("Unknown option 'to'"));
        row("missing value", QStringLiteral("login --player"), QStringLiteral("Missing value after '--player'"));
        row("stray argument", QStringLiteral("login --all now"), QStringLiteral("unexpected argument \"now\""));
        // A search of 0 seconds is refused.
        row("timeout", QStringLiteral("discover --timeout 0"), QStringLiteral("--timeout takes seconds"));
        row("no new password", QStringLiteral("set-password --all"), QStringLiteral("--new-password is required"));
        row("network how", QStringLiteral("set-network --all"),
            QStringLiteral("say how: --dhcp, or --ip, --mask and --gw"));
        row("dhcp and fixed", QStringLiteral("set-network --all --dhcp --ip 198.18.0.5"),
            QStringLiteral("use either --dhcp or --ip"));
        // A fixed address cannot be given to every player at once.
        row("fixed on all", QStringLiteral("set-network --all --ip 198.18.0.5 --mask 16 --gw 198.18.0.1"),
            QStringLiteral("a fixed address is for one player"));
        // The mask must be contiguous; a prefix length such as 16 is accepted, as the following
        // row shows.
        row("bad mask",
            QStringLiteral("set-network --player RY000001 --ip 198.18.0.5 --mask 255.0.255.0 --gw 198.18.0.1"),
            QStringLiteral("--mask takes a prefix length"));
        row("bad gateway", QStringLiteral("set-network --player RY000001 --ip 198.18.0.5 --mask 16 --gw gateway"),
            QStringLiteral("--gw takes an IPv4 address"));
        row("upload of nothing", QStringLiteral("upload --all"), QStringLiteral("say what to send"));
        // 256 is one past the highest DMX value.
        row("dmx range", QStringLiteral("upload --all --dmx 256"),
            QStringLiteral("--dmx takes a whole number from 1 to 255"));
        // 34 bytes is one more than the 33 a label may have.
        row("label too long", QStringLiteral("upload --all --label ") + QString(34, QLatin1Char('x')),
            QStringLiteral("--label takes a name of 1 to 33 bytes"));
        row("config missing", QStringLiteral("upload --all --config /nonexistent/show.ini"),
            QStringLiteral("Cannot read the configuration /nonexistent/show.ini"));
        row("download where", QStringLiteral("download --all"), QStringLiteral("--to is required"));
        // --parallel accepts 1 to 16, and the message quotes the rejected text, as the next two
        // rows show.
        row("parallel none", QStringLiteral("download --all --to /tmp --parallel 0"),
            QStringLiteral("--parallel takes a whole number from 1 to 16, not \"0\""));
        row("parallel too many", QStringLiteral("upload --all --label Bar --parallel 17"),
            QStringLiteral("--parallel takes a whole number from 1 to 16, not \"17\""));
        row("parallel word", QStringLiteral("upload --all --label Bar --parallel all"),
            QStringLiteral("--parallel takes a whole number from 1 to 16, not \"all\""));
        // --parallel belongs to upload and download only.
        row("parallel of another command", QStringLiteral("reboot --all --parallel 2"),
            QStringLiteral("Unknown option 'parallel'"));
        row("control what", QStringLiteral("control --all --track 2"),
            QStringLiteral("give exactly one of --play, --pause and --stop"));
        row("control two", QStringLiteral("control --all --play --stop"),
            QStringLiteral("give exactly one of --play, --pause and --stop"));
        // 86 is one past the last track.
        row("track range", QStringLiteral("control --all --play --track 86"),
            QStringLiteral("--track takes a whole number from 1 to 85"));
        // "50%" is not a whole number.
        row("volume", QStringLiteral("control --all --play --volume 50%"),
            QStringLiteral("--volume takes a whole number from 0 to 100"));
        row("mode", QStringLiteral("control --all --play --mode random"), QStringLiteral("--mode takes single"));
        row("reset kind", QStringLiteral("reset-file everything"),
            QStringLiteral("say which reset file: network, password or factory"));
        row("usb config", QStringLiteral("usb-write"), QStringLiteral("--config is required"));
    }
    void argumentErrorsTouchNoPlayer()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        // A running player makes any contact the tool wrongly attempted show up in trafficTo.
        PlayerEmulator emu;
        const QString serial = emu.addPlayer({});
        QVERIFY2(emu.start(), qPrintable(emu.errorString()));

        const CliRun run = CliRun::run(arguments);
        // Argument errors end with status 2, set apart from the status 1 of failed players.
        QVERIFY2(run.finished && run.exitCode == 2, run.describe());
        QVERIFY2(run.errText().contains(message), run.describe());
        // Nothing is printed on standard output when the arguments are wrong.
        QVERIFY2(run.out.isEmpty(), run.describe());
        QCOMPARE(trafficTo(emu, serial), 0);
    }

    void helpOfEveryCommand_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("option");
        // Each row names a command and one option its help text must show.
        QTest::newRow("discover") << "discover"
                                  << "--timeout <seconds>";
        QTest::newRow("login") << "login"
                               << "--player <player>";
        QTest::newRow("set-password") << "set-password"
                                      << "--new-password <password>";
        QTest::newRow("set-network") << "set-network"
                                     << "--dhcp";
        QTest::newRow("reboot") << "reboot"
                                << "--all";
        QTest::newRow("files") << "files"
                               << "--password <password>";
        QTest::newRow("upload") << "upload"
                                << "--config <file>";
        QTest::newRow("download") << "download"
                                  << "--to <folder>";
        QTest::newRow("upload at once") << "upload"
                                        << "--parallel <count>";
        QTest::newRow("download at once") << "download"
                                          << "--parallel <count>";
        QTest::newRow("control") << "control"
                                 << "--mode <mode>";
        QTest::newRow("usb-write") << "usb-write"
                                   << "--remove-unused";
        QTest::newRow("reset-file") << "reset-file"
                                    << "--medium <path>";
    }
    void helpOfEveryCommand()
    {
        QFETCH(QString, command);
        QFETCH(QString, option);
        // --help exits with status 0 for every command.
        const CliRun run = CliRun::run({command, QStringLiteral("--help")});
        QVERIFY2(run.exitCode == 0, run.describe());
        QVERIFY2(
            run.outText().startsWith(QStringLiteral("Usage: rydeck-cli %1 [options]").arg(command)), run.describe());
        QVERIFY2(run.outText().contains(option), run.describe());
        // Every command's help mentions --json.
        QVERIFY2(run.outText().contains(QStringLiteral("--json")), run.describe());
    }
};

QTEST_GUILESS_MAIN(TestCliPlayers)
#include "tst_cli_players.moc"
