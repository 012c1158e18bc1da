/*
 * Runs the file transfer client and QFtp against real FTP servers started as child processes. It
 * checks that files of awkward sizes come back byte for byte, that downloads into memory and
 * uploads from a source that only trickles in arrive whole, and that login and connection failures
 * are reported. Each test starts its own FtpServerProcess and skips when that server cannot run.
 * FtpTestFiles writes seeded patterned files and compares digests. Uploads land in the server's
 * storeDir, which the tests read directly before downloading into a second temporary directory.
 */
#include "ftpclient.h"
#include "ftpservers.h"
#include "qftp.h"

#include <QDir>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTimer>
#include <QtTest>

namespace {
// 0 bytes, 1 byte, one block, one block and a byte, around the chunks the data passes through, more
// chunks than are ever queued at once, and a name in Polish letters.
const QList<QPair<QString, qint64>> setFiles {{"empty.bin", 0}, {"one.bin", 1}, {"block.bin", 16384},
    {"block1.bin", 16385}, {"chunkless1.bin", 262143}, {"chunk.bin", 262144}, {"chunk1.bin", 262145},
    {"chunks.bin", 4 * 262144 + 3},
    {QString::fromUtf8("\xc5\x81\xc3\xb3"
                       "d\xc5\xba \xc5\xbc\xc3\xb3\xc5\x82w.mp4"),
        70001}};
} // namespace

// A source that has its data only bit by bit, like a pipe: pieces of odd sizes on a timer, then the end.
class TrickleDevice : public QIODevice {
    Q_OBJECT
public:
    // Data is released in steps of 100003 bytes, one step per 1 ms timer tick, and the tick after
    // the last step ends the stream. For the 1048576 + 777 = 1049353 bytes used below, ticks 1 to
    // 10 release 1000030 bytes, tick 11 releases the rest, and tick 12 stops the timer and emits
    // readChannelFinished.
    explicit TrickleDevice(QByteArray data)
        : m_data(std::move(data))
    {
        // Opened here so a reader can use it at once; only for reading, since writeData refuses
        // every write.
        open(QIODevice::ReadOnly);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            if (m_available == m_data.size()) {
                m_timer.stop();
                m_finished = true;
                emit readChannelFinished();
                return;
            }
            m_available = qMin<qint64>(m_data.size(), m_available + 100003);
            emit readyRead();
        });
        m_timer.start(1);
    }
    // Being sequential, readers cannot seek or rely on size() and must wait for readyRead.
    bool isSequential() const override { return true; }
    // Bytes the timer has released but nobody has read yet, plus whatever QIODevice itself still
    // holds in its buffer.
    qint64 bytesAvailable() const override { return m_available - m_pos + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        // Only released bytes can be read, so n is 0 while the next tick is pending.
        const qint64 n = qMin(maxSize, m_available - m_pos);
        // -1 means end of data only after the timer has finished; before that a 0 return just
        // means nothing yet.
        if (n == 0 && m_finished)
            return -1;
        memcpy(data, m_data.constData() + m_pos, size_t(n));
        m_pos += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_data;
    // m_available counts the bytes released so far and stays between 0 and m_data.size(); m_pos
    // counts the bytes handed out and never passes m_available.
    qint64 m_available = 0;
    qint64 m_pos = 0;
    bool m_finished = false;
    QTimer m_timer;
};

class TestFtpServers : public QObject {
    Q_OBJECT
private slots:
    void transferSets_data();
    void transferSets();
    void downloadIntoMemory();
    void uploadFromSequentialSource();
    void wrongPassword();
    void refusedConnection();
};

// kind is stored as an int and turned back into FtpServerProcess::Kind before start. Only the
// first row goes through FtpClient; the others drive QFtp directly.
void TestFtpServers::transferSets_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("viaFtpClient");
    QTest::newRow("pyftpdlib, file transfer client") << int(FtpServerProcess::PyFtpdLib) << "127.0.0.1" << true;
    QTest::newRow("pyftpdlib on ::1") << int(FtpServerProcess::PyFtpdLib) << "::1" << false;
    QTest::newRow("vsftpd") << int(FtpServerProcess::Vsftpd) << "127.0.0.1" << false;
    QTest::newRow("vsftpd on ::1") << int(FtpServerProcess::Vsftpd) << "::1" << false;
}

