// The command connection's framing: the same bytes give the same signals whether they arrive at
// once, in pieces of one size, or cut at places the input chooses.
// Past a byte that cannot start a message the rest of its read is dropped, so from there on only
// the signals before it are compared.
//   input: byte 0 chooses the piece size, byte 1 seeds the cuts, the rest is what the player sent.
#include "basetypes.h"
#include "tcpclient.h"

#include <QCoreApplication>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Every signal of the client, in order, with its arguments.
QList<QPair<QByteArray, QVariantList>> feed(const QByteArray& bytes, const std::vector<int>& cuts)
{
    TcpClient client;
    QList<QPair<QByteArray, QVariantList>> log;
    const auto add
        = [&log](const char* name, const QVariantList& args) { log.append(qMakePair(QByteArray(name), args)); };
    QObject::connect(&client, &TcpClient::loginSucceeded, [&](bool ok, QByteArray sn) { add("login", {ok, sn}); });
    QObject::connect(&client, &TcpClient::networkConfigurationReceived,
        [&](QByteArray sn, QByteArray ip, QByteArray gw, uint8_t mask, bool dhcp, uint16_t port) {
            add("net", {sn, ip, gw, int(mask), dhcp, int(port)});
        });
    QObject::connect(&client, &TcpClient::filesListReceived, [&](QByteArray sn, QVector<QByteArray> files) {
        QVariantList v {sn};
        for (const QByteArray& f : files)
            v << f << f.isNull();
        add("files", v);
    });
    QObject::connect(&client, &TcpClient::fileSent, [&](bool ok) { add("sent", {ok}); });
    QObject::connect(&client, &TcpClient::startSearchDevice, [&] { add("search", {}); });
    QObject::connect(&client, &TcpClient::connectionFailed, [&](QString host) { add("failed", {host}); });
    QObject::connect(&client, &TcpClient::unauthorized, [&](QString host) { add("unauthorized", {host}); });
    QObject::connect(&client, &TcpClient::notification, [&](bool error, QString title, QString text) {
        add("notification", {error, title, text});
    });

    int pos = 0;
    for (int cut : cuts) {
        client.handleBytes(bytes.mid(pos, cut - pos));
        pos = cut;
    }
    client.handleBytes(bytes.mid(pos));
    // Queued work of the client (its pump) has nothing to act on here.
    QCoreApplication::removePostedEvents(nullptr);
    return log;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    // The client's diagnostics would drown the fuzzer's own output.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtFatalMsg) {
            fprintf(stderr, "%s\n", qPrintable(text));
            abort();
        }
    });
    BaseTypes::registerMetaTypes();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const int piece = 1 + data[0] % 64;
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 2, int(size - 2));

    std::vector<int> even;
    for (int i = piece; i < bytes.size(); i += piece)
        even.push_back(i);
    std::vector<int> chosen;
    uint32_t state = data[1] * 2654435761u + 1;
    for (int i = 0; i < bytes.size();) {
        state = state * 1103515245u + 12345u;
        i += 1 + int((state >> 16) % 40);
        if (i < bytes.size())
            chosen.push_back(i);
    }

    // Up to the first byte that cannot start a message, the cuts make no difference. What follows
    // such a byte is dropped with the rest of its read, so there the signals depend on the reads.
    int valid = 0;
    while (valid < bytes.size()) {
        const int length = TcpClient::messageLength(bytes.mid(valid));
        if (length <= 0) {
            if (length < 0)
                break;
            valid = bytes.size(); // an unfinished message at the end
            break;
        }
        valid += length;
    }
    const QByteArray clean = bytes.left(valid);
    const auto whole = feed(bytes, {});
    if (feed(clean, {}) != whole)
        abort();
    for (const std::vector<int>* cuts : {&even, &chosen}) {
        std::vector<int> inClean;
        for (int c : *cuts) {
            if (c < clean.size())
                inClean.push_back(c);
        }
        if (feed(clean, inClean) != whole || feed(bytes, *cuts).mid(0, whole.size()) != whole)
            abort();
    }
    return 0;
}
