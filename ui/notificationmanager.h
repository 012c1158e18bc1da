#pragma once

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QQueue>
#include <QWidget>

// The one way for code that owns no window (network thread, storage, reset files) to show a message.
// Calls from other threads must arrive as queued invocations, so boxes are always made on the GUI thread.
// Boxes are shown one at a time in the order of the calls: a box that arrives while another is open
// waits until that one is closed, so the user reads them in order and none hides an earlier one.
class NotificationManager : public QObject {
    Q_OBJECT
public:
    // The one made by the program's services (the first one made), while it lives; null before.
    static NotificationManager* instance();
    explicit NotificationManager(QObject* parent = nullptr);

    void setParentWidget(QWidget* widget);
    QWidget* parentWidget() const { return m_parentWidget; }

public slots:
    void showInformation(QString title, QString text);
    void showError(QString title, QString text);

private:
    struct Pending {
        QMessageBox::Icon icon;
        QString title;
        QString text;
    };

    void enqueue(QMessageBox::Icon icon, const QString& title, const QString& text);
    void showNext();

    QQueue<Pending> m_pending;
    QPointer<QMessageBox> m_current;

    QPointer<QWidget> m_parentWidget;
};