void TestFtpServers::transferSets()
{
    QFETCH(int, kind);
    QFETCH(QString, address);
    QFETCH(bool, viaFtpClient);
    // An IPv6 row first checks that ::1 can be listened on at all, with port 0 letting the system
    // choose, and skips the row otherwise.
    if (QHostAddress(address).protocol() == QAbstractSocket::IPv6Protocol) {
        QTcpServer probe;
        if (!probe.listen(QHostAddress(address), 0))
            QSKIP("no IPv6 loopback here");
    }
    FtpServerProcess server;
    QString why;
    // start fills why with the reason it failed, which becomes the skip message.
    if (!server.start(FtpServerProcess::Kind(kind), address, &why))
        QSKIP(qPrintable(server.name() + QStringLiteral(" cannot run: ") + why));

    QTemporaryDir local, back;
    QStringList names, paths;
    // Each file gets its own seed, so two files of the same size still differ and a swapped file
    // fails its digest.
    int seed = 1;
    for (const auto& f : setFiles) {
        QVERIFY(FtpTestFiles::writePattern(local.filePath(f.first), f.second, seed++));
        names << f.first;
        paths << local.filePath(f.first);
    }

    if (viaFtpClient) {
        FtpClient client;
        client.setPort(server.port());
        QSignalSpy uploaded(&client, &FtpClient::filesUploaded);
        QSignalSpy downloaded(&client, &FtpClient::filesDownloaded);
        // filesUploaded carries the success flag and the address; filesDownloaded below carries
        // the flag and the target directory.
        client.sendFiles(address, paths.toVector());
        QVERIFY(uploaded.wait(30000));
        QCOMPARE(uploaded.first(), QList<QVariant>({true, address}));
        // The server's copies are checked right after the upload, so a bad upload cannot be hidden
        // by the download.
        for (const QString& n : names)
            QCOMPARE(FtpTestFiles::digest(server.storeDir() + "/" + n), FtpTestFiles::digest(local.filePath(n)));
        // The download asks for every name under /mnt/usb/ and expects the files in back.path().
        QVector<QByteArray> listed;
        for (const QString& n : names)
            listed << ("/mnt/usb/" + n).toUtf8();
        client.getFiles(address, listed, back.path());
        QVERIFY(downloaded.wait(30000));
        QCOMPARE(downloaded.first(), QList<QVariant>({true, back.path()}));
    } else {
        // codes collects the reply codes seen during the QFtp round trip; 229 is the extended
        // passive mode reply that RFC 2428 defines for IPv6.
        QList<int> codes;
        QVERIFY2(
            FtpTestFiles::roundTripWithQFtp(server, names, local.path(), back.path(), &why, &codes), qPrintable(why));
        for (const QString& n : names)
            QCOMPARE(FtpTestFiles::digest(server.storeDir() + "/" + n), FtpTestFiles::digest(local.filePath(n)));
        if (address.contains(':'))
            QVERIFY2(codes.contains(229), "extended passive mode expected on IPv6");
    }
    // Whichever path was taken, every downloaded copy, the empty file included, must match its
    // original in size and content.
    for (const auto& f : setFiles) {
        QCOMPARE(QFileInfo(back.filePath(f.first)).size(), f.second);
        QCOMPARE(FtpTestFiles::digest(back.filePath(f.first)), FtpTestFiles::digest(local.filePath(f.first)));
    }
}

void TestFtpServers::downloadIntoMemory()
{
    FtpServerProcess server;
    QString why;
    if (!server.start(FtpServerProcess::PyFtpdLib, QStringLiteral("127.0.0.1"), &why))
        QSKIP(qPrintable(server.name() + QStringLiteral(" cannot run: ") + why));
    // The file is placed straight into the store directory, so the download needs no upload first.
    const QString path = server.storeDir() + QStringLiteral("/memory.bin");
    // 3 * 262144 + 12345 = 798777 bytes, more than three chunks and not a whole number of them.
    QVERIFY(FtpTestFiles::writePattern(path, 3 * 262144 + 12345, 7));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray expected = f.readAll();

    // Without a device the data is kept for readAll; every piece must arrive once and in order.
    QFtp ftp;
    QByteArray got;
    int pieces = 0;
    // Each readyRead drains everything buffered so far, and pieces counts the signals to show the
    // data came through them at least once.
    connect(&ftp, &QFtp::readyRead, this, [&] {
        got += ftp.readAll();
        ++pieces;
    });
    QSignalSpy done(&ftp, &QFtp::done);
    ftp.connectToHost(server.address(), server.port());
    ftp.login(server.user(), server.password());
    ftp.get(server.remotePrefix() + QStringLiteral("memory.bin"));
    QVERIFY(done.wait(30000));
    // The first argument of done is the error flag, so false means every queued command succeeded.
    QCOMPARE(done.first().at(0).toBool(), false);
    QVERIFY(pieces > 0);
    QCOMPARE(got.size(), expected.size());
    // Comparing the whole arrays catches pieces that arrived out of order, which the size check
    // alone would miss.
    QVERIFY(got == expected);
}

