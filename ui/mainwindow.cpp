/*
 * Runs the main window of the player configurator. It edits the shared list of player
 * configurations and their playlists, writes the current configuration with its media to a USB
 * medium, and drives network operations on the players it finds. Editor widgets write straight
 * into ConfigFilesList through its setCurrentItem slots, and currentConfigChanged refills them
 * with their signals blocked. Storage writes go as queued signals to a Copier on its own thread;
 * its outcome returns to showEndTask, which writes config.ini only after every copy succeeded.
 * Player operations go through DeviceManager, which asks back for dialogs, and ConnectionManager,
 * whose results reach open progress dialogues through TransferResults.
 */
#include "mainwindow.h"
#include "logging.h"
#include "ui_mainwindow.h"
#include "uilogging.h"

#include "appsetup.h"
#include "configfilename.h"
#include "configfileslist.h"
#include "contactwindow.h"
#include "copier.h"
#include "notificationmanager.h"
#include "playerfiles.h"
#include "resetfiles.h"
#include "rowtabnavigator.h"
#include "ryconfig.h"
#include "usbstickmanager.h"
#include "waitdialog.h"

#include "changepasswordaction.h"
#include "changepassworddialog.h"
#include "connectionmanager.h"
#include "controldeviceaction.h"
#include "controlwidget.h"
#include "deviceactionqueue.h"
#include "devicemanager.h"
#include "founddevicemodel.h"
#include "loginaction.h"
#include "logindialog.h"
#include "modelmanager.h"
#include "progressdialogue.h"
#include "proxyfoundmodel.h"
#include "qmllistview.h"
#include "ryknetworkconfig.h"
#include "searchscheduler.h"
#include "setbackgrounddialog.h"
#include "transferresults.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QMessageBox>
#include <QPointer>
#include <QRegularExpression>
#include <QSettings>
#include <QTimer>

#include <memory>

// isPortReserved checks against this list. A UDP port in it is marked red and is not stored into
// the configuration.
const QVector<int> MainWindow::reservedPorts = {50000, 50002, 50003, 50555};

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent)
    , ui(new Ui::MainWindow)
{
    ui->setupUi(this);

    QSettings settings;
    // closeEvent saves this value. On the first run it is empty, so the window keeps its default
    // geometry.
    const QByteArray geometry = settings.value(QStringLiteral("geometry")).toByteArray();
    if (!geometry.isEmpty())
        restoreGeometry(geometry);

    // The shared services are made by the application before the window (see AppServices).
    m_notificationManager = NotificationManager::instance();
    m_modelManager = ModelManager::instance();
    m_deviceManager = DeviceManager::instance();
    m_actionQueue = DeviceActionQueue::instance();
    m_configFiles = ConfigFilesList::instance();
    m_connectionManager = ConnectionManager::instance();
    Q_ASSERT(m_notificationManager && m_modelManager && m_deviceManager && m_actionQueue && m_configFiles
        && m_connectionManager);
    // The device list is a QML view over the model manager's found-devices model.
    m_deviceListView = new QmlListView(
        QUrl(QStringLiteral("qrc:/qml/devicelist/FoundDevices.qml")), m_modelManager->getFoundDevices(), this);
    ui->scrollDevices->setWidget(m_deviceListView);

    m_usbStickManager = new UsbStickManager(this);
    m_notificationManager->setParentWidget(this);

    // The view uses the shared configuration list itself as its model. Its current-row changes
    // drive currentConfigChanged.
    ui->lWConfigs->setModel(m_configFiles);

    // The warning stays hidden until a reserved port is chosen.
    ui->lbUdpPortUsed->hide();
    ui->tWTracks->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    ui->tWTracks->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);

    m_waitDialog = new WaitDialog(this);
    m_copierThread = new QThread(this);
    m_copierThread->setObjectName(QStringLiteral("copierThread"));
    // The copier has no parent so that it can move to another thread. The destructor deletes it by
    // hand once that thread has stopped.
    m_copier = new Copier;
    m_copier->moveToThread(m_copierThread);
    m_copierThread->start(QThread::InheritPriority);

    // The copier lives on its own thread: all of these are queued.
    connect(m_copier, &Copier::setInfo, m_waitDialog, &WaitDialog::setInfo);
    connect(this, &MainWindow::copyFiles, m_copier, &Copier::copyFiles);
    connect(this, &MainWindow::removeFiles, m_copier, &Copier::removeFiles);
    connect(m_copier, &Copier::endTask, m_waitDialog, &QWidget::hide);
    connect(m_copier, &Copier::okTask, this, &MainWindow::showEndTask);
    connect(m_copier, &Copier::removeFailed, this, &MainWindow::storageRemoveFailed);
    connect(m_copier, &Copier::copyFailed, this, &MainWindow::storageCopyFailed);
    connect(m_copier, &Copier::progress, m_waitDialog, &WaitDialog::setProgress);
    connect(m_copier, &Copier::canceled, this, &MainWindow::storageWriteCanceled);
    connect(m_waitDialog, &WaitDialog::cancelRequested, m_copier, &Copier::cancel);

    connect(ui->actionSave, &QAction::triggered, this, &MainWindow::save);
    connect(ui->actionOpen, &QAction::triggered, this, &MainWindow::open);
    connect(ui->actionExit, &QAction::triggered, qApp, &QApplication::quit);
    connect(ui->actionRead, &QAction::triggered, this, &MainWindow::readUsb);
    connect(ui->actionWrite, &QAction::triggered, this, &MainWindow::writeToUsb);
    connect(ui->actionEnglish, &QAction::triggered, this, &MainWindow::setEnglishLng);
    connect(ui->actionPolish, &QAction::triggered, this, &MainWindow::setPolishLng);
    connect(ui->actionAbout_Qt, &QAction::triggered, qApp, &QApplication::aboutQt);
    connect(ui->actionAbout, &QAction::triggered, this, &MainWindow::showAbout);
    connect(ui->actionContact, &QAction::triggered, this, &MainWindow::showContact);
    connect(ui->actionResetNetwork, &QAction::triggered, this, &MainWindow::createResetNetworkFile);
    connect(ui->actionResetPassword, &QAction::triggered, this, &MainWindow::createResetPasswordFile);
    connect(ui->actionResetFactory, &QAction::triggered, this, &MainWindow::createResetFactoryFile);

    // connectDeviceOperations creates m_searchScheduler and m_transferResults, so they are null
    // before this line runs.
    connectConfigEditors();
    connectDeviceOperations();

    // The language in use is the stored one; a new choice shows checked until the restart applies it.
    auto* languages = new QActionGroup(this);
    languages->setExclusive(true);
    languages->addAction(ui->actionEnglish);
    languages->addAction(ui->actionPolish);
    // storeLanguage writes 1 for Polish and 0 for English. A low byte of 1 checks Polish, and any
    // other stored value falls back to English.
    if ((AppSetup::storedLanguage() & 0xff) == 1)
        ui->actionPolish->setChecked(true);
    else
        ui->actionEnglish->setChecked(true);

    new RowTabNavigator(ui->tWTracks);
}

