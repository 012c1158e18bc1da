#pragma once

#include <QCoreApplication>
#include <QStorageInfo>
#include <QString>

class CliReport;

// The USB medium tasks of rydeck-cli: a configuration with its media, and reset files. A player reads
// only a medium labelled "RY512", so no other volume is ever written.
class MediumWriter {
    Q_DECLARE_TR_FUNCTIONS(MediumWriter)
public:
    explicit MediumWriter(CliReport* report);

    // The medium at `path` (its root folder) or, with an empty path, the one mounted medium labelled
    // "RY512"; an invalid volume with *error set when there is none.
    static QStorageInfo findMedium(const QString& path, QString* error);

    // Both return the exit status: 0 done, 1 failed, 2 the configuration cannot be used.
    int writeConfiguration(const QString& configPath, const QString& mediumPath, bool removeUnused);
    int writeResetFile(int kind, const QString& mediumPath);

private:
    CliReport* m_report;
};
