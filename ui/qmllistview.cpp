/*
 * Gives a QmlWidget's scene the list model as "listModel" before loading it.
 */
#include "qmllistview.h"

#include <QQmlContext>

QmlListView::QmlListView(const QUrl& source, QObject* listModel, QWidget* parent)
    : QmlWidget(source, parent)
    , m_listModel(listModel)
{
    rootContext()->setContextProperty(QStringLiteral("listModel"), listModel);
    // Emitted only after the property is set, so the scene finds it when loaded.
    emit readyToShow(QStringLiteral("ListView"));
}
