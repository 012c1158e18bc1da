#pragma once

#include "progressdialoguemode.h"

#include <QDialog>
#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QVector>

namespace Ui {
class ProgressDialogue;
}

class Device;
class DeviceActionQueue;
class DeviceProgressWidget;
class QTimer;

// Runs the transfers for a list of players, up to "players at once" of them at the same time (one
// after another with 1), and shows each one's progress and outcome.
// A player's transfer ends with the result reported for its serial number, with a failure when
// nothing arrives for it for a while, or when the user cancels; results that arrive for a player
// that is not running (late ones after a time-out or a cancel) are ignored.
class ProgressDialogue : public QDialog {
    Q_OBJECT
public:
    ProgressDialogue(const QVector<Device*>& devices, ProgressDialogueMode mode, QWidget* parent = nullptr);
    ~ProgressDialogue() override;

    // Starts the first players; the others follow as running ones end.
    void startCurrentAction();

    int parallelTransfers() const { return m_parallel; }
    void setParallelTransfers(int count);
    // Rows whose transfer runs now, in the order they were started.
    QVector<int> runningRows() const { return m_runningRows; }

    ProgressDialogueMode dialogueMode() const { return m_mode; }
    // True from construction until every player has an outcome or the sequence was cancelled.
    bool isRunning() const { return m_running; }
    // The first running row (the only one with one player at once); the last one when none runs.
    int currentRow() const;
    DeviceProgressWidget* rowWidget(int row) const;

    // How long a player may go without progress and without an outcome.
    static constexpr int defaultNoProgressTimeoutMs = 60000;
    void setNoProgressTimeout(int ms);

signals:
    void closeRequested(bool searchDevice);
    void transferActive(bool active);
    // A running transfer is to be ended: that of player `sn` given up after the time-out, or with
    // an empty `sn` every one (cancelled).
    void abortRequested(QString sn);
    // The user chose another number of players at once.
    void parallelTransfersChanged(int count);

public slots:
    // The end of the first running transfer, without a player's serial number.
    void onActionFinished(bool ok);
    // Percent shares of the running transfer, added up on the bar (one player at a time).
    void onTransferProgressChanged(double progress);
    // Bytes moved for one player, of its total (0: not known yet).
    void onPlayerProgress(QString sn, qint64 done, qint64 total);
    void onTransferFinished(QString sn, bool ok, QString reason);
    void cancel();

protected:
    // Hands the transfer of this player to the action queue.
    virtual void queueAction(Device* device);

    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void fillRunning();
    void startRow(int row);
    void finishRow(int row, bool ok, const QString& reason);
    int runningRowOf(const QString& sn) const;
    void showOverallProgress();
    void markRow(int row, bool ok, const QString& reason);
    void endSequence(int progress);
    void giveUp(int row);
    void emitCloseRequested();

    ProgressDialogueMode m_mode;
    Ui::ProgressDialogue* ui;
    DeviceActionQueue* m_queue;
    QVector<QPointer<Device>> m_devices;
    QStringList m_serials; // taken at construction: a record may go while the dialogue runs
    double m_lastProgress = 0.0;
    bool m_running = false;
    bool m_closeRequestSent = false;
    int m_parallel = 1;
    bool m_started = false;
    int m_nextRow = 0;
    int m_noProgressTimeoutMs = defaultNoProgressTimeoutMs;
    QVector<int> m_runningRows;
    QVector<bool> m_rowDone;
    QHash<int, QTimer*> m_rowTimers; // no-progress time-out of each running row
    struct Bytes {
        qint64 done = 0;
        qint64 total = 0;
    };
    QHash<int, Bytes> m_rowBytes;
};
