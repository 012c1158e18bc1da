/*
 * Constructs the placeholder under its parent; nothing else happens.
 */
#include "zipfile.h"

ZipFile::ZipFile(QObject* parent)
    : QObject(parent)
{
}
