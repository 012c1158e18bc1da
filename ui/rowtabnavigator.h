#pragma once

#include <QObject>

class QTableWidget;

// Tab and Shift+Tab in a one-column table move to the next or previous row, and leave the table at
// its last or first row, so the keyboard goes through a playlist row by row and is never caught in it.
// A child of the table it serves.
class RowTabNavigator : public QObject {
    Q_OBJECT
public:
    explicit RowTabNavigator(QTableWidget* table);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTableWidget* m_table;
};
