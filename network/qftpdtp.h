#pragma once

#include "qurlinfo.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QPointer>

class QFtpPI;
class QIODevice;
class QTcpSocket;

// Data-transfer process: one data connection per transfer (passive mode).
class QFtpDTP : public QObject {
    Q_OBJECT
public:
    enum ConnectState { CsHostFound = 0, CsConnected = 1, CsClosed = 2, CsHostNotFound = 3, CsConnectionRefused = 4 };

    explicit QFtpDTP(QFtpPI* p, QObject* parent = nullptr);

    void setData(const QByteArray& data);
    void setDevice(QIODevice* dev);
    void clearSource();
    void setBytesTotal(qint64 bytes);
    qint64 bytesTotal() const { return m_bytesTotal; }
    qint64 bytesDone() const { return m_bytesDone; }

    void connectToHost(const QHostAddress& address, quint16 port);
    bool isConnected() const;
    bool isClosed() const;
    void startUpload();
    void abortConnection();

    qint64 bytesAvailable() const { return m_buffer.size(); }
    QByteArray readAll();
    void clearBuffer() { m_buffer.clear(); }

    bool hasError() const { return !m_error.isEmpty(); }
    QString errorMessage() const { return m_error; }
    void clearError() { m_error.clear(); }

    // No listing line of a working server comes near this; a longer one is no entry.
    static constexpr int MaxListLineLength = 8192;

    // Parses one line of a LIST reply; false when the line is no entry.
    static bool parseDir(const QByteArray& line, const QString& userName, QUrlInfo* info);

signals:
    void listInfo(const QUrlInfo& info);
    void readyRead();
    void dataTransferProgress(qint64 done, qint64 total);
    void connectState(int state);

private slots:
    void socketConnected();
    void socketReadyRead();
    void socketError(QAbstractSocket::SocketError error);
    void socketConnectionClosed();
    void socketBytesWritten(qint64 bytes);
    void setupSocket();
    void dataReadyRead();

private:
    void writeMore();
    bool sourceEndedShort();
    void finishUpload();
    void failLocal(const QString& text);
    void takeListLines(bool atEnd);
    void listLine(const QByteArray& line);

    QFtpPI* m_pi;
    QTcpSocket* m_socket = nullptr;
    QPointer<QIODevice> m_device;
    QByteArray m_data;
    bool m_hasData = false;
    QByteArray m_buffer;
    // Listing bytes not yet split into lines; the first m_scanned of them hold no line end.
    QByteArray m_lineBuffer;
    int m_scanned = 0;
    bool m_skippingLine = false;
    QByteArray m_readBuffer;
    QByteArray m_uploadChunk;
    qint64 m_bytesDone = 0;
    qint64 m_bytesTotal = 0;
    bool m_uploading = false;
    bool m_sourceDone = false;
    bool m_sequentialFinished = false;
    // Size of a local file when its upload began; ending before it is a failure.
    qint64 m_sourceSize = -1;
    QString m_error;
};
