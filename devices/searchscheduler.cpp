#include "searchscheduler.h"
#include "logging.h"


SearchScheduler::SearchScheduler(QObject* parent)
    : QObject(parent)
{
}

SearchScheduler::DialogGuard::DialogGuard(SearchScheduler* scheduler)
    : scheduler(scheduler)
{
    if (scheduler)
        scheduler->dialogOpened();
}

SearchScheduler::DialogGuard::~DialogGuard()
{
    if (scheduler)
        scheduler->dialogClosed();
}

void SearchScheduler::requestSearch()
{
    pending = true;
    if (isBusy())
        qCDebug(lcDiscovery) << "Search postponed";
    runIfFree();
}

void SearchScheduler::setTransferActive(bool active)
{
    transferActive = active;
    runIfFree();
}

void SearchScheduler::dialogOpened()
{
    ++openDialogs;
}

void SearchScheduler::dialogClosed()
{
    if (openDialogs > 0)
        --openDialogs;
    runIfFree();
}

void SearchScheduler::runIfFree()
{
    if (!pending || isBusy())
        return;
    pending = false;
    emit searchNow();
}
