#pragma once

#include "qmlwidget.h"

// A QmlWidget whose scene also sees the list it shows as "listModel".
class QmlListView : public QmlWidget {
    Q_OBJECT
public:
    QmlListView(const QUrl& source, QObject* listModel, QWidget* parent = nullptr);

private:
    QObject* m_listModel;
};
