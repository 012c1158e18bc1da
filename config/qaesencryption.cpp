/*
 * Implements the AES block cipher of FIPS-197, with its S-box and round constants computed at
 * compile time. encrypt() checks the key length, expands the key once, pads with zero bytes when
 * ZERO padding is chosen, and runs cipherBlock() over each 16-byte block on its own with the same
 * round keys. The iv is not used.
 */
#include "qaesencryption.h"
#include "logging.h"

namespace {

// Multiplication by x in GF(2^8) modulo x^8 + x^4 + x^3 + x + 1 (FIPS-197 4.2.1).
constexpr quint8 xtime(quint8 b)
{
    // Shifts left and reduces by 0x1b when the top bit falls out: 0x57 gives 0xae, and 0xae gives
    // 0x47.
    return static_cast<quint8>((b << 1) ^ ((b & 0x80) ? 0x1b : 0x00));
}

constexpr quint8 gfMul(quint8 a, quint8 b)
{
    // Shift and add: a is doubled once per bit of b and added wherever that bit is set. For
    // example, 0x57 times 0x13 gives 0xfe.
    quint8 p = 0;
    while (b) {
        if (b & 1)
            p ^= a;
        a = xtime(a);
        b >>= 1;
    }
    return p;
}

// Multiplicative inverse in GF(2^8), with 0 mapped to 0: a^254.
constexpr quint8 gfInverse(quint8 a)
{
    // Since a^255 = 1 for any nonzero a, a^254 is its inverse. It is found by squaring and
    // multiplying over the bits of 254.
    quint8 result = 1;
    quint8 base = a;
    int e = 254;
    while (e) {
        if (e & 1)
            result = gfMul(result, base);
        base = gfMul(base, base);
        e >>= 1;
    }
    return a ? result : 0;
}

constexpr quint8 rotl8(quint8 b, int n)
{
    return static_cast<quint8>((b << n) | (b >> (8 - n)));
}

// The S-box of FIPS-197 5.1.1: the inverse followed by the affine transformation with c = 0x63.
constexpr std::array<quint8, 256> makeSbox()
{
    std::array<quint8, 256> box {};
    for (int i = 0; i < 256; ++i) {
        const quint8 b = gfInverse(static_cast<quint8>(i));
        // For i = 0 the inverse is 0 and only 0x63 remains, which the check below confirms.
        box[i] = static_cast<quint8>(b ^ rotl8(b, 1) ^ rotl8(b, 2) ^ rotl8(b, 3) ^ rotl8(b, 4) ^ 0x63);
    }
    return box;
}

// Round constants x^(i-1) of FIPS-197 5.2; index 0 is unused.
constexpr std::array<quint8, 11> makeRcon()
{
    std::array<quint8, 11> r {};
    quint8 v = 1;
    for (int i = 1; i < 11; ++i) {
        // The values double at each step from 0x01 to 0x80, then become 0x1b and 0x36 after
        // reduction.
        r[i] = v;
        v = xtime(v);
    }
    return r;
}

constexpr std::array<quint8, 256> kSbox = makeSbox();
constexpr std::array<quint8, 11> kRcon = makeRcon();
static_assert(kSbox[0x00] == 0x63 && kSbox[0x53] == 0xed && kSbox[0xff] == 0x16, "FIPS-197 Figure 7");
static_assert(kRcon[10] == 0x36, "FIPS-197 5.2");

} // namespace

QAESEncryption::QAESEncryption(Aes level, Mode mode, Padding padding)
    : m_level(level)
    , m_mode(mode)
    , m_padding(padding)
    , m_sbox(kSbox)
    , m_rcon(kRcon)
{
}

QByteArray QAESEncryption::expandKey(const QByteArray& key) const
{
    // FIPS-197 5.2: Nb * (Nr + 1) words, the first Nk taken from the key.
    QByteArray w(m_expandedKeyLen, '\0');
    auto* out = reinterpret_cast<quint8*>(w.data());
    const auto* k = reinterpret_cast<const quint8*>(key.constData());
    for (int i = 0; i < m_keyLen; ++i)
        out[i] = k[i];
    for (int i = m_nk; i < m_nb * (m_nr + 1); ++i) {
        // temp is the previous word; each new word is temp xored with the word Nk places back.
        quint8 temp[4] = {out[4 * (i - 1)], out[4 * (i - 1) + 1], out[4 * (i - 1) + 2], out[4 * (i - 1) + 3]};
        if (i % m_nk == 0) {
            // SubWord(RotWord(temp)) xor Rcon[i / Nk]
            const quint8 t0 = temp[0];
            // RotWord is folded into the indices: byte j takes the S-box value of byte j+1, and
            // byte 3 takes that of the old byte 0.
            temp[0] = static_cast<quint8>(m_sbox[temp[1]] ^ m_rcon[i / m_nk]);
            temp[1] = m_sbox[temp[2]];
            temp[2] = m_sbox[temp[3]];
            temp[3] = m_sbox[t0];
        }
        for (int j = 0; j < 4; ++j)
            out[4 * i + j] = out[4 * (i - m_nk) + j] ^ temp[j];
    }
    return w;
}

