/*
 * Shows the form under a translated title; the OK slot, connected by name through setupUi, closes
 * the dialogue.
 */
#include "contactwindow.h"
#include "ui_contactwindow.h"

ContactWindow::ContactWindow(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::ContactWindow)
{
    ui->setupUi(this);
    setWindowTitle(tr("RY512 - Contact"));
}

ContactWindow::~ContactWindow()
{
    delete ui;
}

void ContactWindow::on_okButton_clicked()
{
    close();
}
