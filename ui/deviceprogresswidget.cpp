#include "deviceprogresswidget.h"
#include "ui_deviceprogresswidget.h"

#include "iconwidget.h"

#include <QHBoxLayout>

DeviceProgressWidget::DeviceProgressWidget(const QString& name, QWidget* parent)
    : QListWidget(parent)
    , ui(new Ui::DeviceProgressWidget)
{
    ui->setupUi(this);
    // A row inside the dialogue's list, not a list of its own: no frame, no scroll bars.
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    setFocusPolicy(Qt::NoFocus);
    ui->lDeviceName->setText(name);
    ui->lDeviceName->setToolTip(name);
    m_iconWidget = new IconWidget(ui->lIconWidget);
    // Fills its placeholder as the placeholder follows the row's layout.
    auto* iconLayout = new QHBoxLayout(ui->lIconWidget);
    iconLayout->setContentsMargins(0, 0, 0, 0);
    iconLayout->addWidget(m_iconWidget);
}

DeviceProgressWidget::~DeviceProgressWidget()
{
    delete ui;
}

QString DeviceProgressWidget::deviceName() const
{
    return ui->lDeviceName->text();
}

void DeviceProgressWidget::setIcon(QString iconSrc)
{
    m_iconWidget->setIcon(iconSrc);
    repaint();
}

void DeviceProgressWidget::setProgress(int percent)
{
    m_iconWidget->setProgress(percent);
}
