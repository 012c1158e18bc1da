#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QStringList>

class QTcpServer;
class QTcpSocket;

// An FTP server that follows a script, for behaviour real servers show only sometimes.
// Steps:
//   "<CMD"      wait for a command line starting with CMD
//   ">text"     send text and CRLF;  "=text" sends text as it is (\r\n written out in the script)
//   "raw:%xx"   send percent-encoded bytes
//   "pasv[ A]"  open a data listener and answer 227 with address A (default: the real one, comma form)
//   "pasv=T"    open a data listener and send T, with {p1} {p2} the bytes of its port
//   "epsv"      open a data listener and answer 229
//   "accept"    wait for the data connection
//   "data N"    send N pattern bytes on the data connection;  "data:text" sends text
//   "dclose"    close the data connection gracefully;  "dabort" resets it
//   "dread"     read the data connection until the client closes it (the upload)
//   "wait N"    pause N ms
//   "close"     close the control connection
// A script that ends leaves the connection open and silent.
class FakeFtpServer : public QObject {
    Q_OBJECT
public:
    explicit FakeFtpServer(
        const QStringList& script, const QHostAddress& address = QHostAddress::LocalHost, QObject* parent = nullptr);
    ~FakeFtpServer() override;

    bool isListening() const;
    quint16 port() const;
    QString host() const { return m_address.toString(); }
    // Commands received, in order, without line ends.
    QStringList commands() const { return m_commands; }
    QByteArray uploaded() const { return m_uploaded; }
    bool uploadClosed() const { return m_uploadClosed; }
    QString failure() const { return m_failure; }
    bool scriptDone() const { return m_pc >= m_script.size(); }
    int connections() const { return m_connections; }

    static QByteArray pattern(int n, int seed = 0);

private slots:
    void onNewConnection();
    void onControlReadyRead();
    void onNewDataConnection();
    void onDataReadyRead();
    void onDataDisconnected();
    void step();

private:
    void openDataListener();
    void fail(const QString& why);

    QStringList m_script;
    int m_pc = 0;
    QHostAddress m_address;
    QTcpServer* m_server;
    QTcpServer* m_dataServer = nullptr;
    QPointer<QTcpSocket> m_control;
    QPointer<QTcpSocket> m_data;
    QByteArray m_lineBuffer;
    QStringList m_unread;
    QStringList m_commands;
    QByteArray m_uploaded;
    bool m_uploadClosed = false;
    bool m_waitingData = false;
    bool m_running = false;
    int m_connections = 0;
    int m_dataBytesSent = 0;
    QString m_failure;
};
