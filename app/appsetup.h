#pragma once

#include <QString>

class ConfigStore;
class QObject;
class QTranslator;

// The start-up steps of the application, kept apart from main() so that tests can run them.
namespace AppSetup {

// Registers the value types that travel through queued connections and invocations.
void registerMetaTypes();

// Application name, version, organisation and domain; must run before any settings object is made.
void setIdentity();

// Reads a style sheet as UTF-8 up to the first NUL and fills in the palette tokens.
// A file that cannot be opened gives an empty sheet.
QString loadStyleSheet(const QString& path);

// Replaces the palette tokens (case-sensitive) by their colours.
QString applyPalette(QString sheet);

// Fusion style plus the shipped dark style sheet.
void applyStyle();

// Chooses the catalogue from the stored language code; only its low byte counts.
// Returns true when the translator was installed.
bool applyLanguage(QTranslator& translator, int language);

// Reads `language` from the per-user settings (default 0).
int storedLanguage();

// Restores the configurations kept in directory by the last run into the configuration list and
// keeps them from now on (a child store of owner); its failures are shown by the notification service.
// The application's services must exist.
ConfigStore* keepConfigurations(QObject* owner, const QString& directory);

} // namespace AppSetup
