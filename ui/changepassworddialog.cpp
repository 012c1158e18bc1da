/*
 * Builds the form and wires OK and Cancel to accept and reject when each button is released. It
 * hands back the two password fields' texts exactly as typed.
 */
#include "changepassworddialog.h"
#include "ui_changepassworddialog.h"

ChangePasswordDialog::ChangePasswordDialog(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::ChangePasswordDialog)
{
    ui->setupUi(this);
    connect(ui->pbOk, &QPushButton::released, this, &QDialog::accept);
    connect(ui->pbCancel, &QPushButton::released, this, &QDialog::reject);
}

ChangePasswordDialog::~ChangePasswordDialog()
{
    delete ui;
}

QString ChangePasswordDialog::currentPassword() const
{
    return ui->lCurrentPassword->text();
}

QString ChangePasswordDialog::newPassword() const
{
    return ui->lNewPassword->text();
}
