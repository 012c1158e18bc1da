/*
 * Collects a password for one host. The OK button copies the typed text into m_passwordText before
 * accepting, Cancel rejects, and a third button fills the field with the text given to
 * setDefaultPassword.
 */
#include "logindialog.h"
#include "ui_logindialog.h"

LoginDialog::LoginDialog(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::LoginDialog)
{
    ui->setupUi(this);

    connect(ui->pbOk, &QPushButton::released, this, [this] {
        // password() stays empty unless OK was pressed, because only this handler copies the text.
        m_passwordText = ui->m_password->text();
        accept();
    });
    connect(ui->pbCancel, &QPushButton::released, this, &QDialog::reject);
    connect(
        ui->pbDefaultPassword, &QPushButton::released, this, [this] { ui->m_password->setText(m_defaultPassword); });
}

LoginDialog::~LoginDialog()
{
    delete ui;
}

void LoginDialog::setDeviceHost(const QString& host)
{
    m_host = host;
    ui->m_descriptionLabel->setText(tr("Enter password for %1").arg(host));
}

void LoginDialog::setDefaultPassword(const QString& text)
{
    m_defaultPassword = text;
}
