#include "rowtabnavigator.h"

#include <QKeyEvent>
#include <QTableWidget>

RowTabNavigator::RowTabNavigator(QTableWidget* table)
    : QObject(table)
    , m_table(table)
{
    // The view's own Tab handling wraps around from the last cell to the first one and keeps the focus.
    table->setTabKeyNavigation(false);
    table->installEventFilter(this);
}

bool RowTabNavigator::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_table || event->type() != QEvent::KeyPress)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        return false;
    const bool forward = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
    const bool backward
        = key->key() == Qt::Key_Backtab || (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier));
    if (!forward && !backward)
        return false;
    const int rows = m_table->rowCount();
    const int row = m_table->currentRow();
    const int next = forward ? row + 1 : row - 1;
    if (rows == 0 || row < 0 || next < 0 || next >= rows)
        return false; // the window's focus chain takes the key
    m_table->setCurrentCell(next, 0);
    m_table->scrollToItem(m_table->item(next, 0));
    return true;
}
