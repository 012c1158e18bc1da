/*
 * Formats what the command-line tool reports: results go to the output stream as tab-separated
 * text or one indented JSON document, while progress and errors go to the error stream. On a
 * terminal, a single live line is redrawn in place with a carriage return and
 * erase-to-end-of-line. Every other write first clears that line, so permanent lines never mix
 * with it. The print methods end a run, and the two that take a status return the exit status the
 * caller passes on.
 */
#include "clireport.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <sys/ioctl.h>
#include <unistd.h>

namespace {
const QString kProgram = QStringLiteral("rydeck-cli");
}

// Chooses the best name for the player. Serial and address give "serial (address)", only one of
// them gives that one alone, and neither gives the name typed on the command line.
QString CliReport::Player::title() const
{
    if (serial.isEmpty())
        return address.isEmpty() ? given : address;
    return address.isEmpty() ? serial : QStringLiteral("%1 (%2)").arg(serial, address);
}

// Live output depends on whether the error stream, not the output stream, is a terminal, because
// live lines are written only there.
CliReport::CliReport(const QString& command, bool json, FILE* out, FILE* err)
    : m_command(command)
    , m_json(json)
    , m_terminal(isatty(fileno(err)) == 1)
    , m_out(out)
    , m_err(err)
{
}

CliReport::~CliReport()
{
    // Leaves the terminal without a half-drawn live line when the report goes away.
    clearLive();
}

void CliReport::write(FILE* stream, const QString& text)
{
    // Text is written as UTF-8 and flushed at once. Progress then shows up immediately, and the
    // order between lines on the two streams stays as written.
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

void CliReport::clearLive()
{
    if (!m_liveShown)
        return;
    // Carriage return plus the erase-to-end-of-line escape wipes the live line, leaving the cursor
    // at column 0 for the next write.
    write(m_err, QStringLiteral("\r\033[K"));
    m_liveShown = false;
}

void CliReport::step(const QString& line)
{
    // The live line is cleared first, so the step line replaces it instead of being appended after
    // the progress text.
    clearLive();
    write(m_err, line + QLatin1Char('\n'));
}

void CliReport::live(const QString& line)
{
    // Nothing is drawn off a terminal, and an unchanged line is not redrawn. The comparison uses
    // the full line, not the shortened one shown.
    if (!m_terminal || (m_liveShown && line == m_liveLine))
        return;
    m_liveShown = true;
    m_liveLine = line;
    // A line that wraps could no longer be rewritten in place.
    QString shown = line;
    winsize size {};
    // A line at least as wide as the terminal is cut to width minus two, plus an ellipsis. For
    // example, 80 columns and a 100-character line give 78 characters plus the ellipsis, 79 in
    // all, so the cursor never wraps.
    if (ioctl(fileno(m_err), TIOCGWINSZ, &size) == 0 && size.ws_col > 1 && shown.size() >= size.ws_col)
        shown = shown.left(size.ws_col - 2) + QChar(0x2026);
    write(m_err, QStringLiteral("\r\033[K") + shown);
}

void CliReport::error(const QString& text)
{
    clearLive();
    // Each error line is prefixed with the program name, as in "name: text".
    write(m_err, QStringLiteral("%1: %2\n").arg(kProgram, text));
}

void CliReport::playerFailed(const Player& player)
{
    error(QStringLiteral("%1: %2").arg(player.title(), player.reason));
}

void CliReport::printFound(const QVector<Player>& players)
{
    clearLive();
    if (m_json) {
        QJsonArray list;
        for (const Player& p : players) {
            // The JSON form always reports ok as true. An empty search gives an empty players
            // array.
            list.append(QJsonObject {{QStringLiteral("name"), p.name}, {QStringLiteral("serial"), p.serial},
                {QStringLiteral("dmx"), p.dmx}, {QStringLiteral("address"), p.address}});
        }
        const QJsonObject document {
            {QStringLiteral("command"), m_command}, {QStringLiteral("ok"), true}, {QStringLiteral("players"), list}};
        write(m_out, QString::fromUtf8(QJsonDocument(document).toJson(QJsonDocument::Indented)));
        return;
    }
    QString text;
    for (const Player& p : players)
        text += QStringLiteral("%1\t%2\t%3\t%4\n").arg(p.name, p.serial).arg(p.dmx).arg(p.address);
    write(m_out, text);
    // The count goes to the error stream, keeping the output stream down to one tab-separated line
    // per player for scripts.
    step(tr("%n player(s) found", nullptr, players.size()));
}

int CliReport::printSummary(const QVector<Player>& players, const QString& failure)
{
    clearLive();
    int succeeded = 0;
    for (const Player& p : players)
        succeeded += p.ok ? 1 : 0;
    // The run is ok only with no overall failure and every player succeeded. For example, three
    // players with two ok give failed 1 and exit status 1. An empty list with no failure counts as
    // ok.
    const bool ok = failure.isEmpty() && succeeded == players.size();
    if (!failure.isEmpty())
        error(failure);
    if (m_json) {
        QJsonArray list;
        for (const Player& p : players) {
            // The player's extra fields come first, so the standard keys inserted after them win
            // on any clash of names.
            QJsonObject entry = p.extra;
            entry.insert(QStringLiteral("player"), p.given.isEmpty() ? p.serial : p.given);
            entry.insert(QStringLiteral("serial"), p.serial);
            entry.insert(QStringLiteral("address"), p.address);
            entry.insert(QStringLiteral("name"), p.name);
            entry.insert(QStringLiteral("ok"), p.ok);
            entry.insert(QStringLiteral("reason"), p.reason);
            list.append(entry);
        }
        QJsonObject document {{QStringLiteral("command"), m_command}, {QStringLiteral("ok"), ok},
            {QStringLiteral("succeeded"), succeeded}, {QStringLiteral("failed"), players.size() - succeeded},
            {QStringLiteral("players"), list}};
        if (!failure.isEmpty())
            document.insert(QStringLiteral("error"), failure);
        write(m_out, QString::fromUtf8(QJsonDocument(document).toJson(QJsonDocument::Indented)));
        return ok ? 0 : 1;
    }
    QString text;
    for (const Player& p : players) {
        // Each player gets one line with its title and either "ok" or the failure reason, followed
        // by its detail lines indented by a tab.
        text += QStringLiteral("%1\t%2\n").arg(p.title(), p.ok ? tr("ok") : tr("FAILED: %1").arg(p.reason));
        for (const QString& line : p.details)
            text += QStringLiteral("\t%1\n").arg(line);
    }
    text += tr("%1 of %n player(s) succeeded", nullptr, players.size()).arg(succeeded) + QLatin1Char('\n');
    write(m_out, text);
    return ok ? 0 : 1;
}

int CliReport::printTask(bool ok, const QString& text, const QJsonObject& extra)
{
    clearLive();
    if (!ok)
        error(text);
    if (m_json) {
        // As in the summary, the standard keys overwrite any same-named entries of the extra
        // object. The text goes under "message" or "error" depending on the outcome.
        QJsonObject document = extra;
        document.insert(QStringLiteral("command"), m_command);
        document.insert(QStringLiteral("ok"), ok);
        document.insert(ok ? QStringLiteral("message") : QStringLiteral("error"), text);
        write(m_out, QString::fromUtf8(QJsonDocument(document).toJson(QJsonDocument::Indented)));
    } else if (ok) {
        write(m_out, text + QLatin1Char('\n'));
    }
    return ok ? 0 : 1;
}
