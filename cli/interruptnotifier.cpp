/*
 * Installs SIGINT and SIGTERM handlers that write one byte into a non-blocking pipe; a socket
 * notifier on the read end emits interrupted from the event loop.
 */
#include "interruptnotifier.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace {
// Kept at file scope because the handler has no object; -1 makes the handler write nothing.
int writeEnd = -1;
}

void InterruptNotifier::onSignal(int)
{
    // Only what is safe in a signal handler.
    const char byte = 1;
    if (writeEnd >= 0)
        (void)!::write(writeEnd, &byte, 1);
}

InterruptNotifier::InterruptNotifier(QObject* parent)
    : QObject(parent)
{
    if (::pipe2(m_fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    writeEnd = m_fds[1];
    m_notifier = new QSocketNotifier(m_fds[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        // Drains every pending byte, so signals that arrive together give one emission.
        while (::read(m_fds[0], bytes, sizeof bytes) > 0) { }
        emit interrupted();
    });
    struct sigaction action = {};
    action.sa_handler = &InterruptNotifier::onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

InterruptNotifier::~InterruptNotifier()
{
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGTERM, SIG_DFL);
    // Cleared before the pipe closes, so a late signal never writes to a closed descriptor.
    writeEnd = -1;
    delete m_notifier;
    for (int fd : m_fds) {
        if (fd >= 0)
            ::close(fd);
    }
}
