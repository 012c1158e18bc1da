// One discovery search against emulated players: how many replies are decoded and how long the
// last one takes. Runs only inside a network namespace of its own (a test network), never on the
// machine's real interfaces.
#include "basetypes.h"
#include "discoverysender.h"
#include "udpsocket.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QSet>
#include <QTimer>
#include <cstdio>
#include <sys/stat.h>

namespace {

// True when this process runs in one of the namespaces made with "ip netns add" (a test network).
bool inTestNetworkNamespace()
{
    // A network namespace is identified by the device and inode of /proc/self/ns/net. "ip netns
    // add" binds each named namespace to a file under /run/netns, so a match with one of those
    // files means this process is inside it.
    struct stat self;
    if (::stat("/proc/self/ns/net", &self) != 0)
        return false;
    const QDir named(QStringLiteral("/run/netns"));
    for (const QString& name : named.entryList(QDir::Files | QDir::System)) {
        struct stat ns;
        if (::stat(QFile::encodeName(named.filePath(name)).constData(), &ns) == 0 && ns.st_ino == self.st_ino
            && ns.st_dev == self.st_dev)
            return true;
    }
    // A process in the machine's own namespace, or on a system with no /run/netns, gets false.
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({"expect", "Number of players that should answer.", "n"});
    parser.addOption({"timeout-ms", "Give up this long after the request.", "ms", "10000"});
    parser.addOption({"quiet-ms", "Stop once no reply came for this long.", "ms", "2000"});
    parser.addOption({"busy-ms",
        "Keep the thread busy this long after sending, as the tool's network thread "
        "can be; the replies must wait in the receive buffer.",
        "ms", "0"});
    parser.addOption({"verbose", "Keep the tool's debug lines."});
    parser.process(app);

    // The check runs before any socket is made or any datagram is sent.
    if (!inTestNetworkNamespace()) {
        std::fprintf(stderr, "discoverybench: refusing to broadcast: not inside a test network namespace\n");
        return 2;
    }
    // With --verbose, the debug lines of the rydeck categories are shown. Otherwise the handler
    // drops debug messages and prints the rest.
    if (parser.isSet("verbose"))
        QLoggingCategory::setFilterRules(QStringLiteral("rydeck.*.debug=true")); // off by default
    else
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& msg) {
            if (type != QtDebugMsg)
                std::fprintf(stderr, "%s\n", qPrintable(msg));
        });
    BaseTypes::registerMetaTypes();

    // An expect of 0, or none given, sets no target: the run ends through the quiet or overall
    // timer, and the exit status is 0.
    const int expect = parser.value("expect").toInt();
    const int timeoutMs = parser.value("timeout-ms").toInt();
    const int quietMs = parser.value("quiet-ms").toInt();

    UdpSocket listener;
    QElapsedTimer clock;
    int decoded = 0;
    qint64 firstMs = -1, lastMs = -1;
    QSet<QByteArray> serials;
    QTimer quiet;
    quiet.setSingleShot(true);
    QObject::connect(&quiet, &QTimer::timeout, &app, &QCoreApplication::quit);
    // Every decoded reply counts, repeats from one player included, while serials keeps the
    // distinct ones. Reaching expect ends the run at once; otherwise each reply restarts the quiet
    // timer, so the run ends quietMs after the last reply.
    QObject::connect(&listener, &UdpSocket::discoverReceived, &app, [&](QByteArray, QByteArray sn, uint8_t, QString) {
        lastMs = clock.elapsed();
        if (firstMs < 0)
            firstMs = lastMs;
        ++decoded;
        serials.insert(sn);
        if (expect > 0 && serials.size() >= expect)
            app.quit();
        else
            quiet.start(quietMs);
    });
    // The overall limit counts from here, before the request is sent.
    QTimer::singleShot(timeoutMs, &app, &QCoreApplication::quit);

    DiscoverySender sender;
    // Reply times are measured from just before sending, so they include the time the send takes.
    clock.start();
    const int sent = sender.send();
    const qint64 sendMs = clock.elapsed();
    const int busyMs = parser.value("busy-ms").toInt();
    if (busyMs > 0) {
        QElapsedTimer busy;
        busy.start();
        // This spin blocks the event loop, so replies that arrive meanwhile can only wait in the
        // socket's receive buffer.
        while (busy.elapsed() < busyMs) { }
    }
    // Started only after the busy period: with busy 500 and quiet 2000, and no replies, the run
    // ends after about 2500 ms.
    quiet.start(quietMs);
    app.exec();

    std::printf("discovery: request datagrams %d (sent in %lld ms), receive buffer %d bytes, busy %d ms\n", sent,
        static_cast<long long>(sendMs), listener.receiveBufferSize(), busyMs);
    std::printf("discovery: players %d, replies decoded %d, distinct serial numbers %d, ratio %.3f\n", expect, decoded,
        int(serials.size()), expect > 0 ? double(serials.size()) / expect : 0.0);
    std::printf("discovery: first reply after %lld ms, last reply after %lld ms\n", static_cast<long long>(firstMs),
        static_cast<long long>(lastMs));
    // Exits with 1 only when a target was set and fewer distinct players answered; for example,
    // expect 16 with 15 serial numbers gives 1.
    return expect > 0 && serials.size() < expect ? 1 : 0;
}
