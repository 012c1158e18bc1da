/*
 * Drives the found-device list in a real QML scene. Each test gets fresh application services from
 * AppFixture and loads FoundDevices.qml into a QmlListView over the found-device model. It then
 * acts through the device and configuration managers or through mouse and key events on row items.
 * The helpers walk the QML tree: the root's first child is the list view, and itemAtIndex gives a
 * row delegate. That delegate's first child holds seven items in order: tick box, name,
 * configuration combo, label field, DMX spin box, network button and status. Checks read both QML
 * properties and the FoundDevice data behind each row.
 */
#include "appfixture.h"
#include "appsetup.h"
#include "configfileslist.h"
#include "device.h"
#include "devicemanager.h"
#include "fixturewindow.h"
#include "founddevicemodel.h"
#include "mainwindow.h"
#include "modelmanager.h"
#include "proxyfoundmodel.h"
#include "qmllistview.h"
#include "ryconfig.h"
#include "settingsfixture.h"

#include <QQmlContext>
#include <QQmlProperty>
#include <QQuickItem>
#include <QScrollArea>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTranslator>
#include <QtTest>

// The device list scene as the main window shows it: FoundDevices.qml in a QmlListView over the
// found-device model, with the configuration list behind each row's combo box.
class TstFoundDevices : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void sceneLoadsWithHeader();
    void newRowStartsUnselected();
    void comboFollowsConfigurationList();
    void chosenConfigurationStaysWithItsName();
    void networkButtonAndStatusFollowLogin();
    void tickingSelects();
    void selectAllTicksEveryRow();
    void labelAndDmxEdits();
    void nameFromTheNetworkIsPlainText();
    void clearThenAddShowsOneRow();
    void polishTexts();
    void mainWindowShowsList();
    void hundredPlayersKeepTheirRows();
    void rowShowsWhichPlayerItIs();
    void statusFitsItsColumn();
    void rowsOutOfViewFollowTheConfigurationList();

private:
    // Set up once for the whole test object; initTestCase fails at once if it is unusable.
    SettingsFixture m_settings;
    // Returns once the new row and its seven items exist. If they never appear, it returns after a
    // warning, so later checks report the failure.
    Device* addDevice(const QString& name, const QString& sn);
    void addConfig(const QString& name);
    // Empty when the row has no delegate at the moment, such as when scrolled out of view; tests
    // use this to tell whether a row is built.
    QList<QQuickItem*> rowItems(int row);
    // Item 2 of the row; null when the row is not built.
    QQuickItem* combo(int row) { return rowItems(row).value(2); }
    QStringList comboEntries(int row);
    void click(QQuickItem* item);

    // Owns the services for one test; the pointers below are taken from it in init and hold only
    // until cleanup.
    AppFixture* m_fixture = nullptr;
    ModelManager* m_modelManager = nullptr;
    DeviceManager* m_deviceManager = nullptr;
    FoundDeviceModel* m_model = nullptr;
    ConfigFilesList* m_configs = nullptr;
    QmlListView* m_view = nullptr;
};

void TstFoundDevices::initTestCase()
{
    // Test mode sends standard paths to test locations, so settings written here stay apart from
    // the user's own.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_settings.isValid());
    AppSetup::registerMetaTypes();
}

void TstFoundDevices::init()
{
    m_fixture = new AppFixture;
    m_modelManager = (*m_fixture)->modelManager();
    m_deviceManager = (*m_fixture)->deviceManager();
    // Code reaches the services through instance(), so each singleton must be the very object this
    // fixture made.
    QCOMPARE(ModelManager::instance(), m_modelManager);
    QCOMPARE(DeviceManager::instance(), m_deviceManager);
    m_model = m_modelManager->getFoundDevices();
    m_configs = m_modelManager->getConfigFiles();
    QCOMPARE(m_configs, ConfigFilesList::instance());
    QCOMPARE(m_model, FoundDeviceModel::instance());
    // Rebuilt for every test so no delegate survives from the previous one.
    m_view = new QmlListView(QUrl(QStringLiteral("qrc:/qml/devicelist/FoundDevices.qml")), m_model);
    // Ready means the QML loaded and created its root; any other status would leave every helper
    // without a root object.
    QCOMPARE(m_view->status(), QQuickWidget::Ready);
    QVERIFY(QTest::qWaitForWindowExposed(m_view));
}

