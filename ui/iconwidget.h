#pragma once

#include <QString>
#include <QWidget>

class QTimer;

// A spinner while a player waits or transfers; a passed or failed symbol once it is done.
class IconWidget : public QWidget
{
    Q_OBJECT
public:
    explicit IconWidget(QWidget* parent = nullptr);

    void setIcon(const QString& iconSrc);

    QString icon() const { return iconSrc; }
    bool isAnimating() const { return animating; }
    double currentStartAngle() const { return startAngle; }
    double currentSpanAngle() const { return spanAngle; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer* timer;
    QString iconSrc;
    bool animating = false;
    double startAngle = 90.0;
    double spanAngle = 180.0;
    double step = 20.0;
};
