#pragma once

#include <QDialog>
#include <QHostAddress>

namespace Ui {
class RykNetworkConfig;
}

class Device;

// Edits a player's network settings and refuses addresses that are not dotted IPv4 addresses.
class RykNetworkConfig : public QDialog {
    Q_OBJECT
public:
    explicit RykNetworkConfig(QWidget* parent = nullptr);
    ~RykNetworkConfig() override;

    void setDevice(Device* device);

    QHostAddress ipAddress() const;
    QHostAddress gateway() const;
    int maskPrefix() const;
    bool isDhcp() const;

    // Dotted decimal IPv4 only; an invalid address when the text is anything else.
    static QHostAddress parseAddress(const QString& text);

private slots:
    void acceptConfig();
    void setStaticSettingsEnabled(bool isDhcp);

private:
    Ui::RykNetworkConfig* ui;
};
