#pragma once

#include <QList>
#include <QObject>

class DeviceAction;

// Runs the device actions in the order they were added; the queue owns them until they ran.
class DeviceActionQueue : public QObject
{
    Q_OBJECT
public:
    static DeviceActionQueue* instance(QObject* parent = nullptr);

signals:
    void actionAppended();

public slots:
    void addAction(DeviceAction* action);

private slots:
    void processQueue();

private:
    explicit DeviceActionQueue(QObject* parent);

    QList<DeviceAction*> actions;
};
