#include "notificationmanager.h"

namespace {
QPointer<NotificationManager> sharedManager;
}

NotificationManager* NotificationManager::instance()
{
    return sharedManager;
}

NotificationManager::NotificationManager(QObject* parent)
    : QObject(parent)
{
    if (!sharedManager)
        sharedManager = this;
}

void NotificationManager::setParentWidget(QWidget* widget)
{
    parentWidget_ = widget;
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
    if (!parentWidget_)
        return;
    pending_.enqueue({icon, title, text});
    if (!current_)
        showNext();
}

void NotificationManager::showNext()
{
    if (pending_.isEmpty() || !parentWidget_)
        return;
    const Pending next = pending_.dequeue();
    auto* box = new QMessageBox(next.icon, next.title, next.text, QMessageBox::Ok, parentWidget_);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Texts carry what players send; never read them as markup.
    box->setTextFormat(Qt::PlainText);
    box->setWindowModality(Qt::ApplicationModal);
    connect(box, &QMessageBox::finished, this, [this] {
        current_.clear();
        // Let the closed box go before the next one opens.
        QMetaObject::invokeMethod(this, [this] { if (!current_) showNext(); }, Qt::QueuedConnection);
    });
    current_ = box;
    box->show();
}
