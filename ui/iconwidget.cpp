/*
 * Draws a player's state in one of three ways, chosen in paintEvent by two fields: a spinning arc
 * while m_animating is set, a percentage ring while m_progress is 0 or more, and otherwise the
 * image at m_iconSrc. The constructor starts a 100 ms timer that repaints the spinner. setIcon and
 * setProgress both stop that timer, and once setIcon has set a non-empty source, setProgress has
 * no effect.
 */
#include "iconwidget.h"

#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QPen>
#include <QTimer>

IconWidget::IconWidget(QWidget* parent)
    : QWidget(parent)
    , m_timer(new QTimer(this))
{
    // update() is overloaded, so QOverload picks the form without arguments. Each timeout
    // schedules one repaint, and that repaint advances the spinner.
    connect(m_timer, &QTimer::timeout, this, QOverload<>::of(&QWidget::update));
    m_animating = true;
    m_timer->start(100);
}

void IconWidget::setIcon(const QString& source)
{
    // Resetting progress to -1 makes paintEvent skip the ring and draw the image. repaint() paints
    // at once instead of queuing a paint.
    m_iconSrc = source;
    m_progress = -1;
    m_animating = false;
    m_timer->stop();
    repaint();
}

void IconWidget::setProgress(int percent)
{
    if (!m_iconSrc.isEmpty())
        return; // the outcome is shown already
    // Out-of-range values are clamped, so 130 shows 100 and -5 shows 0. The spinner stops even
    // when the value has not changed.
    percent = qBound(0, percent, 100);
    m_animating = false;
    m_timer->stop();
    if (percent == m_progress)
        return;
    m_progress = percent;
    update();
}

void IconWidget::paintEvent(QPaintEvent* event)
{
    const QRect area = event->rect();
    QRect square = area;
    // This is the largest square in the exposed rectangle, inset by one pixel and centred. A 40×20
    // area gives an 18×18 square in its middle.
    if (square.width() > square.height())
        square.setWidth(square.height());
    else if (square.height() > square.width())
        square.setHeight(square.width());
    square.adjust(1, 1, -1, -1);
    square.moveCenter(area.center());

    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    if (m_animating) {
        // The spinner moves on every paint, not only on timer ticks. From start 90 and span 180
        // with step 20, nine paints shrink the span to 0. The step then flips, and eighteen more
        // paints grow the span to 360, where it flips again.
        m_startAngle += m_step;
        m_spanAngle -= m_step;
        if (m_spanAngle >= 360.0 || m_spanAngle <= 0.0)
            m_step = -m_step;
        painter.setPen(QPen(QColor(QStringLiteral("#4e94eb")), 1));
        // drawArc takes its angles in sixteenths of a degree, hence the factor 16.
        painter.drawArc(square, int(m_startAngle * 16), int(m_spanAngle * 16));
        return;
    }
    if (m_progress >= 0) {
        painter.setPen(QPen(QColor(QStringLiteral("#c8d6e8")), 2));
        painter.drawEllipse(square.adjusted(1, 1, -1, -1));
        // At 25 percent the span is -1440 sixteenths, which is a quarter turn clockwise from the
        // 90-degree start.
        painter.setPen(QPen(QColor(QStringLiteral("#4e94eb")), 2));
        // Clockwise from the top.
        painter.drawArc(square.adjusted(1, 1, -1, -1), 90 * 16, -int(m_progress * 360 * 16 / 100));
        QFont small = font();
        // The number is a third of the square's height, but never under 6 pixels.
        small.setPixelSize(qMax(6, square.height() / 3));
        painter.setFont(small);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(square, Qt::AlignCenter, QString::number(m_progress));
        return;
    }
    // The image is loaded from its file on every paint and scaled to fit 30×30 keeping its aspect.
    // drawImage then stretches it to the square.
    const QImage image = QImage(m_iconSrc).scaled(30, 30, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    painter.drawImage(square, image);
}
