#pragma once

#include <QLoggingCategory>

// Diagnostics of the base layer, one category per subsystem. Warnings and information are shown;
// the per-packet and per-file lines are debug and off unless switched on, for example with
// QT_LOGGING_RULES="rydeck.ftp.debug=true".

// "rydeck.discovery": searches and the players that answer them.
Q_DECLARE_LOGGING_CATEGORY(lcDiscovery)
// "rydeck.tcp": the command connection, player commands and control packets.
Q_DECLARE_LOGGING_CATEGORY(lcTcp)
// "rydeck.ftp": file transfers.
Q_DECLARE_LOGGING_CATEGORY(lcFtp)
// "rydeck.storage": configurations, media files, the USB medium and reset files.
Q_DECLARE_LOGGING_CATEGORY(lcStorage)
