/*
 * Turns each TcpClient signal into one text line through record(), so tests compare the log's
 * lines with expected text. The file-list formatter captures the fileNames mode by value. AsSent
 * keeps the order and marks null and empty entries, while BaseNamesSorted drops folders and sorts.
 */
#include "tcpclientlog.h"

#include "tcpclient.h"

#include <QFileInfo>

TcpClientLog::TcpClientLog(TcpClient* client, FileNames fileNames)
{
    record(client, &TcpClient::loginSucceeded, [](bool ok, const QByteArray& sn) {
        return QStringLiteral("login %1 %2")
            .arg(ok ? QStringLiteral("ok") : QStringLiteral("failed"), QString::fromUtf8(sn));
    });
    record(client, &TcpClient::networkConfigurationReceived,
        [](const QByteArray& sn, const QByteArray& ip, const QByteArray& gw, uint8_t mask, bool dhcp, uint16_t port) {
            // Booleans print as numbers, so dhcp shows as 1 or 0, as in the header's example.
            return QStringLiteral("net %1 ip=%2 gw=%3 mask=%4 dhcp=%5 port=%6")
                .arg(QString::fromUtf8(sn), QString::fromUtf8(ip), QString::fromUtf8(gw))
                .arg(mask)
                .arg(dhcp)
                .arg(port);
        });
    record(client, &TcpClient::filesListReceived, [fileNames](const QByteArray& sn, const QVector<QByteArray>& files) {
        QStringList names;
        for (const QByteArray& f : files) {
            // QFileInfo keeps only the part after the last slash, so "/mnt/usb/b.mp4" becomes
            // "b.mp4"; a null or empty entry becomes an empty name here.
            if (fileNames == BaseNamesSorted)
                names << QFileInfo(QString::fromUtf8(f)).fileName();
            else
                names << (f.isNull()  ? QStringLiteral("<null>")
                        : f.isEmpty() ? QStringLiteral("<empty>")
                                      : QString::fromUtf8(f));
        }
        // Sorting makes the line independent of the player's order: "b.mp4" and "a.mp4" give
        // "[a.mp4|b.mp4]".
        if (fileNames == BaseNamesSorted)
            names.sort();
        return QStringLiteral("files %1 [%2]").arg(QString::fromUtf8(sn), names.join(QLatin1Char('|')));
    });
    // ok prints as 1 or 0.
    record(client, &TcpClient::fileSent, [](bool ok) { return QStringLiteral("fileSent %1").arg(ok); });
    record(client, &TcpClient::startSearchDevice, [] { return QStringLiteral("search"); });
    record(client, &TcpClient::connectionFailed, [](const QString& host) { return QStringLiteral("failed ") + host; });
}
