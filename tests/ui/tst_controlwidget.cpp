/*
 * Tests ControlWidget's sendChannels signal, which carries a nine-byte packet: "ry512", then
 * control, track, mode and volume. The widget has a repeating one-second sendTimer. Until the user
 * first changes something, neither it nor anything else emits. Dials and mode buttons emit at
 * once, playback buttons only on the next tick, and each later tick resends the current state.
 * fastTimer shortens the interval to 20 ms so tick-driven cases finish quickly; QSignalSpy
 * captures each packet for comparison with packet().
 */
#include "controlwidget.h"

#include <QDial>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

// Raw control packets: "ry512" then playback control, track, play mode and volume.
static QByteArray packet(quint8 control, quint8 track, quint8 mode, quint8 volume)
{
    // The length 5 keeps the string's terminator out of the packet. The four values are cast to
    // char, so bytes above 127 keep their bit pattern and the result is always nine bytes.
    QByteArray p("ry512", 5);
    p.append(char(control)).append(char(track)).append(char(mode)).append(char(volume));
    return p;
}

class TestControlWidget : public QObject {
    Q_OBJECT

    // Shortens the one-second timer so tick-driven cases run in milliseconds.
    static QTimer* fastTimer(ControlWidget& w)
    {
        // Returns null, leaving the widget untouched, if no timer has that object name; callers
        // that ignore the result then run at the one-second pace.
        auto* timer = w.findChild<QTimer*>(QStringLiteral("sendTimer"));
        if (timer)
            timer->setInterval(20);
        return timer;
    }
    static QPushButton* button(ControlWidget& w, const char* name)
    {
        return w.findChild<QPushButton*>(QString::fromLatin1(name));
    }
    // Clicks with a real mouse press. A missing button fails the test with the name as message,
    // and the helper returns without clicking.
    static void click(ControlWidget& w, const QString& name)
    {
        auto* b = w.findChild<QPushButton*>(name);
        QVERIFY2(b, qPrintable(name));
        QTest::mouseClick(b, Qt::LeftButton);
    }

private slots:
    // Opening the dialog must not silence a running show: its untouched packet carries volume 0.
    void nothingLeavesBeforeTheUserActs()
    {
        // Shown, as a running dialog is. After several shortened ticks with no user change nothing
        // has been sent; the first dial move sends at once, and later ticks resend the same
        // packet.
        ControlWidget w;
        w.show();
        QSignalSpy spy(&w, &ControlWidget::sendChannels);
        auto* timer = w.findChild<QTimer*>(QStringLiteral("sendTimer"));
        QVERIFY(timer);
        QVERIFY(timer->isActive());
        QVERIFY(!timer->isSingleShot());
        QCOMPARE(timer->interval(), 1000);

        fastTimer(w);
        QTest::qWait(150); // several ticks of the shortened timer
        QCOMPARE(spy.count(), 0);

        // The first change sends at once, and from then on every tick sends.
        w.findChild<QDial*>("dVolume")->setValue(200);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.first().first().toByteArray(), packet(0, 0, 0, 200));
        // At least three packets means the immediate one plus at least two tick resends.
        QTRY_VERIFY_WITH_TIMEOUT(spy.count() >= 3, 2000);
        for (const auto& args : spy)
            QCOMPARE(args.first().toByteArray(), packet(0, 0, 0, 200));
    }

    void playbackControl_data()
    {
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<int>("expected");
        QTest::newRow("play") << QStringList {"pBPlay"} << 0xC0;
        QTest::newRow("pause") << QStringList {"pBPause"} << 0x60;
        QTest::newRow("stop after play") << QStringList {"pBPlay", "pBStop"} << 0x20;
        QTest::newRow("play then pause") << QStringList {"pBPlay", "pBPause"} << 0x60;
    }

    // Stop is checked by the form; pressing it again is no change, so nothing is sent.
    void pressingTheCheckedStopSendsNothing()
    {
        // Stop is checked when the dialog opens, as buttonImages confirms, so clicking it is no
        // change and no tick sends either.
        ControlWidget w;
        w.show();
        QSignalSpy spy(&w, &ControlWidget::sendChannels);
        fastTimer(w);
        click(w, "pBStop");
        QTest::qWait(150);
        QCOMPARE(spy.count(), 0);
    }
    // Clicks change the control byte without emitting. Once the timer is shortened, every tick
    // carries the byte. A later volume change emits at once with the same control byte and the new
    // volume.
    void playbackControl()
    {
        QFETCH(QStringList, clicks);
        QFETCH(int, expected);
        ControlWidget w;
        w.show();
        QSignalSpy spy(&w, &ControlWidget::sendChannels);
        for (const QString& name : clicks)
            click(w, name);
        // The timer still runs at one second here, so no tick can have fired before this check.
        QCOMPARE(spy.count(), 0); // nothing is sent at once; the next tick carries it

        fastTimer(w);
        QTRY_VERIFY_WITH_TIMEOUT(spy.count() >= 3, 2000);
        for (const auto& args : spy)
            QCOMPARE(args.first().toByteArray(), packet(quint8(expected), 0, 0, 0));

        // Kept in packets sent between ticks as well.
        w.findChild<QDial*>("dVolume")->setValue(10);
        QCOMPARE(spy.last().first().toByteArray(), packet(quint8(expected), 0, 0, 10));
    }

    void track_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("byte");
        QTest::newRow("1") << 1 << 0x03;
        QTest::newRow("2") << 2 << 0x06;
        QTest::newRow("42") << 42 << 0x7E;
        QTest::newRow("85") << 85 << 0xFF;
    }
    // The dial runs 1 to 85, and each expected byte is three times the track, so 42 gives 126 =
    // 0x7E and 85 gives 255 = 0xFF. A track change emits at once and relabels lTrack.
    void track()
    {
        QFETCH(int, value);
        QFETCH(int, byte);
        ControlWidget w;
        auto* dial = w.findChild<QDial*>("dTrack");
        QCOMPARE(dial->minimum(), 1);
        QCOMPARE(dial->maximum(), 85);
        // Setting a slider to its current value emits no valueChanged, so the dial first moves
        // away; the spy is made after that move so only the real change counts.
        dial->setValue(value == 1 ? 2 : 1); // the dial starts at 1; move away first
        QSignalSpy spy(&w, &ControlWidget::sendChannels);
        dial->setValue(value);
        QCOMPARE(spy.count(), 1); // sent at once
        QCOMPARE(spy.first().first().toByteArray(), packet(0, quint8(byte), 0, 0));
        QCOMPARE(w.findChild<QLabel*>("lTrack")->text(), QStringLiteral("Track: %1").arg(value));
    }

    void volume_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("label");
        QTest::newRow("0") << 0 << "Volume: 0%";
        QTest::newRow("3") << 3 << "Volume: 0%";
        QTest::newRow("4") << 4 << "Volume: 1%";
        QTest::newRow("128") << 128 << "Volume: 50%";
        QTest::newRow("255") << 255 << "Volume: 100%";
    }
    // The volume byte is the dial value itself, 0 to 255; the label is the percentage given in
    // volume_data.
    void volume()
    {
        QFETCH(int, value);
        QFETCH(QString, label);
        ControlWidget w;
        auto* dial = w.findChild<QDial*>("dVolume");
        QCOMPARE(dial->maximum(), 255);
        // Moves away from the target for the same reason as in track; a target of 0 starts from 7
        // instead.
        dial->setValue(value == 0 ? 7 : 0);
        QSignalSpy spy(&w, &ControlWidget::sendChannels);
        dial->setValue(value);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.first().first().toByteArray(), packet(0, 0, 0, quint8(value)));
        QCOMPARE(w.findChild<QLabel*>("lVolume")->text(), label);
    }

    void modeChange_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<int>("oldMode");
        QTest::addColumn<int>("newMode");
        QTest::newRow("shuffle first of all") << QStringList {} << "pBShuffle" << 0x00 << 0xFD;
        QTest::newRow("loop single to shuffle") << QStringList {"pBLSingle"} << "pBShuffle" << 0x60 << 0xFD;
        QTest::newRow("shuffle to single") << QStringList {"pBShuffle"} << "pBSingle" << 0xFD << 0x20;
        QTest::newRow("single to playlist") << QStringList {"pBShuffle", "pBSingle"} << "pBPlaylist" << 0x20 << 0xA0;
        QTest::newRow("playlist to loop playlist") << QStringList {"pBPlaylist"} << "pBLPlaylist" << 0xA0 << 0xDD;
    }
    // A new mode emits two packets at once: first one carrying the previous mode's byte, then one
    // with the new mode. The earlier clicks in before set up which mode is the previous one.
    void modeChange()
    {
        QFETCH(QStringList, before);
        QFETCH(QString, chosen);
        QFETCH(int, oldMode);
        QFETCH(int, newMode);
        ControlWidget w;
        w.show();
        for (const QString& name : before)
            click(w, name);
        QSignalSpy spy(&w, &ControlWidget::sendChannels);
        click(w, chosen);
        QCOMPARE(spy.count(), 2); // at once, without a tick
        QCOMPARE(spy.at(0).first().toByteArray(), packet(0, 0, quint8(oldMode), 0));
        QCOMPARE(spy.at(1).first().toByteArray(), packet(0, 0, quint8(newMode), 0));

        // Choosing the checked mode again sends nothing.
        spy.clear();
        // The chosen mode is now checked, so a second click is no change.
        click(w, chosen);
        QCOMPARE(spy.count(), 0);
    }

    void nothingLeavesAfterClosing()
    {
        // Heap-allocated so it can be deleted only after the wait, covering any emission between
        // reject and destruction.
        auto* w = new ControlWidget;
        w->show();
        QSignalSpy spy(w, &ControlWidget::sendChannels);
        fastTimer(*w);
        click(*w, "pBPlay");
        // Waits for a tick packet, proving the shortened timer was running before the dialog
        // closes.
        QVERIFY(spy.wait(1000));
        w->reject();
        spy.clear();
        // About five 20 ms intervals pass after reject; none may send.
        QTest::qWait(100); // several former tick intervals
        delete w;
        QCOMPARE(spy.count(), 0);
    }

    void buttonImages_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("image");
        QTest::newRow("play") << "pBPlay"
                              << "play";
        QTest::newRow("pause") << "pBPause"
                               << "pause";
        QTest::newRow("stop") << "pBStop"
                              << "stop";
    }
    // Every playback button is checkable, and only stop starts checked. Each needs its normal and
    // "_b" images present in the resources and named in its style sheet.
    void buttonImages()
    {
        QFETCH(QString, name);
        QFETCH(QString, image);
        ControlWidget w;
        auto* b = w.findChild<QPushButton*>(name);
        QVERIFY(b->isCheckable());
        QCOMPARE(b->isChecked(), name == QLatin1String("pBStop"));
        QVERIFY(b->minimumHeight() >= 30);
        for (const QString& file : {image, image + "_b"}) {
            const QString path = QStringLiteral(":/graphics/%1.png").arg(file);
            QVERIFY2(!QPixmap(path).isNull(), qPrintable(path));
            QVERIFY2(b->styleSheet().contains(QStringLiteral("url(%1)").arg(path)), qPrintable(path));
        }
    }
};

QTEST_MAIN(TestControlWidget)
#include "tst_controlwidget.moc"
