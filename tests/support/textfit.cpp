#include "textfit.h"

#include <QAbstractButton>
#include <QLabel>

QStringList TextFit::cut(const QWidget& window)
{
    QStringList cut;
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        auto* label = qobject_cast<QLabel*>(widget);
        auto* button = qobject_cast<QAbstractButton*>(widget);
        const QString text = label ? label->text() : button ? button->text() : QString();
        if (text.isEmpty() || !widget->isVisible() || (label && label->wordWrap()))
            continue;
        // A label's least size hint is what its whole text needs, and a button's is as wide as its text
        // and frame; a button's frame may be lower than the style would like as long as the lines fit.
        QSize needed = widget->minimumSizeHint();
        if (button)
            needed.setHeight(button->fontMetrics().height() * (text.count(QLatin1Char('\n')) + 1));
        if (widget->width() < needed.width() || widget->height() < needed.height())
            cut << QStringLiteral("%1 \"%2\": %3x%4 of %5x%6")
                       .arg(widget->objectName(), text)
                       .arg(widget->width())
                       .arg(widget->height())
                       .arg(needed.width())
                       .arg(needed.height());
    }
    return cut;
}
