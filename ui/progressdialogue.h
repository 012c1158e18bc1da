#pragma once

#include "progressdialoguemode.h"

#include <QDialog>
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

// Runs one transfer after another for a list of players and shows each one's outcome.
// A player's transfer ends with the result reported for its serial number, with a failure when
// nothing arrives for a while, or when the user cancels the sequence; results that arrive for any
// other player (late ones after a time-out or a cancel) are ignored.
class ProgressDialogue : public QDialog
{
    Q_OBJECT
public:
    ProgressDialogue(const QVector<Device*>& devices, ProgressDialogueMode mode, QWidget* parent = nullptr);
    ~ProgressDialogue() override;

    void startCurrentAction();

    ProgressDialogueMode dialogueMode() const { return mode; }
    // True from construction until every player has an outcome or the sequence was cancelled.
    bool isRunning() const { return running; }
    int currentRow() const;
    DeviceProgressWidget* rowWidget(int row) const;

    // How long a player may go without progress and without an outcome.
    static constexpr int defaultNoProgressTimeoutMs = 60000;
    void setNoProgressTimeout(int ms);

signals:
    void closeRequested(bool searchDevice);
    void transferActive(bool active);
    // The transfer running now is to be ended: cancelled, or given up after the time-out.
    void abortRequested();

public slots:
    void onActionFinished(bool ok);
    void onTransferProgressChanged(double progress);
    void onTransferFinished(QString sn, bool ok, QString reason);
    void cancel();

protected:
    // Hands the transfer of this player to the action queue.
    virtual void queueAction(Device* device);

    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void finishCurrent(bool ok, const QString& reason);
    void markRow(int row, bool ok, const QString& reason);
    void endSequence(int progress);
    void giveUpCurrent();
    void emitCloseRequested();

    ProgressDialogueMode mode;
    Ui::ProgressDialogue* ui;
    DeviceActionQueue* queue;
    QVector<QPointer<Device>> devices;
    QStringList serials;  // taken at construction: a record may go while the dialogue runs
    double lastProgress = 0.0;
    QTimer* noProgressTimer;
    bool running = false;
    bool closeRequestSent = false;
};
