#pragma once

#include <QMetaType>

// What a progress dialogue does for each of its players.
enum ProgressDialogueMode {
    UploadMode = 0, // configuration and media, or label and DMX alone
    DownloadMode = 1, // the player's files into a local directory
    BackgroundMode = 2, // a background image
};

Q_DECLARE_METATYPE(ProgressDialogueMode)
