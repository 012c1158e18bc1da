/*
 * Messages below info level stay off unless logging rules enable them.
 */
#include "uilogging.h"

Q_LOGGING_CATEGORY(lcUi, "rydeck.ui", QtInfoMsg)
