/*
 * Shows one row per player and runs their uploads, downloads or background uploads, with at most
 * m_parallel running at once. startCurrentAction begins; fillRunning starts rows in list order
 * through startRow, which arms a single-shot no-progress timer for the row and queues an action on
 * the shared DeviceActionQueue. Results are matched to rows by serial in onTransferFinished, or go
 * to the first running row in onActionFinished. Each finishRow marks its row, frees a slot and
 * starts the next row. When no row is left running, endSequence stops all timers and enables
 * Close, and closing is refused until then.
 */
#include "progressdialogue.h"
#include "ui_progressdialogue.h"
#include "uilogging.h"

#include "connectionmanager.h"
#include "device.h"
#include "deviceactionqueue.h"
#include "deviceprogresswidget.h"
#include "receiveaction.h"
#include "sendaction.h"
#include "sendbackgroundaction.h"

#include <QCloseEvent>
#include <QListWidgetItem>
#include <QTimer>

namespace {
const char* const passedIcon = ":/graphics/status_icon/passed.svg";
const char* const failedIcon = ":/graphics/status_icon/failed.svg";
} // namespace

ProgressDialogue::ProgressDialogue(const QVector<Device*>& players, ProgressDialogueMode transferMode, QWidget* parent)
    : QDialog(parent)
    , m_mode(transferMode)
    , ui(new Ui::ProgressDialogue)
    , m_queue(DeviceActionQueue::instance())
{
    ui->setupUi(this);
    // QPointer turns null if a new search deletes the device, and the serial is taken now so
    // results can still be matched to the row afterwards.
    for (Device* device : players) {
        m_devices << QPointer<Device>(device);
        m_serials << (device ? device->sn() : QString());
    }
    // Rows are indexes into m_devices, m_serials and this list, in the order the players were
    // given.
    m_rowDone.fill(false, players.size());

    ui->lDescription->setText(
        m_mode == DownloadMode ? tr("Download files from devices:") : tr("Upload files to devices:"));
    ui->lWDevices->setSpacing(2);
    for (Device* device : players) {
        auto* row = new DeviceProgressWidget(device ? device->deviceName() : QString(), ui->lWDevices);
        auto* item = new QListWidgetItem(ui->lWDevices);
        item->setSizeHint(QSize(row->sizeHint().width(), 50));
        ui->lWDevices->setItemWidget(item, row);
    }
    ui->lWDevices->setCurrentRow(players.isEmpty() ? -1 : 0);
    // With no players nothing can run: Cancel is off, Close is on, and startCurrentAction returns
    // at once.
    m_running = !players.isEmpty();
    ui->pbCancel->setEnabled(m_running);
    ui->pbClose->setEnabled(!m_running);
    ui->sbParallel->setRange(1, ConnectionManager::MaxParallelTransfers);
    ui->sbParallel->setValue(m_parallel);

    connect(ui->pbClose, &QPushButton::released, this, &QWidget::close);
    connect(ui->pbCancel, &QPushButton::released, this, &ProgressDialogue::cancel);
    connect(ui->sbParallel, QOverload<int>::of(&QSpinBox::valueChanged), this, [this](int count) {
        if (count == m_parallel)
            return;
        m_parallel = count;
        emit parallelTransfersChanged(count);
        // A higher number starts more players now; a lower one lets the running ones finish.
        fillRunning();
    });
}

ProgressDialogue::~ProgressDialogue()
{
    delete ui;
}

int ProgressDialogue::currentRow() const
{
    return ui->lWDevices->currentRow();
}

DeviceProgressWidget* ProgressDialogue::rowWidget(int row) const
{
    return qobject_cast<DeviceProgressWidget*>(ui->lWDevices->itemWidget(ui->lWDevices->item(row)));
}

void ProgressDialogue::setNoProgressTimeout(int ms)
{
    m_noProgressTimeoutMs = ms;
    for (QTimer* timer : qAsConst(m_rowTimers))
        timer->setInterval(ms);
}

