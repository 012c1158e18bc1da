#pragma once

#include <QObject>

// Decides when a search that the user did not ask for (after a reboot, a network change or an
// upload) may run. A search replaces every device record, so it waits while a transfer runs or a
// dialog that works on players is open, and runs once when the last of them ends.
class SearchScheduler : public QObject {
    Q_OBJECT
public:
    explicit SearchScheduler(QObject* parent = nullptr);

    bool isBusy() const { return m_transferActive || m_openDialogs > 0; }
    bool isPending() const { return m_pending; }

    // Marks a device dialog open for as long as it lives.
    class DialogGuard {
    public:
        explicit DialogGuard(SearchScheduler* scheduler);
        ~DialogGuard();
        DialogGuard(const DialogGuard&) = delete;
        DialogGuard& operator=(const DialogGuard&) = delete;

    private:
        SearchScheduler* m_scheduler;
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

    bool m_transferActive = false;
    int m_openDialogs = 0;
    bool m_pending = false;
};
