// The main window's player operations end to end: the real window, offscreen, against emulated players
// in the test network. Buttons are pressed as a user would; every modal dialog is answered by the test.
#include "appsetup.h"
#include "configfileslist.h"
#include "connectionmanager.h"
#include "device.h"
#include "devicemanager.h"
#include "deviceprogresswidget.h"
#include "filedialoganswerer.h"
#include "fixturewindow.h"
#include "founddevicemodel.h"
#include "iconwidget.h"
#include "mainwindow.h"
#include "messageboxcatcher.h"
#include "playeremulator.h"
#include "progressdialogue.h"
#include "ryconfig.h"
#include "settingsfixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QCryptographicHash>
#include <QDial>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Hex MD5 of the UTF-8 bytes, the form in which the emulator's logged login and password events
// are compared below.
QString md5Hex(const QString& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

// Answers the modal dialogs the window opens (login, password, network, control, background): each
// one that comes up is recorded by class and title and handed to the handler for its class.
class ModalAnswerer : public QObject {
public:
    using Handler = std::function<void(QDialog*)>;
    // One answered dialog: its class name from the meta-object and its window title when it was
    // answered.
    struct Seen {
        QString className;
        QString title;
    };

    // Polls every 20 ms. A modal dialog runs its own event loop, and the timer keeps firing inside
    // it, so dialogs are answered while the window's slot is still blocked in them.
    ModalAnswerer()
    {
        connect(&m_timer, &QTimer::timeout, this, &ModalAnswerer::poll);
        m_timer.start(20);
    }
    // A later call for the same class replaces the earlier handler, since QHash::insert
    // overwrites.
    void on(const QByteArray& className, Handler handler) { m_handlers.insert(className, std::move(handler)); }
    QVector<Seen> seen;

private:
    void poll()
    {
        // Only the active modal widget is examined, so a dialog opened under another modal one
        // waits until it reaches the top.
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // The "answered" property marks a dialog as handled, so a handler that closes its dialog
        // later, through a timer, is not called again on the next tick.
        if (!dialog || !dialog->isVisible() || dialog->property("answered").toBool())
            return;
        const QByteArray name = dialog->metaObject()->className();
        // Dialogs of classes with no handler are left open and not added to seen.
        if (!m_handlers.contains(name))
            return;
        // Marked and recorded before the handler runs, because the handler may close the dialog or
        // start a timer that outlives this call.
        dialog->setProperty("answered", true);
        seen.append({QString::fromLatin1(name), dialog->windowTitle()});
        m_handlers[name](dialog);
    }
    QTimer m_timer;
    QHash<QByteArray, Handler> m_handlers;
};

void press(QWidget* parent, const char* name)
{
    // On a missing or disabled button the test fails with its name, so a press never silently does
    // nothing.
    auto* button = parent->findChild<QAbstractButton*>(QString::fromLatin1(name));
    QVERIFY2(button, name);
    QVERIFY2(button->isEnabled(), name);
    // A real mouse click, so the button's clicked signal reaches the window's slot as it would for
    // a user.
    QTest::mouseClick(button, Qt::LeftButton);
}

} // namespace

class TestMainWindowPlayers : public QObject {
    Q_OBJECT

    SettingsFixture m_settings;
    // Owned per slot and released in cleanup() in a fixed order.
    std::unique_ptr<PlayerEmulator> m_emu;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<MessageBoxCatcher> m_boxes;
    std::unique_ptr<ModalAnswerer> m_answerer;
    // Serial numbers the emulator gave back, in the order the players were passed to start();
    // model rows need not follow it.
    QStringList m_serials;

    FoundDeviceModel* model() const { return FoundDeviceModel::instance(); }
    DeviceManager* devices() const { return DeviceManager::instance(); }
    // Looked up on each call and may be null while a player is not listed, which is why several
    // checks test it before use.
    Device* device(const QString& sn) const { return devices()->deviceBySn(sn.toLatin1()); }