MainWindow::~MainWindow()
{
    // The thread is stopped first, so the copier is not inside a slot when it is deleted.
    stopThread(m_copierThread);
    delete m_copier;
    delete ui;
}

void MainWindow::stopThread(QThread* thread)
{
    // quit() ends the event loop once the running slot returns, and wait() blocks until then. A
    // copy in progress therefore runs to its end before the window goes.
    if (thread->isRunning()) {
        thread->quit();
        thread->wait();
    }
}

void MainWindow::setIsTransferActive(bool isTransferActive)
{
    this->m_isTransferActive = isTransferActive;
    // This guards against calls made before connectDeviceOperations has created the scheduler.
    if (m_searchScheduler)
        m_searchScheduler->setTransferActive(isTransferActive);
}

void MainWindow::showAbout()
{
    QMessageBox::about(this, tr("About"),
        QCoreApplication::applicationName() + tr("\nVersion:") + QCoreApplication::applicationVersion());
}

void MainWindow::storeLanguage(int language)
{
    {
        // The inner scope destroys QSettings, writing the value, before the modal message is
        // shown.
        QSettings settings;
        settings.setValue(QStringLiteral("language"), language);
    }
    QMessageBox::information(
        this, tr("Program's language"), tr("You have to restart the application so that this change takes effect."));
}

void MainWindow::setPolishLng()
{
    storeLanguage(1);
}

void MainWindow::setEnglishLng()
{
    storeLanguage(0);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // The window refuses to close while a progress dialogue reports active transfers. Geometry is
    // saved only when the close goes through.
    if (m_isTransferActive) {
        QMessageBox::information(this, tr("Transfers"),
            tr("There are unfinished transfers. Wait for all transfers to be finished, or cancel all transfers"));
        event->ignore();
        return;
    }
    QSettings settings;
    settings.setValue(QStringLiteral("geometry"), saveGeometry());
    event->accept();
}

void MainWindow::showContact()
{
    // The contact window is modal and lives on the stack only for this call.
    ContactWindow contact;
    contact.exec();
}

// ---- Configuration list and editors ----

void MainWindow::connectConfigEditors()
{
    ConfigFilesList* list = m_configFiles;
    // New, Open and Read all add a fresh record through addConfig.
    connect(ui->pBAddConfig, &QPushButton::released, this, [this] { addConfig(new RyConfig); });
    connect(ui->actionNew, &QAction::triggered, this, [this] { addConfig(new RyConfig); });
    connect(ui->pBDelConfig, &QPushButton::released, this, &MainWindow::confirmRemoveConfig);
    connect(ui->pBDuplicateConfig, &QPushButton::released, list, &ConfigFilesList::duplicateCurrentConfig);
    // Every change of the current row reloads the editors from the newly current record.
    connect(ui->lWConfigs->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
        [this](const QModelIndex& current) { currentConfigChanged(current.row()); });
    // The name passes through applyDeviceNameRule before anything is stored.
    connect(ui->lEDevName, &QLineEdit::textChanged, this, &MainWindow::applyDeviceNameRule);
    connect(ui->sBBaseChannel, QOverload<int>::of(&QSpinBox::valueChanged), list,
        &ConfigFilesList::setCurrentItemDeviceChannel);
    connect(ui->sBImageInterval, QOverload<int>::of(&QSpinBox::valueChanged), list,
        &ConfigFilesList::setCurrentItemImageInterval);
    connect(ui->cBNoDMXAction, QOverload<int>::of(&QComboBox::currentIndexChanged), list,
        &ConfigFilesList::setCurrentItemNoDmxAction);
    // The same combo box is wired twice. The first connection stores the value in the record, and
    // the second shows or hides the no-DMX panel.
    connect(ui->cBNoDMXAction, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &MainWindow::setNoDMXMode);
    connect(ui->sBNoDMXTrack, QOverload<int>::of(&QSpinBox::valueChanged), list,
        &ConfigFilesList::setCurrentItemNoDmxTrack);
    connect(ui->cBNoDMXMode, QOverload<int>::of(&QComboBox::currentIndexChanged), list,
        &ConfigFilesList::setCurrentItemNoDmxMode);
    connect(ui->sBNoDMXVolume, QOverload<int>::of(&QSpinBox::valueChanged), list,
        &ConfigFilesList::setCurrentItemNoDmxVolume);
    connect(ui->cBShowOsd, &QCheckBox::toggled, list, &ConfigFilesList::setCurrentItemShowOsd);
    connect(ui->cBOsdLang, QOverload<int>::of(&QComboBox::currentIndexChanged), list,
        &ConfigFilesList::setCurrentItemOsdLanguage);
    // toggled carries true for UDP and false once DMX is chosen, which is the record's
    // control-source flag.
    connect(ui->rBUDP, &QRadioButton::toggled, list, &ConfigFilesList::setCurrentItemControlSource);
    // These use clicked, not toggled, so setChecked in currentConfigChanged leaves the port box
    // alone; that method enables the box itself.
    connect(ui->rBUDP, &QRadioButton::clicked, ui->sBUDPPort, [this] { ui->sBUDPPort->setEnabled(true); });
    connect(ui->rbDMX, &QRadioButton::clicked, ui->sBUDPPort, [this] { ui->sBUDPPort->setEnabled(false); });
    connect(ui->sBUDPPort, QOverload<int>::of(&QSpinBox::valueChanged), this, &MainWindow::onUdpPortValueChanged);
    connect(ui->pBAddFile, &QPushButton::released, this, &MainWindow::addFile);
    connect(ui->pBAddEmpty, &QPushButton::released, this, &MainWindow::addEmpty);
    connect(ui->pBRemove, &QPushButton::released, this, &MainWindow::removeCurrent);
    connect(ui->pBRemoveAll, &QPushButton::released, this, &MainWindow::removeAllFiles);
    connect(ui->pBUp, &QPushButton::released, this, &MainWindow::moveUp);
    connect(ui->pBDown, &QPushButton::released, this, &MainWindow::moveDown);
    connect(ui->pBOpenConfig, &QPushButton::released, this, &MainWindow::open);
    connect(ui->pBSaveConfig, &QPushButton::released, this, &MainWindow::save);

    // The view moves its current row while the removal is still being announced, and the list then
    // points its current index at another row. Take the view's row again once the row is gone, so
    // the editors and the record they write to are the same one.
    connect(list, &QAbstractItemModel::rowsRemoved, this,
        [this] { currentConfigChanged(ui->lWConfigs->selectionModel()->currentIndex().row()); });
}

