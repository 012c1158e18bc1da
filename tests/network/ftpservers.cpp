/*
 * Starts a real FTP server as a child process for one test and provides what a client needs to
 * reach it. It also offers helpers that write and hash test files and move them with QFtp. start
 * records the kind and address, then takes one of two paths. For pyftpdlib it writes a Python
 * script into the temporary directory and reads the port the script prints. For vsftpd, which
 * needs root, it writes a configuration and a private passwd file, runs the server under unshare
 * in its own mount namespace, and waits for its greeting. Both paths fill the fields that the
 * accessors return: port, account, store directory and remote prefix. stop, which the destructor
 * also runs, ends the process, and roundTripWithQFtp uses the accessors to upload a list of files
 * and then download it.
 */
#include "ftpservers.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <unistd.h>

namespace {
// Binds port 0 so the system picks a free port, and prints it as one line "PORT n" before serving;
// startPy reads that line to learn the port. The host, home directory, user and password arrive as
// the four arguments after the script path.
const char pyServer[] = R"(import logging, sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer
logging.basicConfig(level=logging.ERROR)
host, home, user, password = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4]
authorizer = DummyAuthorizer()
authorizer.add_user(user, password, home, perm="elradfmwMT")
handler = FTPHandler
handler.authorizer = authorizer
server = FTPServer((host, 0), handler)
print("PORT", server.socket.getsockname()[1], flush=True)
server.serve_forever()
)";
}

// Runs stop so the server never outlives the object that started it.
FtpServerProcess::~FtpServerProcess()
{
    stop();
}

// Asks the server to terminate and waits up to 3 s, then kills it and waits up to 3 s more; it
// returns at once when nothing runs, so calling it twice does no harm.
void FtpServerProcess::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(3000)) {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
}

// Kind and address are stored before the directory check, so kind() and name() report the
// requested server even when starting fails. why is written on every failure and must not be null.
bool FtpServerProcess::start(Kind kind, const QString& address, QString* why)
{
    m_kind = kind;
    m_address = address;
    if (!m_dir.isValid()) {
        *why = QStringLiteral("no temporary directory");
        return false;
    }
    // Only PyFtpdLib goes to the Python server; any other kind goes to vsftpd.
    return kind == PyFtpdLib ? startPy(why) : startVsftpd(why);
}

bool FtpServerProcess::startPy(QString* why)
{
    const QString script = m_dir.filePath(QStringLiteral("server.py"));
    QFile f(script);
    if (!f.open(QIODevice::WriteOnly) || f.write(pyServer) < 0) {
        *why = QStringLiteral("cannot write the server script");
        return false;
    }
    f.close();
    // The account's home is the store directory itself, so remote names land there with no prefix,
    // which is why remotePrefix is cleared below.
    m_storeDir = m_dir.filePath(QStringLiteral("home"));
    QDir().mkpath(m_storeDir);
    m_user = QStringLiteral("ry512");
    // Taken from m_pyPassword, so setPyFtpdLibPassword must be called before start to affect this
    // server.
    m_password = m_pyPassword;
    m_remotePrefix.clear();
    // The distribution's interpreter carries the distribution's pyftpdlib.
    const QString python = QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                             : QStringLiteral("python3");
    // Separate channels keep stderr out of the stdout that carries the port line, and leave stderr
    // for the error text below.
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start(python, {script, m_address, m_storeDir, m_user, m_password});
    if (!m_process.waitForStarted(5000)) {
        *why = QStringLiteral("python3 does not start");
        return false;
    }
    QByteArray out;
    QDeadlineTimer deadline(15000);
    // Reads stdout until a full line arrives, the process exits, or 15 s pass, whichever comes
    // first.
    while (!out.contains('\n') && !deadline.hasExpired()) {
        if (m_process.state() == QProcess::NotRunning)
            break;
        // remainingTime can reach 0; the floor of 1 ms keeps each wait short and positive.
        m_process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
        out += m_process.readAllStandardOutput();
    }
    // Anything but a leading "PORT " line, including an empty read after the script died, counts
    // as a failure and the process is stopped.
    if (!out.startsWith("PORT ")) {
        *why = QStringLiteral("pyftpdlib did not start: ") + QString::fromLocal8Bit(m_process.readAllStandardError());
        stop();
        return false;
    }
    // For the output "PORT 2121\n", mid(5) gives "2121\n", which is trimmed and parsed to 2121;
    // text that does not parse gives 0, and start then reports false.
    m_port = quint16(out.mid(5).trimmed().toUInt());
    return m_port != 0;
}

