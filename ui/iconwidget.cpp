#include "iconwidget.h"

#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QPen>
#include <QTimer>

IconWidget::IconWidget(QWidget* parent)
    : QWidget(parent)
    , timer(new QTimer(this))
{
    connect(timer, &QTimer::timeout, this, QOverload<>::of(&QWidget::update));
    animating = true;
    timer->start(100);
}

void IconWidget::setIcon(const QString& iconSrc)
{
    this->iconSrc = iconSrc;
    animating = false;
    timer->stop();
    repaint();
}

void IconWidget::paintEvent(QPaintEvent* event)
{
    const QRect area = event->rect();
    QRect square = area;
    if (square.width() > square.height())
        square.setWidth(square.height());
    else if (square.height() > square.width())
        square.setHeight(square.width());
    square.adjust(1, 1, -1, -1);
    square.moveCenter(area.center());

    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    if (animating) {
        startAngle += step;
        spanAngle -= step;
        if (spanAngle >= 360.0 || spanAngle <= 0.0)
            step = -step;
        painter.setPen(QPen(QColor(QStringLiteral("#4e94eb")), 1));
        painter.drawArc(square, int(startAngle * 16), int(spanAngle * 16));
        return;
    }
    const QImage image = QImage(iconSrc).scaled(30, 30, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    painter.drawImage(square, image);
}
