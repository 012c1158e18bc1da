#pragma once

#include <QByteArray>
#include <QDialog>
#include <QVector>

namespace Ui {
class ControlWidget;
}

class QButtonGroup;
class QTimer;

// Live control of the selected players: keeps the four channel values and sends them as the
// 9-byte control packet once a second and on every dial or mode change, from the first change on.
class ControlWidget : public QDialog {
    Q_OBJECT
public:
    explicit ControlWidget(QWidget* parent = nullptr);
    ~ControlWidget() override;

    void done(int result) override;

signals:
    void sendChannels(QByteArray pkt);

public slots:
    void sendValues();

private slots:
    void controlToggled(int _id, bool _checked);
    void modeToggled(int _id, bool _checked);
    void volumeChanged(int _vol);
    void trackChanged(int _value);

private:
    Ui::ControlWidget* ui;
    QButtonGroup* m_controlGroup = nullptr;
    QButtonGroup* m_modeGroup = nullptr;
    QTimer* m_sendTimer = nullptr;
    QVector<quint8> m_channelValues;
    bool m_userActed = false; // nothing is sent before the first change the user makes
};
