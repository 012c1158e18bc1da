/*
 * Checks QAESEncryption against published test vectors, against its own padding rule and against
 * OpenSslAes on random data. The known-answer cases set mode, padding and key length explicitly
 * and so fix the block function. The other cases use the default constructor and so pin down the
 * defaults: zero padding, 16-byte keys only, and output equal to what OpenSslAes::run gives for
 * the zero-padded input. The comparison with openssl is skipped when it is not installed.
 */
#include "filecrypt.h"
#include "opensslaes.h"
#include "qaesencryption.h"

#include <QRandomGenerator>
#include <QtTest>

class TestQAESEncryption : public QObject {
    Q_OBJECT
private slots:
    void knownAnswers_data();
    void knownAnswers();
    void zeroPadding();
    void wrongKeyLength();
    void randomAgainstOpenSsl();
};

void TestQAESEncryption::knownAnswers_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<QByteArray>("cipher");
    // Rows are written as hex text and turned into bytes here, so each key, plaintext and
    // ciphertext is one 16-byte block.
    auto add = [](const char* name, const char* key, const char* plain, const char* cipher) {
        QTest::newRow(name) << QByteArray::fromHex(key) << QByteArray::fromHex(plain) << QByteArray::fromHex(cipher);
    };
    // The all-zero key or plaintext, whichever of the two a row keeps fixed.
    const char* zero = "00000000000000000000000000000000";
    // FIPS-197 Appendix C.1 and Appendix B.
    add("FIPS-197 C.1", "000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff",
        "69c4e0d86a7b0430d8cdb78070b4c55a");
    add("FIPS-197 B", "2b7e151628aed2a6abf7158809cf4f3c", "3243f6a8885a308d313198a2e0370734",
        "3925841d02dc09fbdc118597196a0b32");
    // AESAVS known-answer tests, AES-128: GFSbox, KeySbox, VarTxt, VarKey.
    add("GFSbox 0", zero, "f34481ec3cc627bacd5dc3fb08f273e6", "0336763e966d92595a567cc9ce537f5e");
    add("GFSbox 1", zero, "9798c4640bad75c7c3227db910174e72", "a9a1631bf4996954ebc093957b234589");
    add("GFSbox 2", zero, "96ab5c2ff612d9dfaae8c31f30c42168", "ff4f8391a6a40ca5b25d23bedd44a597");
    add("GFSbox 3", zero, "6a118a874519e64e9963798a503f1d35", "dc43be40be0e53712f7e2bf5ca707209");
    add("GFSbox 4", zero, "cb9fceec81286ca3e989bd979b0cb284", "92beedab1895a94faa69b632e5cc47ce");
    add("GFSbox 5", zero, "b26aeb1874e47ca8358ff22378f09144", "459264f4798f6a78bacb89c15ed3d601");
    add("GFSbox 6", zero, "58c8e00b2631686d54eab84b91f0aca1", "08a4e2efec8a8e3312ca7460b9040bbf");
    add("KeySbox 0", "10a58869d74be5a374cf867cfb473859", zero, "6d251e6944b051e04eaa6fb4dbf78465");
    add("KeySbox 1", "caea65cdbb75e9169ecd22ebe6e54675", zero, "6e29201190152df4ee058139def610bb");
    add("KeySbox 2", "a2e2fa9baf7d20822ca9f0542f764a41", zero, "c3b44b95d9d2f25670eee9a0de099fa3");
    add("VarTxt 0", zero, "80000000000000000000000000000000", "3ad78e726c1ec02b7ebfe92b23d9ec34");
    add("VarTxt 1", zero, "c0000000000000000000000000000000", "aae5939c8efdf2f04e60b9fe7117b2c2");
    add("VarTxt 2", zero, "e0000000000000000000000000000000", "f031d4d74f5dcbf39daaf8ca3af6e527");
    add("VarKey 0", "80000000000000000000000000000000", zero, "0edd33d3c621e546455bd8ba1418bec8");
    add("VarKey 1", "c0000000000000000000000000000000", zero, "4bc3f883450c113c64ca42e1112a9e87");
}

