// The action queue runs actions in order, at once, deletes them, and gives up actions whose device has gone.
#include "basetypes.h"
#include "changepasswordaction.h"
#include "connectionmanager.h"
#include "controldeviceaction.h"
#include "device.h"
#include "deviceaction.h"
#include "deviceactionqueue.h"
#include "devicefiles.h"
#include "loginaction.h"
#include "sendaction.h"
#include "sendbackgroundaction.h"
#include "testservices.h"

#include <QNetworkDatagram>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>
#include <QtTest>

#include <memory>

namespace {

// Records what the queue did with it; may add a follow-up action while it runs.
class ProbeAction : public DeviceAction {
public:
    ProbeAction(QStringList* log, QString name, qint32 type = 9)
        : DeviceAction(type)
        , m_log(log)
        , m_name(std::move(name))
    {
    }
    bool run() override
    {
        *m_log << "run " + m_name;
        if (followUp) {
            DeviceActionQueue::instance()->addAction(followUp);
            *m_log << "added " + followUp->objectName();
        }
        return true;
    }
    bool ignore() override
    {
        *m_log << "ignore " + m_name;
        return true;
    }
    DeviceAction* followUp = nullptr;

private:
    QStringList* m_log;
    QString m_name;
};

// Takes command connections on every loopback address and notes which address got which bytes.
class CommandServer : public QTcpServer {
public:
    CommandServer()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, this, [this, s] {
                    QByteArray& bytes = received[s->localAddress().toString()];
                    bytes += s->readAll();
                    if (bytes.size() >= 35 && !order.contains(s->localAddress().toString()))
                        order << s->localAddress().toString();
                    // Login accepted, so the client moves on to the next host.
                    if (bytes.size() == 35)
                        s->write(QByteArray::fromHex("0301") + QByteArray("SN") + QByteArray(6, '\0'));
                });
            }
        });
    }
    QMap<QString, QByteArray> received;
    QStringList order;
};

} // namespace

class TestDeviceActionQueue : public QObject {
    Q_OBJECT

    std::unique_ptr<TestServices> m_services;
    ConnectionManager* m_manager = nullptr;
    DeviceActionQueue* m_queue = nullptr;

private slots:
    void initTestCase()
    {
        // The manager stays on this thread: the actions' calls into it are seen as they happen.
        m_services = std::make_unique<TestServices>(BaseServices::Network::CallerThread);
        m_manager = (*m_services)->connectionManager();
        m_queue = (*m_services)->actionQueue();
    }

    void runsInOrderBeforeAddReturns()
    {
        QStringList log;
        auto* a = new ProbeAction(&log, "a");
        auto* b = new ProbeAction(&log, "b");
        auto* c = new ProbeAction(&log, "c");
        m_queue->addAction(a);
        QCOMPARE(log, QStringList {"run a"});
        m_queue->addAction(b);
        QCOMPARE(log, (QStringList {"run a", "run b"}));
        m_queue->addAction(c);
        QCOMPARE(log, (QStringList {"run a", "run b", "run c"}));
    }

    void actionAddedWhileRunningRunsNext()
    {
        QStringList log;
        auto* first = new ProbeAction(&log, "first");
        auto* second = new ProbeAction(&log, "second");
        second->setObjectName("second");
        first->followUp = second;
        auto* third = new ProbeAction(&log, "third");
        // Queued behind the first: the one added while the first runs comes after it.
        QMetaObject::invokeMethod(m_queue, "addAction", Qt::QueuedConnection, Q_ARG(DeviceAction*, first));
        QMetaObject::invokeMethod(m_queue, "addAction", Qt::QueuedConnection, Q_ARG(DeviceAction*, third));
        QTRY_COMPARE(log.size(), 4);
        // Adding runs the queue at once, inside the running action.
        QCOMPARE(log, (QStringList {"run first", "run second", "added second", "run third"}));
    }

