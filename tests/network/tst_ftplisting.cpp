/*
 * Tests QFtpDTP::parseDir, which reads one directory listing line in Unix or DOS form into a
 * QUrlInfo and returns whether it found an entry. Table-driven rows fix names, kinds, sizes,
 * permissions and dates, including malformed, very long and blank-stuffed lines; the year rule
 * test covers Unix lines that give a time instead of a year, and another covers owner and group
 * left blank. The last test edits sample lines at random with a fixed seed and demands that the
 * parser accept exactly the lines two reference regular expressions match, with the same fields.
 */
#include "qftpdtp.h"
#include "qurlinfo.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QtTest>

class TestFtpListing : public QObject {
    Q_OBJECT
private slots:
    void lines_data();
    void lines();
    void yearRule_data();
    void yearRule();
    void missingOwnerOrGroup_data();
    void missingOwnerOrGroup();
    void readsLikeThePatterns();
};

void TestFtpListing::lines_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("entry");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("kind"); // 0 file, 1 directory, 2 link to a directory, 3 link file
    QTest::addColumn<qint64>("size");
    QTest::addColumn<int>("permissions");
    QTest::addColumn<QDateTime>("modified"); // invalid: not checked

    const QDateTime none;
    // Unix permissions come from the nine rwx letters, so rw-r--r-- gives 0644, and a date with a
    // year gets midnight.
    QTest::newRow("unix file with year") << QByteArray(
        "-rw-r--r--    1 ftp      ftp         16384 Mar 05  2021 clip1.mp4\r\n")
                                         << true << "clip1.mp4" << 0 << qint64(16384) << 0644
                                         << QDateTime(QDate(2021, 3, 5), QTime(0, 0));
    QTest::newRow("unix directory") << QByteArray("drwxr-x---   2 owner grp 4096 Dec  1  1999 media") << true << "media"
                                    << 1 << qint64(4096) << 0750 << QDateTime(QDate(1999, 12, 1), QTime(0, 0));
    // A link keeps only the part before the arrow as its name and counts as a directory here.
    QTest::newRow("unix link") << QByteArray("lrwxrwxrwx 1 root root 11 Jan 10  2020 current -> media/a b.mp4") << true
                               << "current" << 2 << qint64(11) << 0777 << QDateTime(QDate(2020, 1, 10), QTime(0, 0));
    // Blanks before and after the name are dropped, the inner runs kept.
    QTest::newRow("unix name with spaces")
        << QByteArray("-rwx------ 1 u g 0 Feb 28  2023   my  clip  .avi  ") << true << "my  clip  .avi" << 0
        << qint64(0) << 0700 << QDateTime(QDate(2023, 2, 28), QTime(0, 0));
    QTest::newRow("unix non-ASCII name") << QByteArray("-rw-rw-rw- 1 u g 7 Jun 01  2022 \xc5\x81\xc3\xb3"
                                                       "d\xc5\xba.jpg")
                                         << true
                                         << QString::fromUtf8("\xc5\x81\xc3\xb3"
                                                              "d\xc5\xba.jpg")
                                         << 0 << qint64(7) << 0666 << QDateTime(QDate(2022, 6, 1), QTime(0, 0));
    QTest::newRow("unix lower-case month") << QByteArray("-rw-r--r-- 1 u g 3 jul 04  2019 x") << true << "x" << 0
                                           << qint64(3) << 0644 << QDateTime(QDate(2019, 7, 4), QTime(0, 0));
    // 5368709120 does not fit in 32 bits, so the size must be read as 64-bit.
    QTest::newRow("unix large size") << QByteArray("-rw-r--r-- 1 u g 5368709120 Jul 04  2019 big.mov") << true
                                     << "big.mov" << 0 << qint64(5368709120LL) << 0644
                                     << QDateTime(QDate(2019, 7, 4), QTime(0, 0));
    // DOS entries get 0666, and the 12-hour time is converted, 09:09PM becoming 21:09; two-digit
    // years 21 and 03 become 2021 and 2003, while 98 becomes 1998.
    QTest::newRow("dos file") << QByteArray("04-27-21  09:09PM                 1024 config.ini") << true << "config.ini"
                              << 0 << qint64(1024) << 0666 << QDateTime(QDate(2021, 4, 27), QTime(21, 9));
    QTest::newRow("dos directory, old year")
        << QByteArray("11-03-98  10:05AM       <DIR>          My Media") << true << "My Media" << 1 << qint64(0) << 0666
        << QDateTime(QDate(1998, 11, 3), QTime(10, 5));
    // An .EXE name raises the permissions to 0777, and .LNK below makes a link to a file.
    QTest::newRow("dos executable") << QByteArray("01-02-03  12:00AM                 10 setup.EXE") << true
                                    << "setup.EXE" << 0 << qint64(10) << 0777
                                    << QDateTime(QDate(2003, 1, 2), QTime(0, 0));
    QTest::newRow("dos link") << QByteArray("01-02-2003  01:00PM                 10 clip.LNK") << true << "clip.LNK"
                              << 3 << qint64(10) << 0666 << none;
    // The total line that opens Unix listings, and an empty line, yield no entry.
    QTest::newRow("total line") << QByteArray("total 24") << false << QString() << 0 << qint64(0) << 0 << none;
    QTest::newRow("empty") << QByteArray("\r\n") << false << QString() << 0 << qint64(0) << 0 << none;
    // Fewer than nine permission letters reject the line.
    QTest::newRow("bad permissions") << QByteArray("-rw-r--r 1 u g 3 Jul 04  2019 x") << false << QString() << 0
                                     << qint64(0) << 0 << none;
    // A Unix name stops at a line break while a DOS name with a line break rejects the whole line,
    // as the reference patterns read them: the DOS one is anchored with $ and . does not cross a
    // newline.
    QTest::newRow("name to the line end, not past it")
        << QByteArray("-rw-r--r-- 1 u g 3 Jul 04  2019 a b\nc d") << true << "a b" << 0 << qint64(3) << 0644
        << QDateTime(QDate(2019, 7, 4), QTime(0, 0));
    QTest::newRow("dos name over two lines")
        << QByteArray("04-27-21  09:09PM 1024 a\nb") << false << QString() << 0 << qint64(0) << 0 << none;
    QTest::newRow("dos size with letters")
        << QByteArray("04-27-21  09:09PM 10k a") << false << QString() << 0 << qint64(0) << 0 << none;
    // The DOS year takes two to four digits, so five reject the line.
    QTest::newRow("dos five-digit year") << QByteArray("04-27-20211  09:09PM 1 a") << false << QString() << 0
                                         << qint64(0) << 0 << none;
    QTest::newRow("no name") << QByteArray("-rw-r--r-- 1 u g 3 Jul 04  2019") << false << QString() << 0 << qint64(0)
                             << 0 << none;

    // Lines a hostile server sends: a backtracking reader spends minutes on them.
    const QByteArray blanks = "-rwxrwxrwx 1 u" + QByteArray(8000, ' ') + "x";
    QTest::newRow("hostile blanks") << blanks << false << QString() << 0 << qint64(0) << 0 << none;
    QTest::newRow("hostile blanks after the group")
        << "-rwxrwxrwx 1 u g" + QByteArray(8000, ' ') + "x" << false << QString() << 0 << qint64(0) << 0 << none;
    QTest::newRow("hostile dos blanks") << "04-27-21  09:09PM" + QByteArray(8000, ' ') + "1" << false << QString() << 0
                                        << qint64(0) << 0 << none;

    // The longest line taken, and one byte more.
    const QByteArray head = "-rw-r--r-- 1 u g 5 Jan 01  2024 ";
    // room makes the head, the name and CR LF total exactly MaxListLineLength bytes; the head is
    // 32 bytes, so the name gets MaxListLineLength minus 34.
    const int room = QFtpDTP::MaxListLineLength - head.size() - 2;
    QTest::newRow("line at the length limit")
        << head + QByteArray(room, 'n') + "\r\n"
        << true << QString(room, 'n') << 0 << qint64(5) << 0644 << QDateTime(QDate(2024, 1, 1), QTime(0, 0));
    QTest::newRow("line over the length limit") << head + QByteArray(room + 1, 'n') + "\r\n"
                                                << false << QString() << 0 << qint64(0) << 0 << none;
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
    // Unix rows take readable and writable from the bits for others; DOS rows are always readable
    // and writable only when they are files, which is why the DOS directory is not writable
    // despite 0666.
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
    QTest::addColumn<QDateTime>("stamp"); // what the line says, read in this year
    QTest::addColumn<int>("yearOffset");
    // A line with a time instead of a year is placed in the current year unless that puts it more
    // than a day ahead, then in the year before: at noon on 10 June, "Jun 12 12:00" is 172800 s
    // ahead and so read as last year.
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
    // Skipped when the stamp falls in another year (a month ago in January); at hour 0, where
    // minute.addSecs(-3600) wraps to 23 and puts tomorrow nearly two days ahead; for last-year
    // rows within a day of now; and for 29 February, which has no counterpart a year earlier.
    if (stamp.date().year() != now.date().year() || now.time().hour() == 0
        || (yearOffset < 0 && now.secsTo(stamp) <= 86400) || (stamp.date().month() == 2 && stamp.date().day() == 29))
        QSKIP("this case does not apply at this time of the year");
    // The C locale keeps English month names whatever the system locale.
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

