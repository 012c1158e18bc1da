/*
 * Keeps each received emission's arguments and its text line in two parallel lists that add()
 * keeps the same length. The waits spin the event loop until enough emissions have arrived.
 */
#include "signalrecorder.h"

#include <QTest>

SignalRecorder::SignalRecorder(QObject* parent)
    : QObject(parent)
{
}

void SignalRecorder::clear()
{
    m_emissions.clear();
    m_lines.clear();
}

bool SignalRecorder::wait(int timeoutMs)
{
    // Counts from the current size, so emissions already recorded never satisfy it.
    return waitFor(size() + 1, timeoutMs);
}

bool SignalRecorder::waitFor(int count, int timeoutMs)
{
    return QTest::qWaitFor([this, count] { return size() >= count; }, timeoutMs);
}

QString SignalRecorder::joined(const QVariantList& values)
{
    QStringList texts;
    for (const QVariant& value : values)
        texts << value.toString();
    return texts.join(QLatin1Char(' '));
}

void SignalRecorder::add(const QVariantList& arguments, const QString& line)
{
    m_emissions << arguments;
    m_lines << line;
}
