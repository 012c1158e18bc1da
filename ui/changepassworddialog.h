#pragma once

#include <QDialog>
#include <QString>

namespace Ui {
class ChangePasswordDialog;
}

// Asks for the old and the new password of one player; the texts are passed on unchecked.
class ChangePasswordDialog : public QDialog {
    Q_OBJECT
public:
    explicit ChangePasswordDialog(QWidget* parent = nullptr);
    ~ChangePasswordDialog() override;

    QString currentPassword() const;
    QString newPassword() const;

private:
    Ui::ChangePasswordDialog* ui;
};
