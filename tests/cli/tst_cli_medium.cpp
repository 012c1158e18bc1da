// rydeck-cli on USB media: labelled tmpfs volumes in a private mount namespace, which the tool, started
// from this process, shares.
#include "clirun.h"
#include "filecrypt.h"
#include "resetfiles.h"
#include "ryconfig.h"
#include "testmedium.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// "<missing>" differs from any content a test writes, so a file that is absent fails the compare
// instead of matching an empty file.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

class TestCliMedium : public QObject {
    Q_OBJECT

    QTemporaryDir m_source;
    QString m_config;

private slots:
    void initTestCase()
    {
        // The whole class is skipped when no media can be mounted, and the reason is reported.
        if (!TestMedium::available())
            QSKIP(qPrintable(TestMedium::unavailableReason()));
        QVERIFY(m_source.isValid());
        // The two source files are 40000 and 3000 bytes, so their sizes together decide which
        // media are large enough.
        QVERIFY(TestMedium::writeFile(m_source.filePath(QStringLiteral("intro.mp4")), 40000, 'i'));
        QVERIFY(TestMedium::writeFile(m_source.filePath(QStringLiteral("logo.jpg")), 3000, 'l'));
        RyConfig config;
        config.setDeviceName(QStringLiteral("Lobby"));
        config.setChannel(17);
        config.appendTrack(m_source.filePath(QStringLiteral("intro.mp4")));
        config.appendTrack(m_source.filePath(QStringLiteral("logo.jpg")));
        m_config = m_source.filePath(QStringLiteral("lobby.ini"));
        QVERIFY(config.writeToFile(m_config, true));
    }

    // Each test function mounts media of its own, and reset runs after every one of them.
    void cleanup() { TestMedium::reset(); }

    void writesConfigurationWithMedia_data()
    {
        QTest::addColumn<bool>("removeUnused");
        QTest::newRow("unused file kept") << false;
        QTest::newRow("unused file removed") << true;
    }
    void writesConfigurationWithMedia()
    {
        QFETCH(bool, removeUnused);
        // Mounts a volume labelled RY512 of 1024 * 1024 bytes; an empty root means the mount
        // failed.
        const QString root = TestMedium::mount(QStringLiteral("RY512"), 1024 * 1024);
        QVERIFY(!root.isEmpty());
        // old.mp4 is not in the playlist, so it is the unused file that --remove-unused concerns.
        QVERIFY(TestMedium::writeFile(root + QStringLiteral("/old.mp4"), 1000, 'o'));
        // A file of the playlist already there, but another size: copied again.
        QVERIFY(TestMedium::writeFile(root + QStringLiteral("/logo.jpg"), 10, 'x'));

        QStringList arguments {
            QStringLiteral("usb-write"), QStringLiteral("--json"), QStringLiteral("--config"), m_config};
        if (removeUnused)
            arguments << QStringLiteral("--remove-unused");
        const CliRun run = CliRun::run(arguments);
        QVERIFY2(run.exitCode == 0, run.describe());
        const QJsonObject document = run.json();
        QCOMPARE(document.value(QStringLiteral("medium")).toString(), root);
        // Both media files count as copied: intro.mp4 is new, and logo.jpg is replaced because the
        // 10 bytes on the medium differ from the 3000-byte source.
        QCOMPARE(document.value(QStringLiteral("copied")).toArray().size(), 2);
        QCOMPARE(readAll(root + QStringLiteral("/intro.mp4")), readAll(m_source.filePath(QStringLiteral("intro.mp4"))));
        QCOMPARE(readAll(root + QStringLiteral("/logo.jpg")), readAll(m_source.filePath(QStringLiteral("logo.jpg"))));
        // The unused file survives only when --remove-unused is not given.
        QCOMPARE(QFile::exists(root + QStringLiteral("/old.mp4")), !removeUnused);
        RyConfig written;
        QVERIFY(written.readFromFile(root + QStringLiteral("/config.ini")));
        QCOMPARE(written.deviceName(), QStringLiteral("Lobby"));
        // The channel is compared as an int so QCOMPARE sees the same type on both sides.
        QCOMPARE(int(written.channel()), 17);
        // Bare names: the player finds its media next to config.ini.
        QCOMPARE(written.tracks().mid(0, 2), (QStringList {QStringLiteral("intro.mp4"), QStringLiteral("logo.jpg")}));
    }