    // Starts the players, the window, and a search from its button until every player is listed.
    void start(QVector<PlayerEmulator::Player> players)
    {
        m_emu.reset(new PlayerEmulator);
        // Players come back half a second after a reboot, which rebootThenSearchThreeSecondsLater
        // relies on to see them listed again.
        m_emu->setExtraArguments({"--reboot-seconds", "0.5"});
        m_serials.clear();
        for (PlayerEmulator::Player& p : players)
            m_serials << m_emu->addPlayer(p);
        // Prints the emulator's own error text if it cannot start.
        QVERIFY2(m_emu->start(), qPrintable(m_emu->errorString()));
        m_boxes.reset(new MessageBoxCatcher);
        // Catcher and answerer exist before the window, so boxes and dialogs it raises from the
        // start are handled.
        m_answerer.reset(new ModalAnswerer);
        m_window.reset(new FixtureWindow);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        search();
        // Up to 10 s for every player to answer the search and fill the model.
        QTRY_COMPARE_WITH_TIMEOUT(model()->rowCount(), m_serials.size(), 10000);
    }
    void search() { press(m_window.get(), "pBSearch"); }
    // Sets the selection flag on every row, on for listed serials and off for the rest, so an
    // earlier selection does not linger.
    void select(const QStringList& chosen)
    {
        for (int row = 0; row < model()->rowCount(); ++row) {
            const bool on = chosen.contains(model()->serialNumber(row));
            model()->setData(model()->index(row), on, FoundDeviceModel::IsSelected);
        }
    }
    // Logs in to the players through the window's login dialogs, with their default passwords.
    void login(const QStringList& chosen)
    {
        select(chosen);
        // QTRY waits for the new selection to enable the login button before it is pressed.
        QTRY_VERIFY(button("pbLogin")->isEnabled());
        // Every login dialog is answered with the default-password button, which
        // loginCancellingTheSecond shows sends the serial number.
        m_answerer->on("LoginDialog", [](QDialog* d) {
            QTest::mouseClick(d->findChild<QPushButton*>("pbDefaultPassword"), Qt::LeftButton);
            QTest::mouseClick(d->findChild<QPushButton*>("pbOk"), Qt::LeftButton);
        });
        press(m_window.get(), "pbLogin");
        for (const QString& sn : chosen)
            QTRY_VERIFY_WITH_TIMEOUT(device(sn) && device(sn)->isLoggedIn(), 10000);
        // Upload becomes enabled once the window sees every selected player logged in.
        QTRY_VERIFY(button("pBUpload")->isEnabled());
    }
    QPushButton* button(const char* name) const { return m_window->findChild<QPushButton*>(name); }
    ProgressDialogue* dialogue() const { return m_window->findChild<ProgressDialogue*>(); }
    // Each row's state as a word: "running" while its icon animates, otherwise the base name of
    // its icon file, such as "passed" or "failed".
    static QStringList rowIcons(ProgressDialogue* d, int rows)
    {
        QStringList icons;
        for (int row = 0; row < rows; ++row) {
            IconWidget* icon = d->rowWidget(row)->icon();
            icons << (icon->isAnimating() ? QStringLiteral("running") : QFileInfo(icon->icon()).baseName());
        }
        return icons;
    }
    // Waits until the dialogue has an outcome for every player, then closes it.
    QStringList finishDialogue(int rows, int timeoutMs = 30000)
    {
        ProgressDialogue* d = dialogue();
        // Returns a one-word list instead of failing, so the caller's QCOMPARE prints the reason
        // beside the expected icons.
        if (!d)
            return {"no dialogue"};
        if (!QTest::qWaitFor([&] { return !d->isRunning(); }, timeoutMs))
            return {"still running"};
        const QStringList icons = rowIcons(d, rows);
        // The finished run must also have cleared the window's transfer flag before the dialogue
        // is closed.
        if (m_window->transferActive())
            return {"window still busy"};
        QTest::mouseClick(d->findChild<QPushButton*>("pbClose"), Qt::LeftButton);
        return icons;
    }
    // A configuration in the window's list with media files of these sizes.
    QString addConfiguration(const QString& name, const QVector<qint64>& sizes, QTemporaryDir& media)
    {
        auto* config = new RyConfig;
        config->setDeviceName(name);
        for (int i = 0; i < sizes.size(); ++i) {
            const QString path = media.filePath(QStringLiteral("%1-%2.mp4").arg(name).arg(i + 1));
            QFile f(path);
            // resize sets each file's length. Files under 1 MiB are also filled with one letter
            // per track, so sizes {3000, 5000} for "Show" give Show-1.mp4 of 3000 'a' bytes and
            // Show-2.mp4 of 5000 'b' bytes.
            if (!f.open(QIODevice::WriteOnly) || !f.resize(sizes[i]))
                qWarning("cannot make %s", qPrintable(path));
            if (sizes[i] > 0 && sizes[i] < 1 << 20) {
                f.seek(0);
                f.write(QByteArray(int(sizes[i]), char('a' + i)));
            }
            config->appendTrack(path);
        }
        ConfigFilesList::instance()->append(config);
        return name;
    }
    // Sets the configuration the row for this serial is to get on upload. An empty label or a dmx
    // of 0 leaves those fields untouched.
    void choose(const QString& sn, const QString& configuration, const QString& label = QString(), int dmx = 0)
    {
        for (int row = 0; row < model()->rowCount(); ++row) {
            if (model()->serialNumber(row) != sn)
                continue;
            model()->setData(model()->index(row), configuration, FoundDeviceModel::NewConfiguration);
            if (!label.isEmpty())
                model()->setData(model()->index(row), label, FoundDeviceModel::NewLabel);
            if (dmx > 0)
                model()->setData(model()->index(row), dmx, FoundDeviceModel::NewDmx);
        }
    }
    // Event times are on the emulator's clock, read in seconds by the delay checks below.
    double eventTime(const QJsonObject& event) const { return event.value("t").toDouble(); }
    // Discovery requests the players got after a moment (emulator clock).
    QVector<double> searchesAfter(const QString& sn, double t) const
    {
        // Keeps only discovery requests strictly after t, in the order the emulator logged them.
        QVector<double> times;
        for (const QJsonObject& e : m_emu->events(sn, "discovery", "request")) {
            if (eventTime(e) > t)
                times << eventTime(e);
        }
        return times;
    }

private slots:
    void initTestCase()
    {
        QString why;
        // Where the player emulator cannot run, the whole suite is skipped with the emulator's
        // reason.
        if (!PlayerEmulator::available(&why))
            QSKIP(qPrintable(why));
        QVERIFY(m_settings.isValid());
        AppSetup::registerMetaTypes();
    }
    void cleanup()
    {
        // Any dialogue still open ends with the window.
        if (m_window && m_window->transferActive())
            m_window->setIsTransferActive(false);
        // The window goes first, then the answerer and catcher, and last the emulator whose
        // players the window talks to.
        m_window.reset();
        m_answerer.reset();
        m_boxes.reset();
        m_emu.reset();
        // Runs pending deleteLater deletions now, so the objects of one slot are gone before the
        // next starts.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void searchFillsTheList()
    {
        PlayerEmulator::Player a;
        a.name = "Stage left";
        a.dmx = 7;
        PlayerEmulator::Player b;
        b.name = "Foyer";
        // The unnamed third player is expected to appear under its serial number, RY512-003, among
        // the names.
        start({a, b, PlayerEmulator::Player()});
        QCOMPARE(m_boxes->count(), 0);
        QStringList names;
        for (int row = 0; row < model()->rowCount(); ++row)
            names << model()->data(model()->index(row), FoundDeviceModel::DeviceName).toString();
        // Sorted so the comparison does not depend on the order of rows.
        names.sort();
        QCOMPARE(names, (QStringList {"Foyer", "RY512-003", "Stage left"}));
        for (const QString& sn : m_serials)
            QCOMPARE(device(sn)->ip(), m_emu->address(sn));

        // A search shows its wait dialog and disables every device button but the search itself.
        login({m_serials[0]});
        // One player is logged in and selected first, so the device buttons would stay enabled if
        // the search did not disable them.
        search();
        // Looked up by object name right after the press, while the search is still running.
        auto* wait = m_window->findChild<QDialog*>("searchWaitDialog");
        QVERIFY(wait);
        for (const char* name :
            {"pbLogin", "pbPassword", "pBUpload", "pBDownloadwFiles", "pBControl", "pBReboot", "pBSetbackground"})
            QVERIFY2(!button(name)->isEnabled(), name);
        QVERIFY(button("pBSearch")->isEnabled());
        // The same three players are found again, after which the wait dialog goes away.
        QTRY_COMPARE_WITH_TIMEOUT(model()->rowCount(), 3, 10000);
        QTRY_VERIFY(!m_window->findChild<QDialog*>("searchWaitDialog"));
    }

    void loginCancellingTheSecond()
    {
        start({PlayerEmulator::Player(), PlayerEmulator::Player(), PlayerEmulator::Player()});
        select(m_serials);
        QTRY_VERIFY(button("pbLogin")->isEnabled());
        int asked = 0;
        // Counts dialogs as they come: the second is cancelled, while the first and third use the
        // default password.
        m_answerer->on("LoginDialog", [&asked](QDialog* d) {
            if (++asked == 2) {
                QTest::mouseClick(d->findChild<QPushButton*>("pbCancel"), Qt::LeftButton);
                return;
            }
            QTest::mouseClick(d->findChild<QPushButton*>("pbDefaultPassword"), Qt::LeftButton);
            QTest::mouseClick(d->findChild<QPushButton*>("pbOk"), Qt::LeftButton);
        });
        press(m_window.get(), "pbLogin");
        // All three dialogs are shown although one was cancelled; cancelling skips only that
        // player.
        QTRY_COMPARE_WITH_TIMEOUT(asked, 3, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(device(m_serials[0])->isLoggedIn() && device(m_serials[2])->isLoggedIn(), 10000);

        QStringList titles;
        for (const auto& seen : m_answerer->seen)
            titles << seen.title;
        QStringList expected;
        for (int row = 0; row < 3; ++row)
            expected << QStringLiteral("Login to device: %1")
                            .arg(model()->data(model()->index(row), FoundDeviceModel::DeviceName).toString());
        // Titles come in model-row order, one per row from row 0, each carrying that row's device
        // name.
        QCOMPARE(titles, expected);
        // The password sent is the serial number the default button filled in; the cancelled one sent none.
        const QString first = model()->serialNumber(0);
        const QString second = model()->serialNumber(1);
        QTRY_COMPARE_WITH_TIMEOUT(m_emu->events(first, "tcp", "login").size(), 1, 5000);
        QCOMPARE(m_emu->events(first, "tcp", "login").first().value("md5").toString(), md5Hex(first));
        // The player whose dialog was cancelled got no login request at all.
        QCOMPARE(m_emu->events(second, "tcp", "login").size(), 0);
        QVERIFY(!device(second)->isLoggedIn());
        // One selected player is not logged in: login stays possible, the other operations do not.
        QVERIFY(button("pbLogin")->isEnabled());
        QVERIFY(!button("pBUpload")->isEnabled());
        // The network layer's outcome reaches the user through the window's notification service.
        QTRY_COMPARE(m_boxes->count(), 2);
        // One box per successful login, both information boxes, and none for the cancelled player.
        for (const auto& box : m_boxes->boxes()) {
            QCOMPARE(box.title, QStringLiteral("Login successful"));
            QCOMPARE(box.icon, QMessageBox::Information);
        }
    }

    void passwordChange()
    {
        start({PlayerEmulator::Player()});
        login(m_serials);
        // The old password is the serial number.
        const QString sn = m_serials[0];
        // sn is captured by value because the handler runs later, from the answerer's timer.
        m_answerer->on("ChangePasswordDialog", [sn](QDialog* d) {
            d->findChild<QLineEdit*>("lCurrentPassword")->setText(sn);
            // A non-ASCII new password; the emulator's logged hash must match md5Hex taken over
            // its UTF-8 bytes.
            d->findChild<QLineEdit*>("lNewPassword")->setText(QStringLiteral("zażółć"));
            QTest::mouseClick(d->findChild<QPushButton*>("pbOk"), Qt::LeftButton);
        });
        press(m_window.get(), "pbPassword");
        // Waits for the emulator to report the change before reading the request it logged.
        QVERIFY(m_emu->waitForEvent(sn, "tcp", "password-changed", 10000));
        const QJsonObject change = m_emu->events(sn, "tcp", "change-password").first();
        QCOMPARE(change.value("old_md5").toString(), md5Hex(sn));
        QCOMPARE(change.value("new_md5").toString(), md5Hex(QStringLiteral("zażółć")));
        QCOMPARE(m_answerer->seen.last().title,
            QStringLiteral("Change password for device: %1").arg(device(sn)->deviceName()));
    }

    void networkDialogSendsTheSettingsThenSearches()
    {
        PlayerEmulator::Player p;
        // A fixed starting address, so the address the dialog sets is a visible change.
        p.ip = "198.18.0.40";
        start({p});
        const QString sn = m_serials[0];
        login(m_serials);
        // Waits until the device holds a network configuration before the dialog is opened.
        QTRY_VERIFY_WITH_TIMEOUT(device(sn)->networkConfiguration(), 5000);
        m_answerer->on("RykNetworkConfig", [](QDialog* d) {
            d->findChild<QLineEdit*>("ipLineEdit")->setText(QStringLiteral("198.18.0.41"));
            d->findChild<QSpinBox*>("sBMaskPrefix")->setValue(16);
            d->findChild<QLineEdit*>("gatewayLineEdit")->setText(QStringLiteral("198.18.0.1"));
            QTest::mouseClick(d->findChild<QPushButton*>("OkButton"), Qt::LeftButton);
        });
        // The row's "Network" button.
        emit model()->networkBtnClicked(0);
        QVERIFY(m_emu->waitForEvent(sn, "tcp", "network-applied", 10000));
        const QJsonObject sent = m_emu->events(sn, "tcp", "set-network").first();
        QCOMPARE(sent.value("code").toInt(), 0x05);
        QCOMPARE(sent.value("ip").toString(), QStringLiteral("198.18.0.41"));
        QCOMPARE(sent.value("gateway").toString(), QStringLiteral("198.18.0.1"));
        QCOMPARE(sent.value("prefix").toInt(), 16);
        // Sent as a fixed address with its prefix and gateway, with DHCP off.
        QCOMPARE(sent.value("dhcp").toBool(), false);
        QCOMPARE(sent.value("sn").toString(), sn);

        // 3 s after the acknowledgement the window searches again and finds the player at its new address.
        const double acknowledged = eventTime(m_emu->events(sn, "tcp", "network-applied").first());
        // Waits for the first discovery request after the acknowledgement, on the emulator's
        // clock.
        QTRY_VERIFY_WITH_TIMEOUT(!searchesAfter(sn, acknowledged).isEmpty(), 10000);
        const double delay = searchesAfter(sn, acknowledged).first() - acknowledged;
        // The gap must lie between 2.8 and 6 s: an acknowledgement at t = 10.0 with a search at
        // 13.1 gives 3.1 and passes.
        QVERIFY2(delay > 2.8 && delay < 6.0, qPrintable(QString::number(delay)));
        // The player is found again, at the address the dialog set.
        QTRY_VERIFY_WITH_TIMEOUT(device(sn) && device(sn)->ip() == QLatin1String("198.18.0.41"), 10000);
    }

    void rebootThenSearchThreeSecondsLater()
    {
        start({PlayerEmulator::Player(), PlayerEmulator::Player(), PlayerEmulator::Player()});
        login(m_serials);
        press(m_window.get(), "pBReboot");
        for (const QString& sn : m_serials)
            QVERIFY(m_emu->waitForEvent(sn, "tcp", "reboot-accepted", 10000));
        double last = 0;
        for (const QString& sn : m_serials) {
            QCOMPARE(m_emu->events(sn, "tcp", "reboot").size(), 1);
            // Timed from the latest of the three acceptances, so every player had acknowledged
            // before the search is measured.
            last = qMax(last, eventTime(m_emu->events(sn, "tcp", "reboot-accepted").first()));
        }
        const QString sn = m_serials[0];
        // The first player's discovery log stands for the search.
        QTRY_VERIFY_WITH_TIMEOUT(!searchesAfter(sn, last).isEmpty(), 10000);
        const double delay = searchesAfter(sn, last).first() - last;
        QVERIFY2(delay > 2.5 && delay < 6.0, qPrintable(QString::number(delay)));
        // The players are back (0.5 s reboot) and listed, not logged in.
        QTRY_COMPARE_WITH_TIMEOUT(model()->rowCount(), 3, 10000);
        // After the half-second reboot the device is listed again but no longer logged in.
        QTRY_VERIFY(device(sn) && !device(sn)->isLoggedIn());
    }

    void searchWaitsForAnOpenDeviceDialog()
    {
        start({PlayerEmulator::Player()});
        const QString sn = m_serials[0];
        login(m_serials);
        // The network dialog stays open 5 s, past the search that the reboot asks for 3 s after its answer.
        m_answerer->on("RykNetworkConfig", [](QDialog* d) {
            // The cancel runs 5 s later on a timer tied to the dialog, so the handler returns at
            // once and the dialog stays open in the meantime.
            QTimer::singleShot(
                5000, d, [d] { QTest::mouseClick(d->findChild<QPushButton*>("CancelButton"), Qt::LeftButton); });
        });
        press(m_window.get(), "pBReboot");
        QVERIFY(m_emu->waitForEvent(sn, "tcp", "reboot-accepted", 10000));
        const double acknowledged = eventTime(m_emu->events(sn, "tcp", "reboot-accepted").first());
        // Opened just after the reboot is acknowledged, so the dialog is up when the 3 s search
        // would fall due.
        emit model()->networkBtnClicked(0);
        QTRY_COMPARE_WITH_TIMEOUT(m_answerer->seen.size(), 2, 5000); // the login dialog, then this one
        QTRY_VERIFY_WITH_TIMEOUT(!searchesAfter(sn, acknowledged).isEmpty(), 15000);
        const double delay = searchesAfter(sn, acknowledged).first() - acknowledged;
        // Over 4.5 s means the search waited for the dialog, which closes about 5 s after it
        // opens, instead of firing at 3 s.
        QVERIFY2(delay > 4.5, qPrintable(QString::number(delay)));
    }

    void controlPacketsOnlyAfterAChange()
    {
        start({PlayerEmulator::Player(), PlayerEmulator::Player()});
        login(m_serials);
        bool quietWhileUntouched = false;
        // quietWhileUntouched is set inside the dialog's own loop; press() returns only after the
        // dialog closes, so the value is final when checked.
        m_answerer->on("ControlWidget", [&](QDialog* d) {
            // More than a second untouched: nothing may reach the players.
            QTimer::singleShot(1500, d, [&, d] {
                // Checked 1.5 s after the dialog opens: neither player's control log may hold a
                // packet yet.
                quietWhileUntouched = m_emu->events(m_serials[0], "control", "packet").isEmpty()
                    && m_emu->events(m_serials[1], "control", "packet").isEmpty();
                // One change to the volume dial and a play click, then the dialog is rejected 1.5
                // s later.
                d->findChild<QDial*>("dVolume")->setValue(128);
                QTest::mouseClick(d->findChild<QPushButton*>("pBPlay"), Qt::LeftButton);
                QTimer::singleShot(1500, d, [d] { d->reject(); });
            });
        });
        press(m_window.get(), "pBControl");
        QVERIFY(quietWhileUntouched);
        for (const QString& sn : m_serials) {
            // At least two packets per player. The first must carry the new volume 128 and the
            // window's default UDP port 5555, and the last a playback value.
            QVERIFY(m_emu->waitForEvent(sn, "control", "packet", 5000, 2));
            const auto packets = m_emu->events(sn, "control", "packet");
            QCOMPARE(packets.first().value("volume").toInt(), 128);
            QCOMPARE(packets.first().value("port").toInt(), 5555);
            QVERIFY(packets.first().value("valid").toBool());
            QCOMPARE(packets.last().value("playback").toVariant().toString().isEmpty(), false);
        }
    }

    void uploadWithAndWithoutConfiguration()
    {
        start({PlayerEmulator::Player(), PlayerEmulator::Player()});
        login(m_serials);
        QTemporaryDir media;
        // Two media files of 3000 and 5000 bytes in the temporary folder, named Show-1.mp4 and
        // Show-2.mp4.
        addConfiguration(QStringLiteral("Show"), {3000, 5000}, media);
        choose(m_serials[0], QStringLiteral("Show"));
        // The second player gets the configuration name UNSELECTED with a new label and DMX 42;
        // below, it receives no files, only those two values.
        choose(m_serials[1], QStringLiteral("UNSELECTED"), QStringLiteral("Foyer bar"), 42);
        press(m_window.get(), "pBUpload");
        QVERIFY(dialogue());
        QVERIFY(m_window->transferActive());
        // Both rows pass, and finishDialogue also closes the dialogue.
        QCOMPARE(finishDialogue(2), (QStringList {"passed", "passed"}));

        // Files and a config.ini with bare names on the first player.
        const QDir home(m_emu->homeDir(m_serials[0]));
        // Media land in the player's home folder under their bare file names.
        QVERIFY(home.exists("Show-1.mp4") && home.exists("Show-2.mp4"));
        QCOMPARE(QFileInfo(home.filePath("Show-2.mp4")).size(), 5000);
        // config.ini is read back as an INI file; its tracks hold bare names, not the
        // temporary-folder paths.
        QSettings ini(home.filePath("config.ini"), QSettings::IniFormat);
        QCOMPARE(ini.value("devname").toString(), QStringLiteral("Show"));
        ini.beginReadArray("playlist");
        ini.setArrayIndex(0);
        QCOMPARE(ini.value("track").toString(), QStringLiteral("Show-1.mp4"));
        ini.endArray();
        QCOMPARE(m_emu->events(m_serials[0], "tcp", "upload-accepted").size(), 1);
        // Label and DMX only on the second.
        const auto labels = m_emu->events(m_serials[1], "tcp", "set-label");
        // Exactly one label request for the second player, carrying both the label and the DMX
        // address.
        QCOMPARE(labels.size(), 1);
        QCOMPARE(labels.first().value("label").toString(), QStringLiteral("Foyer bar"));
        QCOMPARE(labels.first().value("dmx").toInt(), 42);
        QCOMPARE(m_emu->events(m_serials[1], "ftp", "file-received").size(), 0);

        // Closing after an upload searches again 3 s later.
        QElapsedTimer clock;
        // Timed from the dialogue's close. A new discovery request more than 2.5 s later matches
        // the search the window makes 3 s after an upload.
        clock.start();
        const int before = m_emu->events(m_serials[0], "discovery", "request").size();
        QTRY_VERIFY_WITH_TIMEOUT(m_emu->events(m_serials[0], "discovery", "request").size() > before, 10000);
        QVERIFY2(clock.elapsed() > 2500, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!m_window->transferActive());
    }

    void backgroundImage()
    {
        // A player set up with a show: it acknowledges the end of the upload against its configuration.
        PlayerEmulator::Player p;
        // The player already holds a configuration and one media file before the background is
        // set.
        p.files.insert("config.ini", "[General]\ndevname=Show\nchannel=1\n[playlist]\nsize=1\n1\\track=clip.mp4\n");
        p.files.insert("clip.mp4", QByteArray(1024, 'c'));
        start({p});
        login(m_serials);
        m_answerer->on("SetBackgroundDialog", [](QDialog* d) {
            // At its indicator: a radio button takes clicks on its box and text only.
            auto* remove = d->findChild<QRadioButton*>("rBRemoveBg");
            QTest::mouseClick(remove, Qt::LeftButton, {}, QPoint(6, remove->height() / 2));
            QTest::mouseClick(d->findChild<QPushButton*>("pBAccept"), Qt::LeftButton);
        });
        press(m_window.get(), "pBSetbackground");
        QTRY_VERIFY_WITH_TIMEOUT(dialogue(), 5000);
        QCOMPARE(finishDialogue(1), QStringList {"passed"});
        const auto received = m_emu->events(m_serials[0], "ftp", "file-received");
        QCOMPARE(received.size(), 1);
        // One file arrives, under the fixed name the window uses for a background.
        QCOMPARE(received.first().value("name").toString(), QStringLiteral("SKINDEFAULT.jpg"));
        QFile sent(QStringLiteral(":/graphics/default_background/background"));
        QVERIFY(sent.open(QIODevice::ReadOnly));
        QFile arrived(QDir(m_emu->homeDir(m_serials[0])).filePath("SKINDEFAULT.jpg"));
        QVERIFY(arrived.open(QIODevice::ReadOnly));
        // It must match, byte for byte, the default background in the application's resources,
        // which the remove choice sends.
        QCOMPARE(arrived.readAll(), sent.readAll());
    }

    void downloadIntoUniqueFolders()
    {
        PlayerEmulator::Player a;
        a.name = "Twin";
        a.files.insert("config.ini", "[General]\ndevname=Left show\nchannel=9\n[playlist]\nsize=1\n1\\track=a.mp4\n");
        a.files.insert("a.mp4", QByteArray(2048, 'a'));
        // b starts as a copy of a, so both players share the name Twin, and then gets its own
        // config and a larger a.mp4.
        PlayerEmulator::Player b = a;
        b.files.insert("config.ini", "[General]\ndevname=Right show\nchannel=10\n[playlist]\nsize=1\n1\\track=a.mp4\n");
        b.files.insert("a.mp4", QByteArray(4096, 'b'));
        start({a, b});
        login(m_serials);
        QTemporaryDir target;
        FileDialogAnswerer files;
        // The file dialog answerer returns the temporary folder when a directory is asked for.
        files.addAnswer(target.path());
        // Configuration count before the download, used to find the two it appends.
        const int configs = ConfigFilesList::instance()->rowCount();
        press(m_window.get(), "pBDownloadwFiles");
        QTRY_VERIFY_WITH_TIMEOUT(dialogue(), 5000);
        QCOMPARE(files.questions().first().title, QStringLiteral("Choose dir"));
        QCOMPARE(finishDialogue(2), (QStringList {"passed", "passed"}));

        // Two players of one name: each gets a folder of its own with its own files.
        const QStringList folders = QDir(target.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        // Two folders despite the shared name, told apart by the size of a.mp4 inside them: 2048
        // or 4096.
        QCOMPARE(folders.size(), 2);
        QSet<qint64> sizes;
        for (const QString& folder : folders)
            sizes << QFileInfo(QDir(target.filePath(folder)).filePath("a.mp4")).size();
        QCOMPARE(sizes, (QSet<qint64> {2048, 4096}));
        // Both configurations were read and added.
        ConfigFilesList* list = ConfigFilesList::instance();
        // Both downloaded configurations are appended to the list.
        QCOMPARE(list->rowCount(), configs + 2);
        QStringList names {list->at(configs)->deviceName(), list->at(configs + 1)->deviceName()};
        names.sort();
        QCOMPARE(names, (QStringList {"Left show", "Right show"}));
        // No search after a download.
        const int before = m_emu->events(m_serials[0], "discovery", "request").size();
        // Waits 3.5 s, past the 3 s after which an upload would have brought a search.
        QTest::qWait(3500);
        QCOMPARE(m_emu->events(m_serials[0], "discovery", "request").size(), before);
    }

    void silentAndRejectingPlayersFail()
    {
        start({PlayerEmulator::Player(), PlayerEmulator::Player(), PlayerEmulator::Player()});
        login(m_serials);
        // The timeouts are set on the connection manager's own thread, and the call blocks until
        // they are in place before the upload starts.
        QMetaObject::invokeMethod(
            ConnectionManager::instance(), [] { ConnectionManager::instance()->setTimeouts(2000, 2000, 5000); },
            Qt::BlockingQueuedConnection);
        QTemporaryDir media;
        addConfiguration(QStringLiteral("Show"), {1000}, media);
        for (const QString& sn : m_serials)
            choose(sn, QStringLiteral("Show"));
        // The first player never answers and the second rejects uploads, so only the third should
        // pass.
        QVERIFY(m_emu->setFaults(m_serials[0], QJsonObject {{"no_answer", true}}));
        QVERIFY(m_emu->setFaults(m_serials[1], QJsonObject {{"reject_uploads", true}}));
        press(m_window.get(), "pBUpload");
        QStringList expected;
        // Expected icons are listed per model row, since rows need not follow m_serials.
        for (int row = 0; row < 3; ++row) {
            const QString sn = model()->serialNumber(row);
            expected << (sn == m_serials[2] ? "passed" : "failed");
        }
        ProgressDialogue* d = dialogue();
        QVERIFY(d);
        // Allows up to 60 s for the timeouts to end the silent player's row.
        QTRY_VERIFY_WITH_TIMEOUT(!d->isRunning(), 60000);
        for (int row = 0; row < 3; ++row) {
            if (expected[row] == QLatin1String("failed"))
                QVERIFY2(!d->rowWidget(row)->toolTip().isEmpty(), qPrintable(QString::number(row)));
        }
        QCOMPARE(finishDialogue(3), expected);
        QVERIFY(m_window->close());
    }

    void cancelALargeUpload()
    {
        // Held to 20 MB/s, so the upload is surely still running when Cancel comes.
        PlayerEmulator::Player slow;
        slow.ftpRate = 20e6;
        start({slow});
        login(m_serials);
        QTemporaryDir media;
        // 200 << 20 bytes is 200 MiB, about 10.5 s at the 20e6 bytes per second limit.
        addConfiguration(QStringLiteral("Big"), {200ll << 20}, media);
        choose(m_serials[0], QStringLiteral("Big"));
        press(m_window.get(), "pBUpload");
        ProgressDialogue* d = dialogue();
        QVERIFY(d);
        // The first FTP command shows the transfer is under way before Cancel.
        QVERIFY(m_emu->waitForEvent(m_serials[0], "ftp", "command", 10000));
        QVERIFY(d->isRunning());
        auto* bar = d->findChild<QProgressBar*>(QStringLiteral("pActionProgress"));
        QVERIFY(bar);
        // Cancel comes only after the progress bar has moved from its minimum.
        QTRY_VERIFY_WITH_TIMEOUT(bar->value() > bar->minimum(), 10000);

        QElapsedTimer clock;
        clock.start();
        QTest::mouseClick(d->findChild<QPushButton*>("pbCancel"), Qt::LeftButton);
        // These checks follow the click without polling, so Cancel must end the run before the
        // click returns.
        QVERIFY(!d->isRunning());
        QVERIFY(!m_window->transferActive());
        QCOMPARE(rowIcons(d, 1), QStringList {"failed"});
        QCOMPARE(d->rowWidget(0)->toolTip(), QStringLiteral("cancelled"));
        QTest::mouseClick(d->findChild<QPushButton*>("pbClose"), Qt::LeftButton);
        QVERIFY(m_window->close());
        // From the click to the closed window in under 2 s.
        QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
        // The upload stopped part-way: no whole file reached the player.
        QTRY_VERIFY_WITH_TIMEOUT(!m_emu->events(m_serials[0], "ftp", "file-received").isEmpty()
                || !m_emu->events(m_serials[0], "ftp", "incomplete-file-received").isEmpty(),
            5000);
        // The file on the player is shorter than the 200 MiB source.
        QVERIFY(QFileInfo(QDir(m_emu->homeDir(m_serials[0])).filePath("Big-1.mp4")).size() < (200ll << 20));
        QCOMPARE(m_emu->events(m_serials[0], "tcp", "upload-finished").size(), 0);
    }

    // Four players at once, as chosen last time; Cancel while they run ends all of them at once,
    // closes their FTP connections and leaves the dialogue closable.
    void cancelFourPlayersAtOnce()
    {
        // Stored before the window is built, so the dialogue's spin box and the connection manager
        // start at 4.
        QSettings().setValue(QStringLiteral("parallelTransfers"), 4);
        QVector<PlayerEmulator::Player> players(6);
        for (PlayerEmulator::Player& p : players)
            p.ftpRate = 1e6;
        start(players);
        login(m_serials);
        QTemporaryDir media;
        addConfiguration(QStringLiteral("Big"), {8ll << 20}, media);
        for (const QString& sn : m_serials)
            choose(sn, QStringLiteral("Big"));
        press(m_window.get(), "pBUpload");
        ProgressDialogue* d = dialogue();
        QVERIFY(d);
        auto* spin = d->findChild<QSpinBox*>(QStringLiteral("sbParallel"));
        QCOMPARE(spin->value(), 4);
        QCOMPARE(ConnectionManager::instance()->parallelTransfers(), 4);
        // Counts STOR commands for media across all players, leaving out config.ini, as the number
        // of transfers begun.
        auto storing = [&] {
            int count = 0;
            for (const QString& sn : m_serials) {
                for (const QJsonObject& c : m_emu->events(sn, "ftp", "command"))
                    count += c.value("cmd").toString() == "STOR" && c.value("arg").toString() != "config.ini";
            }
            return count;
        };
        // Four stores means four transfers are running at the parallel limit while two players
        // wait.
        QTRY_COMPARE_WITH_TIMEOUT(storing(), 4, 15000);
        QCOMPARE(d->runningRows().size(), 4);
        // Each running row shows its own progress.
        QTRY_VERIFY_WITH_TIMEOUT(d->rowWidget(d->runningRows().last())->icon()->progress() > 0, 5000);
        // The choice is kept for the next time and reaches the transfers at once.
        spin->setValue(3);
        // Changing the spin box updates both the stored setting and the manager's limit at once.
        QCOMPARE(QSettings().value(QStringLiteral("parallelTransfers")).toInt(), 3);
        QCOMPARE(ConnectionManager::instance()->parallelTransfers(), 3);

        QTest::mouseClick(d->findChild<QPushButton*>("pbCancel"), Qt::LeftButton);
        QVERIFY(!d->isRunning());
        QVERIFY(!m_window->transferActive());
        // All six rows fail, the running ones and those still waiting alike.
        QCOMPARE(rowIcons(d, 6), (QStringList {"failed", "failed", "failed", "failed", "failed", "failed"}));
        int started = 0;
        for (const QString& sn : m_serials) {
            // Players that never started an upload are skipped; each one that did must see its FTP
            // connection closed within 5 s.
            if (m_emu->events(sn, "tcp", "upload-starting").isEmpty())
                continue;
            ++started;
            QVERIFY2(m_emu->waitForEvent(sn, "ftp", "disconnect", 5000), qPrintable(sn));
        }
        QCOMPARE(started, 4);
        // A short wait, so any upload-finished event that comes late would be logged before the
        // check.
        QTest::qWait(500);
        for (const QString& sn : m_serials)
            QCOMPARE(m_emu->events(sn, "tcp", "upload-finished").size(), 0);
        QTest::mouseClick(d->findChild<QPushButton*>("pbClose"), Qt::LeftButton);
        QVERIFY(m_window->close());
        // Removed so the stored limit does not reach later slots; this class has no init() that
        // clears settings.
        QSettings().remove(QStringLiteral("parallelTransfers"));
    }
};

// Creates the application object and runs the private slots in declaration order, with cleanup()
// after each.
QTEST_MAIN(TestMainWindowPlayers)
#include "tst_mainwindowplayers.moc"
