#pragma once

#include "qurlinfo.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QVector>

class QFtp;

// Moves whole sets of files between the tool and one player over FTP.
class FtpClient : public QObject {
    Q_OBJECT
public:
    explicit FtpClient(QObject* parent = nullptr);
    ~FtpClient() override;

    // The players listen on 21; tests point the client at their own servers.
    void setPort(quint16 port) { m_ftpPort = port; }
    quint16 port() const { return m_ftpPort; }
    void setTimeout(int msecs) { m_timeoutMsecs = msecs; }

public slots:
    void getFiles(QString url, QVector<QByteArray> fileNames, QString path);
    void sendFiles(QString url, QVector<QString> fileNames);
    void sendFile(QString url, QString path);
    // Gives the running set up without reporting it.
    void abort();

signals:
    void transferProgress(double remainChunks);
    void filesDownloaded(bool ok, QString path);
    void filesUploaded(bool ok, QString hostAddr);
    // Why the running set failed; comes just before its filesUploaded/filesDownloaded(false).
    void transferFailed(QString reason);
    // Bytes of the whole set moved so far. The total of an upload is exact; a download's is
    // estimated from the files seen so far until its last file has started.
    void bytesTransferred(qint64 done, qint64 total);

private slots:
    void onReadyRead();
    void onListInfoGotten(QUrlInfo info);
    void onTransferProgress(qint64 done, qint64 total);
    void onCommandFinished(int id, bool error);
    void proceedDownloadFile();
    void proceedUploadFile();

private:
    enum Direction { NoDirection, Download, Upload };

    void connectFtp(const QString& url);
    void dropFtp();
    void failSet(const QString& reason);
    // Closes the set's file (removing a download cut short) and forgets what was still to transfer.
    void discardSet();
    static bool acceptableName(const QString& name);
    void startSetBytes(qint64 total);
    qint64 setTotalBytes() const;

    QFtp* m_ftp = nullptr;
    int m_fileCount = 0;
    QString m_host;
    QString m_downloadDir;
    QList<QPair<QString, QString>> m_transferQueue;
    QFile m_file;
    quint16 m_ftpPort = 21;
    int m_timeoutMsecs = 30000;
    Direction m_direction = NoDirection;
    int m_transferId = -1;
    bool m_setActive = false;
    qint64 m_uploadTotal = 0; // sizes of every file of an upload set
    qint64 m_finishedBytes = 0; // files of the set that are complete
    qint64 m_fileDone = 0; // of the file under way
    qint64 m_fileTotal = 0;
    int m_filesStarted = 0;
};