bool FtpServerProcess::startVsftpd(QString* why)
{
    // Root is needed for the chown to another uid, for unshare --mount and for the bind mount
    // below.
    if (geteuid() != 0) {
        *why = QStringLiteral("vsftpd needs root here");
        return false;
    }
    if (!QFile::exists(QStringLiteral("/usr/sbin/vsftpd"))) {
        *why = QStringLiteral("vsftpd is not installed");
        return false;
    }
    {
        // Listens on port 0 to learn a free port on the address; the probe closes at the end of
        // this block, so vsftpd can bind the same port.
        QTcpServer probe;
        if (!probe.listen(QHostAddress(m_address), 0)) {
            *why = QStringLiteral("no free port");
            return false;
        }
        m_port = probe.serverPort();
    }
    const QString root = m_dir.filePath(QStringLiteral("root"));
    const QString empty = m_dir.filePath(QStringLiteral("empty"));
    // Uploads land in pub under the anonymous root, which is why remotePrefix is "pub/" for this
    // kind.
    m_storeDir = root + QStringLiteral("/pub");
    QDir().mkpath(m_storeDir);
    QDir().mkpath(empty);
    // The anonymous user (nobody) must reach the tree and write only into pub.
    QFile::setPermissions(m_dir.path(),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther
            | QFileDevice::ExeOther | QFileDevice::ReadGroup | QFileDevice::ExeGroup);
    // Gives pub to uid and gid 65534, the ids that the passwd line below gives the server's
    // anonymous account, so that account can write there.
    if (chown(QFile::encodeName(m_storeDir).constData(), 65534, 65534) != 0) {
        *why = QStringLiteral("cannot hand the upload directory to nobody");
        return false;
    }
    // The address family decides which of listen and listen_ipv6 is YES and which key carries the
    // address; for "::1" the result is listen=NO, listen_ipv6=YES and listen_address6=::1.
    const bool v6 = QHostAddress(m_address).protocol() == QAbstractSocket::IPv6Protocol;
    QString conf;
    conf += QStringLiteral("listen=%1\nlisten_ipv6=%2\n").arg(v6 ? "NO" : "YES", v6 ? "YES" : "NO");
    conf += (v6 ? QStringLiteral("listen_address6=") : QStringLiteral("listen_address=")) + m_address + "\n";
    conf += QStringLiteral("listen_port=%1\n").arg(m_port);
    conf += QStringLiteral(
        "background=NO\nanonymous_enable=YES\nlocal_enable=NO\nwrite_enable=YES\nanon_upload_enable=YES\n"
        "anon_other_write_enable=YES\nanon_mkdir_write_enable=NO\nanon_umask=022\nno_anon_password=YES\n"
        "ftp_username=rydeckftp\nseccomp_sandbox=NO\nisolate=NO\nisolate_network=NO\nxferlog_enable=NO\n"
        "pasv_enable=YES\nuse_localtime=NO\nconnect_from_port_20=NO\nutf8_filesystem=YES\n"
        "max_clients=50\nmax_per_ip=50\n");
    // anon_root is the tree whose pub holds uploads, secure_chroot_dir is the empty directory, and
    // the log stays inside the temporary directory.
    conf += QStringLiteral("anon_root=%1\nsecure_chroot_dir=%2\nvsftpd_log_file=%3\n")
                .arg(root, empty, m_dir.filePath(QStringLiteral("vsftpd.log")));
    const QString confPath = m_dir.filePath(QStringLiteral("vsftpd.conf"));
    QFile f(confPath);
    if (!f.open(QIODevice::WriteOnly) || f.write(conf.toUtf8()) < 0) {
        *why = QStringLiteral("cannot write the configuration");
        return false;
    }
    f.close();
    // The anonymous user's home must exist, and which account a machine has (nobody's home is
    // /nonexistent on Debian) is not ours to rely on: vsftpd runs in a private mount namespace
    // that sees a passwd file of this server's own, with an account whose home is the tree above.
    QFile systemPasswd(QStringLiteral("/etc/passwd"));
    if (!systemPasswd.open(QIODevice::ReadOnly)) {
        *why = QStringLiteral("cannot read /etc/passwd");
        return false;
    }
    QByteArray passwd;
    // Copies the system passwd without blank lines and without any earlier rydeckftp entry, so the
    // line appended next is the only one for that name.
    for (const QByteArray& line : systemPasswd.readAll().split('\n')) {
        if (!line.isEmpty() && !line.startsWith("rydeckftp:"))
            passwd += line + '\n';
    }
    // The account that ftp_username names in the configuration, with uid and gid 65534, its home
    // at root and a nologin shell.
    passwd += "rydeckftp:x:65534:65534:Rydeck test FTP:" + QFile::encodeName(root) + ":/usr/sbin/nologin\n";
    const QString passwdPath = m_dir.filePath(QStringLiteral("passwd"));
    QFile p(passwdPath);
    // A short write counts as a failure, not only an error return.
    if (!p.open(QIODevice::WriteOnly) || p.write(passwd) != passwd.size()) {
        *why = QStringLiteral("cannot write the server's passwd file");
        return false;
    }
    p.close();
    // Mode 0644: readable by everyone, writable only by the owner.
    QFile::setPermissions(
        passwdPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    if (!QFile::exists(QStringLiteral("/usr/bin/unshare"))) {
        *why = QStringLiteral("unshare (util-linux) is not installed");
        return false;
    }
    m_user = QStringLiteral("anonymous");
    m_password = QStringLiteral("test@");
    m_remotePrefix = QStringLiteral("pub/");
    // Merged channels let readAll below return stdout and stderr together. In the sh -c command,
    // the word vsftpd becomes $0, so $1 is the passwd copy bound over /etc/passwd and $2 is the
    // configuration.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    // exec keeps the server's pid, so stopping the process stops vsftpd itself.
    m_process.start(QStringLiteral("/usr/bin/unshare"),
        {QStringLiteral("--mount"), QStringLiteral("--propagation"), QStringLiteral("private"),
            QStringLiteral("/bin/sh"), QStringLiteral("-c"),
            QStringLiteral("mount --bind \"$1\" /etc/passwd && exec /usr/sbin/vsftpd \"$2\""), QStringLiteral("vsftpd"),
            passwdPath, confPath});
    // A started process is not enough; waitForPort must also see the server's greeting on the
    // chosen port.
    if (!m_process.waitForStarted(5000) || !waitForPort(5000)) {
        *why = QStringLiteral("vsftpd did not start: ") + QString::fromLocal8Bit(m_process.readAll());
        stop();
        return false;
    }
    return true;
}

// True only when a greeting starting with 220 arrives. It is false when the deadline passes, when
// the process exits, or when the first reply is anything else.
bool FtpServerProcess::waitForPort(int msecs)
{
    QDeadlineTimer deadline(msecs);
    while (!deadline.hasExpired()) {
        if (m_process.state() == QProcess::NotRunning)
            return false;
        // A fresh socket each round: 500 ms to connect, then 2 s for the greeting.
        QTcpSocket probe;
        probe.connectToHost(QHostAddress(m_address), m_port);
        if (probe.waitForConnected(500) && probe.waitForReadyRead(2000))
            return probe.readAll().startsWith("220");
        // A 50 ms pause between attempts that returns early if the server exits, which the next
        // round then reports.
        m_process.waitForFinished(50); // the server is still coming up
    }
    return false;
}

#include "qftp.h"
#include "qftppi.h"

#include <QCryptographicHash>
#include <QSignalSpy>
#include <memory>
#include <vector>

namespace FtpTestFiles {

// The output depends only on seed and n, so two files with the same seed share their leading
// bytes. It returns false when the file cannot be opened or a block is written short.
bool writePattern(const QString& path, qint64 n, int seed)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // xorshift32 state; each step of the inner loop advances it once and spreads its four bytes
    // low byte first.
    quint32 x = 2463534242u + quint32(seed);
    QByteArray block(1 << 20, Qt::Uninitialized);
    while (n > 0) {
        // Blocks are 1 MiB; only the last one may be shorter.
        const int len = int(qMin<qint64>(n, block.size()));
        for (int i = 0; i < len; i += 4) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            // Stops at len, so a 6-byte block takes all four bytes of the first word and the low
            // two of the second.
            for (int k = 0; k < 4 && i + k < len; ++k)
                block[i + k] = char(x >> (8 * k));
        }
        if (f.write(block.constData(), len) != len)
            return false;
        n -= len;
    }
    return true;
}

