// One FTP transfer by the tool, from process start to the end of the transfer, so that it can be timed
// like a curl process: start, connection, login and transfer included.
// Usage: ftpbench put|get host port user password remote-name local-file
// With the players' account and a bare remote name the file transfer client runs (as for a player);
// with any other account the protocol client runs with a connect, login, transfer and close.
#include "ftpclient.h"
#include "qftp.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

static void quiet(QtMsgType type, const QMessageLogContext&, const QString& msg)
{
    if (type != QtDebugMsg)
        QTextStream(stderr) << msg << '\n';
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() != 8 || (a[1] != QLatin1String("put") && a[1] != QLatin1String("get"))) {
        QTextStream(stderr) << "usage: ftpbench put|get host port user password remote-name local-file\n";
        return 2;
    }
    qInstallMessageHandler(quiet);
    const bool put = a[1] == QLatin1String("put");
    const QString host = a[2], user = a[4], password = a[5], remote = a[6], local = a[7];
    const quint16 port = quint16(a[3].toUInt());
    bool ok = false;
    QEventLoop loop;

    if (user == QLatin1String("ry512") && !remote.contains(QLatin1Char('/'))) {
        // The client stores a download under the remote name in the given folder.
        if (!put && QFileInfo(local).fileName() != remote) {
            QTextStream(stderr) << "ftpbench: with the players' account the local name is the remote name\n";
            return 2;
        }
        FtpClient client;
        client.setPort(port);
        QObject::connect(&client, &FtpClient::filesUploaded, &loop, [&](bool r) {
            ok = r;
            loop.quit();
        });
        QObject::connect(&client, &FtpClient::filesDownloaded, &loop, [&](bool r) {
            ok = r;
            loop.quit();
        });
        if (put)
            client.sendFile(host, local);
        else
            client.getFiles(host, {remote.toUtf8()}, QFileInfo(local).absolutePath());
        loop.exec();
    } else {
        QFtp ftp;
        QFile file(local);
        if (!file.open(put ? QIODevice::ReadOnly : QIODevice::WriteOnly)) {
            QTextStream(stderr) << "ftpbench: " << file.errorString() << '\n';
            return 1;
        }
        QObject::connect(&ftp, &QFtp::done, &loop, [&](bool error) {
            ok = !error;
            loop.quit();
        });
        ftp.connectToHost(host, port);
        ftp.login(user, password);
        if (put)
            ftp.put(&file, remote);
        else
            ftp.get(remote, &file);
        ftp.close();
        loop.exec();
        file.close();
    }
    if (!ok) {
        QTextStream(stderr) << "ftpbench: transfer failed\n";
        return 1;
    }
    return 0;
}