// The state is kept as the input bytes in order: byte r + 4c is row r of column c (FIPS-197 3.4).
void QAESEncryption::addRoundKey(Block& state, const quint8* roundKey) const
{
    for (int i = 0; i < m_blockLen; ++i)
        state[i] ^= roundKey[i];
}

void QAESEncryption::subBytes(Block& state) const
{
    for (auto& b : state)
        b = m_sbox[b];
}

void QAESEncryption::shiftRows(Block& s)
{
    // Row r moves r columns to the left.
    quint8 t = s[1];
    // Row 1 sits at 1, 5, 9 and 13 and moves one column left.
    s[1] = s[5];
    s[5] = s[9];
    s[9] = s[13];
    s[13] = t;
    // Row 2 moves two columns, which is two swaps.
    std::swap(s[2], s[10]);
    std::swap(s[6], s[14]);
    // Row 3 moves three columns left, the same as one to the right.
    t = s[15];
    s[15] = s[11];
    s[11] = s[7];
    s[7] = s[3];
    s[3] = t;
}

void QAESEncryption::mixColumns(Block& s)
{
    for (int c = 0; c < 4; ++c) {
        quint8* col = &s[4 * c];
        const quint8 a0 = col[0], a1 = col[1], a2 = col[2], a3 = col[3];
        const quint8 all = a0 ^ a1 ^ a2 ^ a3;
        // {02}a_i ^ {03}a_(i+1) ^ a_(i+2) ^ a_(i+3) = a_i ^ all ^ {02}(a_i ^ a_(i+1))
        col[0] = static_cast<quint8>(a0 ^ all ^ xtime(a0 ^ a1));
        col[1] = static_cast<quint8>(a1 ^ all ^ xtime(a1 ^ a2));
        col[2] = static_cast<quint8>(a2 ^ all ^ xtime(a2 ^ a3));
        col[3] = static_cast<quint8>(a3 ^ all ^ xtime(a3 ^ a0));
    }
}

void QAESEncryption::cipherBlock(Block& state, const quint8* roundKeys) const
{
    // One key addition, then Nr - 1 full rounds, then a last round without MixColumns; round r
    // uses the 16 bytes at r * 16.
    addRoundKey(state, roundKeys);
    for (int round = 1; round < m_nr; ++round) {
        subBytes(state);
        shiftRows(state);
        mixColumns(state);
        addRoundKey(state, roundKeys + round * m_blockLen);
    }
    subBytes(state);
    shiftRows(state);
    addRoundKey(state, roundKeys + m_nr * m_blockLen);
}

QByteArray QAESEncryption::encrypt(const QByteArray& data, const QByteArray& key, const QByteArray& iv) const
{
    Q_UNUSED(iv)
    if (key.size() != m_keyLen) {
        qCWarning(lcStorage) << "aes: wrong key length" << key.size();
        return QByteArray();
    }
    const QByteArray schedule = expandKey(key);
    const auto* roundKeys = reinterpret_cast<const quint8*>(schedule.constData());

    QByteArray out = data;
    // A 20-byte input gets (16 - 4) % 16 = 12 zeros and becomes 32 bytes; a 32-byte input gets
    // none, and an empty input stays empty.
    if (m_padding == ZERO)
        out.append(QByteArray((m_blockLen - data.size() % m_blockLen) % m_blockLen, '\0'));

    auto* bytes = reinterpret_cast<quint8*>(out.data());
    Block state;
    // Equal plaintext blocks give equal cipher blocks, since no block depends on another.
    for (int offset = 0; offset < out.size(); offset += m_blockLen) {
        std::copy(bytes + offset, bytes + offset + m_blockLen, state.begin());
        cipherBlock(state, roundKeys);
        std::copy(state.begin(), state.end(), bytes + offset);
    }
    return out;
}