void MainWindow::addConfig(RyConfig* config)
{
    // This is the single entry point for every new, opened or read configuration.
    m_configFiles->append(config);
}

void MainWindow::confirmRemoveConfig()
{
    // With no current configuration the button does nothing.
    const RyConfig* config = m_configFiles->currentConfig();
    if (!config)
        return;
    // Plain text: the name is the user's.
    QMessageBox box(QMessageBox::Question, tr("Remove configuration"),
        tr("Remove the configuration \"%1\"? Its settings and playlist are lost unless they were saved to a file.")
            .arg(config->deviceName()),
        QMessageBox::Yes | QMessageBox::No, this);
    box.setTextFormat(Qt::PlainText);
    // No is the default, so pressing Enter keeps the configuration.
    box.setDefaultButton(QMessageBox::No);
    if (box.exec() == QMessageBox::Yes)
        m_configFiles->removeCurrentConfig();
}

void MainWindow::applyDeviceNameRule(const QString& text)
{
    // A name needs a word that does not begin with "UNSELECTED", the device list's "no configuration".
    static const QRegularExpression valid(QStringLiteral("\\b(?!UNSELECTED)\\b\\S+"));
    if (valid.match(text).hasMatch())
        m_configFiles->setCurrentItemDeviceName(text);
    else
        ui->lEDevName->backspace(); // changes the text again, so the rule runs again
}

void MainWindow::currentConfigChanged(int index)
{
    // Every editor is wired to a setter on the list, so without blocking, filling them would write
    // the loaded values back.
    blockWidgetsSignals(true);
    RyConfig* config = index >= 0 ? m_configFiles->at(index) : nullptr;
    // With no current row, for example after the last configuration is removed, the frame is
    // disabled and the old values stay visible.
    if (!config) {
        ui->frameCfg->setEnabled(false);
        blockWidgetsSignals(false);
        return;
    }
    // The list's current index is set before the fields are filled, so later edits go to this
    // record.
    m_configFiles->setCurrentIndex(index);

    ui->lEDevName->setText(config->deviceName());
    ui->sBBaseChannel->setValue(config->channel());
    ui->sBImageInterval->setValue(int(config->imageInterval()));
    ui->cBNoDMXAction->setCurrentIndex(config->noDmxAction());
    // Its signal is blocked here, so the panel would keep the previous configuration's state.
    setNoDMXMode(config->noDmxAction());
    ui->sBNoDMXTrack->setValue(config->noDmxTrack());
    ui->cBNoDMXMode->setCurrentIndex(config->noDmxMode());
    ui->sBNoDMXVolume->setValue(config->noDmxVolume());
    ui->cBShowOsd->setChecked(config->showOsd());
    ui->cBOsdLang->setCurrentIndex(config->osdLanguage());
    ui->sBUDPPort->setEnabled(config->udpControl());
    ui->sBUDPPort->setValue(int(config->udpPort()));

    // Painting is held back while the table is rebuilt, instead of repainting for each inserted
    // row.
    ui->tWTracks->setUpdatesEnabled(false);
    ui->tWTracks->clear();
    ui->tWTracks->setRowCount(0);
    if (config->udpControl())
        ui->rBUDP->setChecked(true);
    else
        ui->rbDMX->setChecked(true);
    // isPortReserved also sets the port box's border, so the warning and the border agree for the
    // loaded port.
    ui->lbUdpPortUsed->setVisible(isPortReserved(int(config->udpPort()), ui->sBUDPPort));
    for (const QString& track : config->tracks()) {
        const int row = ui->tWTracks->rowCount();
        ui->tWTracks->insertRow(row);
        ui->tWTracks->setItem(row, 0, new QTableWidgetItem(track));
    }
    ui->tWTracks->setUpdatesEnabled(true);
    ui->frameCfg->setEnabled(true);
    blockWidgetsSignals(false);
}

void MainWindow::blockWidgetsSignals(bool block)
{
    // This list must cover every editor wired to the list in connectConfigEditors. Any editor left
    // out would push its loaded value back through its setter.
    const QList<QWidget*> editors
        = {ui->lEDevName, ui->sBBaseChannel, ui->sBImageInterval, ui->cBNoDMXAction, ui->sBNoDMXTrack, ui->cBNoDMXMode,
            ui->sBNoDMXVolume, ui->cBShowOsd, ui->cBOsdLang, ui->rbDMX, ui->rBUDP, ui->sBUDPPort, ui->tWTracks};
    for (QWidget* editor : editors)
        editor->blockSignals(block);
}

void MainWindow::setNoDMXMode(int mode)
{
    // Only index 0 of the no-DMX action shows the track, mode and volume panel; every other index
    // hides it.
    ui->wNoDMX->setVisible(mode == 0);
}

bool MainWindow::isPortReserved(int port, QSpinBox* spinBox)
{
    // For example, 50002 in an enabled box gives a red border and returns true.
    const bool portReserved = reservedPorts.contains(port);
    spinBox->setStyleSheet(portReserved ? QStringLiteral("border: 1px solid red") : QStringLiteral("border: 0px"));
    // A disabled box always gets a plain border, but the result still reports whether the port is
    // reserved.
    if (!spinBox->isEnabled())
        spinBox->setStyleSheet(QStringLiteral("border: 0px"));
    spinBox->repaint();
    return portReserved;
}