// Owner and group may be left out where a run of blanks stands for them.
void TestFtpListing::missingOwnerOrGroup_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("owner");
    QTest::addColumn<QString>("group");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("name");

    QTest::newRow("both there") << QByteArray("-rw-r--r-- 1 u g 3 Jul 04  2019 x") << "u"
                                << "g" << qint64(3) << "x";
    QTest::newRow("no owner") << QByteArray("-rw-r--r-- 1  g 3 Jul 04  2019 x") << ""
                              << "g" << qint64(3) << "x";
    QTest::newRow("no group") << QByteArray("-rw-r--r-- 1 u  3 Jul 04  2019 x") << "u"
                              << "" << qint64(3) << "x";
    QTest::newRow("neither") << QByteArray("-rw-r--r-- 1   3 Jul 04  2019 x") << ""
                             << "" << qint64(3) << "x";
    // Four tokens before the date fill owner, group and size, so the double blank after the link
    // count is only spacing.
    QTest::newRow("both there wins over a gap") << QByteArray("-rw-r--r-- 1  2 3 4 Jan 01  2020 n") << "2"
                                                << "3" << qint64(4) << "n";
    // Enough tokens for the first reading: the gap stands for nothing.
    QTest::newRow("more tokens, first reading fits") << QByteArray("-rw-r--r-- 1   3 Jul 04 2019 x y z") << "3"
                                                     << "Jul" << qint64(4) << "z";
}

