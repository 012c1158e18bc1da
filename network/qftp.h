/*
 * Declares a client whose public methods each queue one command and return its id. The matching
 * commandStarted and commandFinished signals carry that id, and done follows once the queue is
 * empty. The protocol interpreter m_pi owns the control exchange and its data channel. QFtp only
 * orders the commands and turns their results into Error values and errorString texts, while the
 * reading methods reach through to the data channel's buffer.
 */
#pragma once

#include "qftppi.h"
#include "qurlinfo.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class QIODevice;

// Asynchronous FTP client: commands are queued, run one after the other and reported by signals.
class QFtp : public QObject {
    Q_OBJECT
public:
    enum State { Unconnected, HostLookup, Connecting, Connected, LoggedIn, Closing };
    Q_ENUM(State)
    enum Error { NoError, UnknownError, HostNotFound, ConnectionRefused, NotConnected };
    Q_ENUM(Error)
    enum Command {
        None,
        SetTransferMode,
        SetProxy,
        ConnectToHost,
        Login,
        Close,
        List,
        Cd,
        Get,
        Put,
        Remove,
        Mkdir,
        Rmdir,
        Rename,
        RawCommand
    };
    Q_ENUM(Command)
    enum TransferType { Binary, Ascii };
    enum TransferMode { Active, Passive };

    explicit QFtp(QObject* parent = nullptr);
    ~QFtp() override;

    int connectToHost(const QString& host, quint16 port = 21);
    int login(const QString& user = QString(), const QString& password = QString());
    int close();
    int list(const QString& dir = QString());
    int get(const QString& file, QIODevice* dev = nullptr, TransferType type = Binary);
    int put(const QByteArray& data, const QString& file, TransferType type = Binary);
    int put(QIODevice* dev, const QString& file, TransferType type = Binary);

    int currentId() const;
    Command currentCommand() const;
    State state() const { return m_state; }
    Error error() const { return m_error; }
    QString errorString() const { return m_errorString; }
    qint64 bytesAvailable() const;
    QByteArray readAll();

    // Longest silence of the server while a reply or data is awaited.
    void setTimeout(int msecs) { m_pi.setTimeout(msecs); }
    int timeout() const { return m_pi.timeout(); }

public slots:
    void abort();

signals:
    void stateChanged(int state);
    void listInfo(const QUrlInfo& info);
    void readyRead();
    void dataTransferProgress(qint64 done, qint64 total);
    void rawCommandReply(int replyCode, const QString& detail);
    void commandStarted(int id);
    // An error of true also means every command queued after this one was dropped.
    void commandFinished(int id, bool error);
    void done(bool error);

private slots:
    void _q_startNextCommand();
    void _q_piFinished(const QString& text);
    void _q_piError(int code, const QString& text);
    void _q_piConnectState(int state);
    void _q_piFtpReply(int code, const QString& text);

private:
    // The device is a QPointer, so a device deleted while its command waits is seen as null. A Put
    // then fails, and a Get buffers its data instead.
    struct PendingCommand {
        int id = 0;
        Command kind = None;
        QStringList lines;
        QString host;
        quint16 port = 0;
        QPointer<QIODevice> device;
        QByteArray data;
        // Marks a put from a byte array, even an empty one, so it is not taken for a device put.
        bool hasData = false;
    };

    int addCommand(PendingCommand cmd);
    static QString typeLine(TransferType type);

    QFtpPI m_pi;
    // The head is either the running command or the next one to run; m_running tells which.
    QList<PendingCommand> m_pending;
    bool m_running = false;
    State m_state = Unconnected;
    Error m_error = NoError;
    QString m_errorString;
    QString m_host;
    quint16 m_port = 21;
};