void MainWindow::onUdpPortValueChanged(int port)
{
    // sender() is null on a direct call, so the fallback is the UDP port box.
    auto* spinBox = qobject_cast<QSpinBox*>(sender());
    const bool portReserved = isPortReserved(port, spinBox ? spinBox : ui->sBUDPPort);
    // A reserved port is not stored, so the record keeps its last accepted port.
    if (!portReserved)
        m_configFiles->setCurrentItemUdpPort(port);
    ui->lbUdpPortUsed->setVisible(portReserved);
}

// ---- Playlist ----

void MainWindow::showMaximumTracks()
{
    QMessageBox::warning(this, tr("Maximum tracks"), tr("All tracks are set. You can not add another one"));
}

void MainWindow::rememberMediaDirectory(const QString& path)
{
    // The folder of the chosen file becomes the starting folder of the next file dialog in
    // addFile.
    if (!path.isEmpty() && QFileInfo::exists(path))
        m_lastMediaDirectory = QFileInfo(path).absolutePath();
}

void MainWindow::padCurrentTracks(int rows)
{
    // After "remove all" the record's playlist is shorter than the table; empty slots in between
    // keep a new entry at the position the table shows.
    RyConfig* config = m_configFiles->currentConfig();
    if (!config)
        return;
    // Take a table of 5 rows after "remove all", with an empty record. Adding at row 5 first pads
    // the record with 5 placeholders, so the new text lands at index 5.
    while (config->tracks().size() < rows)
        config->appendTrack(RyConfig::placeholder());
}

void MainWindow::appendTrackRow(const QString& text)
{
    const int row = ui->tWTracks->rowCount();
    ui->tWTracks->insertRow(row);
    ui->tWTracks->setItem(row, 0, new QTableWidgetItem(text));
    // The table row is inserted first. Padding the record to that row's index then makes the
    // appended text match the table position.
    padCurrentTracks(row);
    m_configFiles->appendTrack(m_configFiles->currentIndex(), text);
}

void MainWindow::storeTrack(int row, const QString& text)
{
    padCurrentTracks(row);
    if (RyConfig* config = m_configFiles->currentConfig()) {
        // Once padded to row entries, the record either ends exactly at row, so the text is
        // appended, or is longer, so that entry is overwritten. For example, with 2 tracks and row
        // 4, two placeholders are added and the text becomes entry 4.
        if (config->tracks().size() == row)
            config->appendTrack(text);
        else
            config->setTrack(row, text);
    }
}

void MainWindow::addEmpty()
{
    // The table never holds more than maxTracks rows.
    if (ui->tWTracks->rowCount() >= maxTracks) {
        showMaximumTracks();
        return;
    }
    appendTrackRow(RyConfig::placeholder());
}

void MainWindow::addFile()
{
    static const QString filter
        = QStringLiteral("*.mkv *.avi *.mp4 *.mpeg *.ogg *.mp3 *.mov *.flv *.wmv *.mpg *.jpeg *.png *.jpg");
    const QString directory = m_lastMediaDirectory.isEmpty() ? QDir::homePath() : m_lastMediaDirectory;
    QTableWidgetItem* current = ui->tWTracks->currentItem();
    // A placeholder row counts as an empty slot that a chosen file can fill.
    const bool onPlaceholder = current && current->text() == RyConfig::placeholder();

    // At the limit only a selected placeholder can be filled, with a single file. A selected real
    // track does nothing without any message, and no selection shows the warning.
    if (ui->tWTracks->rowCount() >= maxTracks) {
        if (!current) {
            showMaximumTracks();
            return;
        }
        if (!onPlaceholder)
            return;
        const QStringList chosen = chooseFiles(FileQuestion::OpenFile, tr("Insert file"), directory, filter);
        // An empty list or an empty first name means the dialog was cancelled.
        if (chosen.isEmpty() || chosen.first().isEmpty())
            return;
        rememberMediaDirectory(chosen.first());
        current->setText(chosen.first());
        storeTrack(current->row(), chosen.first());
        return;
    }

    const QStringList files = chooseFiles(FileQuestion::OpenFiles, tr("Insert files"), directory, filter);
    if (files.isEmpty())
        return;
    rememberMediaDirectory(files.first());
    // A single file fills a selected placeholder, or is appended when the selection is not a
    // placeholder.
    if (files.size() == 1) {
        if (onPlaceholder) {
            current->setText(files.first());
            storeTrack(current->row(), files.first());
        } else {
            appendTrackRow(files.first());
        }
        return;
    }
    // Several files are always appended in the chosen order. Those beyond maxTracks are dropped
    // without a message.
    for (const QString& file : files) {
        if (ui->tWTracks->rowCount() >= maxTracks)
            break;
        appendTrackRow(file);
    }
}

void MainWindow::removeCurrent()
{
    QTableWidgetItem* current = ui->tWTracks->currentItem();
    if (!current)
        return;
    // The row stays and becomes a placeholder in both the table and the record, so the rows after
    // it keep their positions.
    current->setText(RyConfig::placeholder());
    m_configFiles->setTrack(m_configFiles->currentIndex(), current->row(), RyConfig::placeholder());
}

void MainWindow::removeAllFiles()
{
    // The record's tracks are emptied while the table keeps its rows as placeholders.
    // padCurrentTracks refills the record when a row is written later.
    m_configFiles->clearTracks(m_configFiles->currentIndex());
    for (int row = 0; row < ui->tWTracks->rowCount(); ++row) {
        // Rows without an item get a new placeholder item.
        if (QTableWidgetItem* item = ui->tWTracks->item(row, 0))
            item->setText(RyConfig::placeholder());
        else
            ui->tWTracks->setItem(row, 0, new QTableWidgetItem(RyConfig::placeholder()));
    }
}

void MainWindow::moveUp()
{
    QTableWidgetItem* current = ui->tWTracks->currentItem();
    // The top row cannot move up.
    if (!current || current->row() == 0)
        return;
    const int row = current->row();
    // takeItem detaches both items, so each can be put back in the other row without being
    // deleted.
    QTableWidgetItem* moving = ui->tWTracks->takeItem(row, 0);
    QTableWidgetItem* other = ui->tWTracks->takeItem(row - 1, 0);
    ui->tWTracks->setItem(row - 1, 0, moving);
    ui->tWTracks->setItem(row, 0, other);
    ui->tWTracks->setCurrentItem(moving);
    storeTrack(row - 1, moving->text());
    // A row without an item is written to the record as a placeholder.
    storeTrack(row, other ? other->text() : RyConfig::placeholder());
}

