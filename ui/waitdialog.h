#pragma once

#include <QDialog>
#include <QTimer>

namespace Ui {
class WaitDialog;
}

// Frameless busy indicator. It closes (and deletes) itself only by its timer or when its owner
// closes it; the user cannot dismiss it, so a persistent one stays usable while work goes on.
class WaitDialog : public QDialog {
    Q_OBJECT
public:
    explicit WaitDialog(QWidget* parent = nullptr);
    ~WaitDialog() override;

    QString info() const;
    // The line under the info while a copy shows its progress; empty otherwise.
    QString progressText() const;

signals:
    // The user asked to stop the work after its current step (only while cancelable).
    void cancelRequested();

public slots:
    // duration in ms until the dialog closes itself; 0 keeps it until its owner hides it.
    void setInfo(QString text, int duration);
    void reject() override;
    // Files done of all and bytes done of all: the bar follows the bytes (the files when there are none).
    void setProgress(int filesDone, int fileCount, qint64 bytesDone, qint64 bytesTotal);
    // Back to a busy indicator without progress line and without Cancel.
    void clearProgress();
    void setCancelable(bool cancelable);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    Ui::WaitDialog* ui;
    QTimer* m_timer;
};
