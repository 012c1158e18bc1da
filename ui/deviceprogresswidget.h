#pragma once

#include <QListWidget>
#include <QPixmap>
#include <QString>

namespace Ui {
class DeviceProgressWidget;
}

class IconWidget;

// One row of the progress dialogue: the player's name and its spinner, progress or result symbol.
class DeviceProgressWidget : public QListWidget {
    Q_OBJECT
public:
    explicit DeviceProgressWidget(const QString& name, QWidget* parent = nullptr);
    ~DeviceProgressWidget() override;

    IconWidget* icon() const { return m_iconWidget; }
    QString deviceName() const;

public slots:
    void setIcon(QString iconSrc);
    // Percent of this player's transfer done; the spinner gives way to it.
    void setProgress(int percent);

private:
    Ui::DeviceProgressWidget* ui;
    IconWidget* m_iconWidget;
    QPixmap m_pixmap {20, 20};
};