void MainWindow::moveDown()
{
    QTableWidgetItem* current = ui->tWTracks->currentItem();
    // The last row cannot move down.
    if (!current || current->row() >= ui->tWTracks->rowCount() - 1)
        return;
    const int row = current->row();
    QTableWidgetItem* moving = ui->tWTracks->takeItem(row, 0);
    QTableWidgetItem* other = ui->tWTracks->takeItem(row + 1, 0);
    ui->tWTracks->setItem(row + 1, 0, moving);
    ui->tWTracks->setItem(row, 0, other);
    ui->tWTracks->setCurrentItem(moving);
    storeTrack(row, other ? other->text() : RyConfig::placeholder());
    storeTrack(row + 1, moving->text());
}

// ---- config.ini files ----

QStringList MainWindow::chooseFiles(
    FileQuestion question, const QString& caption, const QString& directory, const QString& filter)
{
    // When a chooser function is set, it answers every file question in place of the dialogs.
    if (m_fileChooser)
        return m_fileChooser(question, caption, directory, filter);
    QString one;
    switch (question) {
    case FileQuestion::OpenFiles:
        // A cancelled multiple-file dialog returns an empty list directly.
        return QFileDialog::getOpenFileNames(this, caption, directory, filter);
    case FileQuestion::OpenFile:
        one = QFileDialog::getOpenFileName(this, caption, directory, filter);
        break;
    case FileQuestion::SaveFile: {
        // The dialog adds the suffix itself, so it also asks before replacing "name.ini".
        QFileDialog dialog(this, caption, directory, filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("ini"));
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            one = dialog.selectedFiles().constFirst();
        break;
    }
    }
    // A single empty name, which is what cancelling gives, becomes an empty list.
    return one.isEmpty() ? QStringList() : QStringList {one};
}

QStorageInfo MainWindow::configuredStorage() const
{
    // When no stick is found, this returns an invalid QStorageInfo, which open checks with
    // isValid.
    return m_usbStickManager->findStorage() ? m_usbStickManager->storage() : QStorageInfo();
}

void MainWindow::open()
{
    const QStorageInfo storage = configuredStorage();
    const QStringList chosen = chooseFiles(FileQuestion::OpenFile, tr("Open config file"),
        m_lastConfigDirectory.isEmpty() ? QDir::homePath() : m_lastConfigDirectory, QStringLiteral("*.ini"));
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return;
    const QString path = chosen.first();
    // Any path containing the stick's root path is refused; readUsb is the way to load that file.
    if (storage.isValid() && path.contains(storage.rootPath())) {
        QMessageBox::information(this, tr("Config read"),
            tr("You can not open config file, that exists on configured storage. Just read configuration from usb."));
        return;
    }
    auto config = std::make_unique<RyConfig>();
    // When reading fails, the unique_ptr frees the record and the list is left unchanged.
    if (!config->readFromFile(path)) {
        QMessageBox::critical(this, tr("Config error"), tr("This config contains errors!"));
        return;
    }
    // The folder is remembered only after a successful read, and ownership of the record passes to
    // addConfig.
    m_lastConfigDirectory = QFileInfo(path).absolutePath();
    addConfig(config.release());
}

void MainWindow::save()
{
    RyConfig* config = m_configFiles->currentConfig();
    if (!config)
        return;
    const QString folder = m_lastConfigDirectory.isEmpty() ? QDir::homePath() : m_lastConfigDirectory;
    // Without its closing parenthesis the filter matched no file at all.
    const QStringList chosen = chooseFiles(FileQuestion::SaveFile, tr("Save File"),
        ConfigFileName::proposed(folder, config->deviceName()), tr("RY512 configs (*.ini)"));
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return;
    // Open lists only *.ini files.
    const QString path = ConfigFileName::withExtension(chosen.first());
    if (!config->writeToFile(path, true)) {
        QMessageBox::critical(
            this, tr("Write error"), tr("Error durning writing config! Probably you don't have write permissions"));
        return;
    }
    // The folder is remembered only when the write succeeded.
    m_lastConfigDirectory = QFileInfo(path).absolutePath();
}

// ---- Storage ----

QStringList MainWindow::playlistRows() const
{
    QStringList rows;
    const QString placeholder = RyConfig::placeholder();
    for (int row = 0; row < ui->tWTracks->rowCount(); ++row) {
        const QTableWidgetItem* item = ui->tWTracks->item(row, 0);
        // Placeholder rows and rows without an item are skipped, so only real files are listed, in
        // table order.
        if (item && item->text() != placeholder)
            rows << item->text();
    }
    return rows;
}

void MainWindow::writeToUsb()
{
    // The results of any earlier write are cleared before the early returns, so showEndTask only
    // sees failures from this run.
    m_storagePath.clear();
    m_storageRemoveFailures.clear();
    m_storageCopyFailures.clear();
    if (!m_usbStickManager->findStorage()) {
        QMessageBox::critical(this, tr("Storage"), tr("No proper storage found! Please mount proper storage."));
        return;
    }
    const QStorageInfo storage = m_usbStickManager->storage();
    if (storage.isReadOnly()) {
        QMessageBox::critical(this, tr("Storage"), tr("Current storage is read only filesystem!"));
        return;
    }
    m_storagePath = storage.rootPath();

    // A configuration read from a medium names its media bare: they lie next to its config.ini.
    QVector<QString> rows = playlistRows().toVector();
    if (const RyConfig* config = m_configFiles->currentConfig())
        PlayerFiles::resolveRelativePaths(config->filePath(), rows);
    QFileInfoList playlist;
    for (const QString& path : rows)
        playlist << QFileInfo(path);
    QFileInfoList copyList;
    QFileInfoList unused;
    // This fills copyList with files to write and unused with files on the medium that the
    // playlist does not use.
    UsbStickManager::compareWithStorage(m_storagePath, playlist, &copyList, &unused);

    bool removeUnused = false;
    if (!unused.isEmpty()) {
        removeUnused
            = QMessageBox::question(this, tr("Unused files"),
                  tr("Current storage contains unused files. Remove those files?"), QMessageBox::Yes | QMessageBox::No)
            == QMessageBox::Yes;
    }
    qint64 bytesFreed = 0;
    QStringList unusedNames;
    if (removeUnused) {
        // Space freed by unused files counts only when the user agreed to remove them.
        for (const QFileInfo& file : unused) {
            bytesFreed += file.size();
            unusedNames << file.fileName();
        }
    }
    // A changed file counts in full: its new copy is complete before the old one goes.
    qint64 bytesNeeded = 0;
    for (const QFileInfo& file : copyList)
        bytesNeeded += file.size();
    // With 100 MB available and 30 MB freed, a 120 MB copy goes ahead, while a 140 MB copy is
    // refused.
    if (storage.bytesAvailable() + bytesFreed < bytesNeeded) {
        QMessageBox::critical(
            this, tr("No space on device"), tr("Current storage is too small to write current configuration. Abort"));
        return;
    }

    // Taken now: the user may choose another configuration before the copier is done.
    const RyConfig* current = m_configFiles->currentConfig();
    m_storageConfigOrigin = current;
    // showEndTask writes from the live record if it is still current and is the same one, and
    // otherwise from this copy.
    m_storageConfig.reset(current ? new RyConfig(*current) : nullptr);

    // The wait dialog is 300×200, centred over the window.
    QRect area(0, 0, 300, 200);
    area.moveCenter(geometry().center());
    m_waitDialog->setGeometry(area);
    m_waitDialog->clearProgress();
    m_waitDialog->setCancelable(true);
    m_waitDialog->show();
    // Both go to the one copier thread, so the removal is over before the copying starts.
    if (removeUnused)
        emit removeFiles(m_storagePath, unusedNames);
    // Each failed file reaches storageRemoveFailed or storageCopyFailed, and okTask leads to
    // showEndTask.
    emit copyFiles(m_storagePath, copyList);
    qCDebug(lcStorage) << "after create";
}

