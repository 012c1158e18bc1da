/*
 * Defines the path holder's constructor, which only passes the parent on.
 */
#include "devicefiles.h"

DeviceFiles::DeviceFiles(QObject* parent)
    : QObject(parent)
{
}
