/*
 * Builds each command as a byte string ready to write to a player: one code byte first, numbers
 * big-endian through QDataStream, fixed-width texts through fixedUtf8 and length-prefixed texts
 * through writeShortText. Passwords go out only as the hex MD5 digests that passwordDigest makes,
 * never as text.
 */
#include "devicecommands.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QIODevice>

namespace {

// Length byte and text; a text longer than a length byte can tell is cut (whole characters kept).
void writeShortText(QDataStream& out, const QString& text)
{
    QByteArray bytes = text.toUtf8();
    if (bytes.size() > 255)
        bytes = DeviceCommands::fixedUtf8(text, 255);
    // Cuts at the first NUL, which drops both a NUL inside the text and the padding fixedUtf8 adds
    // after stepping back, so the length byte counts only real bytes: 254 ASCII bytes followed by
    // a 3-byte character make 257, fixedUtf8 keeps 254 and pads one NUL, and this leaves 254.
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    out << quint8(bytes.size());
    out.writeRawData(bytes.constData(), bytes.size());
}

} // namespace

QByteArray DeviceCommands::passwordDigest(const QString& password)
{
    QByteArray bytes = password.toUtf8();
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex();
}

QByteArray DeviceCommands::fixedUtf8(const QString& text, int size)
{
    QByteArray bytes = text.toUtf8();
    if (bytes.size() > size) {
        // Example with size 2 and the text "aé" (bytes 61 C3 A9): byte 2 is a continuation byte,
        // so end moves to 1 and the result is 61 00; bytes.at(end) is in range because the text is
        // longer than size.
        int end = size;
        // Step back over continuation bytes to the start of the character that does not fit.
        while (end > 0 && (quint8(bytes.at(end)) & 0xC0) == 0x80)
            --end;
        bytes.truncate(end);
    }
    bytes.append(QByteArray(size - bytes.size(), '\0'));
    return bytes;
}

QByteArray DeviceCommands::single(Code code)
{
    return QByteArray(1, char(code));
}

QByteArray DeviceCommands::login(const QString& password)
{
    QByteArray message;
    QDataStream out(&message, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::BigEndian);
    out << quint8(Login);
    const QByteArray digest = passwordDigest(password);
    out.writeRawData(digest.constData(), digest.size());
    out << quint16(24);
    return message;
}

QByteArray DeviceCommands::setLabel(qint32 dmx, const QString& label)
{
    QByteArray message;
    QDataStream out(&message, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::BigEndian);
    // Only the DMX value's low byte goes out (513 becomes 1), then a zero byte, then the 33-byte
    // label: 36 bytes in all.
    out << quint8(SetLabel) << quint8(dmx & 0xFF) << quint8(0);
    const QByteArray bytes = fixedUtf8(label, LabelSize);
    out.writeRawData(bytes.constData(), bytes.size());
    return message;
}

QByteArray DeviceCommands::setNetwork(
    const QString& ip, const QString& gateway, quint8 prefix, bool dhcp, const QString& sn)
{
    QByteArray message;
    QDataStream out(&message, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::BigEndian);
    out << quint8(SetNetwork);
    writeShortText(out, ip);
    writeShortText(out, gateway);
    out << prefix << quint8(dhcp ? 1 : 0);
    QByteArray serial = sn.toUtf8().left(SerialSize);
    serial.append(QByteArray(SerialSize - serial.size(), '\0'));
    out.writeRawData(serial.constData(), serial.size());
    out << quint16(0);
    return message;
}

QByteArray DeviceCommands::changePassword(const QString& oldPassword, const QString& newPassword)
{
    QByteArray message;
    message.append(char(ChangePassword));
    message.append(passwordDigest(oldPassword));
    message.append(passwordDigest(newPassword));
    return message;
}
