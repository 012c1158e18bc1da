/*
 * Declares an FTP protocol interpreter: a QObject that queues command strings, sends them over a
 * TCP control socket, reads the numbered replies and turns them into states, handler calls and
 * signals. Reply codes select a member-function handler and refused commands a refusal handler,
 * while flags record what the current command still waits for, such as the data connection opening
 * or closing or an abort finishing. It owns a QFtpDTP for the data connection, which reports back
 * through touch() and dtpFailed(), and a timer whose interval is the inactivity limit.
 */
#pragma once

#include "qftpdtp.h"

#include <QAbstractSocket>
#include <QObject>
#include <QStringList>
#include <QTimer>

class QTcpSocket;

// Protocol interpreter on the control connection.
class QFtpPI : public QObject {
    Q_OBJECT
public:
    enum State { Begin, Idle, Waiting, Success, Failure };
    enum AbortState { None, AbortStarted, WaitForAbortToFinish };

    explicit QFtpPI(QObject* parent = nullptr);

    void connectToHost(const QString& host, quint16 port);
    bool sendCommands(const QStringList& cmds);
    // Wraps the single command in a one-element list, so it goes through the same queueing and
    // returns the same result as sendCommands().
    bool sendCommand(const QString& cmd) { return sendCommands(QStringList(cmd)); }
    void clearPendingCommands();
    void abort();

    QString currentCommand() const { return m_currentCmd; }
    // Any abort state other than None counts, including the wait for the abort to finish.
    bool isAborting() const { return m_abortState != None; }
    bool isConnected() const;

    void setRawCommand(bool raw) { m_rawCommand = raw; }
    // Inactivity limit while a reply or data is awaited.
    void setTimeout(int msecs);
    // The limit is kept only as the timer's interval, so timeout() reads it back from there.
    int timeout() const { return m_timer.interval(); }

    // Called by the data-transfer process.
    void touch();
    void dtpFailed(const QString& text);

    QFtpDTP dtp;

signals:
    void connectState(int state);
    void finished(const QString& text);
    void error(int code, const QString& text);
    void rawFtpReply(int code, const QString& text);

private slots:
    void hostFound();
    void connected();
    void connectionClosed();
    void delayedCloseFinished();
    void readyRead();
    // Overloads the public error signal by parameter type, so a connection to either one needs the
    // exact signature.
    void error(QAbstractSocket::SocketError e);
    void dtpConnectState(int state);
    void inactivityTimeout();

private:
    // Reply handlers by code or class; false when the reply ended the command.
    using ReplyHandler = bool (QFtpPI::*)();
    // What is done instead when a command is refused.
    using RefusalHandler = void (QFtpPI::*)();

    void processReply();
    static State stateAfter(int code);
    static ReplyHandler replyHandler(int code);
    static RefusalHandler refusalHandler(const QString& command);
    bool holdUntilDataClosed(int code);
    bool consumedByAbort();
    void onGreeting(int code);
    bool onPassiveMode();
    bool onExtendedPassiveMode();
    bool onLoggedIn();
    bool onFileSize();
    bool onPreliminary();
    void onCompleted();
    void onRefused();
    void fallBackFromExtended();
    void onSizeUnknown();
    void onAllocationRefused();
    void replyTooLong(const QString& start);
    bool startNextCmd();
    void failCommand(int code, QString text);
    void dropConnection(int code, QString text);
    void resetCommandState();
    static QString decode(const QByteArray& line);

    QTcpSocket* m_socket;
    QTimer m_timer;
    QStringList m_pendingCommands;
    QString m_currentCmd;
    QString m_replyCode;
    QString m_replyText;
    QString m_lastReplyText;
    State m_state = Begin;
    AbortState m_abortState = None;
    bool m_inReply = false;
    bool m_busy = false;
    bool m_connecting = false;
    bool m_waitForDtpToClose = false;
    bool m_waitForDtpToConnect = false;
    bool m_rawCommand = false;
    bool m_transferConnectionExtended = true;
    bool m_binary = false; // the last TYPE sent was binary
};
