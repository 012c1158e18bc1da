/*
 * Declares a dialogue whose form pointer the source file creates and deletes; its OK slot is
 * connected by name.
 */
#pragma once

#include <QDialog>

namespace Ui {
class ContactWindow;
}

// The maker's address and contact details.
class ContactWindow : public QDialog {
    Q_OBJECT
public:
    explicit ContactWindow(QWidget* parent = nullptr);
    ~ContactWindow() override;

private slots:
    void on_okButton_clicked();

private:
    Ui::ContactWindow* ui;
};
