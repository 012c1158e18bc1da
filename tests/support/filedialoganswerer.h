#pragma once

#include <QFileDialog>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QVector>

// Answers the framework's own (non-native) file dialogs that a test provokes: each dialog that comes
// up is recorded, then given the next answer (a path to choose, or an empty text to cancel).
class FileDialogAnswerer : public QObject {
    Q_OBJECT
public:
    struct Question {
        QString title;
        QString directory;
        QStringList nameFilters;
        QFileDialog::FileMode fileMode = QFileDialog::AnyFile;
        QFileDialog::AcceptMode acceptMode = QFileDialog::AcceptOpen;
    };

    explicit FileDialogAnswerer(QObject* parent = nullptr);

    void addAnswer(const QString& path) { m_answers << path; }
    const QVector<Question>& questions() const { return m_questions; }

private slots:
    void poll();

private:
    QTimer m_timer;
    QStringList m_answers;
    QVector<Question> m_questions;
};