void TstFoundDevices::cleanup()
{
    // The view goes first because it shows m_model, which belongs to the fixture's services.
    delete m_view;
    m_view = nullptr;
    delete m_fixture;
    m_fixture = nullptr;
}

Device* TstFoundDevices::addDevice(const QString& name, const QString& sn)
{
    // The name serves as both device name and label; every device made here shares one address.
    auto* device = new Device(name, name, sn, QStringLiteral("198.18.0.1"));
    const int rows = m_model->rowCount();
    m_deviceManager->addNewDevice(device);
    // Measured against the count taken before adding: with 2 rows before, it waits for 3 rows and
    // a built row 2.
    if (!QTest::qWaitFor([&] { return m_model->rowCount() == rows + 1 && rowItems(rows).size() == 7; }))
        qWarning("row %d was not built", rows);
    return device;
}

void TstFoundDevices::addConfig(const QString& name)
{
    // Only the device name is set; that name is what each row's combo lists.
    auto* config = new RyConfig;
    config->setDeviceName(name);
    m_configs->append(config);
}

QList<QQuickItem*> TstFoundDevices::rowItems(int row)
{
    // value(0) gives null instead of failing when the scene has no children.
    QQuickItem* list = m_view->rootObject()->childItems().value(0);
    QQuickItem* rowItem = nullptr;
    // itemAtIndex is called by name and leaves rowItem null for rows the list has not
    // instantiated.
    if (list)
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, rowItem), Q_ARG(int, row));
    if (!rowItem || rowItem->childItems().isEmpty())
        return {};
    return rowItem->childItems().at(0)->childItems();
}

QStringList TstFoundDevices::comboEntries(int row)
{
    QStringList entries;
    // Entries come from the combo's own model, read with the role named configName; a model that
    // is not a QAbstractItemModel yields an empty list.
    QObject* entryModel = combo(row)->property("model").value<QObject*>();
    auto* list = qobject_cast<QAbstractItemModel*>(entryModel);
    if (!list)
        return entries;
    for (int i = 0; i < list->rowCount(); ++i)
        entries << list->data(list->index(i, 0), list->roleNames().key("configName")).toString();
    return entries;
}

void TstFoundDevices::click(QQuickItem* item)
{
    // Scene coordinates serve as widget coordinates because the root item fills the view.
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(m_view, Qt::LeftButton, {}, centre.toPoint());
}

void TstFoundDevices::sceneLoadsWithHeader()
{
    QQuickItem* root = m_view->rootObject();
    QCOMPARE(root->property("color").value<QColor>(), QColor(QStringLiteral("#323232")));
    QVERIFY(!m_view->size().isEmpty());
    // The root must follow the view's size, or rows and header would not span the widget.
    QCOMPARE(root->size(), QSizeF(m_view->size()));

    QQuickItem* list = root->childItems().at(0);
    QQuickItem* header = list->property("headerItem").value<QQuickItem*>();
    QVERIFY(header);
    QCOMPARE(header->property("color").value<QColor>(), QColor(QStringLiteral("#282828")));
    // Each column title's line of text is whole within the header's height.
    QStringList texts;
    // Children of the header's first child are the column titles; the select-all box at index 0
    // has no text property and is skipped.
    for (QQuickItem* item : header->childItems().at(0)->childItems()) {
        if (!item->property("text").isValid())
            continue;
        texts << item->property("text").toString();
        // Maps the item's own rectangle into header coordinates, so a title pushed past the top or
        // bottom edge fails.
        const QRectF shown = item->mapRectToItem(header, QRectF(0, 0, item->width(), item->height()));
        QVERIFY2(item->implicitHeight() <= item->height() && shown.top() >= 0 && shown.bottom() <= header->height(),
            qPrintable(QStringLiteral("%1: %2 to %3 of %4, needs %5")
                           .arg(texts.last())
                           .arg(shown.top())
                           .arg(shown.bottom())
                           .arg(header->height())
                           .arg(item->implicitHeight())));
    }
    QCOMPARE(texts,
        (QStringList {QStringLiteral("Device"), QStringLiteral("New Configuration"), QStringLiteral("New Device Label"),
            QStringLiteral("New DMX address"), QStringLiteral("Network Settings"), QStringLiteral("Status")}));
}