void MainWindow::storageRemoveFailed(QString fileName, QString error)
{
    // Each entry reads "name: error". showEndTask lists them one per line.
    m_storageRemoveFailures << QStringLiteral("%1: %2").arg(fileName, error);
}

void MainWindow::storageCopyFailed(QString fileName, QString error)
{
    m_storageCopyFailures << QStringLiteral("%1: %2").arg(fileName, error);
}

void MainWindow::storageWriteCanceled()
{
    // The copier stopped between two files: what it copied is whole, config.ini is left as it was.
    m_storageConfig.reset();
    // With both cleared, any later showEndTask finds no record to write: a current record never
    // equals a null origin, and the copy is gone.
    m_storageConfigOrigin = nullptr;
    QMessageBox::information(this, tr("Storage"),
        tr("Writing to the storage was cancelled. The files copied so far stay on it; its configuration file "
           "was not changed."));
}

bool MainWindow::writeStorageConfig(RyConfig& config)
{
    // config.ini is written at the root of the medium chosen in writeToUsb.
    const QString path = m_storagePath + QStringLiteral("/config.ini");
    return config.writeToFile(path, false);
}

void MainWindow::showEndTask()
{
    // A configuration naming files that are not on the medium would only mislead the player, so
    // config.ini is written only when every media file got there.
    if (!m_storageCopyFailures.isEmpty()) {
        QString text = tr("Storage is not configured. These files could not be copied to it:\n%1")
                           .arg(m_storageCopyFailures.join(QLatin1Char('\n')));
        if (!m_storageRemoveFailures.isEmpty())
            text += QLatin1String("\n\n")
                + tr("These unused files could not be removed:\n%1")
                      .arg(m_storageRemoveFailures.join(QLatin1Char('\n')));
        QMessageBox::critical(this, tr("Storage"), text);
        return;
    }
    RyConfig* config = m_configFiles->currentConfig();
    // The live record is used only if it is still current and is the same one the write began
    // from; then any edits made since are included.
    if (!config || config != m_storageConfigOrigin)
        config = m_storageConfig.get();
    // With no configuration at all, nothing is written and no success message appears.
    if (config) {
        if (!writeStorageConfig(*config)) {
            QMessageBox::critical(this, tr("Storage"), tr("Cannot write the configuration file to the storage."));
            return;
        }
    }
    // Removal failures are reported only after config.ini has been written, because leftover files
    // do not stop the player from using it.
    if (!m_storageRemoveFailures.isEmpty()) {
        QMessageBox::critical(this, tr("Storage"),
            tr("These unused files could not be removed from the storage:\n%1")
                .arg(m_storageRemoveFailures.join(QLatin1Char('\n'))));
        return;
    }
    if (config)
        QMessageBox::information(this, tr("Success"), tr("Storage is now configured."));
}

void MainWindow::readUsb()
{
    if (!m_usbStickManager->findStorage()) {
        QMessageBox::critical(this, tr("Storage"), tr("No proper storage found! Please mount proper storage."));
        return;
    }
    // Only a config.ini at the root of the stick is read.
    const QString path = m_usbStickManager->storage().rootPath() + QStringLiteral("/config.ini");
    if (!QFileInfo::exists(path)) {
        QMessageBox::critical(this, tr("Config error"), tr("Current device doesn't contain proper config file!"));
        return;
    }
    auto config = std::make_unique<RyConfig>();
    if (!config->readFromFile(path)) {
        QMessageBox::critical(this, tr("Config error"), tr("This config contains errors!"));
        return;
    }
    // Each successful read adds a new entry to the list.
    addConfig(config.release());
}

// ---- Reset files ----

void MainWindow::createResetFile(int kind)
{
    // Messages go through the notification manager rather than modal boxes.
    if (!m_usbStickManager->findStorage()) {
        m_notificationManager->showError(tr("Storage"), tr("No proper storage found! Please mount proper storage."));
        return;
    }
    // The volume name is read before the file is created and is used in both messages.
    const QString volume = m_usbStickManager->storage().name();
    if (m_usbStickManager->createResetFile(kind)) {
        m_notificationManager->showInformation(
            tr("Reset file"), tr("Reset file successfully created on %1").arg(volume));
    } else {
        m_notificationManager->showError(
            tr("Reset file"), tr("Cannot create reset file on %1: %2").arg(volume, m_usbStickManager->lastError()));
    }
}

void MainWindow::createResetNetworkFile()
{
    createResetFile(ResetFiles::Network);
}

void MainWindow::createResetPasswordFile()
{
    createResetFile(ResetFiles::Password);
}

void MainWindow::createResetFactoryFile()
{
    createResetFile(ResetFiles::Factory);
}

// ---- Players ----

