#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "configfileslist.h"
#include "contactwindow.h"
#include "notificationmanager.h"
#include "ryconfig.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSettings>

#include <memory>

const QVector<int> MainWindow::reservedPorts = {50000, 50002, 50003, 50555};

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent)
    , ui(new Ui::MainWindow)
{
    ui->setupUi(this);

    QSettings settings;
    const QByteArray geometry = settings.value(QStringLiteral("geometry")).toByteArray();
    if (!geometry.isEmpty())
        restoreGeometry(geometry);

    notificationManager = NotificationManager::instance(this);
    notificationManager->setParentWidget(this);

    // The one list of the process; when the model manager made it already, this is the same object.
    configFiles = ConfigFilesList::instance(this);
    ui->lWConfigs->setModel(configFiles);

    ui->lbUdpPortUsed->hide();
    ui->tWTracks->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    ui->tWTracks->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);

    copierThread = new QThread(this);
    copierThread->setObjectName(QStringLiteral("copierThread"));
    copierThread->start();
    networkThread = new QThread(this);
    networkThread->setObjectName(QStringLiteral("networkThread"));
    networkThread->start(QThread::InheritPriority);

    connect(ui->actionSave, &QAction::triggered, this, &MainWindow::save);
    connect(ui->actionOpen, &QAction::triggered, this, &MainWindow::open);
    connect(ui->actionExit, &QAction::triggered, qApp, &QApplication::quit);
    connect(ui->actionEnglish, &QAction::triggered, this, &MainWindow::setEnglishLng);
    connect(ui->actionPolish, &QAction::triggered, this, &MainWindow::setPolishLng);
    connect(ui->actionAbout_Qt, &QAction::triggered, qApp, &QApplication::aboutQt);
    connect(ui->actionAbout, &QAction::triggered, this, &MainWindow::showAbout);
    connect(ui->actionContact, &QAction::triggered, this, &MainWindow::showContact);

    connectConfigEditors();
}

MainWindow::~MainWindow()
{
    stopThread(copierThread);
    stopThread(networkThread);
    delete ui;
}

void MainWindow::stopThread(QThread* thread)
{
    if (thread->isRunning()) {
        thread->quit();
        thread->wait();
    }
}

void MainWindow::setIsTransferActive(bool isTransferActive)
{
    this->isTransferActive = isTransferActive;
}

void MainWindow::showAbout()
{
    QMessageBox::about(this, tr("About"),
        QCoreApplication::applicationName() + tr("\nVersion:") + QCoreApplication::applicationVersion());
}

