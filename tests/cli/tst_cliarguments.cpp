// What rydeck-cli makes of good command lines: the values and the bytes of the control packet. Wrong
// command lines are checked end to end (tst_cli_players), where it is also seen that nothing is sent.
#include "cliarguments.h"
#include "controlpacket.h"
#include "resetfiles.h"

#include <QtTest>

namespace {

// Prepends "rydeck-cli" as the program name and splits on single spaces, so no argument in these
// tests can hold a space. When parse gives anything but Run, the parser's text is printed and
// default options come back; the netmask rows marked -1 rely on that default reading as
// Command::None.
CliOptions parsed(const QString& line)
{
    CliOptions options;
    QString text;
    const QStringList arguments = QStringList {QStringLiteral("rydeck-cli")} + line.split(QLatin1Char(' '));
    // parse fills options and text through the pointers; text holds the message that goes with an
    // outcome other than Run.
    const CliArguments::Outcome outcome = CliArguments::parse(arguments, &options, &text);
    if (outcome != CliArguments::Outcome::Run)
        qWarning("%s: %s", qPrintable(line), qPrintable(text));
    return outcome == CliArguments::Outcome::Run ? options : CliOptions();
}

} // namespace

class TestCliArguments : public QObject {
    Q_OBJECT

private slots:
    // The rows cover the three playback words, tracks 1, 40 and 85, volumes 0, 1, 50 and 100, and
    // every mode word. Each row holds the exact packet bytes expected for its line.
    void controlPacket_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QByteArray>("packet");
        // "ry512", playback, track, mode, volume; 0 where nothing was said.
        QTest::newRow("play only") << "control --all --play" << QByteArray::fromHex("7279353132c0000000");
        // Adjacent string literals are joined by the compiler, so a split hex string gives the
        // same bytes as one unbroken literal.
        QTest::newRow("pause, first track, silent") << "control --all --pause --track 1 --volume 0 --mode single"
                                                    << QByteArray::fromHex("7279353132600320"
                                                                           "00");
        QTest::newRow("stop, last track, full") << "control --all --stop --track 85 --volume 100 --mode loop-playlist"
                                                << QByteArray::fromHex("7279353132"
                                                                       "20ffddff");
        QTest::newRow("half volume") << "control --all --play --volume 50 --mode loop-single"
                                     << QByteArray::fromHex("7279353132c0006080");
        QTest::newRow("lowest volume step")
            << "control --all --play --volume 1 --mode playlist" << QByteArray::fromHex("7279353132c000a003");
        QTest::newRow("shuffle, track 40")
            << "control --all --play --track 40 --mode shuffle" << QByteArray::fromHex("7279353132c078fd00");
    }
    // Parses the row's line, requires the Control command, then builds the packet from the four
    // parsed fields alone and compares it with the expected bytes.
    void controlPacket()
    {
        QFETCH(QString, line);
        QFETCH(QByteArray, packet);
        const CliOptions o = parsed(line);
        QCOMPARE(o.command, CliOptions::Command::Control);
        // Both sides go through toHex so that a failing QCOMPARE prints readable hex instead of
        // raw bytes.
        QCOMPARE(ControlPacket::build(o.playback, o.track, o.mode, o.volume).toHex(), packet.toHex());
    }

    void netmask_data()
    {
        QTest::addColumn<QString>("mask");
        QTest::addColumn<int>("prefix");
        QTest::newRow("prefix") << "16" << 16;
        QTest::newRow("zero") << "0" << 0;
        QTest::newRow("dotted /24") << "255.255.255.0" << 24;
        QTest::newRow("dotted /17") << "255.255.128.0" << 17;
        QTest::newRow("dotted /32") << "255.255.255.255" << 32;
        QTest::newRow("dotted /0") << "0.0.0.0" << 0;
        QTest::newRow("holes") << "255.0.255.0" << -1;
        QTest::newRow("too long") << "33" << -1;
        QTest::newRow("word") << "wide" << -1;
    }
    void netmask()
    {
        QFETCH(QString, mask);
        QFETCH(int, prefix);
        // The address and gateway stay fixed so that only the mask decides whether the line is
        // accepted.
        const CliOptions o
            = parsed(QStringLiteral("set-network --player RY000001 --ip 10.0.0.5 --gw 10.0.0.1 --mask ") + mask);
        // A refused mask makes parsed() return default options, so the command reads None and the
        // other fields are not checked.
        if (prefix < 0) {
            QCOMPARE(o.command, CliOptions::Command::None);
            return;
        }
        QCOMPARE(o.maskPrefix, prefix);
        QCOMPARE(o.ip, QStringLiteral("10.0.0.5"));
        QCOMPARE(o.gateway, QStringLiteral("10.0.0.1"));
        // Giving an address, gateway and mask means a static setup, so dhcp must stay off.
        QVERIFY(!o.dhcp);
    }

    // Only four dot-separated parts, each from 0 to 255, count as an address. A run of digits such
    // as "12345678" is not taken for one, so a serial made only of digits is still read as a
    // serial.
    void address_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("address");
        QTest::newRow("address") << "198.18.0.10" << true;
        QTest::newRow("edges") << "0.0.0.0" << true;
        QTest::newRow("255") << "255.255.255.255" << true;
        QTest::newRow("byte over") << "198.18.0.256" << false;
        QTest::newRow("three parts") << "198.18.10" << false;
        QTest::newRow("all digits (a serial)") << "12345678" << false;
        QTest::newRow("serial") << "RY000001" << false;
        QTest::newRow("trailing dot") << "198.18.0.10." << false;
    }
    void address()
    {
        QFETCH(QString, text);
        QFETCH(bool, address);
        QCOMPARE(CliArguments::isIpv4Address(text), address);
    }

    // The repeated RY000001 appears once in players, with first-seen order kept. The timeout is
    // given in seconds and may be fractional: 1.5 becomes 1500 ms.
    void playersAndCommonOptions()
    {
        const CliOptions o = parsed(QStringLiteral("reboot --player 198.18.0.10 --player RY000001 --player RY000001 "
                                                   "--timeout 1.5 --password pw --json"));
        QCOMPARE(o.command, CliOptions::Command::Reboot);
        QCOMPARE(o.commandName, QStringLiteral("reboot"));
        QCOMPARE(o.players, (QStringList {QStringLiteral("198.18.0.10"), QStringLiteral("RY000001")}));
        QVERIFY(!o.all);
        QCOMPARE(o.timeoutMs, 1500);
        QVERIFY(o.passwordGiven);
        QCOMPARE(o.password, QStringLiteral("pw"));
        QVERIFY(o.json);

        // --all stands in place of --player. Without --timeout the default is 3000 ms, and
        // passwordGiven stays false when --password is absent.
        const CliOptions all = parsed(QStringLiteral("files --all"));
        QVERIFY(all.all);
        QVERIFY(!all.passwordGiven);
        QCOMPARE(all.timeoutMs, 3000);
    }

    // upload takes either --label (with no config path) or --config. When --dmx is absent, dmx is
    // -1. When --parallel is absent, parallel is 1.
    void uploadAndMediumOptions()
    {
        const CliOptions label = parsed(QStringLiteral("upload --all --label Foyer --dmx 255"));
        QVERIFY(label.configPath.isEmpty());
        QVERIFY(label.labelGiven);
        QCOMPARE(label.label, QStringLiteral("Foyer"));
        QCOMPARE(label.dmx, 255);
        const CliOptions config = parsed(QStringLiteral("upload --all --config show.ini"));
        QCOMPARE(config.configPath, QStringLiteral("show.ini"));
        QVERIFY(!config.labelGiven);
        QCOMPARE(config.dmx, -1);
        QCOMPARE(config.parallel, 1);
        QCOMPARE(parsed(QStringLiteral("upload --all --config show.ini --parallel 16")).parallel, 16);
        QCOMPARE(parsed(QStringLiteral("download --all --to here --parallel 3")).parallel, 3);

        // usb-write acts on a mounted medium path rather than on players, so addressesPlayers()
        // must be false.
        const CliOptions write
            = parsed(QStringLiteral("usb-write --config show.ini --medium /media/ry --remove-unused"));
        QCOMPARE(write.command, CliOptions::Command::UsbWrite);
        QCOMPARE(write.medium, QStringLiteral("/media/ry"));
        QVERIFY(write.removeUnused);
        QVERIFY(!write.addressesPlayers());

        // The word after reset-file selects a ResetFiles kind, which is stored as an int. The
        // factory row shows that --medium may follow the word.
        QCOMPARE(parsed(QStringLiteral("reset-file network")).resetKind, int(ResetFiles::Network));
        QCOMPARE(parsed(QStringLiteral("reset-file password")).resetKind, int(ResetFiles::Password));
        QCOMPARE(parsed(QStringLiteral("reset-file factory --medium /m")).resetKind, int(ResetFiles::Factory));
    }
};

// Runs the test object under a QCoreApplication, without a GUI application.
QTEST_GUILESS_MAIN(TestCliArguments)
#include "tst_cliarguments.moc"
