#include "qftpdtp.h"
#include "qurlinfo.h"

#include <QtTest>

class TestFtpListing : public QObject
{
    Q_OBJECT
private slots:
    void lines_data();
    void lines();
    void yearRule_data();
    void yearRule();
};

void TestFtpListing::lines_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("entry");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("kind");  // 0 file, 1 directory, 2 link to a directory, 3 link file
    QTest::addColumn<qint64>("size");
    QTest::addColumn<int>("permissions");
    QTest::addColumn<QDateTime>("modified");  // invalid: not checked

    const QDateTime none;
    QTest::newRow("unix file with year") << QByteArray("-rw-r--r--    1 ftp      ftp         16384 Mar 05  2021 clip1.mp4\r\n")
                                         << true << "clip1.mp4" << 0 << qint64(16384) << 0644
                                         << QDateTime(QDate(2021, 3, 5), QTime(0, 0));
    QTest::newRow("unix directory") << QByteArray("drwxr-x---   2 owner grp 4096 Dec  1  1999 media")
                                    << true << "media" << 1 << qint64(4096) << 0750
                                    << QDateTime(QDate(1999, 12, 1), QTime(0, 0));
    QTest::newRow("unix link") << QByteArray("lrwxrwxrwx 1 root root 11 Jan 10  2020 current -> media/a b.mp4")
                               << true << "current" << 2 << qint64(11) << 0777
                               << QDateTime(QDate(2020, 1, 10), QTime(0, 0));
    QTest::newRow("unix name with spaces") << QByteArray("-rwx------ 1 u g 0 Feb 28  2023   my  clip  .avi  ")
                                           << true << "my  clip  .avi" << 0 << qint64(0) << 0700
                                           << QDateTime(QDate(2023, 2, 28), QTime(0, 0));
    QTest::newRow("unix non-ASCII name") << QByteArray("-rw-rw-rw- 1 u g 7 Jun 01  2022 \xc5\x81\xc3\xb3" "d\xc5\xba.jpg")
                                         << true << QString::fromUtf8("\xc5\x81\xc3\xb3" "d\xc5\xba.jpg") << 0
                                         << qint64(7) << 0666 << QDateTime(QDate(2022, 6, 1), QTime(0, 0));
    QTest::newRow("unix lower-case month") << QByteArray("-rw-r--r-- 1 u g 3 jul 04  2019 x")
                                           << true << "x" << 0 << qint64(3) << 0644
                                           << QDateTime(QDate(2019, 7, 4), QTime(0, 0));
    QTest::newRow("unix large size") << QByteArray("-rw-r--r-- 1 u g 5368709120 Jul 04  2019 big.mov")
                                     << true << "big.mov" << 0 << qint64(5368709120LL) << 0644
                                     << QDateTime(QDate(2019, 7, 4), QTime(0, 0));
    QTest::newRow("dos file") << QByteArray("04-27-21  09:09PM                 1024 config.ini")
                              << true << "config.ini" << 0 << qint64(1024) << 0666
                              << QDateTime(QDate(2021, 4, 27), QTime(21, 9));
    QTest::newRow("dos directory, old year") << QByteArray("11-03-98  10:05AM       <DIR>          My Media")
                                             << true << "My Media" << 1 << qint64(0) << 0666
                                             << QDateTime(QDate(1998, 11, 3), QTime(10, 5));
    QTest::newRow("dos executable") << QByteArray("01-02-03  12:00AM                 10 setup.EXE")
                                    << true << "setup.EXE" << 0 << qint64(10) << 0777
                                    << QDateTime(QDate(2003, 1, 2), QTime(0, 0));
    QTest::newRow("dos link") << QByteArray("01-02-2003  01:00PM                 10 clip.LNK")
                              << true << "clip.LNK" << 3 << qint64(10) << 0666 << none;
    QTest::newRow("total line") << QByteArray("total 24") << false << QString() << 0 << qint64(0) << 0 << none;
    QTest::newRow("empty") << QByteArray("\r\n") << false << QString() << 0 << qint64(0) << 0 << none;
    QTest::newRow("bad permissions") << QByteArray("-rw-r--r 1 u g 3 Jul 04  2019 x") << false << QString() << 0
                                     << qint64(0) << 0 << none;
}

void TestFtpListing::lines()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, entry);
    QFETCH(QString, name);
    QFETCH(int, kind);
    QFETCH(qint64, size);
    QFETCH(int, permissions);
    QFETCH(QDateTime, modified);

    QUrlInfo info;
    QCOMPARE(QFtpDTP::parseDir(line, QString(), &info), entry);
    if (!entry)
        return;
    QCOMPARE(info.name(), name);
    QCOMPARE(info.isFile(), kind == 0 || kind == 3);
    QCOMPARE(info.isDir(), kind == 1 || kind == 2);
    QCOMPARE(info.isSymLink(), kind == 2 || kind == 3);
    QCOMPARE(info.size(), size);
    QCOMPARE(info.permissions(), permissions);
    if (modified.isValid())
        QCOMPARE(info.lastModified(), modified);
    if (line.startsWith('-') || line.startsWith('d') || line.startsWith('l')) {
        QCOMPARE(info.isReadable(), bool(permissions & QUrlInfo::ReadOther));
        QCOMPARE(info.isWritable(), bool(permissions & QUrlInfo::WriteOther));
    } else {
        QVERIFY(info.isReadable());
        QCOMPARE(info.isWritable(), info.isFile());
    }
}

void TestFtpListing::yearRule_data()
{
    QTest::addColumn<QDateTime>("stamp");  // what the line says, read in this year
    QTest::addColumn<int>("yearOffset");
    const QDateTime now = QDateTime::currentDateTime();
    const QTime minute(now.time().hour(), now.time().minute());
    const int year = now.date().year();
    QTest::newRow("today") << QDateTime(now.date(), minute) << 0;
    QTest::newRow("a month ago") << QDateTime(now.date().addDays(-30), minute) << 0;
    QTest::newRow("January 1st") << QDateTime(QDate(year, 1, 1), QTime(0, 5)) << 0;
    QTest::newRow("tomorrow, less than a day ahead") << QDateTime(now.date().addDays(1), minute.addSecs(-3600)) << 0;
    QTest::newRow("two days ahead is last year") << QDateTime(now.date().addDays(2), minute) << -1;
    QTest::newRow("December 31st") << QDateTime(QDate(year, 12, 31), QTime(23, 59)) << -1;
}

void TestFtpListing::yearRule()
{
    QFETCH(QDateTime, stamp);
    QFETCH(int, yearOffset);
    const QDateTime now = QDateTime::currentDateTime();
    if (stamp.date().year() != now.date().year() || now.time().hour() == 0
        || (yearOffset < 0 && now.secsTo(stamp) <= 86400)
        || (stamp.date().month() == 2 && stamp.date().day() == 29))
        QSKIP("this case does not apply at this time of the year");
    const QString dateText = QLocale::c().toString(stamp, QStringLiteral("MMM dd hh:mm"));
    const QByteArray line = "-rw-r--r--   1 ftp ftp 1024 " + dateText.toLatin1() + " clip.mp4";
    QUrlInfo info;
    QVERIFY(QFtpDTP::parseDir(line, QString(), &info));
    QVERIFY(info.isFile());
    QCOMPARE(info.size(), qint64(1024));
    QCOMPARE(info.permissions(), 0644);
    QCOMPARE(info.name(), QStringLiteral("clip.mp4"));
    QCOMPARE(info.lastModified(), stamp.addYears(yearOffset));
}

QTEST_MAIN(TestFtpListing)
#include "tst_ftplisting.moc"
