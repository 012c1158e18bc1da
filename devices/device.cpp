#include "device.h"
#include "devicefiles.h"
#include "devicenetworkconfiguration.h"

Device::Device(const QString& deviceName, const QString& label, const QString& sn, const QString& ip,
               QObject* parent)
    : QObject(parent)
    , ip_(ip)
    , files_(new DeviceFiles(this))
    , backgroundFiles_(new DeviceFiles(this))
    , foundDevice_(QSharedPointer<FoundDevice>::create())
{
    foundDevice_->deviceName = deviceName;
    foundDevice_->newLabel = label;
    foundDevice_->sn = sn;
    foundDevice_->address = ip;
}

Device::~Device()
{
    delete networkConfiguration_;
}

void Device::setNetworkConfiguration(const QString& ip, quint8 mask, const QString& gw, bool dhcp)
{
    if (networkConfiguration_)
        return;
    networkConfiguration_ = new DeviceNetworkConfiguration;
    networkConfiguration_->setIp(ip);
    networkConfiguration_->setMask(mask);
    networkConfiguration_->setGw(gw);
    networkConfiguration_->setDhcp(dhcp);
}

void Device::updateNetworkConfiguration(const QString& ip, quint8 mask, const QString& gw, bool dhcp)
{
    if (!networkConfiguration_)
        networkConfiguration_ = new DeviceNetworkConfiguration;
    networkConfiguration_->setIp(ip);
    networkConfiguration_->setMask(mask);
    networkConfiguration_->setGw(gw);
    networkConfiguration_->setDhcp(dhcp);
    emit networkConfigurationUpdated();
}