    void processedActionsAreDeleted()
    {
        QStringList log;
        QPointer<DeviceAction> a = new ProbeAction(&log, "a");
        QPointer<DeviceAction> b = new ProbeAction(&log, "b", DeviceAction::IgnoredType);
        m_queue->addAction(a);
        m_queue->addAction(b);
        QCOMPARE(log, (QStringList {"run a", "ignore b"}));
        // Not deleted while the current pass of the event loop may still use them.
        QVERIFY(a && b);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!a);
        QVERIFY(!b);
    }

    void queuedAddRunsOnNextPass()
    {
        QStringList log;
        DeviceAction* a = new ProbeAction(&log, "queued");
        QVERIFY(QMetaObject::invokeMethod(m_queue, "addAction", Qt::QueuedConnection, Q_ARG(DeviceAction*, a)));
        QVERIFY(log.isEmpty());
        QTRY_COMPARE(log, QStringList {"run queued"});
    }

    // Three logins reach three hosts in the order they were added, one login command each.
    void loginsReachTheirHostsInOrder()
    {
        CommandServer server;
        QVERIFY(server.listen(QHostAddress::AnyIPv4));
        m_manager->setCommandPort(server.serverPort());
        m_queue->addAction(new LoginAction(qMakePair(QString("127.0.0.3"), QString("three"))));
        m_queue->addAction(new LoginAction(qMakePair(QString("127.0.0.2"), QString("two"))));
        m_queue->addAction(new LoginAction(qMakePair(QString("127.0.0.4"), QString("four"))));
        QTRY_COMPARE(server.order, (QStringList {"127.0.0.3", "127.0.0.2", "127.0.0.4"}));
        const auto login = [](const char* password) {
            return QByteArray(1, 0x01) + QCryptographicHash::hash(password, QCryptographicHash::Md5).toHex()
                + QByteArray::fromHex("0018");
        };
        QCOMPARE(server.received.value("127.0.0.3"), login("three"));
        QCOMPARE(server.received.value("127.0.0.2"), login("two"));
        QCOMPARE(server.received.value("127.0.0.4"), login("four"));
    }

    void passwordChangeReachesItsHost()
    {
        CommandServer server;
        QVERIFY(server.listen(QHostAddress::AnyIPv4));
        m_manager->setCommandPort(server.serverPort());
        m_queue->addAction(
            new ChangePasswordAction(std::make_tuple(QString("127.0.0.5"), QString("old"), QString("new"))));
        QTRY_COMPARE(server.received.value("127.0.0.5").size(), 65);
        QCOMPARE(server.received.value("127.0.0.5"),
            QByteArray(1, 0x06) + QCryptographicHash::hash("old", QCryptographicHash::Md5).toHex()
                + QCryptographicHash::hash("new", QCryptographicHash::Md5).toHex());
    }

    // A device deleted (by a new search) between the action's creation and its turn: the action is
    // given up, not run, and its transfer ends as failed for that player.
    void vanishedDeviceIsIgnored_data()
    {
        QTest::addColumn<bool>("background");
        QTest::newRow("upload") << false;
        QTest::newRow("background") << true;
    }
    void vanishedDeviceIsIgnored()
    {
        QFETCH(bool, background);
        QSignalSpy finished(m_manager, &ConnectionManager::transferFinished);
        QSignalSpy sent(m_manager, &ConnectionManager::fileSent);
        auto* device = new Device("Gone", "Gone", "SN000077", "127.0.0.9");
        device->backgroundFiles()->setPath("/nonexistent/background.jpg");
        DeviceAction* action
            = background ? static_cast<DeviceAction*>(new SendBackgroundAction(device)) : new SendAction(device);
        QVERIFY(!action->isIgnored());
        delete device;
        QVERIFY(action->isIgnored());
        m_queue->addAction(action); // would crash on the deleted record if it ran
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(finished[0][0].toString(), QString("SN000077"));
        QCOMPARE(finished[0][1].toBool(), false);
        QVERIFY(!finished[0][2].toString().isEmpty());
        QTest::qWait(50);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(sent.size(), 0); // nothing was uploaded
    }

    // Control packets go only to the devices still present when the action runs.
    void controlSkipsDeletedDevices()
    {
        QUdpSocket receiver;
        QVERIFY(receiver.bind(QHostAddress("127.0.0.1"), 0));
        auto* kept = new Device("Kept", "Kept", "SN000001", "127.0.0.1");
        kept->setUdpControlPort(receiver.localPort());
        auto* gone = new Device("Gone", "Gone", "SN000002", "127.0.0.1");
        gone->setUdpControlPort(receiver.localPort());
        auto* action = new ControlDeviceAction({gone, kept}, QByteArray::fromHex("7279353132010203"));
        delete gone;
        m_queue->addAction(action);
        QTRY_VERIFY(receiver.hasPendingDatagrams());
        QCOMPARE(receiver.receiveDatagram().data(), QByteArray::fromHex("7279353132010203"));
        QTest::qWait(100);
        QVERIFY(!receiver.hasPendingDatagrams());
        delete kept;
    }
};

QTEST_GUILESS_MAIN(TestDeviceActionQueue)
#include "tst_deviceactionqueue.moc"