void TstFoundDevices::newRowStartsUnselected()
{
    addConfig(QStringLiteral("Stage"));
    addConfig(QStringLiteral("Foyer"));
    Device* device = addDevice(QStringLiteral("Player 1"), QStringLiteral("SN000001"));

    // The placeholder comes first, then the configurations in list order, so combo index is list
    // index plus one.
    QCOMPARE(comboEntries(0),
        (QStringList {QStringLiteral("UNSELECTED"), QStringLiteral("Stage"), QStringLiteral("Foyer")}));
    QCOMPARE(combo(0)->property("currentIndex").toInt(), 0);
    QCOMPARE(device->foundDevice()->newConfiguration, QStringLiteral("UNSELECTED"));
}

void TstFoundDevices::comboFollowsConfigurationList()
{
    addConfig(QStringLiteral("Stage"));
    addConfig(QStringLiteral("Foyer"));
    addDevice(QStringLiteral("Player 1"), QStringLiteral("SN000001"));
    addDevice(QStringLiteral("Player 2"), QStringLiteral("SN000002"));

    // List index 1 is Foyer; both existing rows must pick up its new name.
    m_configs->setCurrentIndex(1);
    m_configs->setCurrentItemDeviceName(QStringLiteral("Foyer 2"));
    const QStringList renamed {QStringLiteral("UNSELECTED"), QStringLiteral("Stage"), QStringLiteral("Foyer 2")};
    QCOMPARE(comboEntries(0), renamed);
    QCOMPARE(comboEntries(1), renamed);

    // An appended configuration lands at the end of each combo: UNSELECTED plus three makes 4.
    addConfig(QStringLiteral("Bar"));
    QCOMPARE(comboEntries(1).last(), QStringLiteral("Bar"));
    QCOMPARE(comboEntries(1).size(), 4);

    m_configs->setCurrentIndex(0);
    // Index 0 is Stage; removing it shifts the remaining entries up.
    m_configs->removeCurrentConfig();
    const QStringList removed {QStringLiteral("UNSELECTED"), QStringLiteral("Foyer 2"), QStringLiteral("Bar")};
    QCOMPARE(comboEntries(0), removed);
    QCOMPARE(comboEntries(1), removed);

    // A row built after the changes sees the list as it is now.
    addDevice(QStringLiteral("Player 3"), QStringLiteral("SN000003"));
    QCOMPARE(comboEntries(2), removed);
}

void TstFoundDevices::chosenConfigurationStaysWithItsName()
{
    addConfig(QStringLiteral("Stage"));
    addConfig(QStringLiteral("Foyer"));
    addConfig(QStringLiteral("Bar"));
    Device* device = addDevice(QStringLiteral("Player 1"), QStringLiteral("SN000001"));
    const QSharedPointer<FoundDevice> fd = device->foundDevice();

    // The user picks "Foyer" in the row.
    QQuickItem* box = combo(0);
    // Combo index 2 is Foyer (0 UNSELECTED, 1 Stage, 2 Foyer). Setting currentIndex does not emit
    // activated, so the signal is raised by hand, as a user pick would raise it.
    box->setProperty("currentIndex", 2);
    QMetaObject::invokeMethod(box, "activated", Q_ARG(int, 2));
    QCOMPARE(fd->newConfiguration, QStringLiteral("Foyer"));

    // Renamed: the row shows and uploads the new name.
    m_configs->setCurrentIndex(1);
    m_configs->setCurrentItemDeviceName(QStringLiteral("Foyer new"));
    QCOMPARE(box->property("currentText").toString(), QStringLiteral("Foyer new"));
    QCOMPARE(fd->newConfiguration, QStringLiteral("Foyer new"));

    // A configuration above it goes: the row keeps its choice.
    m_configs->setCurrentIndex(0);
    // Stage goes, so Foyer new moves from combo index 2 to 1, and the row must follow it by name.
    m_configs->removeCurrentConfig();
    QCOMPARE(box->property("currentIndex").toInt(), 1);
    QCOMPARE(box->property("currentText").toString(), QStringLiteral("Foyer new"));
    QCOMPARE(fd->newConfiguration, QStringLiteral("Foyer new"));

    // One below it goes: nothing changes for the row.
    m_configs->setCurrentIndex(1);
    m_configs->removeCurrentConfig();
    QCOMPARE(box->property("currentText").toString(), QStringLiteral("Foyer new"));

    // The chosen one goes: the row falls back to no configuration.
    m_configs->setCurrentIndex(0);
    m_configs->removeCurrentConfig();
    QCOMPARE(comboEntries(0), QStringList {QStringLiteral("UNSELECTED")});
    QCOMPARE(box->property("currentText").toString(), QStringLiteral("UNSELECTED"));
    QCOMPARE(fd->newConfiguration, QStringLiteral("UNSELECTED"));
}

