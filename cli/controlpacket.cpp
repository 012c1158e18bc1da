/*
 * Encodes track and volume values into bytes and assembles the nine-byte control packet.
 */
#include "controlpacket.h"

#include <cmath>

quint8 ControlPacket::trackByte(int track)
{
    return quint8((track * 3) & 0xFF);
}

quint8 ControlPacket::volumeByte(int percent)
{
    // Clamped first, then rounded: 50 gives lround(127.5) = 128, and 150 gives 255.
    return quint8(std::lround(qBound(0, percent, 100) * 255.0 / 100.0));
}

QByteArray ControlPacket::build(quint8 playback, quint8 track, quint8 mode, quint8 volume)
{
    // The length of 5 keeps the terminating zero out, so the packet stays nine bytes.
    QByteArray packet("ry512", 5);
    packet.append(char(playback));
    packet.append(char(track));
    packet.append(char(mode));
    packet.append(char(volume));
    return packet;
}
