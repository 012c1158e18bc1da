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
}

ProgressDialogue::ProgressDialogue(const QVector<Device*>& devices, ProgressDialogueMode mode, QWidget* parent)
    : QDialog(parent)
    , mode(mode)
    , ui(new Ui::ProgressDialogue)
    , queue(DeviceActionQueue::instance())
    , noProgressTimer(new QTimer(this))
{
    ui->setupUi(this);
    for (Device* device : devices) {
        this->devices << QPointer<Device>(device);
        serials << (device ? device->sn() : QString());
    }

    ui->lDescription->setText(mode == DownloadMode ? tr("Download files from devices:")
                                                   : tr("Upload files to devices:"));
    ui->lWDevices->setSpacing(2);
    for (Device* device : devices) {
        auto* row = new DeviceProgressWidget(device ? device->deviceName() : QString(), ui->lWDevices);
        auto* item = new QListWidgetItem(ui->lWDevices);
        item->setSizeHint(QSize(row->sizeHint().width(), 50));
        ui->lWDevices->setItemWidget(item, row);
    }
    ui->lWDevices->setCurrentRow(devices.isEmpty() ? -1 : 0);
    running = !devices.isEmpty();
    ui->pbCancel->setEnabled(running);
    ui->pbClose->setEnabled(!running);

    noProgressTimer->setSingleShot(true);
    noProgressTimer->setInterval(defaultNoProgressTimeoutMs);
    connect(noProgressTimer, &QTimer::timeout, this, &ProgressDialogue::giveUpCurrent);
    connect(ui->pbClose, &QPushButton::released, this, &QWidget::close);
    connect(ui->pbCancel, &QPushButton::released, this, &ProgressDialogue::cancel);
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
    noProgressTimer->setInterval(ms);
}

void ProgressDialogue::startCurrentAction()
{
    const int row = currentRow();
    if (row < 0 || !running)
        return;
    // Each transfer counts its progress from its own start.
    lastProgress = 0.0;
    noProgressTimer->start();
    Device* device = devices.value(row);
    if (!device) {
        // The record went with a new search; nothing can be sent for it. Reported on the next pass,
        // so a list of vanished players does not nest one call per row.
        const QString sn = serials.value(row);
        QTimer::singleShot(0, this, [this, sn] {
            onTransferFinished(sn, false, tr("The player is no longer in the device list."));
        });
        return;
    }
    queueAction(device);
}

void ProgressDialogue::queueAction(Device* device)
{
    DeviceAction* action = nullptr;
    switch (mode) {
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
    QMetaObject::invokeMethod(queue, "addAction", Qt::QueuedConnection, Q_ARG(DeviceAction*, action));
}

void ProgressDialogue::onActionFinished(bool ok)
{
    if (!running || currentRow() < 0)
        return;
    finishCurrent(ok, QString());
}

void ProgressDialogue::onTransferFinished(QString sn, bool ok, QString reason)
{
    const int row = currentRow();
    if (!running || row < 0 || sn != serials.value(row)) {
        qCDebug(lcUi) << "Progress: result ignored for" << sn << ok << reason;
        return;
    }
    finishCurrent(ok, reason);
}

void ProgressDialogue::onTransferProgressChanged(double progress)
{
    if (!running)
        return;
    noProgressTimer->start();
    if (progress > lastProgress)
        ui->pActionProgress->setValue(int(ui->pActionProgress->value() + progress - lastProgress));
    lastProgress = progress;
}

void ProgressDialogue::finishCurrent(bool ok, const QString& reason)
{
    const int row = currentRow();
    markRow(row, ok, reason);
    ui->pActionProgress->setValue(0);
    if (row < ui->lWDevices->count() - 1) {
        ui->lWDevices->setCurrentRow(row + 1);
        startCurrentAction();
        return;
    }
    endSequence(100);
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
    running = false;
    noProgressTimer->stop();
    ui->pbCancel->setEnabled(false);
    emit transferActive(false);
    ui->pbClose->setEnabled(true);
    ui->pActionProgress->setValue(progress);
}

void ProgressDialogue::giveUpCurrent()
{
    if (!running)
        return;
    emit abortRequested();
    finishCurrent(false, tr("No progress and no answer from the player for %1 s.")
                             .arg(noProgressTimer->interval() / 1000));
}

void ProgressDialogue::cancel()
{
    if (!running)
        return;
    emit abortRequested();
    const QString reason = ConnectionManager::cancelledReason();
    for (int row = qMax(currentRow(), 0); row < ui->lWDevices->count(); ++row)
        markRow(row, false, reason);
    endSequence(0);
}

void ProgressDialogue::reject()
{
    // Escape does nothing while players are still running; afterwards it is Close.
    if (running)
        return;
    QDialog::reject();
    emitCloseRequested();
}

void ProgressDialogue::closeEvent(QCloseEvent* event)
{
    if (running) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
    if (event->isAccepted())
        emitCloseRequested();
}

void ProgressDialogue::emitCloseRequested()
{
    if (closeRequestSent)
        return;
    closeRequestSent = true;
    emit closeRequested(mode != DownloadMode);
}
