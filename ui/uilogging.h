#pragma once

#include <QLoggingCategory>

// Diagnostics of the window's layer ("rydeck.ui"); debug lines are off unless switched on with
// QT_LOGGING_RULES="rydeck.ui.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcUi)
