#pragma once

#include <QDialog>

namespace Ui {
class SetBackgroundDialog;
}

// Chooses the image sent to the selected players as their background; "Remove background"
// sends the built-in black picture.
class SetBackgroundDialog : public QDialog {
    Q_OBJECT
public:
    explicit SetBackgroundDialog(QWidget* parent = nullptr);
    ~SetBackgroundDialog() override;

    // The last path set, whichever button is checked; empty when nothing was chosen.
    QString backgroundPath() const { return m_path; }

    static QString defaultBackground();

private:
    void browse();

    Ui::SetBackgroundDialog* ui;
    QString m_path;
};
