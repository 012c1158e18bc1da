#pragma once

#include <QList>
#include <QObject>

class DeviceAction;

// Runs the device actions in the order they were added; the queue owns them until they ran.
class DeviceActionQueue : public QObject {
    Q_OBJECT
public:
    // The one made by the program's services (the first one made), while it lives; null before.
    static DeviceActionQueue* instance();
    explicit DeviceActionQueue(QObject* parent = nullptr);

signals:
    void actionAppended();

public slots:
    void addAction(DeviceAction* action);

private slots:
    void processQueue();

private:
    QList<DeviceAction*> m_actions;
};
