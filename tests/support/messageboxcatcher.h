#pragma once

#include <QMessageBox>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QVector>

// Answers the modal message boxes a test provokes: every box that comes up is recorded and
// answered with a chosen button, so the real dialog code runs without blocking the test.
class MessageBoxCatcher : public QObject
{
    Q_OBJECT
public:
    struct Box {
        QString title;
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QStringList buttons;  // button texts in layout order
        int buttonCount = 0;
    };

    explicit MessageBoxCatcher(QObject* parent = nullptr);

    // The button pressed for each caught box (default: the box's default or escape button).
    void setAnswer(QMessageBox::StandardButton button) { answer_ = button; }

    const QVector<Box>& boxes() const { return boxes_; }
    int count() const { return boxes_.size(); }
    void clear() { boxes_.clear(); }

private slots:
    void poll();

private:
    QTimer timer_;
    QVector<Box> boxes_;
    QMessageBox::StandardButton answer_ = QMessageBox::NoButton;
};