// Hex SHA-256 read through the device; a file that cannot be opened gives the marker text instead
// of a hash.
QByteArray digest(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(&f);
    return h.result().toHex();
}

// Queues connect, login and one put per name. QFtp emits done once its queue is empty, carrying
// true on error. The first done therefore covers the whole upload and the second, at index 1, the
// downloads. why must not be null.
bool roundTripWithQFtp(const FtpServerProcess& server, const QStringList& names, const QString& localDir,
    const QString& downloadDir, QString* why, QList<int>* replyCodes)
{
    QFtp ftp;
    QSignalSpy done(&ftp, &QFtp::done);
    // When requested, every raw reply code from the protocol interpreter child is appended in
    // arrival order.
    if (replyCodes) {
        QObject::connect(ftp.findChild<QFtpPI*>(), &QFtpPI::rawFtpReply,
            [replyCodes](int code, const QString&) { replyCodes->append(code); });
    }
    // Keeps the QFile objects alive until their commands have run, since QFtp is handed only raw
    // pointers.
    std::vector<std::unique_ptr<QFile>> files;
    ftp.connectToHost(server.address(), server.port());
    ftp.login(server.user(), server.password());
    for (const QString& n : names) {
        files.push_back(std::make_unique<QFile>(localDir + QLatin1Char('/') + n));
        // The remote name is the server's prefix plus the name, e.g. "pub/a.bin" on vsftpd and
        // "a.bin" on pyftpdlib.
        ftp.put(files.back().get(), server.remotePrefix() + n);
    }
    // Waits up to 5 minutes; on a timeout or an error, QFtp's error text becomes the reason.
    if (!done.wait(300000) || done.first().at(0).toBool()) {
        *why = QStringLiteral("upload: ") + ftp.errorString();
        return false;
    }
    // The upload has finished, so its files can be closed and freed.
    files.clear();
    for (const QString& n : names) {
        files.push_back(std::make_unique<QFile>(downloadDir + QLatin1Char('/') + n));
        // Stops at the first download target that cannot be created.
        if (!files.back()->open(QIODevice::WriteOnly)) {
            *why = QStringLiteral("cannot create ") + files.back()->fileName();
            return false;
        }
        ftp.get(server.remotePrefix() + n, files.back().get());
    }
    // done.at(1) is the second emission, the one that closes the downloads.
    if (!done.wait(300000) || done.at(1).at(0).toBool()) {
        *why = QStringLiteral("download: ") + ftp.errorString();
        return false;
    }
    return true;
}

} // namespace FtpTestFiles
