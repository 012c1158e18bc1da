/*
 * Callers set the host and the default password before exec, and read password() only after the
 * dialog is accepted.
 */
#pragma once

#include <QDialog>
#include <QString>

namespace Ui {
class LoginDialog;
}

// Asks for the password of one player.
class LoginDialog : public QDialog {
    Q_OBJECT
public:
    explicit LoginDialog(QWidget* parent = nullptr);
    ~LoginDialog() override;

    void setDeviceHost(const QString& host);
    void setDefaultPassword(const QString& text);
    QString password() const { return m_passwordText; }

private:
    Ui::LoginDialog* ui;
    QString m_host;
    QString m_passwordText;
    QString m_defaultPassword;
};
