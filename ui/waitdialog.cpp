#include "waitdialog.h"
#include "ui_waitdialog.h"

#include <QCloseEvent>
#include <QLocale>
#include <QPushButton>

WaitDialog::WaitDialog(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::WaitDialog)
    , m_timer(new QTimer(this))
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setModal(true);
    QRect area(0, 0, 300, 200);
    if (parent)
        area.moveCenter(QRect(parent->mapToGlobal(QPoint(0, 0)), parent->size()).center());
    setGeometry(area);
    connect(m_timer, &QTimer::timeout, this, &QDialog::close);
    connect(ui->pBCancel, &QPushButton::clicked, this, [this] {
        ui->pBCancel->setEnabled(false);
        ui->pBCancel->setText(tr("Stopping after this file..."));
        emit cancelRequested();
    });
}

WaitDialog::~WaitDialog()
{
    delete ui;
}

QString WaitDialog::info() const
{
    return ui->label->text();
}

QString WaitDialog::progressText() const
{
    return ui->lProgress->isHidden() ? QString() : ui->lProgress->text();
}

void WaitDialog::setProgress(int filesDone, int fileCount, qint64 bytesDone, qint64 bytesTotal)
{
    const QLocale locale;
    // While a file is copied it is the next one; at the end all are done.
    const int file = qMin(filesDone + 1, fileCount);
    if (fileCount == 0)
        ui->lProgress->setText(tr("Nothing to copy"));
    else
        ui->lProgress->setText(
            tr("File %1 of %2\n%3 of %4 copied")
                .arg(file)
                .arg(fileCount)
                .arg(locale.formattedDataSize(bytesDone, 1), locale.formattedDataSize(bytesTotal, 1)));
    ui->lProgress->show();
    // Per mille, so that sizes beyond the range of int fit the bar.
    ui->progressBar->setRange(0, 1000);
    int value = 1000;
    if (bytesTotal > 0)
        value = int(qBound<qint64>(0, bytesDone * 1000 / bytesTotal, 1000));
    else if (fileCount > 0)
        value = filesDone * 1000 / fileCount;
    ui->progressBar->setValue(value);
    ui->progressBar->setTextVisible(true);
}

void WaitDialog::clearProgress()
{
    ui->lProgress->hide();
    ui->lProgress->clear();
    ui->progressBar->setRange(0, 0);
    ui->progressBar->setTextVisible(false);
    setCancelable(false);
}

void WaitDialog::setCancelable(bool cancelable)
{
    ui->pBCancel->setText(tr("Cancel"));
    ui->pBCancel->setEnabled(cancelable);
    ui->pBCancel->setVisible(cancelable);
}

void WaitDialog::setInfo(QString text, int duration)
{
    ui->label->setText(text);
    if (duration != 0)
        m_timer->start(duration);
    else
        m_timer->stop();
}

void WaitDialog::reject()
{
    // Escape must not end the indicator while the work it stands for goes on.
}

void WaitDialog::closeEvent(QCloseEvent* event)
{
    // Closes asked for by the window system (not by the timer or the owner) are refused likewise.
    // (QDialog's own handler would go through reject() and refuse every close.)
    if (event->spontaneous())
        event->ignore();
    else
        event->accept();
}
