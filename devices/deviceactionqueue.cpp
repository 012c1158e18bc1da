/*
 * Runs queued device actions in order. The first queue constructed becomes the shared instance.
 */
#include "deviceactionqueue.h"
#include "deviceaction.h"

#include <QPointer>

namespace {
QPointer<DeviceActionQueue> sharedQueue;
}

DeviceActionQueue* DeviceActionQueue::instance()
{
    return sharedQueue;
}

DeviceActionQueue::DeviceActionQueue(QObject* parent)
    : QObject(parent)
{
    // A later queue does not replace the first; the QPointer turns null when that one is
    // destroyed.
    if (!sharedQueue)
        sharedQueue = this;
    // When addAction is called on the queue's thread, this connection is direct, so the queue
    // drains before addAction returns.
    connect(this, &DeviceActionQueue::actionAppended, this, &DeviceActionQueue::processQueue);
}

void DeviceActionQueue::addAction(DeviceAction* action)
{
    if (!action)
        return;
    m_actions.append(action);
    emit actionAppended();
}

void DeviceActionQueue::processQueue()
{
    while (!m_actions.isEmpty()) {
        // Each action is removed before it runs, so a nested drain cannot take it again.
        DeviceAction* action = m_actions.takeFirst();
        // An action whose device has gone must not run: it would use a deleted record.
        if (action->isIgnored())
            action->ignore();
        else
            action->run();
        // Deferred deletion, because the action may still be emitting or on the call stack.
        action->deleteLater();
    }
}
