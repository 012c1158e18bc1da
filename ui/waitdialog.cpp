#include "waitdialog.h"
#include "ui_waitdialog.h"

#include <QCloseEvent>

WaitDialog::WaitDialog(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::WaitDialog)
    , timer(new QTimer(this))
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setModal(true);
    QRect area(0, 0, 300, 200);
    if (parent)
        area.moveCenter(QRect(parent->mapToGlobal(QPoint(0, 0)), parent->size()).center());
    setGeometry(area);
    connect(timer, &QTimer::timeout, this, &QDialog::close);
}

WaitDialog::~WaitDialog()
{
    delete ui;
}

QString WaitDialog::info() const
{
    return ui->label->text();
}

void WaitDialog::setInfo(QString text, int duration)
{
    ui->label->setText(text);
    if (duration != 0)
        timer->start(duration);
    else
        timer->stop();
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
