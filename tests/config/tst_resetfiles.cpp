/*
 * Checks how ResetFiles writes the hidden reset request file into a storage folder. It covers the
 * file's AES encryption with the fixed reset key, its JSON content for each kind, replacement of
 * an earlier request, and the error text when the folder is empty or missing. Decrypting the
 * stored bytes needs openssl, so only that step is skipped without it, while the size and folder
 * checks still run.
 */
#include "filecrypt.h"
#include "opensslaes.h"
#include "resetfiles.h"

#include <QTemporaryDir>
#include <QtTest>

class TestResetFiles : public QObject {
    Q_OBJECT
private slots:
    void key();
    void content_data();
    void content();
    void replacesEarlierFile();
    void missingFolder();
};

void TestResetFiles::key()
{
    const QByteArray key = FileCrypt::resetKey();
    QCOMPARE(key.size(), 16);
    // FileCrypt with no arguments must encrypt exactly as the default QAESEncryption does with the
    // reset key.
    QCOMPARE(FileCrypt().encrypt(QByteArray(16, 'a')), QAESEncryption().encrypt(QByteArray(16, 'a'), key));
}

void TestResetFiles::content_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<int>("fileSize");
    // Kinds 0, 1 and 2 are network, password and factory. The 24-byte network JSON and the 25-byte
    // password JSON each pad to 32, and the 46-byte factory JSON pads to 48.
    QTest::newRow("network") << 0 << QByteArray("{\n    \"network\": true\n}\n") << 32;
    QTest::newRow("password") << 1 << QByteArray("{\n    \"password\": true\n}\n") << 32;
    QTest::newRow("factory") << 2 << QByteArray("{\n    \"network\": true,\n    \"password\": true\n}\n") << 48;
}

void TestResetFiles::content()
{
    QFETCH(int, kind);
    QFETCH(QByteArray, plain);
    QFETCH(int, fileSize);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    ResetFiles resetFiles;
    QVERIFY(resetFiles.create(kind, dir.path()));
    QVERIFY(resetFiles.errorString().isEmpty());

    QFile file(dir.path() + QStringLiteral("/.__ry512__reset"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray stored = file.readAll();
    QCOMPARE(stored.size(), fileSize);
    // The folder holds exactly the one file, so no temporary copy was left behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 1);

    if (!OpenSslAes::available())
        QSKIP("openssl is not installed");
    bool ok = false;
    const QByteArray deciphered = OpenSslAes::run(stored, FileCrypt::resetKey(), true, &ok);
    QVERIFY(ok);
    // Decryption gives the JSON followed by zeros up to the file size, for example 8 zeros in the
    // network row.
    QCOMPARE(deciphered, plain + QByteArray(fileSize - plain.size(), '\0'));
}

void TestResetFiles::replacesEarlierFile()
{
    QTemporaryDir dir;
    ResetFiles resetFiles;
    const QString path = dir.path() + QStringLiteral("/.__ry512__reset");
    QVERIFY(resetFiles.create(ResetFiles::Factory, dir.path()));
    QCOMPARE(QFileInfo(path).size(), 48);
    // After the 48-byte factory file, the 32-byte network file must shrink it and leave no old
    // tail.
    QVERIFY(resetFiles.create(ResetFiles::Network, dir.path()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray first = file.readAll();
    file.close();
    QCOMPARE(first.size(), 32);
    QVERIFY(resetFiles.create(ResetFiles::Network, dir.path()));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Writing the same kind twice gives identical bytes, so the stored form has no random part.
    QCOMPARE(file.readAll(), first);
}

void TestResetFiles::missingFolder()
{
    QTemporaryDir dir;
    ResetFiles resetFiles;
    // An empty folder path fails with "No storage" and must not fall back to the root folder.
    QVERIFY(!resetFiles.create(ResetFiles::Network, QString()));
    QCOMPARE(resetFiles.errorString(), QStringLiteral("No storage"));
    QVERIFY(!QFileInfo::exists(QStringLiteral("/.__ry512__reset")));
    QVERIFY(!resetFiles.create(ResetFiles::Network, dir.path() + QStringLiteral("/gone")));
    // A folder that does not exist fails with some message; its wording is not fixed here.
    QVERIFY(!resetFiles.errorString().isEmpty());
    QVERIFY(resetFiles.create(ResetFiles::Network, dir.path()));
    // A later success clears the error left by the earlier failures.
    QVERIFY(resetFiles.errorString().isEmpty());
}

QTEST_GUILESS_MAIN(TestResetFiles)
#include "tst_resetfiles.moc"
