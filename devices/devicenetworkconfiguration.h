#pragma once

#include <QObject>
#include <QString>

// A player's network settings, as last received from it or edited by the user.
class DeviceNetworkConfiguration : public QObject {
    Q_OBJECT
public:
    explicit DeviceNetworkConfiguration(QObject* parent = nullptr);

    QString ip() const { return m_ip; }
    void setIp(const QString& ip) { m_ip = ip; }
    QString gw() const { return m_gw; }
    void setGw(const QString& gw) { m_gw = gw; }
    quint32 mask() const { return m_mask; }
    void setMask(quint8 mask) { m_mask = mask; }
    bool dhcp() const { return m_dhcp; }
    void setDhcp(bool dhcp) { m_dhcp = dhcp; }

private:
    QString m_ip = QStringLiteral("192.168.1.2");
    QString m_gw = QStringLiteral("192.168.1.1");
    quint32 m_mask = 24;
    bool m_dhcp = true;
};