void TestFtpServers::uploadFromSequentialSource()
{
    FtpServerProcess server;
    QString why;
    if (!server.start(FtpServerProcess::PyFtpdLib, QStringLiteral("127.0.0.1"), &why))
        QSKIP(qPrintable(server.name() + QStringLiteral(" cannot run: ") + why));
    // 1048576 + 777 bytes, so the last trickle step is a partial one.
    QByteArray data(1024 * 1024 + 777, Qt::Uninitialized);
    for (int i = 0; i < data.size(); ++i)
        data[i] = char((uint(i) * 7919u) >> 5); // unsigned: the product passes INT_MAX
    // The source must outlive the put; as a local it lives to the end of the test.
    TrickleDevice source(data);
    QFtp ftp;
    QSignalSpy done(&ftp, &QFtp::done);
    ftp.connectToHost(server.address(), server.port());
    ftp.login(server.user(), server.password());
    ftp.put(&source, server.remotePrefix() + QStringLiteral("trickle.bin"));
    // The wait is longer than elsewhere, since the upload moves only as fast as the timer releases
    // data.
    QVERIFY(done.wait(60000));
    QCOMPARE(done.first().at(0).toBool(), false);
    QFile stored(server.storeDir() + QStringLiteral("/trickle.bin"));
    QVERIFY(stored.open(QIODevice::ReadOnly));
    const QByteArray back = stored.readAll();
    QCOMPARE(back.size(), data.size());
    QVERIFY(back == data);
}

void TestFtpServers::wrongPassword()
{
    FtpServerProcess server;
    // The server expects "other", so the client's own login fails while the server itself runs
    // normally.
    server.setPyFtpdLibPassword(QStringLiteral("other"));
    QString why;
    if (!server.start(FtpServerProcess::PyFtpdLib, QStringLiteral("127.0.0.1"), &why))
        QSKIP(qPrintable(why));
    QTemporaryDir local;
    QVERIFY(FtpTestFiles::writePattern(local.filePath("config.ini"), 10, 1));

    FtpClient client;
    client.setPort(server.port());
    QSignalSpy uploaded(&client, &FtpClient::filesUploaded);
    QSignalSpy downloaded(&client, &FtpClient::filesDownloaded);
    client.sendFile(QStringLiteral("127.0.0.1"), local.filePath("config.ini"));
    // A refused login is reported through filesUploaded with false and the address; no download
    // signal and no stored file follow.
    QVERIFY(uploaded.wait(15000));
    QCOMPARE(uploaded.first(), QList<QVariant>({false, QStringLiteral("127.0.0.1")}));
    QCOMPARE(downloaded.count(), 0);
    QVERIFY(!QFile::exists(server.storeDir() + "/config.ini"));

    QFtp ftp;
    QSignalSpy done(&ftp, &QFtp::done);
    ftp.connectToHost(server.address(), server.port());
    // These credentials differ from the server's, so the QFtp login is refused as well.
    ftp.login(QStringLiteral("ry512"), QStringLiteral("t7qhw"));
    QVERIFY(done.wait(15000));
    QCOMPARE(done.first().at(0).toBool(), true);
    // The error text starts with the client's own prefix, followed by the server's reply.
    QVERIFY2(ftp.errorString().startsWith(QStringLiteral("Login failed:\n")), qPrintable(ftp.errorString()));
}

void TestFtpServers::refusedConnection()
{
    quint16 port;
    {
        // Listening on port 0 gets a free port from the system; the scope then closes the server,
        // so nothing in this test listens there when the clients connect.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    QTemporaryDir dir;
    FtpClient client;
    client.setPort(port);
    QSignalSpy downloaded(&client, &FtpClient::filesDownloaded);
    // A download of a single name from that closed port.
    client.getFiles(QStringLiteral("127.0.0.1"), {QByteArray("config.ini")}, dir.path());
    QVERIFY(downloaded.wait(15000));
    // On failure filesDownloaded carries false and an empty path, and nothing is written to the
    // directory.
    QCOMPARE(downloaded.first(), QList<QVariant>({false, QString()}));
    QVERIFY(!QFile::exists(dir.filePath("config.ini")));

    QFtp ftp;
    QSignalSpy done(&ftp, &QFtp::done);
    ftp.connectToHost(QStringLiteral("127.0.0.1"), port);
    QVERIFY(done.wait(15000));
    // QFtp reports the refused connection as ConnectionRefused.
    QCOMPARE(ftp.error(), QFtp::ConnectionRefused);
    QVERIFY2(ftp.errorString().contains(QStringLiteral("Connection refused")), qPrintable(ftp.errorString()));
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication; the moc include is needed because
// the Q_OBJECT classes are declared in this .cpp file.
QTEST_GUILESS_MAIN(TestFtpServers)
#include "tst_ftpservers.moc"
