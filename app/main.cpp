#include "appsetup.h"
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
    window.show();
    return app.exec();
}