void ProgressDialogue::setParallelTransfers(int count)
{
    ui->sbParallel->setValue(count);
}

void ProgressDialogue::startCurrentAction()
{
    if (!m_running || m_started)
        return;
    m_started = true;
    fillRunning();
}

void ProgressDialogue::fillRunning()
{
    // Example: m_parallel 2 and five players start rows 0 and 1; each finishRow calls this again
    // and starts the next row until m_nextRow reaches 5. Lowering m_parallel stops no running row.
    while (m_running && m_started && m_runningRows.size() < m_parallel && m_nextRow < m_rowDone.size())
        startRow(m_nextRow++);
}

void ProgressDialogue::startRow(int row)
{
    m_runningRows << row;
    ui->lWDevices->setCurrentRow(m_runningRows.first());
    // Each transfer counts its progress from its own start.
    m_lastProgress = 0.0;
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setInterval(m_noProgressTimeoutMs);
    // The timer keeps only the row index; giveUp ignores it if that row has already finished.
    connect(timer, &QTimer::timeout, this, [this, row] { giveUp(row); });
    m_rowTimers.insert(row, timer);
    timer->start();
    Device* device = m_devices.value(row);
    if (!device) {
        // The record went with a new search; nothing can be sent for it. Reported on the next pass,
        // so a list of vanished players does not nest one call per row.
        QTimer::singleShot(0, this, [this, row] {
            if (m_running && m_runningRows.contains(row))
                finishRow(row, false, tr("The player is no longer in the device list."));
        });
        return;
    }
    queueAction(device);
}

void ProgressDialogue::queueAction(Device* device)
{
    DeviceAction* action = nullptr;
    switch (m_mode) {
    case UploadMode:
        action = new SendAction(device);
        break;
    case DownloadMode:
        action = new ReceiveAction(device->ip());
        break;
    case BackgroundMode:
        action = new SendBackgroundAction(device);
        break;
    }
    // A queued call by name, so addAction runs later on the event loop of the queue's thread, not
    // inside this call.
    QMetaObject::invokeMethod(m_queue, "addAction", Qt::QueuedConnection, Q_ARG(DeviceAction*, action));
}

int ProgressDialogue::runningRowOf(const QString& sn) const
{
    // Only running rows are searched, so a late result for a finished row gives -1 and is ignored.
    for (int row : m_runningRows) {
        if (m_serials.value(row) == sn)
            return row;
    }
    return -1;
}

void ProgressDialogue::onActionFinished(bool ok)
{
    // The end of the transfer that runs alone (or of the first one started).
    if (!m_running || m_runningRows.isEmpty())
        return;
    finishRow(m_runningRows.first(), ok, QString());
}

void ProgressDialogue::onTransferFinished(QString sn, bool ok, QString reason)
{
    const int row = m_running ? runningRowOf(sn) : -1;
    if (row < 0) {
        qCDebug(lcUi) << "Progress: result ignored for" << sn << ok << reason;
        return;
    }
    finishRow(row, ok, reason);
}

void ProgressDialogue::onTransferProgressChanged(double progress)
{
    if (!m_running)
        return;
    // This signal carries no serial, so any progress keeps every running row alive.
    for (QTimer* timer : qAsConst(m_rowTimers))
        timer->start();
    // Adds only the increase: with the bar at 30 and m_lastProgress 10, a progress of 25 sets the
    // bar to 45.
    if (progress > m_lastProgress)
        ui->pActionProgress->setValue(int(ui->pActionProgress->value() + progress - m_lastProgress));
    m_lastProgress = progress;
}

void ProgressDialogue::onPlayerProgress(QString sn, qint64 done, qint64 total)
{
    const int row = m_running ? runningRowOf(sn) : -1;
    if (row < 0)
        return;
    if (QTimer* timer = m_rowTimers.value(row))
        timer->start();
    m_rowBytes.insert(row, {done, total});
    if (DeviceProgressWidget* widget = rowWidget(row))
        widget->setProgress(total > 0 ? int(done * 100 / total) : 0);
    showOverallProgress();
}

