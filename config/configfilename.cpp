#include "configfilename.h"

#include <QFileInfo>

namespace {
const QString kSuffix = QStringLiteral(".ini");
}

QString ConfigFileName::proposed(const QString& folder, const QString& configName)
{
    QString name;
    name.reserve(configName.size());
    for (const QChar c : configName) {
        // Separators and what other systems refuse in names (the file may travel on a USB medium).
        static const QString refused = QStringLiteral("/\\:*?\"<>|");
        name += (c.category() == QChar::Other_Control || refused.contains(c)) ? QLatin1Char('_') : c;
    }
    name = name.trimmed();
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        name = QStringLiteral("config");
    if (!name.endsWith(kSuffix, Qt::CaseInsensitive))
        name += kSuffix;
    QString base = folder;
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    return base + name;
}

QString ConfigFileName::withExtension(const QString& path)
{
    if (path.isEmpty() || path.endsWith(QLatin1Char('/')))
        return path;
    const QString fileName = QFileInfo(path).fileName();
    if (fileName.endsWith(QLatin1Char('.')))
        return path + kSuffix.mid(1);
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    // A leading dot only marks a hidden file; it is no extension.
    if (dot <= 0)
        return path + kSuffix;
    return path;
}