void MainWindow::connectDeviceOperations()
{
    // The scheduler is created before any modal dialog below can take a DialogGuard on it.
    m_searchScheduler = new SearchScheduler(this);
    m_transferResults = new TransferResults(m_configFiles, this);

    connect(ui->actionSearch, &QAction::triggered, this, &MainWindow::searchDevices);
    connect(ui->pBSearch, &QPushButton::released, this, &MainWindow::searchDevices);
    connect(ui->pbLogin, &QPushButton::released, this, &MainWindow::logToDevice);
    connect(ui->pbPassword, &QPushButton::released, this, &MainWindow::changeAuthenticationPassword);
    connect(ui->pBDownloadwFiles, &QPushButton::released, this, &MainWindow::downloadWithFiles);
    connect(ui->pBUpload, &QPushButton::released, this, &MainWindow::uploadToSelected);
    connect(ui->pBReboot, &QPushButton::released, this, &MainWindow::rebootSelected);
    connect(ui->pBControl, &QPushButton::released, this, &MainWindow::controlSelected);
    connect(ui->pBSetbackground, &QPushButton::released, this, &MainWindow::setBackgroundToselected);
    // The manager's own searches (after a reboot or a network change) wait for the players to be free.
    connect(m_connectionManager, &ConnectionManager::startSearchDevices, m_searchScheduler,
        &SearchScheduler::requestSearch);
    connect(m_searchScheduler, &SearchScheduler::searchNow, this, &MainWindow::searchDevices);
    // After each login, the device manager looks for the next device that is not yet
    // authenticated.
    connect(m_connectionManager, &ConnectionManager::deviceLoggedIn, m_deviceManager,
        &DeviceManager::findUnauthenticatedDevice);
    connect(m_connectionManager, &ConnectionManager::configDownloaded, m_transferResults,
        &TransferResults::onConfigDownloaded);
    // Every transfer ends once, with its player's serial number; fileSent is part of that end.
    connect(m_connectionManager, &ConnectionManager::transferFinished, m_transferResults,
        &TransferResults::onTransferFinished);
    // Only the success flag of each ended transfer is passed on as actionFinished.
    connect(m_transferResults, &TransferResults::transferEnded, this,
        [this](QString, bool ok, QString) { emit actionFinished(ok); });
    // Queued, so the login dialogs open after the device manager's current call has returned, not
    // inside it.
    connect(
        m_deviceManager, &DeviceManager::logToRequested, this, &MainWindow::startLoginToDevices, Qt::QueuedConnection);
    connect(m_deviceManager, &DeviceManager::changePasswordRequested, this, &MainWindow::startPasswordChange,
        Qt::QueuedConnection);
    // Download, upload and background each open a progress dialogue, differing only in mode.
    connect(m_deviceManager, &DeviceManager::downloadFilesRequested, this,
        [this](QVector<Device*> devices) { openProgressDialogue(devices, DownloadMode); });
    connect(m_deviceManager, &DeviceManager::uploadFilesRequested, this,
        [this](QVector<Device*> devices) { openProgressDialogue(devices, UploadMode); });
    connect(m_deviceManager, &DeviceManager::setBackgroundRequested, this,
        [this](QVector<Device*> devices) { openProgressDialogue(devices, BackgroundMode); });
    connect(m_deviceManager, &DeviceManager::rebootRequested, m_connectionManager, &ConnectionManager::rebootDevice,
        Qt::QueuedConnection);
    connect(m_deviceManager, &DeviceManager::networkDialogOpen, this, &MainWindow::openNetworkDialogue);
    connect(m_deviceManager, &DeviceManager::selectedDevicesAuthenticated, this, &MainWindow::enableControlButtons);
    // The login button is enabled only while some selected device is not authenticated.
    connect(m_deviceManager, &DeviceManager::anyUnauthenticatedDeviceSelected, ui->pbLogin, &QWidget::setEnabled);

    // The network layer shows no messages itself.
    connect(
        m_connectionManager, &ConnectionManager::notification, this, [this](bool error, QString title, QString text) {
            if (error)
                m_notificationManager->showError(title, text);
            else
                m_notificationManager->showInformation(title, text);
        });
}

bool MainWindow::devicesSelected(bool critical)
{
    // This returns false when the model of selected devices has no rows.
    if (m_deviceManager->selectedModel()->rowCount() > 0)
        return true;
    // In critical mode the message goes through the notification manager; otherwise a modal box is
    // shown.
    if (critical)
        m_notificationManager->showError(tr("No devices"), tr("No selected devices."));
    else
        QMessageBox::information(this, tr("No devices"), tr("No selected devices."));
    return false;
}

void MainWindow::searchDevices()
{
    // The buttons stay disabled until the device manager reports that the selected devices are
    // authenticated.
    enableControlButtons(false);
    ui->pbLogin->setEnabled(false);
    auto* wait = new WaitDialog(this);
    wait->setObjectName(QStringLiteral("searchWaitDialog"));
    wait->setInfo(tr("Searching devices. Please wait"), 750);
    wait->show();
    // Invoked by name and queued, so the search runs later in the manager's own thread. The string
    // must match an invokable member of ConnectionManager.
    QMetaObject::invokeMethod(m_connectionManager, "searchDevices", Qt::QueuedConnection);
}

void MainWindow::logToDevice()
{
    if (devicesSelected())
        m_deviceManager->logToSelectedDevices();
}

void MainWindow::startLoginToDevices(QVector<std::tuple<QString, QString, QString>> hosts)
{
    // The guard lives for the whole loop, covering every login dialog it opens.
    SearchScheduler::DialogGuard busy(m_searchScheduler);
    for (const auto& [name, sn, host] : qAsConst(hosts)) {
        LoginDialog dialog;
        dialog.setWindowTitle(tr("Login to device: %1").arg(name));
        // The serial number is offered as the default password.
        dialog.setDefaultPassword(sn);
        dialog.setDeviceHost(host);
        // A cancelled dialog skips its host. Each accepted dialog queues one login with the host
        // and the typed password.
        if (dialog.exec() == QDialog::Accepted)
            m_actionQueue->addAction(new LoginAction(qMakePair(host, dialog.password())));
    }
}

void MainWindow::changeAuthenticationPassword()
{
    if (devicesSelected())
        m_deviceManager->changePasswordOfSelectedDevices();
}