void TstFoundDevices::networkButtonAndStatusFollowLogin()
{
    addDevice(QStringLiteral("Player 1"), QStringLiteral("SN000001"));
    Device* second = addDevice(QStringLiteral("Player 2"), QStringLiteral("SN000002"));

    // Items 5 and 6 of the second row.
    QQuickItem* button = rowItems(1).at(5);
    QQuickItem* status = rowItems(1).at(6);
    QCOMPARE(button->property("text").toString(), QStringLiteral("Network"));
    QVERIFY(!button->isEnabled());
    QCOMPARE(status->property("text").toString(), QStringLiteral("Disconnected"));
    QCOMPARE(status->property("color").value<QColor>(), QColor(Qt::red));

    QSignalSpy open(m_deviceManager, &DeviceManager::networkDialogOpen);
    // A click on the disabled button must not open the dialog.
    click(button);
    QCOMPARE(open.count(), 0);

    // Authenticates only the second player, by serial; the first row keeps a disabled button and
    // Disconnected.
    m_deviceManager->markDeviceAsAuthenticated("SN000002");
    QTRY_VERIFY(button->isEnabled());
    QCOMPARE(status->property("text").toString(), QStringLiteral("Connected"));
    QCOMPARE(status->property("color").value<QColor>(), QColor(QStringLiteral("green")));
    QVERIFY(!rowItems(0).at(5)->isEnabled());
    QCOMPARE(rowItems(0).at(6)->property("text").toString(), QStringLiteral("Disconnected"));

    click(button);
    QCOMPARE(open.count(), 1);
    // The signal names the row's own device, not the first one.
    QCOMPARE(open.at(0).at(0).value<Device*>(), second);
}

void TstFoundDevices::tickingSelects()
{
    addDevice(QStringLiteral("Player 1"), QStringLiteral("SN000001"));
    Device* second = addDevice(QStringLiteral("Player 2"), QStringLiteral("SN000002"));
    QSignalSpy login(m_deviceManager, &DeviceManager::anyUnauthenticatedDeviceSelected);

    // Item 0 is the row's tick box.
    click(rowItems(1).at(0));
    QVERIFY(second->foundDevice()->isSelected);
    QCOMPARE(m_deviceManager->selectedModel()->rowCount(), 1);
    QCOMPARE(m_deviceManager->selectedDevices(), QVector<Device*> {second});
    // Ticking the not yet authenticated player reports true once; unticking it reports false.
    QCOMPARE(login.count(), 1);
    QCOMPARE(login.at(0).at(0).toBool(), true);

    click(rowItems(1).at(0));
    QVERIFY(!second->foundDevice()->isSelected);
    QCOMPARE(m_deviceManager->selectedModel()->rowCount(), 0);
    QCOMPARE(login.last().at(0).toBool(), false);
}

void TstFoundDevices::selectAllTicksEveryRow()
{
    addDevice(QStringLiteral("Player 1"), QStringLiteral("SN000001"));
    addDevice(QStringLiteral("Player 2"), QStringLiteral("SN000002"));
    addDevice(QStringLiteral("Player 3"), QStringLiteral("SN000003"));
    QQuickItem* header = m_view->rootObject()->childItems().at(0)->property("headerItem").value<QQuickItem*>();
    // The first child of the header's column container is the select-all box.
    QQuickItem* all = header->childItems().at(0)->childItems().at(0);

    click(all);
    QCOMPARE(m_deviceManager->selectedModel()->rowCount(), 3);
    // Unticking one row leaves the others and the header box as they are.
    click(rowItems(1).at(0));
    QCOMPARE(m_deviceManager->selectedModel()->rowCount(), 2);
    // The header box stays ticked after one row is unticked, so the next click on it clears every
    // row instead of selecting.
    QVERIFY(all->property("checked").toBool());
    click(all);
    QCOMPARE(m_deviceManager->selectedModel()->rowCount(), 0);
}

