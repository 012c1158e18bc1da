/*
 * Tests NotificationManager, which shows error and information message boxes over a parent widget
 * and keeps one shared instance. Each test gives the manager a QObject owner that deletes it, sets
 * the widget boxes attach to, calls showError or showInformation, and checks the boxes seen by a
 * MessageBoxCatcher or found as window children. Checks poll with the QTRY_ macros, so a box that
 * appears only once the event loop runs is still seen.
 */
#include "messageboxcatcher.h"
#include "notificationmanager.h"

#include <QLabel>
#include <QThread>
#include <QWidget>
#include <QtTest>

class TestNotificationManager : public QObject {
    Q_OBJECT
private slots:
    // The shared one is the one made first, while it lives; asking makes none.
    void instanceIsTheOneMade()
    {
        QVERIFY(!NotificationManager::instance());
        {
            QObject owner;
            auto* first = new NotificationManager(&owner);
            // A second manager made while the first lives does not replace it as the shared one.
            new NotificationManager(&owner);
            QCOMPARE(NotificationManager::instance(), first);
            QCOMPARE(first->parent(), &owner);
        }
        // Destroying the owner deletes both managers, and the shared pointer goes back to null.
        QVERIFY(!NotificationManager::instance());
    }

    void nothingBeforeParent()
    {
        QObject owner;
        MessageBoxCatcher catcher;
        auto* n = new NotificationManager(&owner);
        // With no parent widget set, neither call may produce a box.
        n->setParentWidget(nullptr);
        n->showError("Storage", "No proper storage found! Please mount proper storage.");
        n->showInformation("a", "b");
        QTest::qWait(100); // a box that should not be there gets its chance to appear
        QCOMPARE(catcher.count(), 0);
    }

    void boxes_data()
    {
        QTest::addColumn<bool>("error");
        QTest::addColumn<int>("icon");
        QTest::newRow("error") << true << int(QMessageBox::Critical);
        QTest::newRow("information") << false << int(QMessageBox::Information);
    }
    void boxes()
    {
        QFETCH(bool, error);
        QFETCH(int, icon);
        QWidget window;
        window.show();
        MessageBoxCatcher catcher;
        auto* n = new NotificationManager(&window);
        n->setParentWidget(&window);
        const QString title = "Storage", text = "No proper storage found! Please mount proper storage.";
        // The data row picks the call: the error row must give a Critical icon and the information
        // row an Information icon.
        error ? n->showError(title, text) : n->showInformation(title, text);
        QTRY_COMPARE(catcher.count(), 1);
        const auto& box = catcher.boxes()[0];
        QCOMPARE(box.title, title);
        QCOMPARE(box.text, text);
        QCOMPARE(int(box.icon), icon);
        // Each box must offer exactly one button, labelled OK.
        QCOMPARE(box.buttonCount, 1);
        QCOMPARE(box.buttons, QStringList {"OK"});
    }

    // Texts carry what players send (serial numbers); markup in them must not change the message.
    void markupStaysText()
    {
        QWidget window;
        window.show();
        auto* n = new NotificationManager(&window);
        n->setParentWidget(&window);
        n->showInformation("Login successful", "Serial number: A<br>B<br>C");
        QMessageBox* box = nullptr;
        // The assignment sits inside the polled condition, so every retry searches the window
        // again until the box exists.
        QTRY_VERIFY((box = window.findChild<QMessageBox*>()));
        auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        QVERIFY(label);
        QCOMPARE(label->text(), QStringLiteral("Serial number: A<br>B<br>C"));
        // Text kept on one line means the br tags were not rendered as line breaks.
        QVERIFY2(label->sizeHint().height() < 2 * label->fontMetrics().lineSpacing(), "shown on several lines");
        box->close();
    }

    void queuedFromAnotherThreadInOrder()
    {
        QWidget window;
        window.show();
        MessageBoxCatcher catcher;
        auto* n = new NotificationManager(&window);
        n->setParentWidget(&window);

        QThread worker;
        QObject sender;
        sender.moveToThread(&worker);
        // The lambda runs in the worker thread, because sender lives there; queued invocations are
        // delivered on n's thread in the order they were posted.
        QObject::connect(&worker, &QThread::started, &sender, [n] {
            QMetaObject::invokeMethod(
                n, "showError", Qt::QueuedConnection, Q_ARG(QString, "Connection error"), Q_ARG(QString, "first"));
            QMetaObject::invokeMethod(
                n, "showInformation", Qt::QueuedConnection, Q_ARG(QString, "Login"), Q_ARG(QString, "second"));
        });
        worker.start();
        QTRY_COMPARE(catcher.count(), 2);
        // The thread is stopped and joined before worker goes out of scope, since destroying a
        // running QThread is an error.
        worker.quit();
        worker.wait();
        QCOMPARE(catcher.boxes()[0].text, QStringLiteral("first"));
        QCOMPARE(catcher.boxes()[0].icon, QMessageBox::Critical);
        QCOMPARE(catcher.boxes()[1].text, QStringLiteral("second"));
        QCOMPARE(catcher.boxes()[1].icon, QMessageBox::Information);
    }
};

QTEST_MAIN(TestNotificationManager)
#include "tst_notificationmanager.moc"
