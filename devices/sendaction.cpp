/*
 * A queued upload for one device. It tracks the device weakly and keeps its serial, so an ignored
 * upload can still be abandoned by serial.
 */
#include "sendaction.h"
#include "connectionmanager.h"
#include "device.h"
#include "logging.h"

SendAction::SendAction(Device* device)
    : DeviceAction(2)
    , m_device(device)
    , m_sn(device ? device->sn() : QString())
{
}

bool SendAction::isIgnored() const
{
    return DeviceAction::isIgnored() || m_device.isNull();
}

bool SendAction::run()
{
    m_connectionManager->uploadFiles(m_device);
    return true;
}

bool SendAction::ignore()
{
    qCDebug(lcFtp) << "Ignore device files send";
    m_device = nullptr;
    m_connectionManager->abandonTransfer(m_sn);
    return true;
}
