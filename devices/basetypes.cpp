/*
 * Registers each cross-thread type with the meta-type system under the name its signals and
 * invocations spell it with, since queued arguments are looked up by that name.
 */
#include "basetypes.h"

#include "configfileslist.h"
#include "connectionmanager.h"
#include "device.h"
#include "deviceaction.h"
#include "devicemanager.h"
#include "founddevice.h"
#include "founddevicemodel.h"
#include "qurlinfo.h"

#include <QFileInfoList>
#include <QMetaType>
#include <QPair>
#include <QSharedPointer>
#include <QVector>

namespace BaseTypes {

void registerMetaTypes()
{
    // Registering a container type also registers its generic-iteration converter.
    qRegisterMetaType<QFileInfoList>("QFileInfoList");
    // Registered under the tuple spelling so signatures written that way resolve to the same type.
    qRegisterMetaType<QVector<DeviceLoginTriple>>("QVector<std::tuple<QString, QString, QString>>");
    qRegisterMetaType<uint8_t>("uint8_t");
    qRegisterMetaType<uint16_t>("uint16_t");
    qRegisterMetaType<QUrlInfo>("QUrlInfo");
    qRegisterMetaType<QSharedPointer<FoundDevice>>("QSharedPointer<FoundDevice>");
    qRegisterMetaType<Device*>("Device*");
    qRegisterMetaType<QVector<Device*>>("QVector<Device*>");
    qRegisterMetaType<QVector<QByteArray>>("QVector<QByteArray>");
    qRegisterMetaType<DeviceAction*>("DeviceAction*");
    qRegisterMetaType<DeviceSnapshot>("DeviceSnapshot");

    // Device list and device manager.
    qRegisterMetaType<Device*>("Device*const");
    qRegisterMetaType<const Device*>("const Device*");
    qRegisterMetaType<QVector<QPair<QString, QString>>>("QVector<QPair<QString,QString>>");
    qRegisterMetaType<QVector<QString>>("QVector<QString>");
    qRegisterMetaType<FoundDeviceModel*>("FoundDeviceModel*");
    // Lets the model and list pointers travel as queued arguments and invoked-method parameters.
    qRegisterMetaType<ConfigFilesList*>("ConfigFilesList*");
}

} // namespace BaseTypes
