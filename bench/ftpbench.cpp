// Uploads one file and downloads it again over FTP, printing the times and the peak memory of this process.
// Usage: ftpbench host port user password remote-name local-file download-dir
// With the players' account the file transfer client runs; with any other the protocol client runs directly.
#include "ftpclient.h"
#include "qftp.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <sys/resource.h>

static void quiet(QtMsgType type, const QMessageLogContext&, const QString& msg)
{
    if (type != QtDebugMsg)
        QTextStream(stderr) << msg << '\n';
}

static long peakKib()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() != 8) {
        QTextStream(stderr) << "usage: ftpbench host port user password remote-name local-file download-dir\n";
        return 2;
    }
    qInstallMessageHandler(quiet);
    const QString host = a[1], user = a[3], password = a[4], remote = a[5], local = a[6], dir = a[7];
    const quint16 port = quint16(a[2].toUInt());
    const QString downloaded = dir + QLatin1Char('/') + QFileInfo(remote).fileName();
    QElapsedTimer t;
    double up = 0, down = 0;
    bool ok = false;
    QEventLoop loop;

    if (user == QLatin1String("ry512") && !remote.contains(QLatin1Char('/'))) {
        FtpClient client;
        client.setPort(port);
        QObject::connect(&client, &FtpClient::filesUploaded, &loop, [&](bool r) { ok = r; loop.quit(); });
        QObject::connect(&client, &FtpClient::filesDownloaded, &loop, [&](bool r) { ok = r; loop.quit(); });
        t.start();
        client.sendFile(host, local);
        loop.exec();
        up = t.nsecsElapsed() / 1e9;
        if (ok) {
            t.start();
            client.getFiles(host, {remote.toUtf8()}, dir);
            loop.exec();
            down = t.nsecsElapsed() / 1e9;
        }
    } else {
        QFtp ftp;
        QFile src(local), dst(downloaded);
        QObject::connect(&ftp, &QFtp::done, &loop, [&](bool error) { ok = !error; loop.quit(); });
        ftp.connectToHost(host, port);
        ftp.login(user, password);
        loop.exec();
        if (ok) {
            t.start();
            ftp.put(&src, remote);
            loop.exec();
            up = t.nsecsElapsed() / 1e9;
        }
        if (ok && dst.open(QIODevice::WriteOnly)) {
            t.start();
            ftp.get(remote, &dst);
            loop.exec();
            dst.close();
            down = t.nsecsElapsed() / 1e9;
        }
    }
    if (!ok) {
        QTextStream(stderr) << "ftpbench: transfer failed\n";
        return 1;
    }
    QTextStream(stdout) << "upload_s " << up << " download_s " << down << " peak_kib " << peakKib() << '\n';
    return 0;
}
