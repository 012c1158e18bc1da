#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

// The commands the tool sends to a player's command port, built from plain values. Big-endian,
// fixed-width texts NUL-padded, no framing.
class DeviceCommands {
public:
    enum Code : quint8 {
        Login = 0x01,
        SetLabel = 0x02,
        GetNetwork = 0x04,
        SetNetwork = 0x05,
        ChangePassword = 0x06,
        FileList = 0x07,
        Reboot = 0x08,
        UploadFinished = 0x09,
        UploadStarting = 0x0A,
    };

    static constexpr int LabelSize = 33;
    static constexpr int SerialSize = 8;

    // 32 lowercase hex characters of the MD5 of the password's UTF-8 bytes up to the first NUL.
    static QByteArray passwordDigest(const QString& password);

    // A command that is only its code (0x04, 0x07, 0x08, 0x09, 0x0A).
    static QByteArray single(Code code);
    static QByteArray login(const QString& password);
    static QByteArray setLabel(qint32 dmx, const QString& label);
    static QByteArray setNetwork(
        const QString& ip, const QString& gateway, quint8 prefix, bool dhcp, const QString& sn);
    static QByteArray changePassword(const QString& oldPassword, const QString& newPassword);

    // The first `size` bytes of the UTF-8 text, never ending inside a character, NUL-padded to `size`.
    static QByteArray fixedUtf8(const QString& text, int size);
};
