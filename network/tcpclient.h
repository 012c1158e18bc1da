#pragma once

#include <QAbstractSocket>
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QQueue>
#include <QString>
#include <QTimer>
#include <QVector>
#include <cstdint>

class QTcpSocket;

// The one command connection to a player (TCP port 50000). Commands are kept in order with the host
// each is meant for; the connection moves to the next host only once everything for the previous
// one was written and answered, or its connection failed, so no command lands on the wrong player
// and no answer is cut off.
// Replies are framed by class and status: split and joined TCP segments are both handled.
class TcpClient : public QObject {
    Q_OBJECT
public:
    static constexpr quint16 CommandPort = 50000;
    static constexpr int ConnectTimeoutMs = 5000;
    // A player answers at once; one that stays silent this long is treated as gone.
    static constexpr int ReplyTimeoutMs = 15000;
    // No player message comes near this; anything announcing more is not trusted.
    static constexpr int MaxMessageSize = 1 << 20;

    explicit TcpClient(QObject* parent = nullptr);

    // How far the checking of a partly received message got, so that the next read goes on from
    // there instead of from its first byte.
    struct Scan {
        qint64 pos = 0; // bytes of the message checked
        qint64 entry = 0; // file list entries checked
    };

    // Length of the first message in `buffer`: > 0 when complete, 0 when more bytes are needed,
    // -1 when it cannot be a player message (unknown class, counts that cannot fit).
    // With `scan`, checking resumes where the previous call for the same message stopped.
    static int messageLength(const QByteArray& buffer, Scan* scan = nullptr);
    // What the user reads when a player falls silent, here and at the end of a transfer.
    static QString noAnswerText() { return tr("The device did not answer"); }

    // Takes received bytes: every complete message is handled in order, the rest is kept.
    void handleBytes(const QByteArray& bytes);

    QString currentHost() const { return m_currentHost; }
    // Answers still due on the present connection.
    bool awaitingReply() const { return m_awaiting > 0; }

    // Other than the players' command port: tests only.
    void setPort(quint16 port) { m_port = port; }
    void setConnectTimeout(int ms);
    void setReplyTimeout(int ms);

public slots:
    // Following sendDatagram calls go to `host`. Always true; the connection is made in the background.
    bool connectToHost(QString host);
    void disconnectFromHost();
    void sendDatagram(QByteArray datagram);

signals:
    void startSearchDevice();
    void loginSucceeded(bool succeedded, QByteArray sn);
    void networkConfigurationReceived(
        QByteArray sn, QByteArray ip, QByteArray gw, uint8_t mask, bool dhcp, uint16_t port);
    void filesListReceived(QByteArray sn, QVector<QByteArray> files);
    void fileSent(bool ok);
    // The connection to `host` could not be made, broke or fell silent before its answers came;
    // its commands are lost.
    void connectionFailed(QString host);
    // The player at `host` answered that this tool is not logged in (class 0x01, status 0x0C).
    void unauthorized(QString host);
    // Every byte of a command with this first byte went out to `host`.
    void messageWritten(QString host, quint8 code);
    // A message for the user; the layer above shows it.
    void notification(bool error, QString title, QString text);

private slots:
    void onReadyRead();

private:
    struct Pending {
        QString host; // empty: disconnect
        QByteArray message; // empty: only connect
    };

    void schedulePump();
    void pump();
    bool previousDone() const;
    void switchTo(const QString& host);
    void closeSocket();
    void write(const QByteArray& message);
    void onError(QAbstractSocket::SocketError error);
    void onDisconnected();
    void fail(const QString& reason);

    // Messages by class (first byte); results (class 0x03) by status.
    struct MessageClass;
    using ResultHandler = void (TcpClient::*)(const QByteArray& sn, const QByteArray& message);
    static const MessageClass* messageClass(quint8 code);
    static int refusalLength(const QByteArray& buffer, Scan* scan);
    static int networkConfigurationLength(const QByteArray& buffer, Scan* scan);
    static int resultLength(const QByteArray& buffer, Scan* scan);
    static int fileListLength(const QByteArray& buffer, Scan* scan);
    static ResultHandler resultHandler(quint8 status);

    void handleMessage(const QByteArray& message);
    void handleRefusal(const QByteArray& message);
    void handleNetworkConfiguration(const QByteArray& message);
    void handleResult(const QByteArray& message);
    void onLoginAccepted(const QByteArray& sn, const QByteArray& message);
    void onLoginRefused(const QByteArray& sn, const QByteArray& message);
    void onNetworkApplied(const QByteArray& sn, const QByteArray& message);
    void onPasswordChanged(const QByteArray& sn, const QByteArray& message);
    void onPasswordRefused(const QByteArray& sn, const QByteArray& message);
    void onRebootAccepted(const QByteArray& sn, const QByteArray& message);
    void onFileList(const QByteArray& sn, const QByteArray& message);
    void onFilesAccepted(const QByteArray& sn, const QByteArray& message);
    void onFilesRejected(const QByteArray& sn, const QByteArray& message);
    void notify(bool error, const QString& title, const QString& text);
    void onBytesWritten();

    QTcpSocket* m_socket;
    QString m_currentHost;
    QString m_target;
    QQueue<Pending> m_queue;
    QByteArray m_buffer;
    Scan m_scan; // of the partly received message at the start of m_buffer
    QVector<quint8> m_unconfirmed; // codes of commands whose bytes are still in the socket
    QTimer* m_connectTimer;
    QTimer* m_replyTimer;
    quint16 m_port = CommandPort;
    int m_awaiting = 0; // replies still due on this connection
    bool m_closing = false;
    bool m_pumping = false;
    bool m_pumpScheduled = false;
};