void ProgressDialogue::showOverallProgress()
{
    // The bytes of every running player together.
    qint64 done = 0;
    qint64 total = 0;
    for (int row : qAsConst(m_runningRows)) {
        const Bytes bytes = m_rowBytes.value(row);
        if (bytes.total > 0) {
            // Rows whose total is still unknown are left out, and done is capped at total.
            // Example: 100/400 and 300/400 give 400/800, which is 50 percent.
            done += qMin(bytes.done, bytes.total);
            total += bytes.total;
        }
    }
    ui->pActionProgress->setValue(total > 0 ? int(done * 100 / total) : 0);
}

void ProgressDialogue::finishRow(int row, bool ok, const QString& reason)
{
    markRow(row, ok, reason);
    m_runningRows.removeOne(row);
    m_rowBytes.remove(row);
    // Marked done so a later cancel does not overwrite this row's icon.
    m_rowDone[row] = true;
    if (QTimer* timer = m_rowTimers.take(row)) {
        timer->stop();
        timer->deleteLater();
    }
    showOverallProgress();
    // Refilled before the empty check, so the sequence ends only when no row was left to start.
    fillRunning();
    if (m_runningRows.isEmpty()) {
        // The bar ends full even when some rows failed; their icons show the failures.
        endSequence(100);
        return;
    }
    ui->lWDevices->setCurrentRow(m_runningRows.first());
}

void ProgressDialogue::markRow(int row, bool ok, const QString& reason)
{
    if (DeviceProgressWidget* widget = rowWidget(row)) {
        widget->setIcon(QString::fromLatin1(ok ? passedIcon : failedIcon));
        if (!reason.isEmpty())
            widget->setToolTip(reason);
    }
}

void ProgressDialogue::endSequence(int progress)
{
    m_running = false;
    for (QTimer* timer : qAsConst(m_rowTimers)) {
        timer->stop();
        // deleteLater, not delete: this can run inside the timeout of one of these timers, through
        // giveUp.
        timer->deleteLater();
    }
    m_rowTimers.clear();
    m_runningRows.clear();
    m_rowBytes.clear();
    ui->pbCancel->setEnabled(false);
    emit transferActive(false);
    ui->pbClose->setEnabled(true);
    ui->pActionProgress->setValue(progress);
}

void ProgressDialogue::giveUp(int row)
{
    if (!m_running || !m_runningRows.contains(row))
        return;
    // Abort is asked for this serial only; cancel sends an empty serial instead.
    emit abortRequested(m_serials.value(row));
    // The seconds are truncated: a timeout of 30000 ms reads 30 s, and 1500 ms reads 1 s.
    finishRow(row, false, tr("No progress and no answer from the player for %1 s.").arg(m_noProgressTimeoutMs / 1000));
}

void ProgressDialogue::cancel()
{
    if (!m_running)
        return;
    emit abortRequested(QString());
    const QString reason = ConnectionManager::cancelledReason();
    // Every unfinished row, including rows never started, is marked failed with the cancellation
    // reason.
    for (int row = 0; row < m_rowDone.size(); ++row) {
        if (!m_rowDone[row])
            markRow(row, false, reason);
        m_rowDone[row] = true;
    }
    // After a cancel the overall bar goes back to 0.
    endSequence(0);
}

void ProgressDialogue::reject()
{
    // Escape does nothing while players are still running; afterwards it is Close.
    if (m_running)
        return;
    QDialog::reject();
    emitCloseRequested();
}

void ProgressDialogue::closeEvent(QCloseEvent* event)
{
    if (m_running) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
    if (event->isAccepted())
        emitCloseRequested();
}

void ProgressDialogue::emitCloseRequested()
{
    if (m_closeRequestSent)
        return;
    m_closeRequestSent = true;
    // Sent once, whether the dialog was left by Escape or by closing; the flag is true for upload
    // and background modes and false for download.
    emit closeRequested(m_mode != DownloadMode);
}
