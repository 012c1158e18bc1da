/*
 * Holds the start-up steps that main() runs in turn: meta-type registration, application identity,
 * style, language, then the kept configurations. The style sheet is read from a resource, cut at
 * its first NUL, and its palette tokens are replaced by colours. The language step installs the
 * given translator, loading the Polish catalogue only for code 1. The configuration store becomes
 * a child of the given owner, reports its failures to the notification manager, and loads at once.
 */
#include "appsetup.h"
#include "basetypes.h"
#include "configfileslist.h"
#include "configstore.h"
#include "notificationmanager.h"
#include "progressdialoguemode.h"
#include "uilogging.h"

#include <QApplication>
#include <QFile>
#include <QMetaType>
#include <QSettings>
#include <QStyleFactory>
#include <QTextCodec>
#include <QTranslator>

namespace AppSetup {

void registerMetaTypes()
{
    BaseTypes::registerMetaTypes();
    qRegisterMetaType<ProgressDialogueMode>("ProgressDialogueMode");
}

void setIdentity()
{
    QCoreApplication::setApplicationName(QStringLiteral("Rydeck"));
    QCoreApplication::setApplicationVersion(QStringLiteral("4.00"));
    QCoreApplication::setOrganizationName(QStringLiteral("RYK"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("ryk.example"));
}

QString applyPalette(QString sheet)
{
    // Order matters: the longer gray names must not be cut by the shorter ones.
    static const std::pair<const char*, const char*> palette[] = {
        {"BLUE", "#52B1EE"},
        {"DARKEST_GRAY", "#323232"},
        {"DARK_GRAY", "#5a5a5a"},
        {"BRIGHT_GRAY", "#969696"},
        {"BRIGHTEST_GRAY", "#c8c8c8"},
    };
    for (const auto& [token, colour] : palette)
        sheet.replace(QLatin1String(token), QLatin1String(colour), Qt::CaseSensitive);
    return sheet;
}

QString loadStyleSheet(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcUi) << "style sheet: cannot open" << path;
        return QString();
    }
    QByteArray bytes = file.readAll();
    // Everything from the first NUL on is dropped: the bytes "a{}\0junk" give the sheet "a{}".
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    return applyPalette(QString::fromUtf8(bytes));
}

void applyStyle()
{
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    qApp->setStyleSheet(loadStyleSheet(QStringLiteral(":/style.qss")));
}

int storedLanguage()
{
    QSettings settings;
    return settings.value(QStringLiteral("language"), 0).toInt();
}

bool applyLanguage(QTranslator& translator, int language)
{
    // Only the low byte counts: 256 becomes 0 and takes the default path, 257 becomes 1 and takes
    // Polish, and codes such as 2 or -1 install nothing and give false.
    switch (static_cast<qint8>(language)) {
    case 0:
        QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
        QCoreApplication::installTranslator(&translator);
        return true;
    case 1:
        // A failed load is only logged; the translator is still installed below, so the texts stay
        // untranslated.
        if (!translator.load(QStringLiteral("polish.qm"), QStringLiteral(":/translations")))
            qCWarning(lcUi) << "translation: polish.qm not loaded";
        QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
        QCoreApplication::installTranslator(&translator);
        return true;
    default:
        return false;
    }
}

ConfigStore* keepConfigurations(QObject* owner, const QString& directory)
{
    auto* store = new ConfigStore(ConfigFilesList::instance(), directory, owner);
    // The connection is made before load(), so any failure that load() signals is already shown.
    QObject::connect(store, &ConfigStore::failed, NotificationManager::instance(), &NotificationManager::showError);
    store->load();
    return store;
}

} // namespace AppSetup
