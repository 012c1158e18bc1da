/*
 * A queued background-image upload that sends the path stored on the device's background holder to
 * the device's address. The device is tracked weakly, and when it has gone, the action is treated
 * as ignored.
 */
#include "sendbackgroundaction.h"
#include "connectionmanager.h"
#include "device.h"
#include "devicefiles.h"
#include "logging.h"

SendBackgroundAction::SendBackgroundAction(Device* device)
    : DeviceAction(4)
    , m_device(device)
    , m_sn(device ? device->sn() : QString())
{
}

bool SendBackgroundAction::isIgnored() const
{
    return DeviceAction::isIgnored() || m_device.isNull();
}

bool SendBackgroundAction::run()
{
    // With the device gone, run takes the ignore path, which abandons the transfer by the saved
    // serial.
    if (!m_device)
        return ignore();
    m_connectionManager->uploadBackground(m_device->ip(), m_device->backgroundFiles()->path());
    return true;
}

bool SendBackgroundAction::ignore()
{
    qCDebug(lcFtp) << "Ignore device background path";
    // The stored path is cleared so it is not reused by a later upload.
    if (m_device)
        m_device->backgroundFiles()->clearPath();
    m_connectionManager->abandonTransfer(m_sn);
    return true;
}
