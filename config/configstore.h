#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class ConfigFilesList;
class RyConfig;

// Keeps the configuration list in the application's data folder, so that configurations never saved
// to a file survive closing the program and are there again at the next start. Every change is
// written within a second (the list does not announce edits of a record's fields, so the store
// compares what it would write with what it wrote last), and once more when the program quits.
// Writes replace the file atomically; a failed write or a damaged store is reported by failed().
class ConfigStore : public QObject {
    Q_OBJECT
public:
    static constexpr int checkIntervalMs = 1000;

    ConfigStore(ConfigFilesList* list, const QString& directory, QObject* parent = nullptr);
    ~ConfigStore() override;

    // The per-user application data folder.
    static QString defaultDirectory();
    QString filePath() const;

    // Appends the stored configurations to the list. A missing store is an empty one. A damaged store
    // is moved aside (kept for inspection, never overwritten) and reported; returns false then.
    bool load();

    // Writes the list unless it is what was written last. Returns false when the write failed; the
    // first failure after a good write is reported, repeats of it are not.
    bool save();
    // The user's text of the last failed write; empty after a good one.
    QString lastError() const { return m_lastErrorText; }

    // The stored form of configurations, and back; exposed for tests.
    static QByteArray serialize(const QVector<const RyConfig*>& configs);
    // Empty vector and ok false when the bytes are not a store; the caller owns the records.
    static QVector<RyConfig*> deserialize(const QByteArray& bytes, bool* ok, QString* error);

signals:
    // A translated title and text for the user.
    void failed(QString title, QString text);

private:
    QByteArray currentBytes() const;
    void scheduleSave();

    QPointer<ConfigFilesList> m_list;
    QString m_directory;
    QByteArray m_lastWritten;
    bool m_failureReported = false;
    bool m_unreadable = false;
    QString m_lastErrorText;
    QTimer m_soon;
    QTimer m_watch;
};
