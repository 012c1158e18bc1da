// Shows the main window with a few found players in the device list, for screenshots.
// Usage: devicelist_demo [language]   (0 English, 1 Polish)
#include "appsetup.h"
#include "configfileslist.h"
#include "device.h"
#include "devicemanager.h"
#include "founddevicemodel.h"
#include "mainwindow.h"
#include "ryconfig.h"

#include <QApplication>
#include <QTranslator>

// Sets up the application as the program would, then fills the shared lists with two configs and
// three players. It ticks and logs in one player once the event loop runs.
int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    AppSetup::registerMetaTypes();
    AppSetup::setIdentity();
    AppSetup::applyStyle();
    // Being static, the translator lives until after main returns, outlasting the application.
    static QTranslator translator;
    // The optional first argument picks the language. It is 0 when absent, and toInt also gives 0
    // for text that is not a number.
    AppSetup::applyLanguage(translator, argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 0);

    MainWindow window;
    window.show();

    for (const char* name : {"Stage show", "Foyer loop"}) {
        auto* config = new RyConfig;
        config->setDeviceName(QString::fromLatin1(name));
        ConfigFilesList::instance()->append(config);
    }
    DeviceManager* devices = DeviceManager::instance();
    const struct {
        const char* name;
        const char* sn;
        const char* ip;
        int dmx;
    } players[] = {
        {"RY512 Stage", "A1B2C3D4", "198.18.0.21", 1},
        {"RY512 Foyer", "A1B2C3D5", "198.18.0.22", 17},
        {"RY512 Bar", "A1B2C3D6", "198.18.0.23", 120},
    };
    for (const auto& p : players) {
        auto* device = new Device(QString::fromLatin1(p.name), QString::fromLatin1(p.name),
            QString::fromLatin1(p.sn), QString::fromLatin1(p.ip));
        // Each player gets a different newDmx value: 1, 17 and 120.
        device->foundDevice()->newDmx = p.dmx;
        devices->addNewDevice(device);
    }
    // One player logged in and ticked, as after "Login to selected".
    QMetaObject::invokeMethod(&app, [devices] {
        FoundDeviceModel* model = FoundDeviceModel::instance();
        model->setData(model->index(1), true, FoundDeviceModel::IsSelected);
        devices->markDeviceAsAuthenticated("A1B2C3D5");
    }, Qt::QueuedConnection);
    return app.exec();
}
