/*
 * Keeps a process-wide list of live catchers; the static deliver, queued onto the application
 * object, appends each message to every catcher registered at that moment.
 */
#include "notificationcatcher.h"

#include <QStringList>

namespace {
QVector<NotificationCatcher*>& liveCatchers()
{
    static QVector<NotificationCatcher*> catchers;
    return catchers;
}
} // namespace

NotificationCatcher::NotificationCatcher()
{
    liveCatchers().append(this);
}

NotificationCatcher::~NotificationCatcher()
{
    liveCatchers().removeAll(this);
}

QStringList NotificationCatcher::lines() const
{
    QStringList result;
    for (const Box& box : m_boxes)
        result << (box.error ? QStringLiteral("E|") : QStringLiteral("I|")) + box.title + QLatin1Char('|') + box.text;
    return result;
}

void NotificationCatcher::deliver(bool error, const QString& title, const QString& text)
{
    for (NotificationCatcher* catcher : liveCatchers())
        catcher->m_boxes.append(Box {title, text, error});
}
