#pragma once

#include "clioptions.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>

class QCommandLineParser;

// Reads the command line of rydeck-cli: "rydeck-cli COMMAND [options]". Every command has its own
// options and its own --help; nothing is accepted that the command does not use, so a typing error
// never reaches a player.
class CliArguments {
    Q_DECLARE_TR_FUNCTIONS(CliArguments)
public:
    enum class Outcome {
        Run, // options filled in
        Help, // text is the help asked for
        Error // text says what is wrong
    };

    // arguments as QCoreApplication::arguments(): the program first.
    static Outcome parse(const QStringList& arguments, CliOptions* options, QString* text);
    static QString generalHelp();
    // A dotted IPv4 address ("198.18.0.10"); anything else given as a player is a serial number.
    static bool isIpv4Address(const QString& text);

private:
    struct CommandInfo {
        const char* name;
        CliOptions::Command command;
        const char* summary;
    };
    static const CommandInfo commands[];
    static const CommandInfo* findCommand(const QString& name);
    // The options a command takes; a new option of a command goes here and into readOptions.
    static void addOptions(QCommandLineParser& parser, CliOptions::Command command);
    static void addParallelOption(QCommandLineParser& parser);
    static bool readOptions(const QCommandLineParser& parser, CliOptions* options, QString* error);
    static bool readPlayers(const QCommandLineParser& parser, CliOptions* options, QString* error);
    static bool readControl(const QCommandLineParser& parser, CliOptions* options, QString* error);
    static bool readNetwork(const QCommandLineParser& parser, CliOptions* options, QString* error);
};
