/*
 * Parses the arguments and runs the medium tasks directly; any other command runs a CliRunner in
 * the event loop until it reports its exit status.
 */
#include "cliarguments.h"
#include "clireport.h"
#include "clirunner.h"
#include "interruptnotifier.h"
#include "mediumwriter.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTimer>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("rydeck-cli"));

    CliOptions options;
    QString text;
    switch (CliArguments::parse(QCoreApplication::arguments(), &options, &text)) {
    case CliArguments::Outcome::Help:
        std::fputs(text.toUtf8().constData(), stdout);
        return 0;
    case CliArguments::Outcome::Error:
        std::fputs((text + QLatin1Char('\n')).toUtf8().constData(), stderr);
        // Status 2 is for arguments that cannot be used; help exits with 0.
        return 2;
    case CliArguments::Outcome::Run:
        break;
    }
    // The base layer's diagnostics (categories rydeck.*) would mix with the tool's own lines: warnings only,
    // unless --verbose asks for all of them. QT_LOGGING_RULES still wins.
    QLoggingCategory::setFilterRules(
        options.verbose ? QStringLiteral("rydeck.*.debug=true") : QStringLiteral("*.debug=false\n*.info=false"));

    CliReport report(options.commandName, options.json);
    // The medium tasks need no event loop: they return their status directly.
    if (options.command == CliOptions::Command::UsbWrite)
        return MediumWriter(&report).writeConfiguration(options.configPath, options.medium, options.removeUnused);
    if (options.command == CliOptions::Command::ResetFile)
        return MediumWriter(&report).writeResetFile(options.resetKind, options.medium);

    // Stays 1 if the loop ends without finished having been emitted.
    int exitCode = 1;
    {
        CliRunner runner(options, &report);
        QObject::connect(&runner, &CliRunner::finished, &app, [&exitCode](int code) {
            exitCode = code;
            QCoreApplication::exit(code);
        });
        InterruptNotifier interrupts;
        QObject::connect(&interrupts, &InterruptNotifier::interrupted, &runner, &CliRunner::interrupt);
        // Queued so that start runs once exec is looping; a QCoreApplication::exit called before
        // exec would be lost.
        QTimer::singleShot(0, &runner, &CliRunner::start);
        app.exec();
    }
    return exitCode;
}
