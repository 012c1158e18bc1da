#pragma once

#include <QMessageBox>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QVector>

// Answers the modal message boxes a test provokes: every box that comes up is recorded and
// answered with a chosen button, so the real dialog code runs without blocking the test.
class MessageBoxCatcher : public QObject {
    Q_OBJECT
public:
    struct Box {
        QString title;
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QStringList buttons; // button texts in layout order
        int buttonCount = 0;
    };

    explicit MessageBoxCatcher(QObject* parent = nullptr);

    // The button pressed for each caught box (default: the box's default or escape button).
    void setAnswer(QMessageBox::StandardButton button) { m_answer = button; }

    const QVector<Box>& boxes() const { return m_boxes; }
    int count() const { return m_boxes.size(); }
    void clear() { m_boxes.clear(); }

private slots:
    void poll();

private:
    QTimer m_timer;
    QVector<Box> m_boxes;
    QMessageBox::StandardButton m_answer = QMessageBox::NoButton;
};
