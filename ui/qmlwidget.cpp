/*
 * Loads the Qt Quick scene on demand, then shows it, logging errors without blocking the display.
 */
#include "qmlwidget.h"
#include "uilogging.h"

#include "modelmanager.h"

#include <QQmlContext>
#include <QQmlError>

QmlWidget::QmlWidget(const QUrl& source, QWidget* parent)
    : QQuickWidget(parent)
    , m_source(source)
    , m_modelManager(ModelManager::instance())
{
    rootContext()->setContextProperty(QStringLiteral("modelManager"), m_modelManager);
    setResizeMode(QQuickWidget::SizeRootObjectToView);
    resize(800, 500);
    // Same-thread connection, so load runs inside the emit, after the subclass constructor has set
    // its properties.
    connect(this, &QmlWidget::readyToShow, this, &QmlWidget::load);
}

void QmlWidget::load(const QString& name)
{
    setSource(m_source);
    // Errors are only logged; the widget is still shown with whatever did load.
    if (status() == QQuickWidget::Error)
        qCWarning(lcUi) << "Qml object:" << name << "errors:" << errors();
    show();
    qCDebug(lcUi) << "Qml object:" << name << "completed";
}
