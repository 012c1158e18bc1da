// Player commands as raw bytes, written out from the wire tables.
#include "devicecommands.h"

#include <QtTest>

namespace {

// Turns a hex digit string into raw bytes, so expected messages can be spelled out byte by byte.
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}

// Builds the zero padding that fills the fixed-width fields of the expected messages.
QByteArray nuls(int n)
{
    return QByteArray(n, '\0');
}

// MD5 of "secret" and of "", as any MD5 tool prints them.
const QByteArray md5Secret = "5eb65d433a752f20d1da4eb86c784c8a";
const QByteArray md5Empty = "d41d8cd98f00b204e9800998ecf8427e";

} // namespace

class TestDeviceCommands : public QObject {
    Q_OBJECT

private slots:
    // Each row pairs a built command with its expected bytes; the first byte tells the commands
    // apart (01 login, 02 label, 04 to 0a single-byte requests, 05 network, 06 password change).
    void bytes_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QByteArray>("expected");

        // Login is one byte, then the password's MD5 as 32 lowercase hex characters rather than
        // raw digest bytes, then two fixed bytes: 1 + 32 + 2 = 35.
        QTest::newRow("login") << DeviceCommands::login("secret") << hex("01") + md5Secret + hex("0018");
        QTest::newRow("login, empty password") << DeviceCommands::login("") << hex("01") + md5Empty + hex("0018");
        // The NUL and the "x" after it must not change the hash, so this row expects the same
        // bytes as plain "secret".
        QTest::newRow("login, password read up to a NUL")
            << DeviceCommands::login(QString("secret") + QChar(0) + "x") << hex("01") + md5Secret + hex("0018");
        // The expected hash is computed from the UTF-8 bytes of the word, so this row fails if the
        // builder hashes any other encoding.
        QTest::newRow("login, non-ASCII password hashed as UTF-8") << DeviceCommands::login(QString::fromUtf8("zażółć"))
                                                                   << hex("01")
                + QCryptographicHash::hash("za\xc5\xbc\xc3\xb3\xc5\x82\xc4\x87", QCryptographicHash::Md5).toHex()
                + hex("0018");

        // UNSELECTED upload: DMX 300 keeps its low byte, a 10-character label, 23 NULs.
        QTest::newRow("label, 10 characters, DMX 300")
            << DeviceCommands::setLabel(300, "Stage left") << hex("022c00") + "Stage left" + nuls(23);
        // Label layout is 02, the DMX low byte, a 00 byte, then a 33-byte text field padded with
        // NULs: 3 + 33 = 36 bytes.
        QTest::newRow("label, DMX 1") << DeviceCommands::setLabel(1, "A") << hex("020100") + "A" + nuls(32);
        QTest::newRow("label, DMX 255") << DeviceCommands::setLabel(255, "") << hex("02ff00") + nuls(33);
        // 256 is 0x100, so its low byte is 00, and the third byte stays 00 rather than carrying
        // the high byte.
        QTest::newRow("label, DMX 256") << DeviceCommands::setLabel(256, "x") << hex("020000") + "x" + nuls(32);
        // Text longer than the field is cut at 33 bytes, and no padding follows when the field is
        // full.
        QTest::newRow("label, 40 bytes cut to 33")
            << DeviceCommands::setLabel(7, "0123456789abcdefghijklmnopqrstuvwxyzABCD")
            << hex("020700") + "0123456789abcdefghijklmnopqrstuvw";
        QTest::newRow("label, exactly 33 bytes") << DeviceCommands::setLabel(7, "0123456789abcdefghijklmnopqrstuvw")
                                                 << hex("020700") + "0123456789abcdefghijklmnopqrstuvw";
        // 32 ASCII bytes then "ż" (2 bytes): its first byte would be the 33rd; it is left out whole.
        QTest::newRow("label, 33rd byte inside a character") << DeviceCommands::setLabel(
            2, QString(32, 'a') + QString::fromUtf8("żb")) << hex("020200") + QByteArray(32, 'a') + nuls(1);
        // 31 ASCII bytes then "€" (3 bytes): bytes 32-34, cut before it.
        QTest::newRow("label, 3-byte character across the end") << DeviceCommands::setLabel(
            2, QString(31, 'a') + QString::fromUtf8("€")) << hex("020200") + QByteArray(31, 'a') + nuls(2);
        // 30 ASCII bytes then "€": bytes 31-33, it fits exactly.
        QTest::newRow("label, 3-byte character ending at 33") << DeviceCommands::setLabel(
            2, QString(30, 'a') + QString::fromUtf8("€x")) << hex("020200") + QByteArray(30, 'a') + "\xe2\x82\xac";
        // A 4-byte character (surrogate pair in QString) across the end.
        QTest::newRow("label, 4-byte character across the end")
            << DeviceCommands::setLabel(2, QString(31, 'a') + QString::fromUtf8("\xf0\x9f\x8e\xb5"))
            << hex("020200") + QByteArray(31, 'a') + nuls(2);

