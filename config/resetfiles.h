#pragma once

#include <QObject>
#include <QString>

class FileCrypt;

// Writes the enciphered reset file with which a player resets its network settings, its password or both.
class ResetFiles : public QObject {
    Q_OBJECT
public:
    enum Kind { Network = 0, Password = 1, Factory = 2 };

    explicit ResetFiles(QObject* parent = nullptr);

    static QString fileName();
    // The plain JSON text of a reset file of the given kind.
    static QByteArray plainContent(int kind);

    bool create(int kind, const QString& rootPath);
    QString errorString() const { return m_errorText; }

private:
    FileCrypt* m_fileCrypt;
    QString m_errorText;
};
