/*
 * Defines the categories declared in logging.h; each shows information and warnings by default.
 */
#include "logging.h"

Q_LOGGING_CATEGORY(lcDiscovery, "rydeck.discovery", QtInfoMsg)
Q_LOGGING_CATEGORY(lcTcp, "rydeck.tcp", QtInfoMsg)
Q_LOGGING_CATEGORY(lcFtp, "rydeck.ftp", QtInfoMsg)
Q_LOGGING_CATEGORY(lcStorage, "rydeck.storage", QtInfoMsg)
