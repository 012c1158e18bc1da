/*
 * Drives one emulator process for a test: addPlayer builds JSON profiles and reserves addresses,
 * and start writes them with the players' initial files into a fresh temporary directory, launches
 * the script through "ip netns exec" and waits for its ready line. While it runs, readOutput
 * splits stdout into m_lines, and command scans them for the answer whose ack matches its id;
 * faults and state go through command. events reads each player's JSONL log back, and waitForEvent
 * and overlap build on it. All waiting polls with a nested event loop; stop sends quit and ends
 * the process.
 */
#include "playeremulator.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QJsonDocument>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <unistd.h>

namespace {

QString env(const char* name, const QString& fallback = QString())
{
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? fallback : value;
}

// Addresses of the emulators running in this test process, so a second one picks other addresses.
QSet<QString>& addressesInUse()
{
    // Shared by every PlayerEmulator object in the process; addPlayer adds entries, and only the
    // destructor removes them.
    static QSet<QString> inUse;
    return inUse;
}

QString emulatorScript()
{
    return env("RYDECK_EMULATOR", env("RYDECK_SOURCE_DIR") + QStringLiteral("/tools/emulator/ryemu.py"));
}

} // namespace

PlayerEmulator::PlayerEmulator(QObject* parent)
    : QObject(parent)
{
    connect(&m_process, &QProcess::readyReadStandardOutput, this, &PlayerEmulator::readOutput);
    connect(&m_process, &QProcess::readyReadStandardError, this, [this]() {
        const QByteArray err = m_process.readAllStandardError().trimmed();
        if (!err.isEmpty())
            qWarning().noquote() << "emulator:" << QString::fromUtf8(err);
    });
}

PlayerEmulator::~PlayerEmulator()
{
    // Addresses go back to the process-wide set only after the process has been stopped, so a
    // later emulator can reuse them.
    stop();
    for (const QString& ip : qAsConst(m_addresses))
        addressesInUse().remove(ip);
}

bool PlayerEmulator::available(QString* reason)
{
    // The checks run in order and only the first failing one is reported; *reason is set even on
    // success, to an empty string.
    QString why;
    if (geteuid() != 0)
        why = QStringLiteral("needs root: the emulated players live in a network namespace");
    else if (qEnvironmentVariableIsEmpty("RYDECK_PLAYERS_NS"))
        why = QStringLiteral("not inside the test network: register the test with rydeck_add_test(... NETNS)");
    else if (!QFile::exists(emulatorScript()))
        why = QStringLiteral("emulator not found: ") + emulatorScript();
    if (reason)
        *reason = why;
    return why.isEmpty();
}

QString PlayerEmulator::toolAddress()
{
    return env("RYDECK_TOOL_ADDR", QStringLiteral("198.18.0.1"));
}

QString PlayerEmulator::broadcastAddress()
{
    return env("RYDECK_PLAYERS_BROADCAST", QStringLiteral("198.18.255.255"));
}

