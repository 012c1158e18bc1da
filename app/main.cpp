#include "appsetup.h"
#include "configstore.h"
#include "mainwindow.h"

#include <QApplication>
#include <QTranslator>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    AppSetup::registerMetaTypes();
    AppSetup::setIdentity();
    AppSetup::applyStyle();

    static QTranslator translator;
    AppSetup::applyLanguage(translator, AppSetup::storedLanguage());

    MainWindow window;
    // Configurations never saved to a file are kept between runs.
    AppSetup::keepConfigurations(&window, ConfigStore::defaultDirectory());
    window.show();
    return app.exec();
}