void TstFoundDevices::labelAndDmxEdits()
{
    Device* device = addDevice(QStringLiteral("Player 1"), QStringLiteral("SN000001"));
    device->foundDevice()->newDmx = 12;
    m_model->setData(m_model->index(0), 12, FoundDeviceModel::NewDmx);
    QQuickItem* label = rowItems(0).at(3);
    QQuickItem* spin = rowItems(0).at(4);
    QCOMPARE(label->property("text").toString(), QStringLiteral("Player 1"));
    QCOMPARE(spin->property("value").toInt(), 12);

    // Focus lets key events reach the label field. End puts the cursor after the existing text, so
    // the typed text is appended.
    label->forceActiveFocus();
    QTest::keyClick(m_view, Qt::Key_End);
    QTest::keyClicks(m_view, QStringLiteral(" left"));
    QCOMPARE(device->foundDevice()->newLabel, QStringLiteral("Player 1 left"));
    // Editing changes only the new label, never the name the device reported.
    QCOMPARE(device->foundDevice()->deviceName, QStringLiteral("Player 1"));

    // The up button of the spin box writes the DMX address.
    QTest::mouseClick(
        m_view, Qt::LeftButton, {}, spin->mapToScene(QPointF(spin->width() - 15, spin->height() / 4)).toPoint());
    QCOMPARE(device->foundDevice()->newDmx, 13);
}

// Any machine on the show network can answer a search with a name of its own choosing; markup in it
// must not change what the list shows.
void TstFoundDevices::nameFromTheNetworkIsPlainText()
{
    const QString name = QStringLiteral("A<br>B<br>C");
    addDevice(name, QStringLiteral("SN000001"));
    QQuickItem* shown = rowItems(0).at(1);
    QCOMPARE(shown->property("text").toString(), name);
    // Rich text would turn each <br> into a line break and give 3 lines; plain text keeps 1.
    QCOMPARE(shown->property("lineCount").toInt(), 1);
}

void TstFoundDevices::clearThenAddShowsOneRow()
{
    addDevice(QStringLiteral("Player 1"), QStringLiteral("SN000001"));
    addDevice(QStringLiteral("Player 2"), QStringLiteral("SN000002"));
    m_deviceManager->removeAllDevices();
    // The next answer arrives before the model has been cleared.
    m_deviceManager->addNewDevice(new Device(QStringLiteral("Player 1"), QStringLiteral("Player 1"),
        QStringLiteral("SN000001"), QStringLiteral("198.18.0.1")));
    QQuickItem* list = m_view->rootObject()->childItems().at(0);
    // A count of 1, not 0 or 3, shows the clear and the new add were applied in order.
    QTRY_COMPARE(list->property("count").toInt(), 1);
    QCOMPARE(m_model->rowCount(), 1);
    QTRY_COMPARE(rowItems(0).size(), 7);
    QCOMPARE(rowItems(0).at(1)->property("text").toString(), QStringLiteral("Player 1"));
}

void TstFoundDevices::polishTexts()
{
    QTranslator translator;
    // Installed before the view is rebuilt, so the scene looks up its texts in this translation
    // when it loads.
    QVERIFY(AppSetup::applyLanguage(translator, 1));
    delete m_view;
    m_view = new QmlListView(QUrl(QStringLiteral("qrc:/qml/devicelist/FoundDevices.qml")), m_model);
    QVERIFY(QTest::qWaitForWindowExposed(m_view));
    addDevice(QStringLiteral("Player 1"), QStringLiteral("SN000001"));

    QQuickItem* header = m_view->rootObject()->childItems().at(0)->property("headerItem").value<QQuickItem*>();
    // Index 1 is the first title, since index 0 is the select-all box.
    QCOMPARE(header->childItems().at(0)->childItems().at(1)->property("text").toString(), QStringLiteral("Urządzenie"));
    QCOMPARE(
        header->childItems().at(0)->childItems().at(4)->property("text").toString(), QStringLiteral("Nowy adres DMX"));
    QCOMPARE(rowItems(0).at(5)->property("text").toString(), QStringLiteral("Sieć"));
    QCOMPARE(rowItems(0).at(6)->property("text").toString(), QStringLiteral("Rozłączony"));
    // Removed so later tests see the untranslated texts.
    QCoreApplication::removeTranslator(&translator);
}