QString PlayerEmulator::addPlayer(Player player)
{
    // n numbers the player from 1 by its position; the third added player gets serial "RY000003"
    // and name "RY512-003" when those are left empty.
    const int n = m_profiles.size() + 1;
    if (player.serial.isEmpty())
        player.serial = QStringLiteral("RY%1").arg(n, 6, 10, QLatin1Char('0'));
    if (player.name.isEmpty())
        player.name = QStringLiteral("RY512-%1").arg(n, 3, 10, QLatin1Char('0'));
    if (player.ip.isEmpty()) {
        quint32 next = QHostAddress(QStringLiteral("198.18.0.10")).toIPv4Address();
        const QStringList used = m_addresses.values();
        while (used.contains(QHostAddress(next).toString()) || addressesInUse().contains(QHostAddress(next).toString()))
            ++next;
        player.ip = QHostAddress(next).toString();
    }
    QJsonObject profile = player.extra;
    profile.insert(QStringLiteral("name"), player.name);
    profile.insert(QStringLiteral("serial"), player.serial);
    profile.insert(QStringLiteral("dmx"), player.dmx);
    profile.insert(QStringLiteral("password"), player.password.isEmpty() ? player.serial : player.password);
    profile.insert(QStringLiteral("ip"), player.ip);
    profile.insert(QStringLiteral("prefix"), player.prefix);
    profile.insert(QStringLiteral("gateway"), player.gateway);
    profile.insert(QStringLiteral("dhcp"), player.dhcp);
    profile.insert(QStringLiteral("udp_port"), player.udpPort);
    profile.insert(QStringLiteral("ftp"), player.ftp);
    if (player.rebootSeconds >= 0)
        profile.insert(QStringLiteral("reboot_seconds"), player.rebootSeconds);
    if (player.ftpRate > 0)
        profile.insert(QStringLiteral("ftp_rate"), player.ftpRate);
    if (!player.faults.isEmpty())
        profile.insert(QStringLiteral("faults"), player.faults);
    // Initial files are written straight into the home before the emulator starts.
    QJsonObject files;
    // File contents are hex-encoded so binary data fits in the JSON profile; start decodes them
    // and removes the key before the profile is written.
    for (auto it = player.files.cbegin(); it != player.files.cend(); ++it)
        files.insert(it.key(), QString::fromLatin1(it.value().toHex()));
    profile.insert(QStringLiteral("_files_hex"), files);
    m_profiles.append(profile);
    m_addresses.insert(player.serial, player.ip);
    addressesInUse().insert(player.ip);
    return player.serial;
}

void PlayerEmulator::addPlayers(int count)
{
    for (int i = 0; i < count; ++i)
        addPlayer(Player());
}

bool PlayerEmulator::start(int timeoutMs)
{
    m_error.clear();
    if (!available(&m_error))
        return false;
    if (isRunning()) {
        m_error = QStringLiteral("already running");
        return false;
    }
    // Each start makes a new temporary directory that holds the homes, the logs and profile.json;
    // it is removed when replaced or when the object goes.
    m_dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/ryemu-XXXXXX"));
    if (!m_dir->isValid()) {
        m_error = QStringLiteral("cannot create a temporary directory");
        return false;
    }
    QJsonArray players;
    // Iterates by value, so taking _files_hex and adding home change only the copy written out;
    // m_profiles keeps the hex files for a later start.
    for (QJsonObject profile : qAsConst(m_profiles)) {
        const QString serial = profile.value(QStringLiteral("serial")).toString();
        const QString home = m_dir->filePath(QStringLiteral("homes/") + serial);
        QDir().mkpath(home);
        const QJsonObject files = profile.take(QStringLiteral("_files_hex")).toObject();
        for (auto it = files.begin(); it != files.end(); ++it) {
            QFile f(home + QLatin1Char('/') + it.key());
            // A file that cannot be opened or written aborts start before anything is launched.
            if (!f.open(QIODevice::WriteOnly) || f.write(QByteArray::fromHex(it.value().toString().toLatin1())) < 0) {
                m_error = QStringLiteral("cannot write ") + f.fileName();
                return false;
            }
        }
        profile.insert(QStringLiteral("home"), home);
        players.append(profile);
    }
    const QString profilePath = m_dir->filePath(QStringLiteral("profile.json"));
    QFile profileFile(profilePath);
    if (!profileFile.open(QIODevice::WriteOnly)) {
        m_error = QStringLiteral("cannot write the profile");
        return false;
    }
    profileFile.write(QJsonDocument(QJsonObject {{QStringLiteral("players"), players}}).toJson());
    profileFile.close();

    m_lines.clear();
    m_partial.clear();
    m_ready = false;
    // The script runs inside the players' namespace, reads control commands from stdin and writes
    // per-player logs under logs/; extra arguments go last.
    const QStringList args = QStringList {QStringLiteral("netns"), QStringLiteral("exec"), env("RYDECK_PLAYERS_NS"),
                                 env("RYDECK_PYTHON", QStringLiteral("python3")), emulatorScript(),
                                 QStringLiteral("--profile"), profilePath, QStringLiteral("--log-dir"),
                                 m_dir->filePath(QStringLiteral("logs")), QStringLiteral("--control-stdin")}
        + m_extraArgs;
    m_process.start(QStringLiteral("ip"), args);
    if (!m_process.waitForStarted(5000)) {
        m_error = QStringLiteral("cannot start ip netns exec: ") + m_process.errorString();
        return false;
    }
    // Waits for the ready line or for the process to exit; an exit or a time-out fails with the
    // collected output as the message.
    const bool ok = waitFor([this]() { return m_ready || m_process.state() == QProcess::NotRunning; }, timeoutMs);
    if (!ok || !m_ready) {
        m_error = QStringLiteral("the emulator did not get ready: ") + m_lines.join(QLatin1Char('\n'));
        stop();
        return false;
    }
    return true;
}

