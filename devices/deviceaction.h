#pragma once

#include <QObject>

class ConnectionManager;

// One operation on a player (or on a set of players for control packets), run by the action queue.
class DeviceAction : public QObject {
    Q_OBJECT
public:
    // type -1: the action is given up (ignore()) instead of run.
    static constexpr qint32 IgnoredType = -1;

    ~DeviceAction() override = default;

    qint32 actionType() const { return m_type; }
    // True when the action must be given up instead of run: its type says so, or the device it
    // was made for has gone.
    virtual bool isIgnored() const { return m_type == IgnoredType; }

signals:
    void progressChanged(int progress);

public slots:
    virtual bool run() = 0;
    virtual bool ignore() = 0;

protected:
    explicit DeviceAction(qint32 type);

    ConnectionManager* m_connectionManager;
    qint32 m_type;
};
