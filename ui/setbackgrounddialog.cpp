/*
 * Lets the user pick a JPEG from the home directory or fall back to the built-in resource picture.
 * The choice is kept in m_path for backgroundPath.
 */
#include "setbackgrounddialog.h"
#include "ui_setbackgrounddialog.h"

#include <QDir>
#include <QFileDialog>

SetBackgroundDialog::SetBackgroundDialog(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::SetBackgroundDialog)
{
    ui->setupUi(this);
    // Only enables Browse; m_path keeps the earlier value until a file is actually picked.
    connect(ui->rBNewBg, &QRadioButton::clicked, ui->pbBrowse, [this] { ui->pbBrowse->setEnabled(true); });
    connect(ui->rBRemoveBg, &QRadioButton::clicked, this, [this] {
        // Replaces any file chosen before, even if the user switches back to the new-image button.
        m_path = defaultBackground();
        ui->pbBrowse->setEnabled(false);
    });
    connect(ui->pbCancel, &QPushButton::released, this, &QDialog::reject);
    connect(ui->pBAccept, &QPushButton::released, this, &QDialog::accept);
    connect(ui->pbBrowse, &QPushButton::released, this, &SetBackgroundDialog::browse);
}

SetBackgroundDialog::~SetBackgroundDialog()
{
    delete ui;
}

QString SetBackgroundDialog::defaultBackground()
{
    return QStringLiteral(":/graphics/default_background/background");
}

void SetBackgroundDialog::browse()
{
    const QString chosen
        = QFileDialog::getOpenFileName(this, tr("Background image"), QDir::homePath(), QStringLiteral("*.jpg"));
    // Cancelling the file dialog leaves both the path and the label unchanged.
    if (chosen.isEmpty())
        return;
    m_path = chosen;
    // The radio button's label shows the chosen file.
    ui->rBNewBg->setText(chosen);
}
