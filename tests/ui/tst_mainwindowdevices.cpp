// The window's player operations that need no network: selection checks, and the window on a
// laptop screen.
#include "appsetup.h"
#include "devicemanager.h"
#include "fixturewindow.h"
#include "mainwindow.h"
#include "messageboxcatcher.h"
#include "progressdialogue.h"
#include "settingsfixture.h"

#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

class TestMainWindowDevices : public QObject {
    Q_OBJECT
    SettingsFixture m_settings;

private slots:
    void initTestCase()
    {
        QVERIFY(m_settings.isValid());
        AppSetup::registerMetaTypes();
    }
    void init() { m_settings.clear(); }

    // A slot reached with nothing selected (for example through a button left enabled) says so and
    // asks the device manager for nothing.
    void deviceSlotsNeedASelection_data()
    {
        QTest::addColumn<QByteArray>("slot");
        QTest::addColumn<int>("icon");
        // Each of these six slots expects an information box; the icon is kept as an int so it
        // fits a data column.
        for (const char* slot : {"logToDevice", "changeAuthenticationPassword", "uploadToSelected", "downloadWithFiles",
                 "rebootSelected", "setBackgroundToselected"})
            QTest::newRow(slot) << QByteArray(slot) << int(QMessageBox::Information);
        // controlSelected is the one slot expected to answer with a critical icon.
        QTest::newRow("controlSelected") << QByteArray("controlSelected") << int(QMessageBox::Critical);
    }
    void deviceSlotsNeedASelection()
    {
        QFETCH(QByteArray, slot);
        QFETCH(int, icon);
        FixtureWindow w;
        w.show();
        // Created just before the slot is invoked, so the count starts from that call.
        MessageBoxCatcher boxes;
        DeviceManager* devices = DeviceManager::instance();
        // Spies on every request signal the device manager could emit, so the slot can show that
        // none fired.
        QSignalSpy login(devices, &DeviceManager::logToRequested);
        QSignalSpy password(devices, &DeviceManager::changePasswordRequested);
        QSignalSpy reboot(devices, &DeviceManager::rebootRequested);
        QSignalSpy upload(devices, &DeviceManager::uploadFilesRequested);
        QSignalSpy download(devices, &DeviceManager::downloadFilesRequested);
        QSignalSpy background(devices, &DeviceManager::setBackgroundRequested);

        // Calls the slot by name through the meta-object; false means the window has no invokable
        // member of that name.
        QVERIFY(QMetaObject::invokeMethod(&w, slot.constData()));
        QTRY_COMPARE(boxes.count(), 1);
        QCOMPARE(boxes.boxes().first().title, QStringLiteral("No devices"));
        QCOMPARE(boxes.boxes().first().text, QStringLiteral("No selected devices."));
        QCOMPARE(int(boxes.boxes().first().icon), icon);
        // Gives 50 ms for any chooser or dialog queued after the box to appear before the count is
        // checked again.
        QTest::qWait(50);
        QCOMPARE(boxes.count(), 1); // no chooser or dialog followed
        for (QSignalSpy* spy : {&login, &password, &reboot, &upload, &download, &background})
            QCOMPARE(spy->count(), 0);
        // No progress dialogue was made and the transfer flag stays clear, so the window remains
        // closable.
        QVERIFY(!w.findChild<ProgressDialogue*>());
        QVERIFY(!w.transferActive());
    }

    void polishSelectionCheck()
    {
        QTranslator translator;
        QVERIFY(AppSetup::applyLanguage(translator, 1));
        {
            FixtureWindow w;
            w.show();
            MessageBoxCatcher boxes;
            QVERIFY(QMetaObject::invokeMethod(&w, "uploadToSelected"));
            QTRY_COMPARE(boxes.count(), 1);
            QCOMPARE(boxes.boxes().first().title, QStringLiteral("Brak urządzeń"));
            QCOMPARE(boxes.boxes().first().text, QStringLiteral("Nie wybrano urządzeń."));
        }
        QCoreApplication::removeTranslator(&translator);
    }

    // No players: no dialogue, and the window can still be closed.
    void noDialogueWithoutPlayers()
    {
        FixtureWindow w;
        w.show();
        // Called with an empty player list in upload mode; the window must open nothing for it.
        QVERIFY(QMetaObject::invokeMethod(
            &w, "openProgressDialogue", Q_ARG(QVector<Device*>, {}), Q_ARG(ProgressDialogueMode, UploadMode)));
        QVERIFY(!w.findChild<ProgressDialogue*>());
        QVERIFY(!w.transferActive());
        QVERIFY(w.close());
    }

    // On a 1366x768 laptop: the window fits, and every device button can be reached, at the size the
    // window opens with as at the size such a screen leaves it.
    void fitsALaptopScreen()
    {
        FixtureWindow w;
        // The least size takes the larger of the set minimum and the layout's hint in each
        // direction, and it must fit within 1280x720.
        const QSize least = w.minimumSize().expandedTo(w.minimumSizeHint());
        // Printed on passing runs too, so the margin left can be read from the log.
        qInfo("least window size %dx%d", least.width(), least.height());
        QVERIFY2(least.width() <= 1280 && least.height() <= 720,
            qPrintable(QStringLiteral("%1x%2").arg(least.width()).arg(least.height())));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Two sizes: the one the window opened with, then 1280x720; QTRY_COMPARE waits until each
        // resize takes effect.
        for (const QSize size : {w.size(), QSize(1280, 720)}) {
            w.resize(size);
            QTRY_COMPARE(w.size(), size);
            for (const char* name : {"pBSearch", "pbLogin", "pbPassword", "pBUpload", "pBDownloadwFiles", "pBControl",
                     "pBReboot", "pBSetbackground"}) {
                auto* button = w.findChild<QPushButton*>(name);
                QVERIFY2(button && button->isVisible(), name);
                // The button's rectangle, mapped into window coordinates, must lie wholly inside
                // the window.
                const QRect inWindow(button->mapTo(&w, QPoint(0, 0)), button->size());
                QVERIFY2(w.rect().contains(inWindow), name);
                // A visible region smaller than the button means a parent clips part of it, so the
                // button could not be fully reached.
                QVERIFY2(button->visibleRegion().boundingRect().size() == button->size(), name);
            }
        }
    }
};

QTEST_MAIN(TestMainWindowDevices)
#include "tst_mainwindowdevices.moc"
