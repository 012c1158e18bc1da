/*
 * Keeps one process-wide pointer to the first manager made and shows its messages as one message
 * box at a time over the parent widget. enqueue adds each message to a queue and opens a box only
 * when none is open. When a box closes, its finished handler clears m_current and queues showNext,
 * so the next message opens on a later event-loop pass. Messages that arrive while no parent
 * widget is set are dropped, not kept.
 */
#include "notificationmanager.h"

namespace {
// A QPointer turns null when the manager is destroyed, so instance() then returns null.
QPointer<NotificationManager> sharedManager;
}

NotificationManager* NotificationManager::instance()
{
    return sharedManager;
}

NotificationManager::NotificationManager(QObject* parent)
    : QObject(parent)
{
    // Later managers do not replace the first one as the shared instance.
    if (!sharedManager)
        sharedManager = this;
}

void NotificationManager::setParentWidget(QWidget* widget)
{
    m_parentWidget = widget;
}

void NotificationManager::showInformation(QString title, QString text)
{
    enqueue(QMessageBox::Information, title, text);
}

void NotificationManager::showError(QString title, QString text)
{
    enqueue(QMessageBox::Critical, title, text);
}

void NotificationManager::enqueue(QMessageBox::Icon icon, const QString& title, const QString& text)
{
    if (!m_parentWidget)
        return;
    // Queued first, so a message that arrives while a box is open waits its turn.
    m_pending.enqueue({icon, title, text});
    if (!m_current)
        showNext();
}

void NotificationManager::showNext()
{
    if (m_pending.isEmpty() || !m_parentWidget)
        return;
    const Pending next = m_pending.dequeue();
    auto* box = new QMessageBox(next.icon, next.title, next.text, QMessageBox::Ok, m_parentWidget);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Texts carry what players send; never read them as markup.
    box->setTextFormat(Qt::PlainText);
    box->setWindowModality(Qt::ApplicationModal);
    connect(box, &QMessageBox::finished, this, [this] {
        m_current.clear();
        // Let the closed box go before the next one opens.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!m_current)
                    showNext();
            },
            Qt::QueuedConnection);
    });
    m_current = box;
    box->show();
}
