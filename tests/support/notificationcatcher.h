#pragma once

#include <QCoreApplication>
#include <QObject>
#include <QString>
#include <QVector>

// Collects the user messages that network objects signal (notification(error, title, text)) the way
// the window's notification service receives them: queued, in order. Protocol tests check these
// instead of message boxes, so they need no GUI application.
class NotificationCatcher {
public:
    struct Box {
        QString title;
        QString text;
        bool error = false;
    };

    // Every catcher alive when a message arrives records it.
    NotificationCatcher();
    ~NotificationCatcher();
    NotificationCatcher(const NotificationCatcher&) = delete;
    NotificationCatcher& operator=(const NotificationCatcher&) = delete;

    // Routes the sender's notification signal to the catchers.
    template <class Sender> static void watch(Sender* sender)
    {
        QObject::connect(sender, &Sender::notification, QCoreApplication::instance(), &NotificationCatcher::deliver,
            Qt::QueuedConnection);
    }

    const QVector<Box>& boxes() const { return m_boxes; }
    int count() const { return m_boxes.size(); }
    void clear() { m_boxes.clear(); }

    // "E|title|text" for errors, "I|title|text" for information.
    QStringList lines() const;

private:
    static void deliver(bool error, const QString& title, const QString& text);

    QVector<Box> m_boxes;
};
