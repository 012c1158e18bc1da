/*
 * Qt Test suite that exercises the login, change-password and network-settings dialogs the way a
 * user would, by finding their widgets by object name and sending real mouse and key events. Each
 * slot builds a fresh dialog on the stack, drives it, then checks result() and the dialog's
 * getters, so every test depends only on the widget names in the forms. Data-driven slots pair a
 * *_data table with a test body that fetches one row at a time. MessageBoxCatcher must exist
 * before Ok is pressed so that error boxes are recorded instead of blocking. The last slot
 * installs a translator and checks the Polish texts.
 */
#include "changepassworddialog.h"
#include "controlwidget.h"
#include "device.h"
#include "logindialog.h"
#include "messageboxcatcher.h"
#include "ryknetworkconfig.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTranslator>
#include <QtTest>

class TestDeviceDialogs : public QObject {
    Q_OBJECT

    template <typename T> static T* child(QWidget& w, const char* name)
    {
        // findChild returns nullptr when no child has that name, and most callers dereference the
        // result at once, so a widget renamed in a form must also be renamed here.
        return w.findChild<T*>(QString::fromLatin1(name));
    }
    static void press(QWidget& w, const char* name)
    {
        auto* b = child<QPushButton>(w, name);
        // On failure the macro records the object name as the message and returns from press only,
        // not from the calling test slot.
        QVERIFY2(b, name);
        // A synthetic click goes through the button's own event handling, so clicked() fires
        // exactly as it does for a user.
        QTest::mouseClick(b, Qt::LeftButton);
    }

private slots:
    // LoginDialog

    void loginDefaultPasswordIsReturned()
    {
        LoginDialog dlg;
        dlg.setDeviceHost(QStringLiteral("198.18.0.5"));
        dlg.setDefaultPassword(QStringLiteral("A7X03K21"));
        dlg.show();
        // The label is rebuilt from the host given before show(), in the form "Enter password for
        // <host>".
        QCOMPARE(child<QLabel>(dlg, "m_descriptionLabel")->text(), QStringLiteral("Enter password for 198.18.0.5"));
        auto* field = child<QLineEdit>(dlg, "m_password");
        QCOMPARE(field->echoMode(), QLineEdit::Password);

        // The default-password button only fills the field; the dialog stays open until Ok or
        // Cancel is used.
        press(dlg, "pbDefaultPassword");
        QCOMPARE(field->text(), QStringLiteral("A7X03K21"));
        QVERIFY(dlg.isVisible());
        QCOMPARE(dlg.password(), QString()); // captured only by Ok

        press(dlg, "pbOk");
        // result() returns int, so the enum is cast to make QCOMPARE compare two values of the
        // same type.
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(dlg.password(), QStringLiteral("A7X03K21"));
    }

