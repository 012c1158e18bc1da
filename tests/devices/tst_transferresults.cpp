/*
 * Tests TransferResults, which turns a player's transfer end into one transferEnded(serial,
 * passed, message) emission. A download notice from onConfigDownloaded is only remembered until
 * onTransferFinished. The result passes only if the transfer succeeded, the download was reported
 * OK, and the file at the path reads as a configuration. Only then is that configuration added to
 * the ConfigFilesList. Files for the cases are written into a temporary directory that lives as
 * long as the test object.
 */
#include "configfileslist.h"
#include "ryconfig.h"
#include "transferresults.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// One outcome per player at the end of a transfer; a download passes only with a configuration that
// reads correctly, and only that one is added to the list.
class TestTransferResults : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

    // Writes the content and returns the path even if the file could not be opened. A failed write
    // shows up as a row failure, not here.
    QString file(const QString& name, const QByteArray& content)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(content);
        return path;
    }

private slots:
    void download_data()
    {
        QTest::addColumn<bool>("configOk");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("transferOk");
        QTest::addColumn<bool>("passed");
        QTest::addColumn<QString>("added"); // name of the added configuration, empty: none

        // devname and channel here are what the "read" row expects back: name Foyer, channel 7.
        const QString good = file(
            QStringLiteral("good.ini"), "[General]\ndevname=Foyer\nchannel=7\n[playlist]\nsize=1\n1\\track=clip.mp4\n");
        // An unclosed section header and stray bytes, so reading the file has to fail.
        const QString broken = file(QStringLiteral("broken.ini"), "[General\ndevname=Foyer\n\x01\x02");
        const QString empty = file(QStringLiteral("empty.ini"), "");
        QTest::newRow("read") << true << good << true << true << "Foyer";
        // In each of these rows the transfer reports success, so the read of the configuration
        // alone decides the failure.
        QTest::newRow("missing file") << true << m_dir.filePath("none/config.ini") << true << false << "";
        QTest::newRow("a directory") << true << m_dir.path() << true << false << "";
        QTest::newRow("empty file") << true << empty << true << false << "";
        QTest::newRow("damaged file") << true << broken << true << false << "";
        // The file is readable but the download was reported failed, so the result fails and
        // nothing is added.
        QTest::newRow("not downloaded") << false << good << true << false << "";
        QTest::newRow("transfer failed") << false << QString() << false << false << "";
    }
    void download()
    {
        QFETCH(bool, configOk);
        QFETCH(QString, path);
        QFETCH(bool, transferOk);
        QFETCH(bool, passed);
        QFETCH(QString, added);
        ConfigFilesList configs;
        TransferResults results(&configs);
        QSignalSpy ended(&results, &TransferResults::transferEnded);

        // The download notice alone emits nothing. The outcome comes only with onTransferFinished.
        results.onConfigDownloaded(configOk, path);
        QCOMPARE(ended.count(), 0);
        results.onTransferFinished(QStringLiteral("RY000001"), transferOk,
            transferOk ? QString() : QStringLiteral("the player dropped the connection"));
        QCOMPARE(ended.count(), 1);
        QCOMPARE(ended.first().at(0).toString(), QStringLiteral("RY000001"));
        QCOMPARE(ended.first().at(1).toBool(), passed);
        // The message is empty exactly when the result passes, so a configuration that fails to
        // read still ends with a reason.
        QCOMPARE(ended.first().at(2).toString().isEmpty(), passed);
        if (!transferOk)
            QCOMPARE(ended.first().at(2).toString(), QStringLiteral("the player dropped the connection"));
        QCOMPARE(configs.rowCount(), added.isEmpty() ? 0 : 1);
        if (!added.isEmpty()) {
            QCOMPARE(configs.at(0)->deviceName(), added);
            // Compared as quint16 so that the types of the two sides match.
            QCOMPARE(configs.at(0)->channel(), quint16(7));
        }
    }

    // An upload's end after a download is not coloured by that download's configuration.
    void uploadsPassAsReported()
    {
        ConfigFilesList configs;
        TransferResults results(&configs);
        QSignalSpy ended(&results, &TransferResults::transferEnded);
        results.onConfigDownloaded(false, QString());
        results.onTransferFinished(QStringLiteral("RY000001"), false, QString());
        results.onTransferFinished(QStringLiteral("RY000002"), true, QString());
        results.onTransferFinished(QStringLiteral("RY000003"), false, QStringLiteral("rejected"));
        QCOMPARE(ended.count(), 3);
        // The first end was reported failed with an empty reason, yet it is still given a
        // non-empty message.
        QCOMPARE(ended.at(0).at(1).toBool(), false);
        QVERIFY(!ended.at(0).at(2).toString().isEmpty());
        QCOMPARE(ended.at(1).at(1).toBool(), true);
        QCOMPARE(ended.at(2).at(2).toString(), QStringLiteral("rejected"));
    }
};

QTEST_GUILESS_MAIN(TestTransferResults)
#include "tst_transferresults.moc"
