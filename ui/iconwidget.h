#pragma once

#include <QString>
#include <QWidget>

class QTimer;

// A spinner while a player waits, a ring filling up with its share done while it transfers, and a
// passed or failed symbol once it is done.
class IconWidget : public QWidget {
    Q_OBJECT
public:
    explicit IconWidget(QWidget* parent = nullptr);

    void setIcon(const QString& iconSrc);
    // Percent done (0 to 100), shown instead of the spinner until setIcon.
    void setProgress(int percent);

    QString icon() const { return m_iconSrc; }
    bool isAnimating() const { return m_animating; }
    // -1 while spinning or showing a symbol.
    int progress() const { return m_progress; }
    double currentStartAngle() const { return m_startAngle; }
    double currentSpanAngle() const { return m_spanAngle; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer* m_timer;
    QString m_iconSrc;
    bool m_animating = false;
    double m_startAngle = 90.0;
    double m_spanAngle = 180.0;
    double m_step = 20.0;
    int m_progress = -1;
};
