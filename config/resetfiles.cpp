/*
 * Builds the JSON text of a reset file and writes it enciphered to the root folder of a medium.
 * plainContent turns a kind into flags, and create enciphers that text through FileCrypt, then
 * writes, flushes and closes the file. On any failure create removes the partial file and keeps
 * the error text for errorString().
 */
#include "resetfiles.h"
#include "filecrypt.h"
#include "logging.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

ResetFiles::ResetFiles(QObject* parent)
    : QObject(parent)
    , m_fileCrypt(new FileCrypt(this))
{
}

QString ResetFiles::fileName()
{
    return QStringLiteral(".__ry512__reset");
}

QByteArray ResetFiles::plainContent(int kind)
{
    QJsonObject object;
    // Factory (2) passes both tests and yields network and password both true; a kind outside the
    // enum yields an empty object.
    if (kind == Network || kind == Factory)
        object.insert(QStringLiteral("network"), true);
    if (kind == Password || kind == Factory)
        object.insert(QStringLiteral("password"), true);
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

bool ResetFiles::create(int kind, const QString& rootPath)
{
    // Without a medium the path would fall to the system's root folder.
    if (rootPath.isEmpty()) {
        m_errorText = tr("No storage");
        return false;
    }
    const QString path = QStringLiteral("%1/%2").arg(rootPath, fileName());
    QFile file(path);
    // Truncate keeps the tail of an older, longer reset file from surviving under the new content.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        m_errorText = file.errorString();
        qCWarning(lcStorage) << "Cannot open:" << path << m_errorText;
        return false;
    }

    const QByteArray cipher = m_fileCrypt->encrypt(plainContent(kind));
    // A short write counts as failure; flush pushes buffered bytes out so their error shows up
    // before close.
    bool ok = file.write(cipher) == cipher.size() && file.flush();
    if (ok) {
        file.close();
        // Closing can still fail while the last bytes reach the medium, so the error is read after
        // it.
        ok = file.error() == QFileDevice::NoError;
    }
    if (!ok) {
        // A short reset file would only be garbage to the player: do not leave one behind.
        m_errorText = file.errorString();
        qCWarning(lcStorage) << "Cannot write:" << path << m_errorText;
        file.close();
        file.remove();
        return false;
    }
    // Clears the text of an earlier failure so errorString() describes this call.
    m_errorText.clear();
    return true;
}