void MainWindow::storeLanguage(int language)
{
    {
        QSettings settings;
        settings.setValue(QStringLiteral("language"), language);
    }
    QMessageBox::information(this, tr("Program's language"),
        tr("You have to restart the application so that this change takes effect."));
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
    if (isTransferActive) {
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
    ContactWindow contact;
    contact.exec();
}

// ---- Configuration list and editors ----

void MainWindow::connectConfigEditors()
{
    ConfigFilesList* list = configFiles;
    connect(ui->pBAddConfig, &QPushButton::released, this, [this] { addConfig(new RyConfig); });
    connect(ui->pBDelConfig, &QPushButton::released, list, &ConfigFilesList::removeCurrentConfig);
    connect(ui->pBDuplicateConfig, &QPushButton::released, list, &ConfigFilesList::duplicateCurrentConfig);
    connect(ui->lWConfigs->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
        [this](const QModelIndex& current) { currentConfigChanged(current.row()); });
    connect(ui->lEDevName, &QLineEdit::textChanged, this, &MainWindow::applyDeviceNameRule);
    connect(ui->sBBaseChannel, QOverload<int>::of(&QSpinBox::valueChanged), list,
        &ConfigFilesList::setCurrentItemDeviceChannel);
    connect(ui->sBImageInterval, QOverload<int>::of(&QSpinBox::valueChanged), list,
        &ConfigFilesList::setCurrentItemImageInterval);
    connect(ui->cBNoDMXAction, QOverload<int>::of(&QComboBox::currentIndexChanged), list,
        &ConfigFilesList::setCurrentItemNoDmxAction);
    connect(ui->cBNoDMXAction, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        &MainWindow::setNoDMXMode);
    connect(ui->sBNoDMXTrack, QOverload<int>::of(&QSpinBox::valueChanged), list,
        &ConfigFilesList::setCurrentItemNoDmxTrack);
    connect(ui->cBNoDMXMode, QOverload<int>::of(&QComboBox::currentIndexChanged), list,
        &ConfigFilesList::setCurrentItemNoDmxMode);
    connect(ui->sBNoDMXVolume, QOverload<int>::of(&QSpinBox::valueChanged), list,
        &ConfigFilesList::setCurrentItemNoDmxVolume);
    connect(ui->cBShowOsd, &QCheckBox::toggled, list, &ConfigFilesList::setCurrentItemShowOsd);
    connect(ui->cBOsdLang, QOverload<int>::of(&QComboBox::currentIndexChanged), list,
        &ConfigFilesList::setCurrentItemOsdLanguage);
    connect(ui->rBUDP, &QRadioButton::toggled, list, &ConfigFilesList::setCurrentItemControlSource);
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
    configFiles->append(config);
}

void MainWindow::applyDeviceNameRule(const QString& text)
{
    // A name needs a word that does not begin with "UNSELECTED", the device list's "no configuration".
    static const QRegularExpression valid(QStringLiteral("\\b(?!UNSELECTED)\\b\\S+"));
    if (valid.match(text).hasMatch())
        configFiles->setCurrentItemDeviceName(text);
    else
        ui->lEDevName->backspace();  // changes the text again, so the rule runs again
}

void MainWindow::currentConfigChanged(int index)
{
    blockWidgetsSignals(true);
    RyConfig* config = index >= 0 ? configFiles->at(index) : nullptr;
    if (!config) {
        ui->frameCfg->setEnabled(false);
        blockWidgetsSignals(false);
        return;
    }
    configFiles->setCurrentIndex(index);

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

    ui->tWTracks->setUpdatesEnabled(false);
    ui->tWTracks->clear();
    ui->tWTracks->setRowCount(0);
    if (config->udpControl())
        ui->rBUDP->setChecked(true);
    else
        ui->rbDMX->setChecked(true);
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
    const QList<QWidget*> editors = {ui->lEDevName, ui->sBBaseChannel, ui->sBImageInterval, ui->cBNoDMXAction,
        ui->sBNoDMXTrack, ui->cBNoDMXMode, ui->sBNoDMXVolume, ui->cBShowOsd, ui->cBOsdLang, ui->rbDMX, ui->rBUDP,
        ui->sBUDPPort, ui->tWTracks};
    for (QWidget* editor : editors)
        editor->blockSignals(block);
}

void MainWindow::setNoDMXMode(int mode)
{
    ui->wNoDMX->setVisible(mode == 0);
}

bool MainWindow::isPortReserved(int port, QSpinBox* spinBox)
{
    const bool reserved = reservedPorts.contains(port);
    spinBox->setStyleSheet(reserved ? QStringLiteral("border: 1px solid red") : QStringLiteral("border: 0px"));
    if (!spinBox->isEnabled())
        spinBox->setStyleSheet(QStringLiteral("border: 0px"));
    spinBox->repaint();
    return reserved;
}

void MainWindow::onUdpPortValueChanged(int port)
{
    auto* spinBox = qobject_cast<QSpinBox*>(sender());
    const bool reserved = isPortReserved(port, spinBox ? spinBox : ui->sBUDPPort);
    if (!reserved)
        configFiles->setCurrentItemUdpPort(port);
    ui->lbUdpPortUsed->setVisible(reserved);
}

// ---- Playlist ----

void MainWindow::showMaximumTracks()
{
    QMessageBox::warning(this, tr("Maximum tracks"), tr("All tracks are set. You can not add another one"));
}

void MainWindow::rememberMediaDirectory(const QString& path)
{
    if (!path.isEmpty() && QFileInfo::exists(path))
        lastMediaDirectory = QFileInfo(path).absolutePath();
}

void MainWindow::padCurrentTracks(int rows)
{
    // After "remove all" the record's playlist is shorter than the table; empty slots in between
    // keep a new entry at the position the table shows.
    RyConfig* config = configFiles->currentConfig();
    if (!config)
        return;
    while (config->tracks().size() < rows)
        config->appendTrack(RyConfig::placeholder());
}

void MainWindow::appendTrackRow(const QString& text)
{
    const int row = ui->tWTracks->rowCount();
    ui->tWTracks->insertRow(row);
    ui->tWTracks->setItem(row, 0, new QTableWidgetItem(text));
    padCurrentTracks(row);
    configFiles->appendTrack(configFiles->currentIndex(), text);
}

void MainWindow::storeTrack(int row, const QString& text)
{
    padCurrentTracks(row);
    if (RyConfig* config = configFiles->currentConfig()) {
        if (config->tracks().size() == row)
            config->appendTrack(text);
        else
            config->setTrack(row, text);
    }
}

void MainWindow::addEmpty()
{
    if (ui->tWTracks->rowCount() >= maxTracks) {
        showMaximumTracks();
        return;
    }
    appendTrackRow(RyConfig::placeholder());
}

void MainWindow::addFile()
{
    static const QString filter = QStringLiteral(
        "*.mkv *.avi *.mp4 *.mpeg *.ogg *.mp3 *.mov *.flv *.wmv *.mpg *.jpeg *.png *.jpg");
    const QString directory = lastMediaDirectory.isEmpty() ? QDir::homePath() : lastMediaDirectory;
    QTableWidgetItem* current = ui->tWTracks->currentItem();
    const bool onPlaceholder = current && current->text() == RyConfig::placeholder();

    if (ui->tWTracks->rowCount() >= maxTracks) {
        if (!current) {
            showMaximumTracks();
            return;
        }
        if (!onPlaceholder)
            return;
        const QStringList chosen = chooseFiles(FileQuestion::OpenFile, tr("Insert file"), directory, filter);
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
    if (files.size() == 1) {
        if (onPlaceholder) {
            current->setText(files.first());
            storeTrack(current->row(), files.first());
        } else {
            appendTrackRow(files.first());
        }
        return;
    }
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
    current->setText(RyConfig::placeholder());
    configFiles->setTrack(configFiles->currentIndex(), current->row(), RyConfig::placeholder());
}

void MainWindow::removeAllFiles()
{
    configFiles->clearTracks(configFiles->currentIndex());
    for (int row = 0; row < ui->tWTracks->rowCount(); ++row) {
        if (QTableWidgetItem* item = ui->tWTracks->item(row, 0))
            item->setText(RyConfig::placeholder());
        else
            ui->tWTracks->setItem(row, 0, new QTableWidgetItem(RyConfig::placeholder()));
    }
}

void MainWindow::moveUp()
{
    QTableWidgetItem* current = ui->tWTracks->currentItem();
    if (!current || current->row() == 0)
        return;
    const int row = current->row();
    QTableWidgetItem* moving = ui->tWTracks->takeItem(row, 0);
    QTableWidgetItem* other = ui->tWTracks->takeItem(row - 1, 0);
    ui->tWTracks->setItem(row - 1, 0, moving);
    ui->tWTracks->setItem(row, 0, other);
    ui->tWTracks->setCurrentItem(moving);
    storeTrack(row - 1, moving->text());
    storeTrack(row, other ? other->text() : RyConfig::placeholder());
}

void MainWindow::moveDown()
{
    QTableWidgetItem* current = ui->tWTracks->currentItem();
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

QStringList MainWindow::chooseFiles(FileQuestion question, const QString& caption, const QString& directory,
    const QString& filter)
{
    if (fileChooser)
        return fileChooser(question, caption, directory, filter);
    QString one;
    switch (question) {
    case FileQuestion::OpenFiles:
        return QFileDialog::getOpenFileNames(this, caption, directory, filter);
    case FileQuestion::OpenFile:
        one = QFileDialog::getOpenFileName(this, caption, directory, filter);
        break;
    case FileQuestion::SaveFile:
        one = QFileDialog::getSaveFileName(this, caption, directory, filter);
        break;
    }
    return one.isEmpty() ? QStringList() : QStringList{one};
}

QStorageInfo MainWindow::configuredStorage() const
{
    // The storage service looks for the medium labelled "RY512"; until it is in place there is none.
    return QStorageInfo();
}

void MainWindow::open()
{
    const QStorageInfo storage = configuredStorage();
    const QStringList chosen = chooseFiles(FileQuestion::OpenFile, tr("Open config file"), QDir::homePath(),
        QStringLiteral("*.ini"));
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return;
    const QString path = chosen.first();
    if (storage.isValid() && path.contains(storage.rootPath())) {
        QMessageBox::information(this, tr("Config read"),
            tr("You can not open config file, that exists on configured storage. Just read configuration from usb."));
        return;
    }
    auto config = std::make_unique<RyConfig>();
    if (!config->readFromFile(path)) {
        QMessageBox::critical(this, tr("Config error"), tr("This config contains errors!"));
        return;
    }
    addConfig(config.release());
}

void MainWindow::save()
{
    RyConfig* config = configFiles->currentConfig();
    if (!config)
        return;
    const QStringList chosen = chooseFiles(FileQuestion::SaveFile, tr("Save File"),
        QDir::homePath() + QStringLiteral("/config.ini"), tr("RY512 configs (*.ini"));
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return;
    if (!config->writeToFile(chosen.first(), true))
        QMessageBox::critical(this, tr("Write error"),
            tr("Error durning writing config! Probably you don't have write permissions"));
}
