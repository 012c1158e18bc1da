#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGINT and SIGTERM into a signal on the event loop (through a pipe the handler writes to), so
// a run that is stopped still ends its transfer and prints what became of every player.
class InterruptNotifier : public QObject {
    Q_OBJECT
public:
    explicit InterruptNotifier(QObject* parent = nullptr);
    ~InterruptNotifier() override;

signals:
    void interrupted();

private:
    static void onSignal(int number);

    QSocketNotifier* m_notifier = nullptr;
    int m_fds[2] = {-1, -1};
};