void PlayerEmulator::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // End of input stops the emulator; it removes its addresses on the way out.
    m_process.write("{\"cmd\": \"quit\"}\n");
    m_process.closeWriteChannel();
    // If the emulator has not finished within 5 s it is asked to terminate, then killed after a
    // further 3 s.
    if (!m_process.waitForFinished(5000)) {
        m_process.terminate();
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }
    m_ready = false;
}

bool PlayerEmulator::isRunning() const
{
    return m_process.state() != QProcess::NotRunning;
}

QStringList PlayerEmulator::serials() const
{
    QStringList out;
    for (const QJsonObject& p : m_profiles)
        out << p.value(QStringLiteral("serial")).toString();
    return out;
}

QString PlayerEmulator::address(const QString& serial) const
{
    return m_addresses.value(serial);
}

QString PlayerEmulator::homeDir(const QString& serial) const
{
    // These paths exist only after start has created the directory; before that they are empty
    // strings.
    return m_dir ? m_dir->filePath(QStringLiteral("homes/") + serial) : QString();
}

QString PlayerEmulator::eventLogPath(const QString& serial) const
{
    return m_dir ? m_dir->filePath(QStringLiteral("logs/") + serial + QStringLiteral(".jsonl")) : QString();
}

QVector<QJsonObject> PlayerEmulator::events(const QString& serial, const QString& proto, const QString& what) const
{
    QVector<QJsonObject> out;
    QFile f(eventLogPath(serial));
    if (!f.open(QIODevice::ReadOnly))
        return out;
    // The whole log is re-read on each call; an empty proto or what matches any value.
    while (!f.atEnd()) {
        const QByteArray line = f.readLine();
        if (!line.endsWith('\n'))
            break; // being written
        const QJsonObject e = QJsonDocument::fromJson(line).object();
        if ((proto.isEmpty() || e.value(QStringLiteral("proto")).toString() == proto)
            && (what.isEmpty() || e.value(QStringLiteral("what")).toString() == what))
            out.append(e);
    }
    return out;
}

bool PlayerEmulator::waitForEvent(
    const QString& serial, const QString& proto, const QString& what, int timeoutMs, int count)
{
    // The log file is re-read about every 20 ms until at least count matching entries exist.
    return waitFor([&]() { return events(serial, proto, what).size() >= count; }, timeoutMs);
}

bool PlayerEmulator::setFaults(const QString& serial, const QJsonObject& faults)
{
    const QJsonObject ans = command(QJsonObject {{QStringLiteral("cmd"), QStringLiteral("fault")},
        {QStringLiteral("serial"), serial}, {QStringLiteral("faults"), faults}});
    // A false or missing "ok" in the answer, including no answer at all, makes this false;
    // errorString then holds the reason.
    return ans.value(QStringLiteral("ok")).toBool();
}

bool PlayerEmulator::clearFaults(const QString& serial)
{
    const QJsonObject ans = command(
        QJsonObject {{QStringLiteral("cmd"), QStringLiteral("clear_faults")}, {QStringLiteral("serial"), serial}});
    return ans.value(QStringLiteral("ok")).toBool();
}

