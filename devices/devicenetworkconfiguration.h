#pragma once

#include <QObject>
#include <QString>

// A player's network settings, as last received from it or edited by the user.
class DeviceNetworkConfiguration : public QObject
{
    Q_OBJECT
public:
    explicit DeviceNetworkConfiguration(QObject* parent = nullptr);

    QString ip() const { return ip_; }
    void setIp(const QString& ip) { ip_ = ip; }
    QString gw() const { return gw_; }
    void setGw(const QString& gw) { gw_ = gw; }
    quint32 mask() const { return mask_; }
    void setMask(quint8 mask) { mask_ = mask; }
    bool dhcp() const { return dhcp_; }
    void setDhcp(bool dhcp) { dhcp_ = dhcp; }

private:
    QString ip_ = QStringLiteral("192.168.1.2");
    QString gw_ = QStringLiteral("192.168.1.1");
    quint32 mask_ = 24;
    bool dhcp_ = true;
};
