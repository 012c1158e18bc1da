// The cost of hostile input, as ratios against ordinary input of the same size run in the same
// process:
//  - listing lines: a line of blanks ("-rwxrwxrwx 1 u", N blanks, "x") against an ordinary line of
//    the same length, for the listing parser and for the backtracking pattern it replaced;
//  - a file list of 262,000 entries arriving in 64-byte reads against the same bytes in one read.
//   hostilebench
#include "qftpdtp.h"
#include "qurlinfo.h"
#include "tcpclient.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QElapsedTimer>
#include <QRegularExpression>

#include <cstdio>

namespace {

// Seconds per call, over enough calls to take about a tenth of a second.
template <typename F> double perCall(F f)
{
    QElapsedTimer timer;
    int calls = 0;
    timer.start();
    do {
        f();
        ++calls;
    } while (timer.nsecsElapsed() < 100000000);
    return timer.nsecsElapsed() / 1e9 / calls;
}

QByteArray ordinaryLine(int length)
{
    const QByteArray head = "-rw-r--r--    1 ftp      ftp         16384 Mar 05  2021 ";
    return head + QByteArray(qMax(1, length - head.size()), 'n');
}

QByteArray hostileLine(int length)
{
    return "-rwxrwxrwx 1 u" + QByteArray(qMax(1, length - 15), ' ') + "x";
}

double seconds(const QByteArray& bytes, int piece)
{
    TcpClient client;
    int lists = 0;
    QObject::connect(&client, &TcpClient::filesListReceived, [&lists](QByteArray, QVector<QByteArray>) { ++lists; });
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < bytes.size(); i += piece)
        client.handleBytes(bytes.mid(i, piece));
    const double s = timer.nsecsElapsed() / 1e9;
    if (lists != 1)
        std::fprintf(stderr, "the list was not received\n");
    return s;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});

    const QRegularExpression pattern(QStringLiteral(
        "^([\\-dl])([a-zA-Z\\-]{9,9})\\s+\\d+\\s+(\\S*)\\s+(\\S*)\\s+(\\d+)\\s+(\\S+\\s+\\S+\\s+\\S+)\\s+(\\S.*)"));
    std::printf("listing line: time of a hostile line / time of an ordinary line of the same length\n");
    std::printf("%8s %12s %12s %10s %14s\n", "length", "parser us", "ordinary us", "ratio", "pattern ratio");
    for (int length : {100, 1000, 4000, 8000}) {
        const QByteArray hostile = hostileLine(length);
        const QByteArray ordinary = ordinaryLine(length);
        QUrlInfo info;
        const double h = perCall([&] { QFtpDTP::parseDir(hostile, QString(), &info); });
        const double o = perCall([&] { QFtpDTP::parseDir(ordinary, QString(), &info); });
        const QString hostileText = QString::fromUtf8(hostile);
        const QString ordinaryText = QString::fromUtf8(ordinary);
        const double ph = perCall([&] { pattern.match(hostileText); });
        const double po = perCall([&] { pattern.match(ordinaryText); });
        std::printf("%8d %12.2f %12.2f %10.2f %14.1f\n", length, h * 1e6, o * 1e6, h / o, ph / po);
    }

    QVector<QByteArray> files(262000, QByteArray(""));
    QByteArray list;
    QDataStream out(&list, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::BigEndian);
    out << files;
    const QByteArray message = QByteArray::fromHex("0306") + QByteArray("SN000001") + list;
    const double whole = seconds(message, message.size());
    const double pieces = seconds(message, 64);
    std::printf("file list of 262000 entries (%d bytes): in one read %.3f s, in 64-byte reads %.3f s, ratio %.1f\n",
        message.size(), whole, pieces, pieces / whole);
    return 0;
}
