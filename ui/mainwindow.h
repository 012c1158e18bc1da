#pragma once

#include <QMainWindow>
#include <QThread>

namespace Ui {
class MainWindow;
}

class NotificationManager;
class UsbStickManager;

class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    bool transferActive() const { return isTransferActive; }

public slots:
    void setIsTransferActive(bool isTransferActive);

private slots:
    void showAbout();
    void setPolishLng();
    void setEnglishLng();
    void createResetNetworkFile();
    void createResetPasswordFile();
    void createResetFactoryFile();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void storeLanguage(int language);
    static void stopThread(QThread* thread);
    void createResetFile(int kind);

    Ui::MainWindow* ui;
    UsbStickManager* usbStickManager = nullptr;
    NotificationManager* notificationManager = nullptr;
    bool isTransferActive = false;
    QString lastMediaDirectory;
    QString storagePath;

    // Worker threads; the copier and the network service are moved onto them.
    QThread* copierThread = nullptr;
    QThread* networkThread = nullptr;
};
