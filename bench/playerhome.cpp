/*
 * Measures and empties an emulated player's home folder: mediaBytes adds up the sizes of the plain
 * files matching clip*.mp4, and clear removes every plain file in it.
 */
#include "playerhome.h"

#include <QDir>
#include <QFileInfo>

qint64 PlayerHome::mediaBytes(const QString& home)
{
    qint64 sum = 0;
    for (const QFileInfo& info : QDir(home).entryInfoList({QStringLiteral("clip*.mp4")}, QDir::Files))
        sum += info.size();
    return sum;
}

void PlayerHome::clear(const QString& home)
{
    QDir dir(home);
    for (const QString& name : dir.entryList(QDir::Files))
        dir.remove(name);
}
