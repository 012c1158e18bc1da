/*
 * Qt Test case for the wait dialog, the background chooser and the contact window. It checks their
 * form, timing, progress text, cancel handling and Polish translations. TextFit checks that texts
 * show whole, and a FileDialogAnswerer stands in for the user in the background file dialog. m_dir
 * lives for the whole case and holds the picture the background tests browse to.
 */
#include "appsetup.h"
#include "contactwindow.h"
#include "filedialoganswerer.h"
#include "setbackgrounddialog.h"
#include "textfit.h"
#include "waitdialog.h"

#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

class TestAuxWindows : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void waitDialogForm()
    {
        QWidget parent;
        // With this geometry the dialog must centre on the parent as soon as it is made, before
        // either is shown.
        parent.setGeometry(100, 100, 1000, 600);
        auto* wait = new WaitDialog(&parent);
        QCOMPARE(wait->geometry().center(), parent.geometry().center());
        QVERIFY(wait->isModal());
        QVERIFY(wait->windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(wait->testAttribute(Qt::WA_DeleteOnClose));
        QCOMPARE(wait->windowTitle(), QStringLiteral("Dialog"));
        QCOMPARE(wait->info(), QStringLiteral("Please Wait"));
        // Minimum and maximum both 0 make the bar a busy indicator.
        auto* bar = wait->findChild<QProgressBar*>("progressBar");
        QCOMPARE(bar->minimum(), 0);
        QCOMPARE(bar->maximum(), 0);
        QCOMPARE(wait->findChild<QLabel*>("label")->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);

        // Shown, its text and its busy bar are whole and inside it.
        parent.show();
        wait->show();
        QVERIFY(QTest::qWaitForWindowExposed(wait));
        // Joining lines makes a failure print every cut text; empty means all fit.
        QCOMPARE(TextFit::cut(*wait).join(QLatin1Char('\n')), QString());
        // The bar's rectangle, mapped into dialog coordinates, must lie wholly inside the dialog.
        QVERIFY(wait->rect().contains(QRect(bar->mapTo(wait, QPoint(0, 0)), bar->size())));
        QVERIFY(bar->isVisible() && bar->width() > 0 && bar->height() > 0);
    }

    void waitDialogClosesItselfAfterItsTime()
    {
        // No parent, so only the dialog's own deletion on close can make this QPointer null.
        QPointer<WaitDialog> wait = new WaitDialog;
        wait->show();
        QElapsedTimer clock;
        clock.start();
        wait->setInfo("Searching devices. Please wait", 750);
        QCOMPARE(wait->info(), QStringLiteral("Searching devices. Please wait"));
        QTRY_VERIFY_WITH_TIMEOUT(!wait, 3000); // closed and deleted
        // At least 700 ms for a 750 ms duration proves the dialog did not close at once, with
        // slack for timer coarseness.
        QVERIFY2(clock.elapsed() >= 700, qPrintable(QString::number(clock.elapsed())));
    }

    // The persistent dialog of the storage writer: shown with duration 0, hidden by its owner, reused.
    void waitDialogStaysUntilHidden()
    {
        QWidget owner;
        QPointer<WaitDialog> wait = new WaitDialog(&owner);
        // This starts a 100 ms timer, and the call with 0 must stop it, or the dialog would close
        // by itself.
        wait->setInfo("timer to be cancelled", 100);
        wait->setInfo("Copying file a.mp4", 0);
        wait->show();
        QVERIFY(QTest::qWaitForWindowExposed(wait));
        QVERIFY(!wait->findChild<QTimer*>()->isActive()); // duration 0 cancelled the earlier timer
        QTest::keyClick(wait, Qt::Key_Escape); // the user cannot dismiss it
        QVERIFY(wait);
        QVERIFY(wait->isVisible());
        // Hiding does not close or delete it, so it can be shown again.
        wait->hide();
        QVERIFY(wait);
        wait->setInfo("Copying file b.mp4", 0);
        wait->show();
        QVERIFY(wait->isVisible());
        QCOMPARE(wait->info(), QStringLiteral("Copying file b.mp4"));
        QVERIFY(wait->close()); // an owner may still close it
        // Deletion is deferred after close, so the pointer is polled until it clears.
        QTRY_VERIFY(!wait);
    }

    // Copy progress: which file of how many, bytes done of all, and the bar by bytes (by files when
    // there are no bytes); sizes beyond the range of int still fit the bar.
    void waitDialogProgress_data()
    {
        QTest::addColumn<int>("done");
        QTest::addColumn<int>("count");
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("bar");
        // The bar runs 0 to 1000 by bytes: 1500 of 3000 gives 500. The file shown is done + 1 but
        // at most count, so done 3 of 3 reads "File 3 of 3". 3000 bytes read as 2.9 KiB (3000 /
        // 1024 ≈ 2.93).
        QTest::newRow("start") << 0 << 3 << qint64(0) << qint64(3000) << "File 1 of 3\n0 bytes of 2.9 KiB copied" << 0;
        QTest::newRow("middle") << 1 << 3 << qint64(1500) << qint64(3000) << "File 2 of 3\n1.5 KiB of 2.9 KiB copied"
                                << 500;
        QTest::newRow("end") << 3 << 3 << qint64(3000) << qint64(3000) << "File 3 of 3\n2.9 KiB of 2.9 KiB copied"
                             << 1000;
        // With no bytes the bar goes by files: 1 of 4 gives 250.
        QTest::newRow("empty files") << 1 << 4 << qint64(0) << qint64(0) << "File 2 of 4\n0 bytes of 0 bytes copied"
                                     << 250;
        // No files at all shows a full bar.
        QTest::newRow("nothing to copy") << 0 << 0 << qint64(0) << qint64(0) << "Nothing to copy" << 1000;
        // 3 << 30 is over 3.2 billion, past the largest int, yet half of 6 << 30 still gives 500.
        QTest::newRow("beyond int") << 1 << 2 << (qint64(3) << 30) << (qint64(6) << 30)
                                    << "File 2 of 2\n3.0 GiB of 6.0 GiB copied" << 500;
    }
    void waitDialogProgress()
    {
        QFETCH(int, done);
        QFETCH(int, count);
        QFETCH(qint64, bytes);
        QFETCH(qint64, total);
        QFETCH(QString, text);
        QFETCH(int, bar);
        // The C locale fixes the decimal point, so texts read "2.9", not a local form.
        QLocale::setDefault(QLocale::c());
        WaitDialog wait;
        QCOMPARE(wait.progressText(), QString());
        wait.setProgress(done, count, bytes, total);
        QCOMPARE(wait.progressText(), text);
        auto* progress = wait.findChild<QProgressBar*>("progressBar");
        QCOMPARE(progress->maximum(), 1000);
        QCOMPARE(progress->value(), bar);
        wait.clearProgress();
        QCOMPARE(wait.progressText(), QString());
        // Clearing makes the bar a busy indicator again, as on a fresh dialog.
        QCOMPARE(progress->maximum(), 0); // busy again
    }

    // Cancel is offered only when asked for, asks once, and is offered afresh for the next work.
    void waitDialogCancel()
    {
        WaitDialog wait;
        wait.show();
        QVERIFY(QTest::qWaitForWindowExposed(&wait));
        auto* cancel = wait.findChild<QPushButton*>("pBCancel");
        QVERIFY(cancel);
        // The button exists but stays hidden until setCancelable(true).
        QVERIFY(!cancel->isVisible());
        QSignalSpy requested(&wait, &WaitDialog::cancelRequested);
        wait.setCancelable(true);
        QVERIFY(cancel->isVisible() && cancel->isEnabled());
        QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
        QVERIFY(!cancel->toolTip().isEmpty());
        QTest::mouseClick(cancel, Qt::LeftButton);
        // The first click disables the button, so the second emits nothing.
        QTest::mouseClick(cancel, Qt::LeftButton);
        QCOMPARE(requested.count(), 1);
        QVERIFY(!cancel->isEnabled());
        QVERIFY(wait.isVisible()); // it goes when the work has stopped, not before
        // clearProgress() also hides the button, and the next setCancelable(true) offers it
        // enabled again.
        wait.clearProgress();
        QVERIFY(!cancel->isVisible());
        wait.setCancelable(true);
        QVERIFY(cancel->isEnabled());
        QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
    }

    void backgroundForm()
    {
        SetBackgroundDialog d;
        QCOMPARE(d.windowTitle(), QStringLiteral("Select background"));
        // A fresh dialog has "new background" chosen and no path.
        QVERIFY(d.findChild<QRadioButton*>("rBNewBg")->isChecked());
        QVERIFY(d.backgroundPath().isEmpty());
        // Every choice and button reads whole as the dialog opens and at the smallest it can be made.
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QCOMPARE(TextFit::cut(d).join(QLatin1Char('\n')), QString());
        const QSize opened = d.size();
        // The size is clamped to the dialog's minimum; polling waits until the resize takes
        // effect.
        d.resize(1, 1);
        QTRY_VERIFY(d.size() != opened);
        QCOMPARE(TextFit::cut(d).join(QLatin1Char('\n')), QString());

        // The default background must load as a 1920x1080 image with black corners.
        const QImage image(SetBackgroundDialog::defaultBackground());
        QCOMPARE(image.size(), QSize(1920, 1080));
        QCOMPARE(image.pixelColor(0, 0), QColor(0, 0, 0));
        QCOMPARE(image.pixelColor(1919, 1079), QColor(0, 0, 0));
    }

    // Clicks on the dialog, then accept or cancel; the chosen path is the last one set.
    void backgroundChoice_data()
    {
        QTest::addColumn<QStringList>("steps"); // browse:<file or empty>, remove, new, accept, cancel
        QTest::addColumn<QString>("path"); // <file> stands for the browsed file
        QTest::addColumn<int>("result");
        const QString def = SetBackgroundDialog::defaultBackground();
        QTest::newRow("remove, accept") << QStringList {"remove", "accept"} << def << int(QDialog::Accepted);
        // After "remove" the path is the default, and choosing "new" again does not bring back the
        // browsed file.
        QTest::newRow("browse, remove, new, accept")
            << QStringList {"browse:file", "remove", "new", "accept"} << def << int(QDialog::Accepted);
        QTest::newRow("browse, accept") << QStringList {"browse:file", "accept"} << "<file>" << int(QDialog::Accepted);
        // An empty answer is a cancelled file dialog, which leaves the path empty.
        QTest::newRow("browse cancelled") << QStringList {"browse:", "accept"} << "" << int(QDialog::Accepted);
        QTest::newRow("nothing chosen, accept") << QStringList {"accept"} << "" << int(QDialog::Accepted);
        // Even when rejected, the dialog reports the last path set.
        QTest::newRow("cancel") << QStringList {"remove", "cancel"} << def << int(QDialog::Rejected);
    }
    void backgroundChoice()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, path);
        QFETCH(int, result);
        const QString file = m_dir.filePath("picture.jpg");
        // An empty file is enough for the picture to exist at a known path.
        QFile(file).open(QIODevice::WriteOnly);
        path.replace("<file>", file);

        SetBackgroundDialog d;
        d.show();
        auto* browse = d.findChild<QPushButton*>("pbBrowse");
        FileDialogAnswerer answerer;
        for (const QString& step : steps) {
            if (step.startsWith("browse:")) {
                // The answer must be queued before the click, which asks for the file there and
                // then; mid(7) drops "browse:".
                answerer.addAnswer(step.mid(7) == "file" ? file : QString());
                browse->click();
                // Each row has at most one browse step, so exactly one question must have been
                // asked.
                QCOMPARE(answerer.questions().size(), 1);
                QCOMPARE(answerer.questions()[0].title, QStringLiteral("Background image"));
                QCOMPARE(answerer.questions()[0].directory, QDir::homePath());
                QCOMPARE(answerer.questions()[0].nameFilters, QStringList({"*.jpg"}));
                // The radio shows the chosen path, or its own label when browsing was cancelled.
                QCOMPARE(d.findChild<QRadioButton*>("rBNewBg")->text(),
                    step.mid(7) == "file" ? file : QStringLiteral("New background"));
            } else if (step == "remove") {
                d.findChild<QRadioButton*>("rBRemoveBg")->click();
                // Removing the background disables browsing, and "new" enables it again.
                QVERIFY(!browse->isEnabled());
            } else if (step == "new") {
                d.findChild<QRadioButton*>("rBNewBg")->click();
                QVERIFY(browse->isEnabled());
            } else {
                d.findChild<QPushButton*>(step == "accept" ? "pBAccept" : "pbCancel")->click();
            }
        }
        // Accept and cancel both close the dialog; result() tells them apart.
        QVERIFY(!d.isVisible());
        QCOMPARE(d.result(), result);
        QCOMPARE(d.backgroundPath(), path);
    }

    void contactWindow()
    {
        ContactWindow w;
        QCOMPARE(w.windowTitle(), QStringLiteral("RY512 - Contact"));
        // The contact window has a fixed size.
        QCOMPARE(w.size(), QSize(437, 322));
        QVERIFY(!w.findChild<QLabel*>("label_3")->pixmap(Qt::ReturnByValue).isNull());
        QVERIFY(w.findChild<QLabel*>("label")->text().contains("ZE Rodoreveri Zavodi"));
        QVERIFY(w.findChild<QLabel*>("label_2")->text().contains("@"));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.findChild<QPushButton*>("okButton")->click();
        QVERIFY(!w.isVisible());
    }

    void polishTexts()
    {
        QTranslator translator;
        // Loading must succeed; the checks below expect Polish texts in each window.
        QVERIFY(AppSetup::applyLanguage(translator, 1));
        SetBackgroundDialog background;
        QCOMPARE(background.windowTitle(), QString::fromUtf8("Wybierz tło"));
        QCOMPARE(background.findChild<QPushButton*>("pbCancel")->text(), QStringLiteral("Anuluj"));
        // Made and deleted at once, since only its default info text is checked.
        WaitDialog* wait = new WaitDialog;
        QCOMPARE(wait->info(), QString::fromUtf8("Proszę czekać"));
        delete wait;
        ContactWindow contact;
        QCOMPARE(contact.windowTitle(), QStringLiteral("RY512 - Kontakt"));
        // Removed before the local translator goes out of scope.
        QCoreApplication::removeTranslator(&translator);
    }

private:
    QTemporaryDir m_dir;
};

// QTEST_MAIN makes a full QApplication, which the widgets here need.
QTEST_MAIN(TestAuxWindows)
#include "tst_auxwindows.moc"
