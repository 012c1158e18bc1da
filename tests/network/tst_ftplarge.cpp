/*
 * Moves a 100 MiB patterned file to a real FTP server process and back, then compares the digests
 * of the server's stored copy and of the returned copy with the original's. Against pyftpdlib the
 * upload and download go through FtpClient; against vsftpd the round trip runs through
 * FtpTestFiles::roundTripWithQFtp. A server that cannot start skips its row with the reason.
 */
#include "ftpclient.h"
#include "ftpservers.h"

#include <QSignalSpy>
#include <QtTest>

// 100 MiB each way: far more than any buffer, so every block boundary and the streaming are exercised.
class TestFtpLarge : public QObject {
    Q_OBJECT
private slots:
    void hundredMebibytes_data();
    void hundredMebibytes();
};

void TestFtpLarge::hundredMebibytes_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("pyftpdlib, file transfer client") << int(FtpServerProcess::PyFtpdLib);
    QTest::newRow("vsftpd") << int(FtpServerProcess::Vsftpd);
}

void TestFtpLarge::hundredMebibytes()
{
    QFETCH(int, kind);
    FtpServerProcess server;
    QString why;
    if (!server.start(FtpServerProcess::Kind(kind), QStringLiteral("127.0.0.1"), &why))
        QSKIP(qPrintable(server.name() + QStringLiteral(" cannot run: ") + why));
    QTemporaryDir local, back;
    const QString name = QStringLiteral("large.mp4");
    // 100 × 1024 × 1024 = 104857600 bytes, written as a pattern with 42 as its argument.
    const qint64 size = 100LL * 1024 * 1024;
    QVERIFY(FtpTestFiles::writePattern(local.filePath(name), size, 42));
    const QByteArray expected = FtpTestFiles::digest(local.filePath(name));

    if (kind == FtpServerProcess::PyFtpdLib) {
        FtpClient client;
        client.setPort(server.port());
        QSignalSpy uploaded(&client, &FtpClient::filesUploaded);
        QSignalSpy downloaded(&client, &FtpClient::filesDownloaded);
        QSignalSpy progress(&client, &FtpClient::transferProgress);
        client.sendFile(QStringLiteral("127.0.0.1"), local.filePath(name));
        QVERIFY(uploaded.wait(240000));
        QCOMPARE(uploaded.first().at(0).toBool(), true);
        // A single-file upload must end its progress at exactly 100.
        QCOMPARE(progress.last().at(0).toDouble(), 100.0);
        client.getFiles(QStringLiteral("127.0.0.1"), {name.toUtf8()}, back.path());
        QVERIFY(downloaded.wait(240000));
        QCOMPARE(downloaded.first().at(0).toBool(), true);
    } else {
        QVERIFY2(FtpTestFiles::roundTripWithQFtp(server, {name}, local.path(), back.path(), &why), qPrintable(why));
    }
    // Both digests must match, so the check covers the stored copy as well as the one that came
    // back.
    QCOMPARE(FtpTestFiles::digest(server.storeDir() + "/" + name), expected);
    QCOMPARE(FtpTestFiles::digest(back.filePath(name)), expected);
}

QTEST_GUILESS_MAIN(TestFtpLarge)
#include "tst_ftplarge.moc"
