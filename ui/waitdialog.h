#pragma once

#include <QDialog>
#include <QTimer>

namespace Ui {
class WaitDialog;
}

// Frameless busy indicator. It closes (and deletes) itself only by its timer or when its owner
// closes it; the user cannot dismiss it, so a persistent one stays usable while work goes on.
class WaitDialog : public QDialog
{
    Q_OBJECT
public:
    explicit WaitDialog(QWidget* parent = nullptr);
    ~WaitDialog() override;

    QString info() const;

public slots:
    // duration in ms until the dialog closes itself; 0 keeps it until its owner hides it.
    void setInfo(QString text, int duration);
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    Ui::WaitDialog* ui;
    QTimer* timer;
};
