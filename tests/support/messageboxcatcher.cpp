/*
 * Answers modal message boxes: a 20 ms timer polls the active modal widget, and each visible
 * QMessageBox is recorded in m_boxes, then closed by a button click.
 */
#include "messageboxcatcher.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>

MessageBoxCatcher::MessageBoxCatcher(QObject* parent)
    : QObject(parent)
{
    connect(&m_timer, &QTimer::timeout, this, &MessageBoxCatcher::poll);
    m_timer.start(20);
}

void MessageBoxCatcher::poll()
{
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible())
        return;
    Box seen;
    seen.title = box->windowTitle();
    seen.text = box->text();
    seen.icon = box->icon();
    const auto buttons = box->buttons();
    seen.buttonCount = buttons.size();
    for (QAbstractButton* b : buttons)
        seen.buttons << b->text();
    m_boxes.append(seen);

    // Button order: m_answer's button if the box has it, else the escape button, else the default
    // button, else the first button; a box without buttons is closed with result 0.
    QAbstractButton* press = nullptr;
    if (m_answer != QMessageBox::NoButton)
        press = box->button(m_answer);
    if (!press)
        press = box->escapeButton() ? box->escapeButton() : static_cast<QAbstractButton*>(box->defaultButton());
    if (!press && !buttons.isEmpty())
        press = buttons.first();
    if (press)
        press->click();
    else
        box->done(0);
}
