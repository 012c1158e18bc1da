#pragma once

#include <QQuickWidget>
#include <QUrl>

class ModelManager;

// Hosts a Qt Quick scene that sees the model manager as "modelManager". The scene is loaded
// when readyToShow is emitted, so subclasses can add context properties first.
class QmlWidget : public QQuickWidget {
    Q_OBJECT
public:
    QmlWidget(const QUrl& source, QWidget* parent = nullptr);

signals:
    void readyToShow(QString name);

private:
    void load(const QString& name);

    QUrl m_source;
    ModelManager* m_modelManager;
};
