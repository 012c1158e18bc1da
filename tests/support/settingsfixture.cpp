#include "settingsfixture.h"

#include "appsetup.h"

#include <QSettings>

SettingsFixture::SettingsFixture()
{
    AppSetup::setIdentity();
    // The system scope too, so a machine's /etc/xdg never shows through as a fallback.
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat}) {
        QSettings::setPath(format, QSettings::UserScope, m_dir.path());
        QSettings::setPath(format, QSettings::SystemScope, m_dir.path() + QStringLiteral("/system"));
    }
    clear();
}

SettingsFixture::~SettingsFixture()
{
    clear();
}

void SettingsFixture::clear()
{
    QSettings settings;
    settings.clear();
    settings.sync();
}