        // Single-byte commands carry only their code, with no payload.
        QTest::newRow("request network configuration")
            << DeviceCommands::single(DeviceCommands::GetNetwork) << hex("04");
        QTest::newRow("file list") << DeviceCommands::single(DeviceCommands::FileList) << hex("07");
        QTest::newRow("reboot") << DeviceCommands::single(DeviceCommands::Reboot) << hex("08");
        QTest::newRow("upload finished") << DeviceCommands::single(DeviceCommands::UploadFinished) << hex("09");
        QTest::newRow("upload starting") << DeviceCommands::single(DeviceCommands::UploadStarting) << hex("0a");

        QTest::newRow("network, static") << DeviceCommands::setNetwork(
            "192.168.1.20", "192.168.1.1", 24, false, "RY000001")
                                         << hex("05") + hex("0c") + "192.168.1.20" + hex("0b") + "192.168.1.1"
                + hex("1800") + "RY000001" + hex("0000");
        // The two-byte serial "S1" is padded with six NULs to fill its 8 bytes.
        QTest::newRow("network, DHCP, short serial padded")
            << DeviceCommands::setNetwork("10.0.0.2", "10.0.0.1", 8, true, "S1")
            << hex("05") + hex("08") + "10.0.0.2" + hex("08") + "10.0.0.1" + hex("0801") + "S1" + nuls(6) + hex("0000");
        // An empty gateway gives a length byte of 00 and no text, prefix 32 is 20, and the serial
        // keeps only its first 8 characters.
        QTest::newRow("network, long serial cut to 8") << DeviceCommands::setNetwork("1.2.3.4", "", 32, false,
            "ABCDEFGHIJ") << hex("05") + hex("07") + "1.2.3.4" + hex("00") + hex("2000") + "ABCDEFGH" + hex("0000");

        // The old password's hash comes first, then the new one's, each as 32 hex characters: 1 +
        // 32 + 32 = 65.
        QTest::newRow("change password") << DeviceCommands::changePassword("", "secret")
                                         << hex("06") + md5Empty + md5Secret;
    }
    void bytes()
    {
        QFETCH(QByteArray, message);
        QFETCH(QByteArray, expected);
        // Comparing space-separated hex makes a failure print a readable byte-by-byte difference
        // instead of raw binary.
        QCOMPARE(message.toHex(' '), expected.toHex(' '));
    }

    void fixedSizes()
    {
        // Sizes stay fixed whatever the input; 100 two-byte characters still give a 36-byte label.
        QCOMPARE(DeviceCommands::login("anything at all").size(), 35);
        QCOMPARE(DeviceCommands::setLabel(1, QString(100, QChar(0x017c))).size(), 36);
        QCOMPARE(DeviceCommands::changePassword("a", "b").size(), 65);
    }
};

// The tests only build byte arrays, so no application object is created.
QTEST_APPLESS_MAIN(TestDeviceCommands)
#include "tst_devicecommands.moc"
