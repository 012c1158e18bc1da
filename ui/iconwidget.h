#pragma once

#include <QString>
#include <QWidget>

class QTimer;

// A spinner while a player waits, a ring filling up with its share done while it transfers, and a
// passed or failed symbol once it is done.
class IconWidget : public QWidget
{
    Q_OBJECT
public:
    explicit IconWidget(QWidget* parent = nullptr);

    void setIcon(const QString& iconSrc);
    // Percent done (0 to 100), shown instead of the spinner until setIcon.
    void setProgress(int percent);

    QString icon() const { return iconSrc; }
    bool isAnimating() const { return animating; }
    // -1 while spinning or showing a symbol.
    int progress() const { return m_progress; }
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
    int m_progress = -1;
};
