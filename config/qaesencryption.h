#pragma once

#include <QByteArray>
#include <QObject>
#include <array>

// AES block cipher after FIPS-197. The tool only ever writes reset files, so only what they need is
// offered: a 128-bit key, ECB chaining and zero padding, enciphering only.
class QAESEncryption : public QObject {
    Q_OBJECT
public:
    enum Aes { AES_128 };
    enum Mode { ECB };
    enum Padding { ZERO };

    explicit QAESEncryption(Aes level = AES_128, Mode mode = ECB, Padding padding = ZERO);

    // Ciphertext of data under key (16 bytes). iv is not used in ECB mode.
    // Returns an empty array when the key has the wrong length.
    QByteArray encrypt(const QByteArray& data, const QByteArray& key, const QByteArray& iv = QByteArray()) const;

private:
    using Block = std::array<quint8, 16>;

    QByteArray expandKey(const QByteArray& key) const;
    void cipherBlock(Block& state, const quint8* roundKeys) const;
    void addRoundKey(Block& state, const quint8* roundKey) const;
    void subBytes(Block& state) const;
    static void shiftRows(Block& state);
    static void mixColumns(Block& state);

    Aes m_level;
    Mode m_mode;
    Padding m_padding;

    const int m_nb = 4; // words per block
    const int m_blockLen = 16; // bytes per block
    int m_nk = 4; // words of the key
    int m_keyLen = 16;
    int m_nr = 10; // rounds
    int m_expandedKeyLen = 176;

    std::array<quint8, 256> m_sbox;
    std::array<quint8, 11> m_rcon;
};
