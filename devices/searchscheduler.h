#pragma once

#include <QObject>

// Decides when a search that the user did not ask for (after a reboot, a network change or an
// upload) may run. A search replaces every device record, so it waits while a transfer runs or a
// dialog that works on players is open, and runs once when the last of them ends.
class SearchScheduler : public QObject
{
    Q_OBJECT
public:
    explicit SearchScheduler(QObject* parent = nullptr);

    bool isBusy() const { return transferActive || openDialogs > 0; }
    bool isPending() const { return pending; }

    // Marks a device dialog open for as long as it lives.
    class DialogGuard
    {
    public:
        explicit DialogGuard(SearchScheduler* scheduler);
        ~DialogGuard();
        DialogGuard(const DialogGuard&) = delete;
        DialogGuard& operator=(const DialogGuard&) = delete;

    private:
        SearchScheduler* scheduler;
    };

signals:
    void searchNow();

public slots:
    // Now if nothing holds the players, otherwise once when nothing does any more.
    void requestSearch();
    void setTransferActive(bool active);
    void dialogOpened();
    void dialogClosed();

private:
    void runIfFree();

    bool transferActive = false;
    int openDialogs = 0;
    bool pending = false;
};
