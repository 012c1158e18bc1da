#include "appservices.h"
#include "appsetup.h"
#include "configstore.h"
#include "mainwindow.h"

#include <QApplication>
#include <QMessageBox>
#include <QTranslator>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    AppSetup::registerMetaTypes();
    AppSetup::setIdentity();
    AppSetup::applyStyle();

    static QTranslator translator;
    AppSetup::applyLanguage(translator, AppSetup::storedLanguage());

    // Every shared service is made here, before the window, and goes after it (network thread first).
    AppServices services;
    MainWindow window;
    // Configurations never saved to a file are kept between runs.
    ConfigStore* store = AppSetup::keepConfigurations(&window, ConfigStore::defaultDirectory());
    window.show();
    const int code = app.exec();
    // The last changes could not be kept: the window is gone, so the message gets a box of its own.
    if (!store->save())
        QMessageBox::critical(
            nullptr, QCoreApplication::translate("ConfigStore", "Configurations"), store->lastError());
    return code;
}
