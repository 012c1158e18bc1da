/*
 * Runs FtpClient against PlayerEmulator, which serves emulated players set up with preset files
 * and fault settings, and skips every test when the emulator is unavailable. One test downloads a
 * set of files by their remote paths and then uploads two local files, comparing the bytes on both
 * sides. The other sets the emulator's ftp_drop_after fault for a transfer in each direction and
 * checks that failure is reported and that no download is left behind.
 */
#include "ftpclient.h"
#include "playeremulator.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Deterministic content per seed; the (i >> 8) term shifts each 256-byte block so the blocks
// differ: with seed 1, byte 0 is 7 and byte 256 is (33536 + 7 + 1) & 0xff = 8.
QByteArray bytes(int n, int seed)
{
    QByteArray out(n, Qt::Uninitialized);
    for (int i = 0; i < n; ++i)
        out[i] = char((i * 131 + seed * 7 + (i >> 8)) & 0xff);
    return out;
}

// A non-ASCII name given as UTF-8 bytes, to check that names keep their encoding both ways.
const QString polishName = QString::fromUtf8("\xc5\x81\xc3\xb3"
                                             "d\xc5\xba.mp4");
} // namespace

// The file transfer client against emulated players on their own FTP port 21.
class TestFtpEmulator : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test function, so each is skipped with the emulator's reason when it cannot
    // run.
    void init();
    void downloadAndUpload();
    void droppedTransfer_data();
    void droppedTransfer();
};

void TestFtpEmulator::init()
{
    QString why;
    if (!PlayerEmulator::available(&why))
        QSKIP(qPrintable(why));
}

void TestFtpEmulator::downloadAndUpload()
{
    PlayerEmulator emu;
    PlayerEmulator::Player p;
    p.files.insert("config.ini", "[General]\ndevname=Stage\n");
    p.files.insert(polishName, bytes(30000, 1));
    p.files.insert("empty.jpg", QByteArray());
    const QString sn = emu.addPlayer(p);
    QVERIFY2(emu.start(), qPrintable(emu.errorString()));
    const QString host = emu.address(sn);

    FtpClient client;
    QSignalSpy downloaded(&client, &FtpClient::filesDownloaded);
    QSignalSpy uploaded(&client, &FtpClient::filesUploaded);
    QTemporaryDir dir;
    QVector<QByteArray> listed;
    // Remote names go out as UTF-8 full paths; the local copies must appear under their base
    // names, the empty file included.
    for (const QString& n : {QStringLiteral("config.ini"), polishName, QStringLiteral("empty.jpg")})
        listed << ("/mnt/usb/" + n).toUtf8();
    client.getFiles(host, listed, dir.path());
    QVERIFY(downloaded.wait(20000));
    QCOMPARE(downloaded.first(), QList<QVariant>({true, dir.path()}));
    for (auto it = p.files.cbegin(); it != p.files.cend(); ++it) {
        QFile f(dir.filePath(it.key()));
        QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(it.key()));
        QCOMPARE(f.readAll(), it.value());
    }

    QTemporaryDir out;
    // 16385 bytes, one past 16384, stored under a name containing a blank.
    const QByteArray media = bytes(16385, 2);
    QFile m(out.filePath("new clip.mp4"));
    QVERIFY(m.open(QIODevice::WriteOnly) && m.write(media) == media.size());
    m.close();
    client.sendFiles(host, {out.filePath("new clip.mp4"), dir.filePath("config.ini")});
    QVERIFY(uploaded.wait(20000));
    QCOMPARE(uploaded.first(), QList<QVariant>({true, host}));
    QFile stored(emu.homeDir(sn) + "/new clip.mp4");
    QVERIFY(stored.open(QIODevice::ReadOnly));
    QCOMPARE(stored.readAll(), media);
    // Waits for the emulator to report the received files on its ftp events.
    QVERIFY(emu.waitForEvent(sn, "ftp", "file-received", 5000, 2));
}

void TestFtpEmulator::droppedTransfer_data()
{
    QTest::addColumn<bool>("upload");
    QTest::newRow("upload") << true;
    QTest::newRow("download") << false;
}

void TestFtpEmulator::droppedTransfer()
{
    QFETCH(bool, upload);
    PlayerEmulator emu;
    PlayerEmulator::Player p;
    p.files.insert("big.mp4", bytes(400000, 3));
    // ftp_drop_after is 50000, far below the 400000 bytes moved in either direction.
    p.faults = QJsonObject {{"ftp_drop_after", 50000}};
    const QString sn = emu.addPlayer(p);
    QVERIFY2(emu.start(), qPrintable(emu.errorString()));
    const QString host = emu.address(sn);

    FtpClient client;
    // The client timeout is well below the 20000 ms wait, so a stalled transfer is reported within
    // the test.
    client.setTimeout(5000);
    QSignalSpy downloaded(&client, &FtpClient::filesDownloaded);
    QSignalSpy uploaded(&client, &FtpClient::filesUploaded);
    QTemporaryDir dir;
    if (upload) {
        QFile f(dir.filePath("up.mp4"));
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(bytes(400000, 4)) == 400000);
        f.close();
        client.sendFile(host, dir.filePath("up.mp4"));
    } else {
        client.getFiles(host, {QByteArray("/mnt/usb/big.mp4")}, dir.path());
    }
    QSignalSpy& expected = upload ? uploaded : downloaded;
    QVERIFY(expected.wait(20000));
    QCOMPARE(expected.first(), QList<QVariant>({false, upload ? host : QString()}));
    QCOMPARE((upload ? downloaded : uploaded).count(), 0);
    if (!upload)
        QVERIFY(!QFile::exists(dir.filePath("big.mp4"))); // no cut-off file left as if whole
}

QTEST_GUILESS_MAIN(TestFtpEmulator)
#include "tst_ftpemulator.moc"
