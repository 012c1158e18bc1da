/*
 * Fills the form from a player's network configuration and accepts only when both address fields
 * parse as dotted decimal IPv4. The getters read the fields back through the same parser, so
 * callers get exactly what passed the check. Checking DHCP disables the static settings group.
 */
#include "ryknetworkconfig.h"
#include "ui_ryknetworkconfig.h"

#include "device.h"
#include "devicenetworkconfiguration.h"

#include <QMessageBox>
#include <QRegularExpression>

RykNetworkConfig::RykNetworkConfig(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::RykNetworkConfig)
{
    ui->setupUi(this);
    connect(ui->CancelButton, &QPushButton::released, this, &QDialog::reject);
    connect(ui->OkButton, &QPushButton::released, this, &RykNetworkConfig::acceptConfig);
    connect(ui->chBoxDHCP, &QCheckBox::toggled, this, &RykNetworkConfig::setStaticSettingsEnabled);
}

RykNetworkConfig::~RykNetworkConfig()
{
    delete ui;
}

void RykNetworkConfig::setDevice(Device* device)
{
    if (!device)
        return;
    setWindowTitle(tr("%1 - network settings").arg(device->deviceName()));
    // Before the player's settings have arrived, show the defaults a new record carries.
    const DeviceNetworkConfiguration defaults;
    const DeviceNetworkConfiguration* config = device->networkConfiguration();
    if (!config)
        config = &defaults;
    ui->chBoxDHCP->setChecked(config->dhcp());
    ui->ipLineEdit->setText(config->ip());
    // Clamped before the cast: a mask of 0 shows as 1, one of 40 as 32.
    ui->sBMaskPrefix->setValue(int(qBound<quint32>(1, config->mask(), 32)));
    ui->gatewayLineEdit->setText(config->gw());
}

QHostAddress RykNetworkConfig::parseAddress(const QString& text)
{
    // The framework's parser also takes "10.1" (10.0.0.1), octal parts ("010" is 8) and IPv6;
    // the player expects the four decimal parts the installer typed.
    static const QRegularExpression dotted(QStringLiteral("^(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})$"));
    const QRegularExpressionMatch m = dotted.match(text.trimmed());
    // A default QHostAddress is null, which is what acceptConfig tests for failure.
    if (!m.hasMatch())
        return QHostAddress();
    quint32 value = 0;
    for (int i = 1; i <= 4; ++i) {
        const int part = m.captured(i).toInt();
        // \d{1,3} lets 256 to 999 through, so the range is checked here; leading zeros stay
        // decimal, "010" giving 10.
        if (part > 255)
            return QHostAddress();
        value = (value << 8) | quint32(part);
    }
    return QHostAddress(value);
}

QHostAddress RykNetworkConfig::ipAddress() const
{
    return parseAddress(ui->ipLineEdit->text());
}

QHostAddress RykNetworkConfig::gateway() const
{
    return parseAddress(ui->gatewayLineEdit->text());
}

int RykNetworkConfig::maskPrefix() const
{
    return ui->sBMaskPrefix->value();
}

bool RykNetworkConfig::isDhcp() const
{
    return ui->chBoxDHCP->isChecked();
}

void RykNetworkConfig::acceptConfig()
{
    // Checked even with DHCP on: the player keeps the static settings for later.
    if (ipAddress().isNull()) {
        QMessageBox::critical(this, tr("Wrong Ip address"), tr("This is not a valid ip address!"));
        ui->ipLineEdit->setFocus();
        return;
    }
    // The gateway is checked only after the address passes, so one message shows at a time.
    if (gateway().isNull()) {
        QMessageBox::critical(this, tr("Wrong gateway"), tr("This is not a valid ip address!"));
        ui->gatewayLineEdit->setFocus();
        return;
    }
    // Reached only when both fields parse.
    accept();
}

void RykNetworkConfig::setStaticSettingsEnabled(bool isDhcp)
{
    ui->gBStaticSett->setEnabled(!isDhcp);
}