void TstFoundDevices::mainWindowShowsList()
{
    // The window uses the services the application made before it.
    cleanup();
    FixtureWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    auto* scroll = window.findChild<QScrollArea*>(QStringLiteral("scrollDevices"));
    QVERIFY(scroll);
    auto* list = qobject_cast<QmlListView*>(scroll->widget());
    QVERIFY(list);
    QCOMPARE(list->status(), QQuickWidget::Ready);
    QCOMPARE(list->resizeMode(), QQuickWidget::SizeRootObjectToView);
    QCOMPARE(list->rootObject()->size(), QSizeF(list->size()));

    ModelManager* manager = ModelManager::instance();
    // Both managers are children of the window's services object, so Qt deletes them with it.
    QCOMPARE(manager->parent(), &window.services());
    QCOMPARE(DeviceManager::instance()->parent(), &window.services());
    // The QML context exposes the manager and the found-device model under these names.
    QCOMPARE(list->rootContext()->contextProperty(QStringLiteral("modelManager")).value<QObject*>(),
        static_cast<QObject*>(manager));
    QCOMPARE(list->rootContext()->contextProperty(QStringLiteral("listModel")).value<QObject*>(),
        static_cast<QObject*>(manager->getFoundDevices()));
    QCOMPARE(manager->getConfigFiles(), ConfigFilesList::instance());

    // Points the helpers at the window's list. It is reset afterwards so cleanup does not delete a
    // widget the window owns.
    m_view = list;
    m_model = manager->getFoundDevices();
    m_deviceManager = DeviceManager::instance();
    addDevice(QStringLiteral("Player 1"), QStringLiteral("SN000001"));
    QCOMPARE(rowItems(0).at(1)->property("text").toString(), QStringLiteral("Player 1"));
    m_view = nullptr;
}

// Rows leave and come back as the list scrolls (the view builds them again): each keeps the
// configuration, label and DMX address its player will get, and the column titles stay in view.
void TstFoundDevices::hundredPlayersKeepTheirRows()
{
    addConfig(QStringLiteral("Stage"));
    addConfig(QStringLiteral("Foyer"));
    const QStringList choices {QStringLiteral("UNSELECTED"), QStringLiteral("Stage"), QStringLiteral("Foyer")};
    for (int i = 0; i < 100; ++i) {
        // Serials pad to six digits and addresses start at .10: i = 7 gives SN000007 at
        // 198.18.0.17.
        m_deviceManager->addNewDevice(new Device(QStringLiteral("Player %1").arg(i), QStringLiteral("Player %1").arg(i),
            QStringLiteral("SN%1").arg(i, 6, 10, QLatin1Char('0')), QStringLiteral("198.18.0.%1").arg(10 + i)));
    }
    QTRY_COMPARE(m_model->rowCount(), 100);
    QQuickItem* list = m_view->rootObject()->childItems().at(0);
    QTRY_COMPARE(list->property("count").toInt(), 100);
    QTRY_COMPARE(rowItems(0).size(), 7);
    // Chosen in the visible rows through their own editors, in the others as the editors would.
    for (int i = 0; i < 100; ++i) {
        // Row i gets choices[i % 3], "Label i" and DMX i + 1; row 4 gets Stage, Label 4 and 5.
        m_model->setData(m_model->index(i), choices[i % 3], FoundDeviceModel::NewConfiguration);
        m_model->setData(m_model->index(i), QStringLiteral("Label %1").arg(i), FoundDeviceModel::NewLabel);
        m_model->setData(m_model->index(i), i + 1, FoundDeviceModel::NewDmx);
    }
    // Row 1 is then changed through its combo to Foyer instead of Stage, which is why expected()
    // special-cases it.
    QQuickItem* box = combo(1);
    box->setProperty("currentIndex", 2);
    QMetaObject::invokeMethod(box, "activated", Q_ARG(int, 2));
    QCOMPARE(m_model->data(m_model->index(1), FoundDeviceModel::NewConfiguration).toString(), QStringLiteral("Foyer"));

    auto expected = [&](int i) { return i == 1 ? QStringLiteral("Foyer") : choices[i % 3]; };
    auto checkRow = [&](int i) {
        const QList<QQuickItem*> items = rowItems(i);
        QCOMPARE(items.size(), 7);
        QCOMPARE(items.at(2)->property("currentText").toString(), expected(i));
        QCOMPARE(items.at(3)->property("text").toString(), QStringLiteral("Label %1").arg(i));
        QCOMPARE(items.at(4)->property("value").toInt(), i + 1);
    };
    QQuickItem* header = list->property("headerItem").value<QQuickItem*>();
    // Two round trips, so rows built a second time still show the model's values.
    for (int pass = 0; pass < 2; ++pass) {
        QMetaObject::invokeMethod(list, "positionViewAtEnd");
        QTRY_COMPARE(rowItems(99).size(), 7);
        // With row 0 gone, the rows checked later are newly built delegates.
        QTRY_VERIFY(rowItems(0).isEmpty()); // the first rows are gone
        checkRow(99);
        checkRow(97);
        // The header stays pinned at the top of the scene even when scrolled to the end.
        QCOMPARE(header->mapToScene(QPointF(0, 0)).y(), 0.0);
        QVERIFY(header->isVisible());
        QMetaObject::invokeMethod(list, "positionViewAtBeginning");
        QTRY_COMPARE(rowItems(0).size(), 7);
        QTRY_VERIFY(rowItems(99).isEmpty());
        checkRow(0);
        checkRow(1);
        checkRow(2);
        QCOMPARE(header->mapToScene(QPointF(0, 0)).y(), 0.0);
    }
    // The model itself must still hold every value, not only the delegates in view.
    for (int i = 0; i < 100; ++i) {
        QCOMPARE(m_model->data(m_model->index(i), FoundDeviceModel::NewConfiguration).toString(), expected(i));
        QCOMPARE(
            m_model->data(m_model->index(i), FoundDeviceModel::NewLabel).toString(), QStringLiteral("Label %1").arg(i));
        QCOMPARE(m_model->data(m_model->index(i), FoundDeviceModel::NewDmx).toInt(), i + 1);
    }
}

