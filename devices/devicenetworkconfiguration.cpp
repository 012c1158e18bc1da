/*
 * Defines the network settings holder's constructor, and the defaults come from member
 * initializers.
 */
#include "devicenetworkconfiguration.h"

DeviceNetworkConfiguration::DeviceNetworkConfiguration(QObject* parent)
    : QObject(parent)
{
}
