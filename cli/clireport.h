#pragma once

#include <QCoreApplication>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include <cstdio>

// What rydeck-cli tells its user. Results go to standard output (one JSON document with --json),
// errors and progress to standard error: on a terminal one live line that is rewritten, otherwise
// plain lines only at each step.
class CliReport {
    Q_DECLARE_TR_FUNCTIONS(CliReport)
public:
    struct Player {
        QString given; // as named on the command line; empty with --all
        QString serial;
        QString address;
        QString name;
        int dmx = -1;
        bool ok = false;
        QString reason; // why it failed
        QStringList details; // lines for the summary
        QJsonObject extra; // fields for the JSON summary
        QString title() const;
    };

    CliReport(const QString& command, bool json, FILE* out = stdout, FILE* err = stderr);
    ~CliReport();

    bool json() const { return m_json; }
    bool terminal() const { return m_terminal; }
    void setTerminal(bool terminal) { m_terminal = terminal; }

    // A step of the work, kept as a line.
    void step(const QString& line);
    // How far the present step is; shown only on a terminal, replaced by the next.
    void live(const QString& line);
    void error(const QString& text);
    void playerFailed(const Player& player);

    // The players of a search, one line each (name, serial, DMX, address separated by tabs) or JSON.
    void printFound(const QVector<Player>& players);
    // Per-player summary; returns the exit status (0 only when every player succeeded).
    int printSummary(const QVector<Player>& players, const QString& failure = QString());
    // A task without players (the USB medium).
    int printTask(bool ok, const QString& text, const QJsonObject& extra);

private:
    void write(FILE* stream, const QString& text);
    void clearLive();

    QString m_command;
    bool m_json = false;
    bool m_terminal = false;
    bool m_liveShown = false;
    QString m_liveLine;
    FILE* m_out;
    FILE* m_err;
};
