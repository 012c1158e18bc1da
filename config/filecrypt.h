#pragma once

#include "qaesencryption.h"

#include <QByteArray>
#include <QObject>

// Enciphers reset files under the key the players share.
class FileCrypt : public QObject {
    Q_OBJECT
public:
    explicit FileCrypt(QObject* parent = nullptr);

    QByteArray encrypt(const QByteArray& data) const;

    // The 16-byte reset key (also used by tests to check files against an independent cipher).
    static QByteArray resetKey();

private:
    QByteArray m_key;
    QAESEncryption m_aes;
};