QJsonArray PlayerEmulator::state(const QString& serial)
{
    const QJsonObject ans
        = command(QJsonObject {{QStringLiteral("cmd"), QStringLiteral("state")}, {QStringLiteral("serial"), serial}});
    return ans.value(QStringLiteral("result")).toArray();
}

bool PlayerEmulator::waitFor(const std::function<bool()>& done, int timeoutMs)
{
    // Polls with the event loop running, so objects under test keep working meanwhile.
    QElapsedTimer timer;
    timer.start();
    // done is checked before the first wait, so a condition that is already true returns at once;
    // each round runs a private event loop for 20 ms.
    while (!done()) {
        if (timer.elapsed() >= timeoutMs)
            return false;
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

QJsonObject PlayerEmulator::command(QJsonObject request, int timeoutMs)
{
    if (!isRunning()) {
        m_error = QStringLiteral("the emulator is not running");
        return QJsonObject();
    }
    // Ids only grow, so an answer meant for an earlier, timed-out command is never taken for this
    // one.
    const int id = ++m_nextId;
    request.insert(QStringLiteral("id"), id);
    m_process.write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
    QJsonObject answer;
    waitFor(
        [&]() {
            for (int i = 0; i < m_lines.size(); ++i) {
                const QJsonObject o = QJsonDocument::fromJson(m_lines.at(i).toUtf8()).object();
                // Only the line acknowledging this id is removed from m_lines; other output stays
                // there for later commands and for start's error message.
                if (o.value(QStringLiteral("ack")).toInt(-1) == id) {
                    answer = o;
                    m_lines.removeAt(i);
                    return true;
                }
            }
            return !isRunning();
        },
        timeoutMs);
    if (!answer.value(QStringLiteral("ok")).toBool())
        m_error = answer.value(QStringLiteral("error")).toString(QStringLiteral("no answer from the emulator"));
    return answer;
}

void PlayerEmulator::readOutput()
{
    // Output arrives in arbitrary chunks; bytes after the last newline wait in m_partial for the
    // next read.
    m_partial += m_process.readAllStandardOutput();
    int nl;
    while ((nl = m_partial.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(m_partial.left(nl));
        m_partial.remove(0, nl + 1);
        // Ready is latched by prefix; the ready line is also kept in m_lines like any other line.
        if (line.startsWith(QLatin1String("ryemu: ready")))
            m_ready = true;
        m_lines.append(line);
    }
}

PlayerEmulator::Overlap PlayerEmulator::overlap(const QStringList& serials, const QString& fromProto,
    const QString& from, const QString& toProto, const QStringList& to) const
{
    Overlap overlap;
    QVector<QPair<double, int>> edges;
    for (const QString& serial : serials) {
        // Each player's interval runs from its first start event to the latest of its end events
        // of any listed kind; players lacking either are left out.
        const auto starts = events(serial, fromProto, from);
        QVector<QJsonObject> ends;
        for (const QString& what : to)
            ends += events(serial, toProto, what);
        if (starts.isEmpty() || ends.isEmpty())
            continue;
        const double start = starts.first().value(QStringLiteral("t")).toDouble();
        // end starts at start, so end events logged before the start never make a negative
        // interval.
        double end = start;
        for (const QJsonObject& event : ends)
            end = qMax(end, event.value(QStringLiteral("t")).toDouble());
        edges.append({start, +1});
        edges.append({end, -1});
        overlap.busy += end - start;
    }
    // An end and a start at the same moment do not overlap.
    std::sort(edges.begin(), edges.end());
    // Sweep: +1 for each start and -1 for each end; -1 sorts before +1 at equal times, so ends are
    // counted first. Example: A at 0–2 s and B at 1–3 s give counts 1, 2, 1, 0, so most is 2, busy
    // 4 and span 3.
    int now = 0;
    for (const auto& edge : qAsConst(edges))
        overlap.most = qMax(overlap.most, now += edge.second);
    if (!edges.isEmpty())
        overlap.span = edges.last().first - edges.first().first;
    return overlap;
}
