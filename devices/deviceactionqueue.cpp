#include "deviceactionqueue.h"
#include "deviceaction.h"

#include <QPointer>

DeviceActionQueue* DeviceActionQueue::instance(QObject* parent)
{
    static QPointer<DeviceActionQueue> queue;
    if (!queue)
        queue = new DeviceActionQueue(parent);
    return queue;
}

DeviceActionQueue::DeviceActionQueue(QObject* parent)
    : QObject(parent)
{
    connect(this, &DeviceActionQueue::actionAppended, this, &DeviceActionQueue::processQueue);
}

void DeviceActionQueue::addAction(DeviceAction* action)
{
    if (!action)
        return;
    actions.append(action);
    emit actionAppended();
}

void DeviceActionQueue::processQueue()
{
    while (!actions.isEmpty()) {
        DeviceAction* action = actions.takeFirst();
        // An action whose device has gone must not run: it would use a deleted record.
        if (action->isIgnored())
            action->ignore();
        else
            action->run();
        action->deleteLater();
    }
}