    void refusesWhatIsNotThePlayersMedium()
    {
        // A medium with another label, which must be left untouched.
        const QString other = TestMedium::mount(QStringLiteral("BACKUP"), 1024 * 1024);
        QVERIFY(!other.isEmpty());
        // No medium labelled RY512 at all.
        const CliRun none = CliRun::run({QStringLiteral("usb-write"), QStringLiteral("--config"), m_config});
        QVERIFY2(none.exitCode == 1, none.describe());
        QVERIFY2(none.errText().contains(QStringLiteral("No medium labelled \"RY512\" is mounted")), none.describe());
        // Named, but labelled otherwise.
        const CliRun named
            = CliRun::run({QStringLiteral("reset-file"), QStringLiteral("factory"), QStringLiteral("--medium"), other});
        QVERIFY2(named.exitCode == 1, named.describe());
        QVERIFY2(named.errText().contains(QStringLiteral("is not labelled \"RY512\"")), named.describe());
        // A folder on a medium is not the medium.
        const QString medium = TestMedium::mount(QStringLiteral("RY512"), 1024 * 1024);
        QVERIFY(QDir(medium).mkdir(QStringLiteral("sub")));
        const CliRun folder = CliRun::run({QStringLiteral("usb-write"), QStringLiteral("--config"), m_config,
            QStringLiteral("--medium"), medium + QStringLiteral("/sub")});
        QVERIFY2(folder.exitCode == 1, folder.describe());
        QVERIFY2(
            folder.errText().contains(QStringLiteral("is not the root folder of a mounted medium")), folder.describe());
        // None of the three refused runs left any file, hidden ones included, on the other medium
        // or in the folder.
        QCOMPARE(QDir(other).entryList(QDir::Files | QDir::Hidden).size(), 0);
        QCOMPARE(QDir(medium + QStringLiteral("/sub")).entryList(QDir::Files | QDir::Hidden).size(), 0);
    }

    void tooSmallMediumKeepsItsConfiguration()
    {
        // 32 KiB is less than the 43000 bytes of the two media files, so the write has to be
        // refused.
        const QString root = TestMedium::mount(QStringLiteral("RY512"), 32 * 1024);
        QVERIFY(!root.isEmpty());
        QVERIFY(TestMedium::writeFile(root + QStringLiteral("/config.ini"), 20, 'c'));
        const QByteArray before = readAll(root + QStringLiteral("/config.ini"));
        const CliRun run = CliRun::run({QStringLiteral("usb-write"), QStringLiteral("--config"), m_config});
        QVERIFY2(run.exitCode == 1, run.describe());
        QVERIFY2(run.errText().contains(QStringLiteral("is too small")), run.describe());
        // The old configuration stays byte for byte, and no media file was copied, so the space
        // check comes before anything is written.
        QCOMPARE(readAll(root + QStringLiteral("/config.ini")), before);
        QVERIFY(!QFile::exists(root + QStringLiteral("/intro.mp4")));
    }

    void writesResetFiles_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("code");
        // Each kind name given on the command line maps to its ResetFiles code.
        QTest::newRow("network") << "network" << int(ResetFiles::Network);
        QTest::newRow("password") << "password" << int(ResetFiles::Password);
        QTest::newRow("factory") << "factory" << int(ResetFiles::Factory);
    }
    void writesResetFiles()
    {
        QFETCH(QString, kind);
        QFETCH(int, code);
        // Two media: --medium picks one, the other stays untouched.
        const QString first = TestMedium::mount(QStringLiteral("RY512"), 256 * 1024);
        // Two media with the same label: only --medium decides which one receives the file.
        const QString second = TestMedium::mount(QStringLiteral("RY512"), 256 * 1024);
        QVERIFY(!first.isEmpty() && !second.isEmpty());
        const CliRun run = CliRun::run({QStringLiteral("reset-file"), kind, QStringLiteral("--medium"), second});
        QVERIFY2(run.exitCode == 0, run.describe());
        // The expected content is the plain content for the code, encrypted with a
        // default-constructed FileCrypt.
        QCOMPARE(readAll(second + QLatin1Char('/') + ResetFiles::fileName()),
            FileCrypt().encrypt(ResetFiles::plainContent(code)));
        QVERIFY(!QFile::exists(first + QLatin1Char('/') + ResetFiles::fileName()));
    }
};

RYDECK_MEDIUM_GUILESS_MAIN(TestCliMedium)
#include "tst_cli_medium.moc"