void MainWindow::startPasswordChange(QVector<QPair<QString, QString>> hosts)
{
    SearchScheduler::DialogGuard busy(m_searchScheduler);
    for (const auto& [name, host] : qAsConst(hosts)) {
        ChangePasswordDialog dialog;
        dialog.setWindowTitle(tr("Change password for device: %1").arg(name));
        // Each accepted dialog queues one change carrying the host, the current password and the
        // new password.
        if (dialog.exec() == QDialog::Accepted)
            m_actionQueue->addAction(
                new ChangePasswordAction(std::make_tuple(host, dialog.currentPassword(), dialog.newPassword())));
    }
}

void MainWindow::downloadWithFiles()
{
    if (!devicesSelected())
        return;
    QString directory;
    {
        // The guard covers only the folder dialog and is released before the download starts.
        SearchScheduler::DialogGuard busy(m_searchScheduler);
        directory
            = QFileDialog::getExistingDirectory(this, tr("Choose dir"), QDir::homePath(), QFileDialog::ShowDirsOnly);
    }
    // Cancelling the folder dialog gives an empty path and starts nothing.
    if (directory.isEmpty())
        return;
    m_deviceManager->downloadFromSelectedDevices(directory);
}

void MainWindow::uploadToSelected()
{
    if (devicesSelected())
        m_deviceManager->uploadToSelectedDevices();
}

void MainWindow::rebootSelected()
{
    if (devicesSelected())
        m_deviceManager->rebootSelectedDevices();
}

void MainWindow::controlSelected()
{
    qCDebug(lcUi) << "Open control dialogue";
    if (!devicesSelected(true))
        return;
    // The players selected now get every packet of this dialog; a record that goes meanwhile is left out.
    QVector<QPointer<Device>> players;
    for (Device* device : m_deviceManager->selectedDevices())
        players << device;
    SearchScheduler::DialogGuard busy(m_searchScheduler);
    auto* control = new ControlWidget(this);
    connect(control, &ControlWidget::sendChannels, this, [this, players](QByteArray pkt) {
        // The list is rebuilt for every packet. If all the players are gone, the action is queued
        // with an empty list.
        QVector<Device*> devices;
        for (const QPointer<Device>& device : players) {
            if (device)
                devices << device;
        }
        m_actionQueue->addAction(new ControlDeviceAction(devices, pkt));
    });
    control->exec();
    // deleteLater also removes the packet connection, once the event loop runs.
    control->deleteLater();
}

void MainWindow::setBackgroundToselected()
{
    if (!devicesSelected())
        return;
    QString path;
    {
        SearchScheduler::DialogGuard busy(m_searchScheduler);
        SetBackgroundDialog dialog;
        // Returning from inside the block releases the guard as well.
        if (dialog.exec() != QDialog::Accepted)
            return;
        path = dialog.backgroundPath();
    }
    // An empty path changes nothing on the players.
    if (!path.isEmpty())
        m_deviceManager->setBackgroundOfSelectedDevices(path);
}

void MainWindow::enableControlButtons(bool state)
{
    // The login button is not in this group; anyUnauthenticatedDeviceSelected drives it
    // separately.
    for (QPushButton* button :
        {ui->pbPassword, ui->pBUpload, ui->pBDownloadwFiles, ui->pBControl, ui->pBReboot, ui->pBSetbackground})
        button->setEnabled(state);
}

void MainWindow::openNetworkDialogue(Device* const device)
{
    if (!device)
        return;
    // The QPointer tells whether the device survived the modal dialog.
    QPointer<Device> player(device);
    SearchScheduler::DialogGuard busy(m_searchScheduler);
    RykNetworkConfig dialog;
    dialog.setDevice(device);
    // A cancelled dialog, or a device destroyed while the dialog was open, changes nothing.
    if (dialog.exec() != QDialog::Accepted || !player)
        return;
    player->updateNetworkConfiguration(
        dialog.ipAddress().toString(), quint8(dialog.maskPrefix()), dialog.gateway().toString(), dialog.isDhcp());
}

void MainWindow::openProgressDialogue(QVector<Device*> devices, ProgressDialogueMode mode)
{
    // An empty list opens no dialogue and leaves the transfer flag unchanged.
    if (devices.isEmpty())
        return;
    auto* dialogue = new ProgressDialogue(devices, mode, this);
    // Outcomes are matched to the running player by serial number, so none is counted twice.
    connect(m_transferResults, &TransferResults::transferEnded, dialogue, &ProgressDialogue::onTransferFinished);
    connect(dialogue, &ProgressDialogue::transferActive, this, &MainWindow::setIsTransferActive);
    connect(dialogue, &ProgressDialogue::closeRequested, this, [this, dialogue](bool searchDevice) {
        // When asked, a search is requested through the scheduler after
        // ConnectionManager::SearchDelayMs.
        if (searchDevice)
            QTimer::singleShot(ConnectionManager::SearchDelayMs, this, [this] { m_searchScheduler->requestSearch(); });
        // deleteLater also drops every connection made here for this dialogue.
        dialogue->deleteLater();
    });
    connect(m_connectionManager, &ConnectionManager::transferProgress, dialogue, &ProgressDialogue::onPlayerProgress);
    // Runs on the network thread, where the window may already be gone: it holds the manager, not the window.
    ConnectionManager* manager = m_connectionManager;
    connect(
        dialogue, &ProgressDialogue::abortRequested, manager,
        [manager](QString sn) {
            if (sn.isEmpty())
                manager->abortTransfer();
            else
                manager->abortTransferOf(sn);
        },
        Qt::QueuedConnection);
    // Players at once: the user's last choice, for the dialogue and the transfers it starts.
    const int parallel = qBound(1, QSettings().value(QStringLiteral("parallelTransfers"), 1).toInt(),
        int(ConnectionManager::MaxParallelTransfers));
    m_connectionManager->setParallelTransfers(parallel);
    dialogue->setParallelTransfers(parallel);
    connect(dialogue, &ProgressDialogue::parallelTransfersChanged, this, [this](int count) {
        // A new count is both stored for the next dialogue and applied at once to the manager.
        QSettings().setValue(QStringLiteral("parallelTransfers"), count);
        m_connectionManager->setParallelTransfers(count);
    });
    // Active before the first transfer can end.
    setIsTransferActive(true);
    dialogue->open();
    // Every connection is made before the first action starts, so no early progress or result is
    // missed.
    dialogue->startCurrentAction();
}
