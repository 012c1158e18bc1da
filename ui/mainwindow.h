#pragma once

#include <QFileInfoList>
#include <QMainWindow>
#include <QStorageInfo>
#include <QStringList>
#include <QThread>
#include <QVector>

#include "progressdialoguemode.h"

#include <functional>
#include <memory>
#include <tuple>

namespace Ui {
class MainWindow;
}

class ConfigFilesList;
class ConnectionManager;
class Copier;
class Device;
class DeviceActionQueue;
class DeviceManager;
class ModelManager;
class NotificationManager;
class QmlListView;
class QSpinBox;
class RyConfig;
class SearchScheduler;
class TransferResults;
class UsbStickManager;
class WaitDialog;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    bool transferActive() const { return m_isTransferActive; }
    // The storage copier (it lives on its own thread): for observers of its progress.
    Copier* fileCopier() const { return m_copier; }

    // Every file question of the window goes through one chooser. The application uses the
    // framework's file dialogs; a test puts in its own answers so that no dialog blocks it.
    enum class FileQuestion { OpenFile, OpenFiles, SaveFile };
    using FileChooser = std::function<QStringList(
        FileQuestion question, const QString& caption, const QString& directory, const QString& filter)>;
    void setFileChooser(FileChooser chooser) { m_fileChooser = std::move(chooser); }

    // Ports of the players' own protocols; refused as UDP control port.
    static const QVector<int> reservedPorts;
    static constexpr int maxTracks = 85;

signals:
    void copyFiles(QString destPath, QFileInfoList files);
    void removeFiles(QString path, QStringList files);
    // The end of the running upload, background upload or download.
    void actionFinished(bool ok);

public slots:
    void showEndTask();
    void setIsTransferActive(bool isTransferActive);

private slots:
    void showAbout();
    void showContact();
    void save();
    void open();
    void addConfig(RyConfig* config);
    void setPolishLng();
    void setEnglishLng();
    void addFile();
    void addEmpty();
    void removeCurrent();
    void removeAllFiles();
    void moveUp();
    void moveDown();
    void setNoDMXMode(int mode);
    void writeToUsb();
    void readUsb();
    void currentConfigChanged(int index);
    void blockWidgetsSignals(bool block);
    void createResetNetworkFile();
    void createResetPasswordFile();
    void createResetFactoryFile();
    void onUdpPortValueChanged(int port);
    // Files the copier could not remove or copy, collected until the write ends.
    void storageRemoveFailed(QString fileName, QString error);
    void storageCopyFailed(QString fileName, QString error);
    void storageWriteCanceled();
    void confirmRemoveConfig();

    // Players
    void searchDevices();
    void downloadWithFiles();
    void uploadToSelected();
    void rebootSelected();
    void controlSelected();
    void setBackgroundToselected();
    void logToDevice();
    void startLoginToDevices(QVector<std::tuple<QString, QString, QString>> hosts);
    void changeAuthenticationPassword();
    void startPasswordChange(QVector<QPair<QString, QString>> hosts);
    void enableControlButtons(bool state);
    void openNetworkDialogue(Device* const device);
    void openProgressDialogue(QVector<Device*> devices, ProgressDialogueMode mode);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void storeLanguage(int language);
    static void stopThread(QThread* thread);
    void createResetFile(int kind);
    QStringList playlistRows() const;
    bool writeStorageConfig(RyConfig& config);

    // Players
    void connectDeviceOperations();
    bool devicesSelected(bool critical = false);

    // Configuration editing
    void connectConfigEditors();
    void applyDeviceNameRule(const QString& text);
    bool isPortReserved(int port, QSpinBox* spinBox);
    QStringList chooseFiles(
        FileQuestion question, const QString& caption, const QString& directory, const QString& filter);
    QStorageInfo configuredStorage() const;
    void showMaximumTracks();
    void rememberMediaDirectory(const QString& path);
    void appendTrackRow(const QString& text);
    void storeTrack(int row, const QString& text);
    void padCurrentTracks(int rows);

    Ui::MainWindow* ui;
    WaitDialog* m_waitDialog = nullptr;
    Copier* m_copier = nullptr;
    UsbStickManager* m_usbStickManager = nullptr;
    NotificationManager* m_notificationManager = nullptr;
    ConfigFilesList* m_configFiles = nullptr;
    FileChooser m_fileChooser;
    // The Qt Quick list of found devices inside scrollDevices, and the services behind it.
    QmlListView* m_deviceListView = nullptr;
    DeviceManager* m_deviceManager = nullptr;
    ModelManager* m_modelManager = nullptr;
    ConnectionManager* m_connectionManager = nullptr; // lives on the network thread
    DeviceActionQueue* m_actionQueue = nullptr;
    // Searches the user did not ask for wait until no transfer or device dialog holds the players.
    SearchScheduler* m_searchScheduler = nullptr;
    // One outcome per transfer; reads and adds downloaded configurations.
    TransferResults* m_transferResults = nullptr;
    bool m_isTransferActive = false;
    QString m_lastMediaDirectory;
    // Folder of the config.ini last saved or opened; the file dialogs start there (home while empty).
    QString m_lastConfigDirectory;
    QString m_storagePath;
    // The configuration whose media the copier writes, and a copy of it: config.ini is made from it
    // at the end, from the copy if the user has chosen another configuration meanwhile.
    const RyConfig* m_storageConfigOrigin = nullptr;
    std::unique_ptr<RyConfig> m_storageConfig;
    QStringList m_storageRemoveFailures;
    QStringList m_storageCopyFailures;

    // Worker threads; the copier and the network service are moved onto them.
    QThread* m_copierThread = nullptr;
};
