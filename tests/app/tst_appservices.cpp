// The application's services: the base layer's plus the window layer's, made and gone together.
#include "appservices.h"
#include "configfileslist.h"
#include "connectionmanager.h"
#include "notificationmanager.h"
#include "ryconfig.h"

#include <QFont>
#include <QPointer>
#include <QtTest>

class TestAppServices : public QObject {
    Q_OBJECT
private slots:
    void madeAndGoneTogether()
    {
        // No NotificationManager exists before an AppServices is made, so the checks after the
        // inner scope see only what this one services object created and destroyed.
        QVERIFY(!NotificationManager::instance());
        // A QPointer reads null once its object is deleted, which is what the check after the
        // scope relies on instead of holding a dangling pointer.
        QPointer<NotificationManager> notifications;
        {
            AppServices services;
            notifications = services.notifications();
            QCOMPARE(NotificationManager::instance(), notifications.data());
            // The manager's QObject parent is the services object, so destroying `services` at the
            // closing brace deletes the manager with it.
            QCOMPARE(notifications->parent(), &services);
            QCOMPARE(ConnectionManager::instance(), services.connectionManager());
            QVERIFY(services.networkThread()->isRunning());

            // The configuration list shows its rows in 10-point type in this layer.
            auto* config = new RyConfig;
            config->setDeviceName(QStringLiteral("Stage"));
            services.configFiles()->append(config);
            const QModelIndex row = services.configFiles()->index(0);
            // FontRole of the first row must give a 10-point font once the services exist.
            QCOMPARE(services.configFiles()->data(row, Qt::FontRole).value<QFont>().pointSize(), 10);
        }
        // Leaving the scope destroyed `services`; the manager, the configuration list and the
        // connection manager must all be gone, and their instance() accessors must report null.
        QVERIFY(!notifications);
        QVERIFY(!NotificationManager::instance());
        QVERIFY(!ConfigFilesList::instance());
        QVERIFY(!ConnectionManager::instance());
    }
};

QTEST_MAIN(TestAppServices)
#include "tst_appservices.moc"
