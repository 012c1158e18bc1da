#pragma once

#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariant>

// Records signals in the order they arrive on the recorder's thread: each emission as its arguments
// and as one line of text. A sender on another thread reaches it queued, as it reaches the window, so
// no list is ever touched by two threads.
class SignalRecorder : public QObject {
public:
    explicit SignalRecorder(QObject* parent = nullptr);

    // A recorder of one signal; its lines are the arguments as text, separated by spaces.
    template <typename Sender, typename Owner, typename... Args>
    SignalRecorder(const Sender* sender, void (Owner::*signal)(Args...), Qt::ConnectionType type = Qt::AutoConnection)
    {
        record(
            sender, signal, [](const Args&... args) { return joined(QVariantList {QVariant::fromValue(args)...}); },
            type);
    }

    // Every emission of `signal` adds the line `format` makes of its arguments.
    template <typename Sender, typename Owner, typename... Args, typename Format>
    void record(const Sender* sender, void (Owner::*signal)(Args...), Format format,
        Qt::ConnectionType type = Qt::AutoConnection)
    {
        connect(
            sender, signal, this,
            [this, format](Args... args) { add(QVariantList {QVariant::fromValue(args)...}, format(args...)); }, type);
    }

    const QStringList& lines() const { return m_lines; }
    int size() const { return m_emissions.size(); }
    bool isEmpty() const { return m_emissions.isEmpty(); }
    // The arguments of the emission at `index` (0 is the first since the last clear()).
    const QVariantList& at(int index) const { return m_emissions.at(index); }
    const QVariantList& operator[](int index) const { return at(index); }
    const QVariantList& last() const { return m_emissions.last(); }
    void clear();

    // Waits until something new arrives; false when nothing did within the time.
    bool wait(int timeoutMs = 5000);
    // Waits until at least `count` emissions are recorded.
    bool waitFor(int count, int timeoutMs = 5000);

private:
    static QString joined(const QVariantList& values);
    void add(const QVariantList& arguments, const QString& line);

    QList<QVariantList> m_emissions;
    QStringList m_lines;
};