void TestQAESEncryption::knownAnswers()
{
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, plain);
    QFETCH(QByteArray, cipher);
    QAESEncryption aes(QAESEncryption::AES_128, QAESEncryption::ECB, QAESEncryption::ZERO);
    // An explicitly empty IV must give the expected block; the next check relies on the default IV
    // giving the same result.
    QCOMPARE(aes.encrypt(plain, key, QByteArray()).toHex(), cipher.toHex());
    // ECB: two equal blocks give two equal cipher blocks.
    QCOMPARE(aes.encrypt(plain + plain, key).toHex(), (cipher + cipher).toHex());
}

void TestQAESEncryption::zeroPadding()
{
    QAESEncryption aes;
    const QByteArray key = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f");
    // Empty input encrypts to empty output, not to one block of padding.
    QCOMPARE(aes.encrypt(QByteArray(), key), QByteArray());
    for (int len : {1, 15, 16, 17, 31, 32, 33}) {
        const QByteArray data(len, 'x');
        // Zeros up to the next multiple of 16, none when already aligned: 17 gets 15 and becomes
        // 32, 16 gets 0 and stays 16, 1 gets 15.
        const QByteArray padded = data + QByteArray((16 - len % 16) % 16, '\0');
        QCOMPARE(aes.encrypt(data, key).size(), padded.size());
        // Encrypting the data and its explicitly padded form must agree, so the padding is zeros
        // and nothing else.
        QCOMPARE(aes.encrypt(data, key), aes.encrypt(padded, key));
    }
}

void TestQAESEncryption::wrongKeyLength()
{
    QAESEncryption aes;
    // The default takes only 16-byte keys; a short key and a 32-byte one both give an empty
    // result.
    QCOMPARE(aes.encrypt(QByteArray(16, 'a'), QByteArray(15, 'k')), QByteArray());
    QCOMPARE(aes.encrypt(QByteArray(16, 'a'), QByteArray(32, 'k')), QByteArray());
}

void TestQAESEncryption::randomAgainstOpenSsl()
{
    if (!OpenSslAes::available())
        QSKIP("openssl is not installed");
    QAESEncryption aes;
    // A fixed seed makes every run test the same keys and data, so a failure can be replayed.
    QRandomGenerator rng(0x51A5);
    QVector<int> lengths;
    // Every length from 0 to 70 covers each remainder modulo 16 several times and crosses several
    // block boundaries.
    for (int len = 0; len <= 70; ++len)
        lengths << len;
    // Lengths around 256, a few large ones, and one just past 64 KiB with a remainder of 7.
    lengths << 255 << 256 << 257 << 1000 << 4096 << 65536 + 7;
    lengths << FileCrypt::resetKey().size();
    for (int len : lengths) {
        QByteArray key(16, Qt::Uninitialized);
        QByteArray data(len, Qt::Uninitialized);
        for (char& c : key)
            c = static_cast<char>(rng.bounded(256));
        for (char& c : data)
            c = static_cast<char>(rng.bounded(256));
        const QByteArray padded = data + QByteArray((16 - len % 16) % 16, '\0');
        bool ok = false;
        // False selects encryption here, as the result is compared with encrypt; openssl is handed
        // data already zero-padded, the way encrypt pads on its own.
        const QByteArray expected = OpenSslAes::run(padded, key, false, &ok);
        QVERIFY2(ok, qPrintable(QStringLiteral("openssl failed for length %1").arg(len)));
        QVERIFY2(aes.encrypt(data, key) == expected, qPrintable(QStringLiteral("length %1").arg(len)));
    }
}

QTEST_GUILESS_MAIN(TestQAESEncryption)
#include "tst_qaesencryption.moc"
