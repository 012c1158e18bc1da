/*
 * Holds one player's address, two file lists and its network configuration. Identity fields are
 * copied into a FoundDevice record that is shared through foundDevice(). setNetworkConfiguration
 * keeps only the first configuration received, while updateNetworkConfiguration overwrites it and
 * signals.
 */
#include "device.h"
#include "devicefiles.h"
#include "devicenetworkconfiguration.h"

Device::Device(const QString& deviceName, const QString& label, const QString& sn, const QString& ip, QObject* parent)
    : QObject(parent)
    , m_ip(ip)
    , m_files(new DeviceFiles(this))
    , m_backgroundFiles(new DeviceFiles(this))
    , m_foundDevice(QSharedPointer<FoundDevice>::create())
{
    // label goes into newLabel; ip is stored both here and in m_ip.
    m_foundDevice->deviceName = deviceName;
    m_foundDevice->newLabel = label;
    m_foundDevice->sn = sn;
    m_foundDevice->address = ip;
}

Device::~Device()
{
    // Deleted by hand because it has no parent to delete it.
    delete m_networkConfiguration;
}

void Device::setNetworkConfiguration(const QString& ip, quint8 mask, const QString& gw, bool dhcp)
{
    // The first configuration wins; later reports from the player are ignored.
    if (m_networkConfiguration)
        return;
    m_networkConfiguration = new DeviceNetworkConfiguration;
    m_networkConfiguration->setIp(ip);
    m_networkConfiguration->setMask(mask);
    m_networkConfiguration->setGw(gw);
    m_networkConfiguration->setDhcp(dhcp);
}

void Device::updateNetworkConfiguration(const QString& ip, quint8 mask, const QString& gw, bool dhcp)
{
    if (!m_networkConfiguration)
        m_networkConfiguration = new DeviceNetworkConfiguration;
    m_networkConfiguration->setIp(ip);
    m_networkConfiguration->setMask(mask);
    m_networkConfiguration->setGw(gw);
    m_networkConfiguration->setDhcp(dhcp);
    // Only this path signals, so listeners see the user's changes and not the first report.
    emit networkConfigurationUpdated();
}
