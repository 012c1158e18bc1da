#include "filedialoganswerer.h"

#include <QApplication>
#include <QLineEdit>

FileDialogAnswerer::FileDialogAnswerer(QObject* parent)
    : QObject(parent)
{
    connect(&m_timer, &QTimer::timeout, this, &FileDialogAnswerer::poll);
    m_timer.start(20);
}

void FileDialogAnswerer::poll()
{
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible())
        return;
    Question seen;
    seen.title = dialog->windowTitle();
    seen.directory = dialog->directory().absolutePath();
    seen.nameFilters = dialog->nameFilters();
    seen.fileMode = dialog->fileMode();
    seen.acceptMode = dialog->acceptMode();
    m_questions.append(seen);

    const QString answer = m_answers.isEmpty() ? QString() : m_answers.takeFirst();
    if (answer.isEmpty()) {
        dialog->reject();
        return;
    }
    dialog->selectFile(answer);
    // selectFile leaves the name field alone while it has the focus; the dialog reads that field.
    if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        name->setText(answer);
    QMetaObject::invokeMethod(dialog, "accept"); // protected in QFileDialog, a slot all the same
    if (dialog->isVisible()) // the dialog refused the answer (no such file): do not hang the test
        dialog->reject();
}
