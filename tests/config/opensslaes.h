#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStandardPaths>

// OpenSSL as the independent AES oracle: raw AES-128-ECB of data whose length is a multiple of 16.
namespace OpenSslAes {

inline bool available()
{
    return !QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty();
}

inline QByteArray run(const QByteArray& data, const QByteArray& key, bool decrypt, bool* ok)
{
    QProcess p;
    QStringList args {QStringLiteral("enc"), QStringLiteral("-aes-128-ecb"), QStringLiteral("-nopad"),
        QStringLiteral("-K"), QString::fromLatin1(key.toHex())};
    if (decrypt)
        args << QStringLiteral("-d");
    p.start(QStringLiteral("openssl"), args);
    p.write(data);
    p.closeWriteChannel();
    *ok = p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return p.readAllStandardOutput();
}

} // namespace OpenSslAes
