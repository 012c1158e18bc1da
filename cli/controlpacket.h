#pragma once

#include <QByteArray>

// The 9-byte control packet a player takes on its UDP control port: "ry512", then playback, track,
// play mode and volume, one byte each; 0 in a field leaves it unset.
class ControlPacket {
public:
    enum Playback : quint8 { Play = 0xC0, Pause = 0x60, Stop = 0x20 };
    enum Mode : quint8 { Single = 0x20, LoopSingle = 0x60, Playlist = 0xA0, LoopPlaylist = 0xDD, Shuffle = 0xFD };

    static constexpr int MaxTrack = 85;

    // Three times the track number, kept to 8 bits (3 for track 1, 255 for track 85).
    static quint8 trackByte(int track);
    // 0 to 100 percent onto the player's 0 to 255.
    static quint8 volumeByte(int percent);
    static QByteArray build(quint8 playback, quint8 track, quint8 mode, quint8 volume);
};