// On site the players are told apart by address and serial number; a long name is shortened
// with the whole name at hand.
void TstFoundDevices::rowShowsWhichPlayerItIs()
{
    // Short name at addDevice's address 198.18.0.1.
    addDevice(QStringLiteral("Stage"), QStringLiteral("RY000007"));
    const QString longName = QStringLiteral("Main stage, left tower, upper projector");
    m_deviceManager->addNewDevice(
        new Device(longName, longName, QStringLiteral("RY000008"), QStringLiteral("198.18.0.1")));
    QTRY_COMPARE(rowItems(1).size(), 7);

    QQuickItem* shortName = rowItems(0).at(1);
    // Found by object name under the name item; its text carries both the address and the serial.
    auto* details = shortName->findChild<QQuickItem*>(QStringLiteral("deviceDetails"));
    QVERIFY(details);
    QVERIFY(details->property("text").toString().contains(QStringLiteral("198.18.0.1")));
    QVERIFY(details->property("text").toString().contains(QStringLiteral("RY000007")));
    QVERIFY(details->isVisible());
    QVERIFY(!shortName->property("truncated").toBool());
    // fullName is empty when the name fits; only a shortened name carries the full text.
    QCOMPARE(shortName->property("fullName").toString(), QString());

    QQuickItem* name = rowItems(1).at(1);
    QCOMPARE(name->property("text").toString(), longName);
    QVERIFY(name->property("truncated").toBool());
    QCOMPARE(name->property("fullName").toString(), longName);
    // The shortened text fits inside the item's width.
    QVERIFY(name->property("contentWidth").toDouble() <= name->width());
}

