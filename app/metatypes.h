#pragma once

#include <QMetaType>
#include <QString>
#include <QVector>
#include <tuple>

// (device name, serial number, host) of one login request.
using DeviceLoginTriple = std::tuple<QString, QString, QString>;
Q_DECLARE_METATYPE(DeviceLoginTriple)
