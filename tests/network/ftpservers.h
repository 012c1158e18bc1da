#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A real FTP server from the distribution, started on loopback for one test.
class FtpServerProcess {
public:
    enum Kind { PyFtpdLib, Vsftpd };

    FtpServerProcess() = default;
    ~FtpServerProcess();
    FtpServerProcess(const FtpServerProcess&) = delete;
    FtpServerProcess& operator=(const FtpServerProcess&) = delete;

    // Starts the server on address; false with a reason when it cannot run here.
    bool start(Kind kind, const QString& address, QString* why);
    void stop();

    Kind kind() const { return m_kind; }
    QString name() const { return m_kind == PyFtpdLib ? QStringLiteral("pyftpdlib") : QStringLiteral("vsftpd"); }
    QString address() const { return m_address; }
    quint16 port() const { return m_port; }
    // The account: pyftpdlib carries the players' own, vsftpd serves anonymously.
    QString user() const { return m_user; }
    QString password() const { return m_password; }
    // Where remote names land on disk, and the prefix that leads there from the login directory.
    QString storeDir() const { return m_storeDir; }
    QString remotePrefix() const { return m_remotePrefix; }

    // The players' account with another password, for a refused login.
    void setPyFtpdLibPassword(const QString& password) { m_pyPassword = password; }

private:
    bool startPy(QString* why);
    bool startVsftpd(QString* why);
    bool waitForPort(int msecs);

    Kind m_kind = PyFtpdLib;
    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_address;
    quint16 m_port = 0;
    QString m_user;
    QString m_password;
    QString m_pyPassword = QStringLiteral("t7qhw");
    QString m_storeDir;
    QString m_remotePrefix;
};

#include <QStringList>

namespace FtpTestFiles {
// Writes n pattern bytes to path in blocks.
bool writePattern(const QString& path, qint64 n, int seed);
// SHA-256 of a file, read in blocks.
QByteArray digest(const QString& path);
// Uploads names from localDir, then downloads them into downloadDir, with QFtp on the server's account.
bool roundTripWithQFtp(const FtpServerProcess& server, const QStringList& names, const QString& localDir,
    const QString& downloadDir, QString* why, QList<int>* replyCodes = nullptr);
} // namespace FtpTestFiles
