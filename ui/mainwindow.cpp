#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "notificationmanager.h"
#include "resetfiles.h"
#include "usbstickmanager.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QMessageBox>
#include <QSettings>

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
    usbStickManager = new UsbStickManager(this);
    notificationManager->setParentWidget(this);

    ui->lbUdpPortUsed->hide();
    ui->tWTracks->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    ui->tWTracks->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);

    copierThread = new QThread(this);
    copierThread->setObjectName(QStringLiteral("copierThread"));
    copierThread->start();
    networkThread = new QThread(this);
    networkThread->setObjectName(QStringLiteral("networkThread"));
    networkThread->start(QThread::InheritPriority);

    connect(ui->actionExit, &QAction::triggered, qApp, &QApplication::quit);
    connect(ui->actionEnglish, &QAction::triggered, this, &MainWindow::setEnglishLng);
    connect(ui->actionPolish, &QAction::triggered, this, &MainWindow::setPolishLng);
    connect(ui->actionAbout_Qt, &QAction::triggered, qApp, &QApplication::aboutQt);
    connect(ui->actionAbout, &QAction::triggered, this, &MainWindow::showAbout);
    connect(ui->actionResetNetwork, &QAction::triggered, this, &MainWindow::createResetNetworkFile);
    connect(ui->actionResetPassword, &QAction::triggered, this, &MainWindow::createResetPasswordFile);
    connect(ui->actionResetFactory, &QAction::triggered, this, &MainWindow::createResetFactoryFile);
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

// ---- Reset files ----

void MainWindow::createResetFile(int kind)
{
    if (!usbStickManager->findStorage()) {
        notificationManager->showError(tr("Storage"), tr("No proper storage found! Please mount proper storage."));
        return;
    }
    const QString volume = usbStickManager->storage().name();
    if (usbStickManager->createResetFile(kind)) {
        notificationManager->showInformation(tr("Reset file"), tr("Reset file successfully created on %1").arg(volume));
    } else {
        notificationManager->showError(tr("Reset file"),
            tr("Cannot create reset file on %1: %2").arg(volume, usbStickManager->lastError()));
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
