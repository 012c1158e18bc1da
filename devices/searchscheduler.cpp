/*
 * Holds a pending search until no transfer runs and no device dialog is open, then emits searchNow
 * once and clears the request. Each change that can free the players calls runIfFree, and
 * DialogGuard pairs each open with a close.
 */
#include "searchscheduler.h"
#include "logging.h"

SearchScheduler::SearchScheduler(QObject* parent)
    : QObject(parent)
{
}

SearchScheduler::DialogGuard::DialogGuard(SearchScheduler* scheduler)
    : m_scheduler(scheduler)
{
    if (scheduler)
        scheduler->dialogOpened();
}

SearchScheduler::DialogGuard::~DialogGuard()
{
    if (m_scheduler)
        m_scheduler->dialogClosed();
}

void SearchScheduler::requestSearch()
{
    m_pending = true;
    if (isBusy())
        qCDebug(lcDiscovery) << "Search postponed";
    runIfFree();
}

void SearchScheduler::setTransferActive(bool active)
{
    m_transferActive = active;
    runIfFree();
}

void SearchScheduler::dialogOpened()
{
    ++m_openDialogs;
}

void SearchScheduler::dialogClosed()
{
    // Extra closes never take the count below zero.
    if (m_openDialogs > 0)
        --m_openDialogs;
    runIfFree();
}

void SearchScheduler::runIfFree()
{
    if (!m_pending || isBusy())
        return;
    m_pending = false;
    emit searchNow();
}