void TestFtpListing::missingOwnerOrGroup()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, owner);
    QFETCH(QString, group);
    QFETCH(qint64, size);
    QFETCH(QString, name);
    QUrlInfo info;
    QVERIFY(QFtpDTP::parseDir(line, QString(), &info));
    QCOMPARE(info.owner(), owner);
    QCOMPARE(info.group(), group);
    QCOMPARE(info.size(), size);
    QCOMPARE(info.name(), name);
}

namespace {

// The patterns the listing formats are defined by. The parsers must read every line as these do.
const QRegularExpression unixPattern(QStringLiteral(
    "^([\\-dl])([a-zA-Z\\-]{9,9})\\s+\\d+\\s+(\\S*)\\s+(\\S*)\\s+(\\d+)\\s+(\\S+\\s+\\S+\\s+\\S+)\\s+(\\S.*)"));
// Takes two- to four-digit years and is anchored at the end, so a name cannot run past a line
// break.
const QRegularExpression dosPattern(
    QStringLiteral("^(\\d\\d-\\d\\d-\\d\\d\\d?\\d?\\ \\ \\d\\d:\\d\\d[AP]M)\\s+(<DIR>|\\d+)\\s+(\\S.*)$"));

// Makes one to four random edits: replace, insert or delete one character from the alphabet,
// insert a run of one to three blanks, or drop a token. The alphabet mixes characters the two
// formats use with whitespace, line breaks and some non-ASCII characters, so an edit can make or
// break either format.
QString mutated(QString line, QRandomGenerator& random)
{
    static const QString alphabet
        = QString::fromUtf8(" \t\n\r\v\f09-dlrwxJanM:<>DIRAP.\xc3\xa9\xc2\xa0\xe2\x80\xa8\xc2\x85");
    const int edits = 1 + random.bounded(4);
    for (int e = 0; e < edits; ++e) {
        // On an empty line pos stays 0; a replacement is skipped there, and removing a character
        // that is not there changes nothing.
        const int pos = line.isEmpty() ? 0 : random.bounded(line.size());
        const QChar c = alphabet.at(random.bounded(alphabet.size()));
        switch (random.bounded(5)) {
        case 0:
            if (!line.isEmpty())
                line[pos] = c;
            break;
        case 1:
            line.insert(pos, c);
            break;
        case 2:
            line.remove(pos, 1);
            break;
        case 3:
            line.insert(pos, QString(1 + random.bounded(3), QLatin1Char(' ')));
            break;
        default: {
            // Drop a whole blank-separated token.
            const int from = line.lastIndexOf(QLatin1Char(' '), pos);
            const int to = line.indexOf(QLatin1Char(' '), pos + 1);
            if (from >= 0 && to > from)
                line.remove(from, to - from);
        }
        }
    }
    return line;
}

} // namespace