void TstFoundDevices::statusFitsItsColumn()
{
    // Pass 0 keeps the untranslated texts; pass 1 installs the same translation as polishTexts.
    for (int language : {0, 1}) {
        QTranslator translator;
        if (language == 1)
            QVERIFY(AppSetup::applyLanguage(translator, 1));
        // Rebuilt after the translator so the loaded scene uses it.
        delete m_view;
        m_view = new QmlListView(QUrl(QStringLiteral("qrc:/qml/devicelist/FoundDevices.qml")), m_model);
        QVERIFY(QTest::qWaitForWindowExposed(m_view));
        // Emptied so each pass has exactly one row, at index 0.
        m_deviceManager->removeAllDevices();
        addDevice(QStringLiteral("Player 1"), QStringLiteral("SN000001"));
        QTRY_COMPARE(rowItems(0).size(), 7);
        QQuickItem* status = rowItems(0).at(6);
        QVERIFY(!status->property("text").toString().isEmpty());
        // The status text's natural width must fit its column.
        QVERIFY2(status->property("implicitWidth").toDouble() <= status->width(),
            qPrintable(status->property("text").toString()));
        QCoreApplication::removeTranslator(&translator);
    }

    // In the window at its default size the whole row, status included, is in view without scrolling.
    cleanup();
    FixtureWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* list = qobject_cast<QmlListView*>(window.findChild<QScrollArea*>(QStringLiteral("scrollDevices"))->widget());
    QVERIFY(list);
    // As in mainWindowShowsList, the helpers borrow the window's list.
    m_view = list;
    m_model = ModelManager::instance()->getFoundDevices();
    m_deviceManager = DeviceManager::instance();
    addDevice(QStringLiteral("Player 1"), QStringLiteral("SN000001"));
    QQuickItem* status = rowItems(0).at(6);
    // Right end of the status text in scene coordinates, taken from its implicit width.
    const double right = status->mapToScene(QPointF(status->property("implicitWidth").toDouble(), 0)).x();
    // Cleared before the check, so a failing check cannot leave cleanup deleting the window's
    // widget.
    m_view = nullptr;
    QVERIFY2(right <= list->width(), qPrintable(QStringLiteral("%1 > %2").arg(right).arg(list->width())));
}

// A configuration renamed or removed while a row is out of view: the row (built again later) names the
// configuration under its new name, or none, as a row in view does.
void TstFoundDevices::rowsOutOfViewFollowTheConfigurationList()
{
    addConfig(QStringLiteral("Stage"));
    addConfig(QStringLiteral("Foyer"));
    addConfig(QStringLiteral("Bar"));
    // Enough rows that the last ones have no delegate yet, as the check below confirms.
    for (int i = 0; i < 60; ++i) {
        m_deviceManager->addNewDevice(new Device(QStringLiteral("Player %1").arg(i), QStringLiteral("Player %1").arg(i),
            QStringLiteral("SN%1").arg(i, 6, 10, QLatin1Char('0')), QStringLiteral("198.18.0.%1").arg(10 + i)));
    }
    QTRY_COMPARE(m_model->rowCount(), 60);
    QTRY_COMPARE(rowItems(0).size(), 7);
    const QStringList chosen {QStringLiteral("Stage"), QStringLiteral("Foyer"), QStringLiteral("Bar")};
    for (int i = 0; i < 60; ++i)
        m_model->setData(m_model->index(i), chosen[i % 3], FoundDeviceModel::NewConfiguration);
    QVERIFY(rowItems(59).isEmpty());

    m_configs->setCurrentIndex(1);
    m_configs->setCurrentItemDeviceName(QStringLiteral("Foyer 2"));
    m_configs->setCurrentIndex(0);
    // Foyer was renamed first. Rows that chose Stage fall back to UNSELECTED: row 57 (57 % 3 = 0)
    // becomes UNSELECTED, row 58 Foyer 2, row 59 Bar.
    m_configs->removeCurrentConfig(); // Stage
    const QStringList now {QStringLiteral("UNSELECTED"), QStringLiteral("Foyer 2"), QStringLiteral("Bar")};
    // Checked in the model while those rows are still out of view.
    for (int i = 0; i < 60; ++i)
        QCOMPARE(m_model->data(m_model->index(i), FoundDeviceModel::NewConfiguration).toString(), now[i % 3]);

    QQuickItem* list = m_view->rootObject()->childItems().at(0);
    QMetaObject::invokeMethod(list, "positionViewAtEnd");
    QTRY_COMPARE(rowItems(59).size(), 7);
    // Freshly built delegates show what the model holds.
    for (int i : {57, 58, 59})
        QCOMPARE(rowItems(i).at(2)->property("currentText").toString(), now[i % 3]);
    // Their combo also lists the configurations as they are now.
    QCOMPARE(comboEntries(59), now);
}

// QTEST_MAIN gives the widget application that the QQuickWidget views and windows need.
QTEST_MAIN(TstFoundDevices)
#include "tst_founddevices.moc"
