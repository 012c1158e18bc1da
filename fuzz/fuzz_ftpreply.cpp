// FTP replies from a scripted server: whatever the server says, every command ends at most once,
// the client's work ends in bounded time and nothing is read out of bounds.
//   input: pieces separated by NUL bytes: the greeting, then one answer for each command line
//   received; the connection is closed after the last piece. "{p1}" and "{p2}" (the port's two
//   bytes) and "{port}" stand for the data listener, which sends a short listing on every
//   connection and closes it.
#include "qftp.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QEventLoop>
#include <QHash>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void quiet(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtFatalMsg) {
        fprintf(stderr, "%s\n", qPrintable(text));
        abort();
    }
}

const QByteArray listing = "-rw-r--r-- 1 ftp ftp 5 Jan 01  2024 config.ini\r\n"
                           "04-27-21  09:09PM       <DIR>          media\r\n";

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    qInstallMessageHandler(quiet);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QTcpServer control;
    QTcpServer dataServer;
    if (!control.listen(QHostAddress::LocalHost) || !dataServer.listen(QHostAddress::LocalHost))
        abort();
    const quint16 dataPort = dataServer.serverPort();
    QList<QByteArray> pieces = QByteArray(reinterpret_cast<const char*>(data), int(size)).split('\0');
    for (QByteArray& piece : pieces) {
        piece.replace("{p1}", QByteArray::number(dataPort >> 8));
        piece.replace("{p2}", QByteArray::number(dataPort & 0xff));
        piece.replace("{port}", QByteArray::number(dataPort));
        if (!piece.endsWith('\n'))
            piece.append("\r\n");
    }

    int next = 0;
    QByteArray received;
    QPointer<QTcpSocket> peer;
    const auto answer = [&]() {
        if (!peer)
            return;
        if (next < pieces.size())
            peer->write(pieces.at(next++));
        if (next >= pieces.size())
            peer->disconnectFromHost();
    };
    QObject::connect(&control, &QTcpServer::newConnection, [&]() {
        while (QTcpSocket* s = control.nextPendingConnection()) {
            if (peer) {
                s->abort();
                s->deleteLater();
                continue;
            }
            peer = s;
            QObject::connect(s, &QTcpSocket::readyRead, [&, s]() {
                received += s->readAll();
                int end;
                while ((end = received.indexOf('\n')) >= 0) {
                    received.remove(0, end + 1);
                    answer();
                }
            });
            answer();
        }
    });
    QObject::connect(&dataServer, &QTcpServer::newConnection, [&]() {
        while (QTcpSocket* s = dataServer.nextPendingConnection()) {
            s->write(listing);
            s->disconnectFromHost();
            QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        }
    });

    QByteArray sink;
    QBuffer sinkDevice(&sink);
    sinkDevice.open(QIODevice::WriteOnly);
    int done = 0;
    QHash<int, int> started, finished;
    {
        QFtp ftp;
        ftp.setTimeout(100);
        QEventLoop loop;
        QObject::connect(&ftp, &QFtp::commandStarted, [&](int id) { ++started[id]; });
        QObject::connect(&ftp, &QFtp::commandFinished, [&](int id, bool) { ++finished[id]; });
        QObject::connect(&ftp, &QFtp::done, [&](bool) {
            ++done;
            loop.quit();
        });
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
        limit.start(20000);

        ftp.connectToHost(QStringLiteral("127.0.0.1"), control.serverPort());
        ftp.login(QStringLiteral("u"), QStringLiteral("p"));
        ftp.get(QStringLiteral("f"), &sinkDevice);
        ftp.list();
        ftp.put(QByteArray("upload"), QStringLiteral("g"));
        ftp.close();
        loop.exec();
        // Whatever is still queued must not end anything a second time.
        QCoreApplication::processEvents();
    }
    if (done != 1)
        abort();
    for (auto it = finished.cbegin(); it != finished.cend(); ++it) {
        if (it.value() != 1 || started.value(it.key()) != 1)
            abort();
    }
    delete peer.data();
    QCoreApplication::processEvents();
    return 0;
}
