#include "appsetup.h"
#include "contactwindow.h"
#include "filedialoganswerer.h"
#include "setbackgrounddialog.h"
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

class TestAuxWindows : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }

    void waitDialogForm()
    {
        QWidget parent;
        parent.setGeometry(100, 100, 1000, 600);
        auto* wait = new WaitDialog(&parent);
        QCOMPARE(wait->size(), QSize(300, 200));
        QCOMPARE(wait->geometry().center(), parent.geometry().center());
        QVERIFY(wait->isModal());
        QVERIFY(wait->windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(wait->testAttribute(Qt::WA_DeleteOnClose));
        QCOMPARE(wait->windowTitle(), QStringLiteral("Dialog"));
        QCOMPARE(wait->info(), QStringLiteral("Please Wait"));
        auto* bar = wait->findChild<QProgressBar*>("progressBar");
        QCOMPARE(bar->minimum(), 0);
        QCOMPARE(bar->maximum(), 0);
        QCOMPARE(wait->findChild<QLabel*>("label")->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
    }

    void waitDialogClosesItselfAfterItsTime()
    {
        QPointer<WaitDialog> wait = new WaitDialog;
        wait->show();
        QElapsedTimer clock;
        clock.start();
        wait->setInfo("Searching devices. Please wait", 750);
        QCOMPARE(wait->info(), QStringLiteral("Searching devices. Please wait"));
        QTRY_VERIFY_WITH_TIMEOUT(!wait, 3000);  // closed and deleted
        QVERIFY2(clock.elapsed() >= 700, qPrintable(QString::number(clock.elapsed())));
    }

    // The persistent dialog of the storage writer: shown with duration 0, hidden by its owner, reused.
    void waitDialogStaysUntilHidden()
    {
        QWidget owner;
        QPointer<WaitDialog> wait = new WaitDialog(&owner);
        wait->setInfo("timer to be cancelled", 100);
        wait->setInfo("Copying file a.mp4", 0);
        wait->show();
        QVERIFY(QTest::qWaitForWindowExposed(wait));
        QVERIFY(!wait->findChild<QTimer*>()->isActive());  // duration 0 cancelled the earlier timer
        QTest::keyClick(wait, Qt::Key_Escape);  // the user cannot dismiss it
        QVERIFY(wait);
        QVERIFY(wait->isVisible());
        wait->hide();
        QVERIFY(wait);
        wait->setInfo("Copying file b.mp4", 0);
        wait->show();
        QVERIFY(wait->isVisible());
        QCOMPARE(wait->info(), QStringLiteral("Copying file b.mp4"));
        QVERIFY(wait->close());  // an owner may still close it
        QTRY_VERIFY(!wait);
    }

    void backgroundForm()
    {
        SetBackgroundDialog d;
        QCOMPARE(d.windowTitle(), QStringLiteral("Select background"));
        QCOMPARE(d.size(), QSize(484, 277));
        QCOMPARE(d.minimumSize(), QSize(480, 240));
        QVERIFY(d.findChild<QRadioButton*>("rBNewBg")->isChecked());
        QCOMPARE(d.findChild<QPushButton*>("pbBrowse")->width(), 120);
        QVERIFY(d.backgroundPath().isEmpty());

        const QImage image(SetBackgroundDialog::defaultBackground());
        QCOMPARE(image.size(), QSize(1920, 1080));
        QCOMPARE(image.pixelColor(0, 0), QColor(0, 0, 0));
        QCOMPARE(image.pixelColor(1919, 1079), QColor(0, 0, 0));
    }

    // Clicks on the dialog, then accept or cancel; the chosen path is the last one set.
    void backgroundChoice_data()
    {
        QTest::addColumn<QStringList>("steps");  // browse:<file or empty>, remove, new, accept, cancel
        QTest::addColumn<QString>("path");       // <file> stands for the browsed file
        QTest::addColumn<int>("result");
        const QString def = SetBackgroundDialog::defaultBackground();
        QTest::newRow("remove, accept") << QStringList{"remove", "accept"} << def << int(QDialog::Accepted);
        QTest::newRow("browse, remove, new, accept") << QStringList{"browse:file", "remove", "new", "accept"} << def
                                                     << int(QDialog::Accepted);
        QTest::newRow("browse, accept") << QStringList{"browse:file", "accept"} << "<file>" << int(QDialog::Accepted);
        QTest::newRow("browse cancelled") << QStringList{"browse:", "accept"} << "" << int(QDialog::Accepted);
        QTest::newRow("nothing chosen, accept") << QStringList{"accept"} << "" << int(QDialog::Accepted);
        QTest::newRow("cancel") << QStringList{"remove", "cancel"} << def << int(QDialog::Rejected);
    }
    void backgroundChoice()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, path);
        QFETCH(int, result);
        const QString file = dir.filePath("picture.jpg");
        QFile(file).open(QIODevice::WriteOnly);
        path.replace("<file>", file);

        SetBackgroundDialog d;
        d.show();
        auto* browse = d.findChild<QPushButton*>("pbBrowse");
        FileDialogAnswerer answerer;
        for (const QString& step : steps) {
            if (step.startsWith("browse:")) {
                answerer.addAnswer(step.mid(7) == "file" ? file : QString());
                browse->click();
                QCOMPARE(answerer.questions().size(), 1);
                QCOMPARE(answerer.questions()[0].title, QStringLiteral("Background image"));
                QCOMPARE(answerer.questions()[0].directory, QDir::homePath());
                QCOMPARE(answerer.questions()[0].nameFilters, QStringList({"*.jpg"}));
                QCOMPARE(d.findChild<QRadioButton*>("rBNewBg")->text(),
                    step.mid(7) == "file" ? file : QStringLiteral("New background"));
            } else if (step == "remove") {
                d.findChild<QRadioButton*>("rBRemoveBg")->click();
                QVERIFY(!browse->isEnabled());
            } else if (step == "new") {
                d.findChild<QRadioButton*>("rBNewBg")->click();
                QVERIFY(browse->isEnabled());
            } else {
                d.findChild<QPushButton*>(step == "accept" ? "pBAccept" : "pbCancel")->click();
            }
        }
        QVERIFY(!d.isVisible());
        QCOMPARE(d.result(), result);
        QCOMPARE(d.backgroundPath(), path);
    }

    void contactWindow()
    {
        ContactWindow w;
        QCOMPARE(w.windowTitle(), QStringLiteral("RY512 - Contact"));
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
        QVERIFY(AppSetup::applyLanguage(translator, 1));
        SetBackgroundDialog background;
        QCOMPARE(background.windowTitle(), QString::fromUtf8("Wybierz tło"));
        QCOMPARE(background.findChild<QPushButton*>("pbCancel")->text(), QStringLiteral("Anuluj"));
        WaitDialog* wait = new WaitDialog;
        QCOMPARE(wait->info(), QString::fromUtf8("Proszę czekać"));
        delete wait;
        ContactWindow contact;
        QCOMPARE(contact.windowTitle(), QStringLiteral("RY512 - Kontakt"));
        QCoreApplication::removeTranslator(&translator);
    }

private:
    QTemporaryDir dir;
};

QTEST_MAIN(TestAuxWindows)
#include "tst_auxwindows.moc"