    void loginDefaultCanBeEditedAndEnterIsOk()
    {
        LoginDialog dlg;
        dlg.setDefaultPassword(QStringLiteral("A7X03K21"));
        dlg.show();
        press(dlg, "pbDefaultPassword");
        auto* field = child<QLineEdit>(dlg, "m_password");
        // Backspace removes the trailing "1" and "9" is appended, giving A7X03K29, so an edited
        // default is returned and not the stored one.
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, QStringLiteral("9"));
        // Return in the line edit triggers the default button, which accepts like Ok.
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(dlg.password(), QStringLiteral("A7X03K29"));
    }

    void loginCancelLeavesNoPassword()
    {
        LoginDialog dlg;
        dlg.show();
        QTest::keyClicks(child<QLineEdit>(dlg, "m_password"), QStringLiteral("secret"));
        // Text typed before Cancel is discarded, so password() stays a null QString.
        press(dlg, "pbCancel");
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        QCOMPARE(dlg.password(), QString());
    }

    void inputCutAt32_data()
    {
        // Each row names the dialog to build and the object name of the password field in it.
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("field");
        QTest::newRow("login") << "login"
                               << "m_password";
        QTest::newRow("old password") << "change"
                                      << "lCurrentPassword";
        QTest::newRow("new password") << "change"
                                      << "lNewPassword";
    }
    void inputCutAt32()
    {
        QFETCH(QString, dialog);
        QFETCH(QString, field);
        QScopedPointer<QDialog> dlg(
            dialog == QLatin1String("login") ? static_cast<QDialog*>(new LoginDialog) : new ChangePasswordDialog);
        dlg->show();
        auto* edit = dlg->findChild<QLineEdit*>(field);
        QVERIFY(edit);
        const QString typed = QStringLiteral("0123456789abcdefghijklmnopqrstuvwxyzABCD"); // 40
        QTest::keyClicks(edit, typed);
        // Typing 40 characters keeps the first 32, "0123456789" plus "a" through "v".
        QCOMPARE(edit->text(), typed.left(32));
        edit->setText(typed); // pasted or set, not only typed
        QCOMPARE(edit->text(), typed.left(32));
        QCOMPARE(edit->echoMode(), QLineEdit::Password);
    }

    // ChangePasswordDialog

    void changePassword_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("next");
        // Ok accepts even when both fields are empty, and the getters then return empty strings.
        QTest::newRow("both empty") << QString() << QString();
        QTest::newRow("equal") << "same"
                               << "same";
        // Spaces and '#' pass through keyClicks and come back unchanged.
        QTest::newRow("different") << "old pass"
                                   << "New pass #2";
    }
    void changePassword()
    {
        QFETCH(QString, current);
        QFETCH(QString, next);
        ChangePasswordDialog dlg;
        dlg.show();
        QTest::keyClicks(child<QLineEdit>(dlg, "lCurrentPassword"), current);
        QTest::keyClicks(child<QLineEdit>(dlg, "lNewPassword"), next);
        press(dlg, "pbOk");
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(dlg.currentPassword(), current);
        QCOMPARE(dlg.newPassword(), next);
    }

    void changePasswordCancel()
    {
        ChangePasswordDialog dlg;
        dlg.show();
        press(dlg, "pbCancel");
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
    }

    // RykNetworkConfig

    void networkValidation_data()
    {
        QTest::addColumn<bool>("dhcp");
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("gw");
        // An empty title means the row must be accepted without any box; an empty focus means the
        // focus widget is not compared.
        QTest::addColumn<QString>("boxTitle"); // empty: accepted
        QTest::addColumn<QString>("focus");

        QTest::newRow("static ok") << false << "192.168.1.20"
                                   << "192.168.1.1"
                                   << ""
                                   << "";
        QTest::newRow("dhcp ok") << true << "10.0.0.2"
                                 << "10.0.0.1"
                                 << ""
                                 << "";
        QTest::newRow("part above 255") << false << "192.168.1.256"
                                        << "192.168.1.1"
                                        << "Wrong Ip address"
                                        << "ipLineEdit";
        QTest::newRow("empty ip") << false << ""
                                  << "192.168.1.1"
                                  << "Wrong Ip address"
                                  << "ipLineEdit";
        QTest::newRow("both bad: ip first") << false << "x"
                                            << "y"
                                            << "Wrong Ip address"
                                            << "ipLineEdit";
        QTest::newRow("gateway not an address") << false << "192.168.1.20"
                                                << "router"
                                                << "Wrong gateway"
                                                << "gatewayLineEdit";
        QTest::newRow("gateway part above 255") << false << "192.168.1.20"
                                                << "300.1.1.1"
                                                << "Wrong gateway"
                                                << "gatewayLineEdit";
        // Forms the framework's parser would turn into a different address than typed.
        QTest::newRow("three parts") << false << "192.168.1"
                                     << "192.168.1.1"
                                     << "Wrong Ip address"
                                     << "ipLineEdit";
        QTest::newRow("one number") << false << "10"
                                    << "192.168.1.1"
                                    << "Wrong Ip address"
                                    << "ipLineEdit";
        QTest::newRow("hex part") << false << "0x0a.0.0.1"
                                  << "192.168.1.1"
                                  << "Wrong Ip address"
                                  << "ipLineEdit";
        QTest::newRow("ipv6 gateway") << false << "192.168.1.20"
                                      << "::1"
                                      << "Wrong gateway"
                                      << "gatewayLineEdit";
        // DHCP disables the static fields but they are still checked.
        QTest::newRow("dhcp, bad ip") << true << "192.168.1.256"
                                      << "192.168.1.1"
                                      << "Wrong Ip address"
                                      << "";
        QTest::newRow("dhcp, bad gateway") << true << "192.168.1.20"
                                           << ""
                                           << "Wrong gateway"
                                           << "";
    }
    void networkValidation()
    {
        QFETCH(bool, dhcp);
        QFETCH(QString, ip);
        QFETCH(QString, gw);
        QFETCH(QString, boxTitle);
        QFETCH(QString, focus);

        RykNetworkConfig dlg;
        dlg.show();
        auto* group = child<QGroupBox>(dlg, "gBStaticSett");
        // The static group is enabled on a fresh dialog, so the later check sees a change caused
        // by the checkbox.
        QVERIFY(group->isEnabled());
        child<QLineEdit>(dlg, "ipLineEdit")->setText(ip);
        child<QLineEdit>(dlg, "gatewayLineEdit")->setText(gw);
        // Every row turns DHCP on first; static rows then turn it off again, so the group has been
        // disabled and re-enabled before Ok.
        QTest::mouseClick(child<QCheckBox>(dlg, "chBoxDHCP"), Qt::LeftButton); // on
        if (!dhcp)
            QTest::mouseClick(child<QCheckBox>(dlg, "chBoxDHCP"), Qt::LeftButton); // and off again
        QCOMPARE(group->isEnabled(), !dhcp);
        QCOMPARE(dlg.isDhcp(), dhcp);

        // Created before Ok so that the modal box is caught and counted instead of waiting for
        // input.
        MessageBoxCatcher catcher;
        press(dlg, "OkButton");
        if (boxTitle.isEmpty()) {
            QCOMPARE(catcher.count(), 0);
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
            // Accepted addresses must equal what QHostAddress makes of the same text.
            QCOMPARE(dlg.ipAddress(), QHostAddress(ip));
            QCOMPARE(dlg.gateway(), QHostAddress(gw));
            // The mask is never touched in this test, so the spin box default of 24 comes back.
            QCOMPARE(dlg.maskPrefix(), 24);
            return;
        }
        QCOMPARE(catcher.count(), 1);
        const auto& box = catcher.boxes().first();
        QCOMPARE(box.title, boxTitle);
        // The text is the same for a bad IP and a bad gateway; only the title tells them apart.
        QCOMPARE(box.text, QStringLiteral("This is not a valid ip address!"));
        QCOMPARE(int(box.icon), int(QMessageBox::Critical));
        QVERIFY(dlg.isVisible());
        // A rejected entry leaves the dialog open and not accepted, so the user can correct it.
        QVERIFY(dlg.result() != QDialog::Accepted);
        if (!focus.isEmpty())
            QCOMPARE(dlg.focusWidget(), child<QWidget>(dlg, focus.toLatin1().constData()));
    }

    void networkAddressesAsDecimal()
    {
        // Leading zeros are decimal as typed, never octal; surrounding blanks are ignored.
        QCOMPARE(RykNetworkConfig::parseAddress(QStringLiteral("192.168.001.010")), QHostAddress("192.168.1.10"));
        QCOMPARE(RykNetworkConfig::parseAddress(QStringLiteral(" 10.0.0.1 ")), QHostAddress("10.0.0.1"));
        QCOMPARE(RykNetworkConfig::parseAddress(QStringLiteral("255.255.255.255")), QHostAddress("255.255.255.255"));
        // A fifth part, a "/24" suffix and a part of 1000 all make parseAddress return a null
        // address.
        QVERIFY(RykNetworkConfig::parseAddress(QStringLiteral("1.2.3.4.5")).isNull());
        QVERIFY(RykNetworkConfig::parseAddress(QStringLiteral("1.2.3.4/24")).isNull());
        QVERIFY(RykNetworkConfig::parseAddress(QStringLiteral("1.2.3.1000")).isNull());
    }

    void networkCorrectedAfterError()
    {
        RykNetworkConfig dlg;
        dlg.show();
        auto* ipEdit = child<QLineEdit>(dlg, "ipLineEdit");
        child<QLineEdit>(dlg, "gatewayLineEdit")->setText("192.168.1.1");
        ipEdit->setText("192.168.1.300");
        MessageBoxCatcher catcher;
        // The first Ok fails on part 300 and shows one box.
        press(dlg, "OkButton");
        QCOMPARE(catcher.count(), 1);
        ipEdit->setText("192.168.1.30");
        auto* mask = child<QSpinBox>(dlg, "sBMaskPrefix");
        mask->setValue(16);
        press(dlg, "OkButton");
        // The count stays at 1, so the corrected second Ok raised no new box.
        QCOMPARE(catcher.count(), 1);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(dlg.ipAddress().toString(), QStringLiteral("192.168.1.30"));
        QCOMPARE(dlg.maskPrefix(), 16);
        QVERIFY(!dlg.isDhcp());
    }

    void networkCancel()
    {
        RykNetworkConfig dlg;
        dlg.show();
        MessageBoxCatcher catcher;
        // Pressing Cancel must not validate the fields: no box appears even though both fields are
        // empty.
        press(dlg, "CancelButton"); // invalid (empty) fields do not stop Cancel
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        QCOMPARE(catcher.count(), 0);
    }

    void networkFromDevice_data()
    {
        QTest::addColumn<bool>("dhcp");
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("shown");
        QTest::newRow("static /24") << false << 24 << 24;
        QTest::newRow("dhcp /16") << true << 16 << 16;
        QTest::newRow("prefix 1") << false << 1 << 1;
        QTest::newRow("prefix 32") << false << 32 << 32;
        // Stored prefixes outside 1..32 are clamped to the spin box range: 0 shows as 1, and 33 or
        // 255 as 32.
        QTest::newRow("prefix 0 clamped") << false << 0 << 1;
        QTest::newRow("prefix 33 clamped") << true << 33 << 32;
        QTest::newRow("prefix 255 clamped") << false << 255 << 32;
    }
    void networkFromDevice()
    {
        QFETCH(bool, dhcp);
        QFETCH(int, stored);
        QFETCH(int, shown);
        Device device(
            QStringLiteral("Stage"), QStringLiteral("Stage"), QStringLiteral("A7X03K21"), QStringLiteral("198.18.0.5"));
        // The prefix is passed as quint8, so 255 reaches the dialog unchanged and only the dialog
        // clamps it.
        device.setNetworkConfiguration(QStringLiteral("10.1.2.3"), quint8(stored), QStringLiteral("10.1.2.254"), dhcp);

        RykNetworkConfig dlg;
        dlg.setDevice(&device);
        dlg.show();
        // The title is the device's name followed by " - network settings".
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Stage - network settings"));
        QCOMPARE(child<QCheckBox>(dlg, "chBoxDHCP")->isChecked(), dhcp);
        QCOMPARE(child<QGroupBox>(dlg, "gBStaticSett")->isEnabled(), !dhcp);
        QCOMPARE(child<QLineEdit>(dlg, "ipLineEdit")->text(), QStringLiteral("10.1.2.3"));
        QCOMPARE(child<QLineEdit>(dlg, "gatewayLineEdit")->text(), QStringLiteral("10.1.2.254"));
        QCOMPARE(child<QSpinBox>(dlg, "sBMaskPrefix")->value(), shown);

        // Accepted unchanged, the dialog gives back what the player has.
        MessageBoxCatcher catcher;
        press(dlg, "OkButton");
        QCOMPARE(catcher.count(), 0);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(dlg.ipAddress().toString(), QStringLiteral("10.1.2.3"));
        QCOMPARE(dlg.gateway().toString(), QStringLiteral("10.1.2.254"));
        QCOMPARE(dlg.maskPrefix(), shown);
        QCOMPARE(dlg.isDhcp(), dhcp);
    }

    void networkDeviceWithoutSettingsYet()
    {
        Device device(
            QStringLiteral("Hall"), QStringLiteral("Hall"), QStringLiteral("B0000001"), QStringLiteral("198.18.0.6"));
        // A new Device has no network configuration until setNetworkConfiguration is called.
        QVERIFY(!device.networkConfiguration());
        RykNetworkConfig dlg;
        dlg.setDevice(&device);
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Hall - network settings"));
        QVERIFY(dlg.isDhcp());
        QCOMPARE(child<QLineEdit>(dlg, "ipLineEdit")->text(), QStringLiteral("192.168.1.2"));
        QCOMPARE(child<QLineEdit>(dlg, "gatewayLineEdit")->text(), QStringLiteral("192.168.1.1"));
        QCOMPARE(dlg.maskPrefix(), 24);
    }

    void networkMaskRange()
    {
        RykNetworkConfig dlg;
        auto* mask = child<QSpinBox>(dlg, "sBMaskPrefix");
        // Read without show(), so these are the values the form itself sets.
        QCOMPARE(mask->value(), 24);
        QCOMPARE(mask->minimum(), 1);
        QCOMPARE(mask->maximum(), 32);
    }

    // Polish catalogue: the dialogs speak Polish, the control dialog and a few labels stay English.
    void polishTexts()
    {
        QTranslator translator;
        // The catalogue is loaded from the Qt resource system and installed before any dialog is
        // built, so each dialog picks up Polish text as it sets up its form.
        QVERIFY(translator.load(QStringLiteral("polish.qm"), QStringLiteral(":/translations")));
        QCoreApplication::installTranslator(&translator);
        {
            LoginDialog login;
            QCOMPARE(child<QPushButton>(login, "pbDefaultPassword")->text(), QStringLiteral("Hasło domyślne"));
            QCOMPARE(child<QPushButton>(login, "pbCancel")->text(), QStringLiteral("Anuluj"));
            // The host is set after installation, so the label is built from the translated format
            // string.
            login.setDeviceHost(QStringLiteral("198.18.0.5"));
            QCOMPARE(
                child<QLabel>(login, "m_descriptionLabel")->text(), QStringLiteral("Wprowadź hasło dla 198.18.0.5"));
            ChangePasswordDialog change;
            QCOMPARE(child<QLabel>(change, "label_2")->text(), QStringLiteral("Nowe hasło:"));
            RykNetworkConfig net;
            QCOMPARE(child<QLabel>(net, "label_4")->text(), QStringLiteral("DHCP:"));
            QCOMPARE(child<QLabel>(net, "label")->text(), QStringLiteral("Ip:"));
            QCOMPARE(child<QPushButton>(net, "OkButton")->text(), QStringLiteral("OK"));
            QCOMPARE(child<QLabel>(net, "label_5")->text(), QStringLiteral("Brama:"));
            QCOMPARE(child<QPushButton>(net, "CancelButton")->text(), QStringLiteral("Anuluj"));
            ControlWidget control;
            // ControlWidget texts come from no Polish entry, so the title and the two-line button
            // stay English.
            QCOMPARE(control.windowTitle(), QStringLiteral("Control"));
            QCOMPARE(child<QPushButton>(control, "pBLSingle")->text(), QStringLiteral("LOOP\nSINGLE"));
        }
        // Removing the translator keeps any widget created afterwards in English.
        QCoreApplication::removeTranslator(&translator);
    }
};

// QTEST_MAIN creates the application object and runs the private slots in declaration order, each
// _data slot before its test; the moc include is needed because the Q_OBJECT class is declared in
// this .cpp.
QTEST_MAIN(TestDeviceDialogs)
#include "tst_devicedialogs.moc"