// Lines near the two formats, changed at random, read exactly as the defining patterns read them.
void TestFtpListing::readsLikeThePatterns()
{
    const QStringList seeds {
        "-rw-r--r--    1 ftp      ftp         16384 Mar 05  2021 clip1.mp4",
        "drwxr-x---   2 owner grp 4096 Dec  1  1999 media",
        "lrwxrwxrwx 1 root root 11 Jan 10  2020 current -> media/a b.mp4",
        "-rwx------ 1 u g 0 Feb 28  2023   my  clip  .avi",
        "-rw-r--r-- 1   3 Jul 04  2019 x",
        "-rw-r--r-- 1  g 3 Jul 04 12:30 x y",
        "-rw-r--r-- 1 u  3 Jul  4 2019 x",
        "04-27-21  09:09PM                 1024 config.ini",
        "11-03-98  10:05AM       <DIR>          My Media",
        "01-02-2003  01:00PM                 10 clip.LNK",
    };
    // The fixed seed makes every run see the same 40000 lines, so a failure can be reproduced.
    QRandomGenerator random(20261212);
    int unixMatches = 0, dosMatches = 0;
    for (int round = 0; round < 40000; ++round) {
        // The first rounds check the seeds unchanged; later rounds edit the seed picked by round %
        // seeds.size().
        const QString line = round < seeds.size() ? seeds.at(round) : mutated(seeds.at(round % seeds.size()), random);
        const QByteArray bytes = line.toUtf8();
        // The patterns see the decoded, trimmed text while the parser gets the raw bytes, so the
        // parser must trim the same way.
        const QString text = QString::fromUtf8(bytes).trimmed();
        QUrlInfo info;
        const bool parsed = QFtpDTP::parseDir(bytes, QString(), &info);
        const QRegularExpressionMatch u = unixPattern.match(text);
        // The DOS pattern is tried only when the Unix one fails, so each line counts for one
        // format.
        const QRegularExpressionMatch d = u.hasMatch() ? QRegularExpressionMatch() : dosPattern.match(text);
        // Percent-encoding keeps control and non-ASCII characters visible in the failure message,
        // leaving blanks and the formats' punctuation readable.
        const QByteArray shown = bytes.toPercentEncoding(" -:<>.");
        QVERIFY2(parsed == (u.hasMatch() || d.hasMatch()), shown.constData());
        if (!parsed)
            continue;
        // The date is compared through a plain line carrying the same date text.
        QUrlInfo plain;
        if (u.hasMatch()) {
            ++unixMatches;
            QString name = u.captured(7);
            // A link's name ends before " ->"; the target is dropped.
            if (u.captured(1) == QLatin1String("l") && name.contains(QLatin1String(" ->")))
                name.truncate(name.indexOf(QLatin1String(" ->")));
            QVERIFY2(info.name() == name, shown.constData());
            QVERIFY2(info.owner() == u.captured(3), shown.constData());
            QVERIFY2(info.group() == u.captured(4), shown.constData());
            QVERIFY2(info.size() == u.captured(5).toLongLong(), shown.constData());
            QVERIFY2(info.isDir() == (u.captured(1) != QLatin1String("-")), shown.constData());
            QVERIFY2(info.isSymLink() == (u.captured(1) == QLatin1String("l")), shown.constData());
            // A minimal line rebuilt from the type, the permission letters and the three date
            // tokens must give the same permissions and date, so those depend on nothing else in
            // the line.
            QVERIFY(QFtpDTP::parseDir(
                (u.captured(1) + u.captured(2) + " 1 o g 1 " + u.captured(6) + " n").toUtf8(), QString(), &plain));
            QCOMPARE(plain.permissions(), info.permissions());
        } else {
            ++dosMatches;
            QVERIFY2(info.name() == d.captured(3), shown.constData());
            QVERIFY2(info.isDir() == (d.captured(2) == QLatin1String("<DIR>")), shown.constData());
            if (info.isFile())
                QVERIFY2(info.size() == d.captured(2).toLongLong(), shown.constData());
            // The DOS counterpart keeps the date text and adds size 1 and the name n.
            QVERIFY(QFtpDTP::parseDir((d.captured(1) + "  1 n").toUtf8(), QString(), &plain));
        }
        QVERIFY2(info.lastModified() == plain.lastModified(), shown.constData());
    }
    // The changes must leave enough lines in each format for the comparison to mean something.
    QVERIFY2(unixMatches > 2000 && dosMatches > 1000, qPrintable(QString("%1 %2").arg(unixMatches).arg(dosMatches)));
}

QTEST_GUILESS_MAIN(TestFtpListing)
#include "tst_ftplisting.moc"
