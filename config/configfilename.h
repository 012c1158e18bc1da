#pragma once

#include <QString>

// Names of config.ini files chosen by the user: the proposal of the save dialog and the ".ini" that
// makes a typed name show up in the open dialog's list (which lists *.ini only).
class ConfigFileName {
public:
    // folder/<configuration name>.ini; characters no file name may hold become "_".
    static QString proposed(const QString& folder, const QString& configName);
    // path with ".ini" added when its file name has no extension; otherwise path unchanged.
    static QString withExtension(const QString& path);
};
