#pragma once

#include <QMainWindow>
#include <QStorageInfo>
#include <QStringList>
#include <QThread>

#include <functional>

namespace Ui {
class MainWindow;
}

class ConfigFilesList;
class NotificationManager;
class QSpinBox;
class RyConfig;

class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    bool transferActive() const { return isTransferActive; }

    // Every file question of the window goes through one chooser. The application uses the
    // framework's file dialogs; a test puts in its own answers so that no dialog blocks it.
    enum class FileQuestion { OpenFile, OpenFiles, SaveFile };
    using FileChooser = std::function<QStringList(FileQuestion question, const QString& caption,
        const QString& directory, const QString& filter)>;
    void setFileChooser(FileChooser chooser) { fileChooser = std::move(chooser); }

    // Ports of the players' own protocols; refused as UDP control port.
    static const QVector<int> reservedPorts;
    static constexpr int maxTracks = 85;

public slots:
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
    void currentConfigChanged(int index);
    void blockWidgetsSignals(bool block);
    void onUdpPortValueChanged(int port);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void storeLanguage(int language);
    static void stopThread(QThread* thread);

    // Configuration editing
    void connectConfigEditors();
    void applyDeviceNameRule(const QString& text);
    bool isPortReserved(int port, QSpinBox* spinBox);
    QStringList chooseFiles(FileQuestion question, const QString& caption, const QString& directory,
        const QString& filter);
    QStorageInfo configuredStorage() const;
    void showMaximumTracks();
    void rememberMediaDirectory(const QString& path);
    void appendTrackRow(const QString& text);
    void storeTrack(int row, const QString& text);
    void padCurrentTracks(int rows);

    Ui::MainWindow* ui;
    NotificationManager* notificationManager = nullptr;
    ConfigFilesList* configFiles = nullptr;
    FileChooser fileChooser;
    bool isTransferActive = false;
    QString lastMediaDirectory;
    QString storagePath;

    // Worker threads; the copier and the network service are moved onto them.
    QThread* copierThread = nullptr;
    QThread* networkThread = nullptr;
};
