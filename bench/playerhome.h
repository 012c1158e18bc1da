#pragma once

#include <QString>
#include <QtGlobal>

// An emulated player's home folder as the upload benchmarks see it.
class PlayerHome {
public:
    // Bytes of the media files that arrived on the player.
    static qint64 mediaBytes(const QString& home);
    // Empties the folder between rounds, so each round sends everything again.
    static void clear(const QString& home);
};
