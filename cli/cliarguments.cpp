/*
 * Turns the tool's argument list into a checked CliOptions, or into help or error text. parse
 * looks the command word up in the commands table, lets addOptions register only that command's
 * options on a QCommandLineParser so that any other option fails the parse, and then has
 * readOptions copy and range-check the values, handing player, network and control options to
 * readPlayers, readNetwork and readControl. Each reader stops at the first problem and returns
 * false with a translated message, which parse prefixes with the program and command name and
 * follows with a hint to ask for --help. Options not given keep the CliOptions defaults, which
 * later code reads as not set.
 */
#include "cliarguments.h"
#include "connectionmanager.h"
#include "controlpacket.h"

#include <QCommandLineParser>
#include <QHostAddress>
#include <QRegularExpression>

#include <cmath>

namespace {

const QString kProgram = QStringLiteral("rydeck-cli");
// The upper bound of --parallel follows the connection manager's own limit, so the help text and
// the range check change with it.
constexpr int kMaxParallel = ConnectionManager::MaxParallelTransfers;

QString opt(const char* name)
{
    return QString::fromLatin1(name);
}

// Whole numbers only: "7", not "7.0" or "0x7".
bool readInt(const QCommandLineParser& parser, const char* name, int min, int max, int* out, QString* error)
{
    // An option that was not given leaves *out as it was, so callers preset a value outside the
    // range (-1 or 0) to tell absence from a given value.
    if (!parser.isSet(opt(name)))
        return true;
    const QString text = parser.value(opt(name));
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    // A parse failure and an out-of-range number give the same message, naming the option, the
    // bounds and the text as typed.
    if (!ok || value < min || value > max) {
        *error = CliArguments::tr("--%1 takes a whole number from %2 to %3, not \"%4\"")
                     .arg(opt(name))
                     .arg(min)
                     .arg(max)
                     .arg(text);
        return false;
    }
    *out = value;
    return true;
}

// A netmask as a prefix length ("24") or dotted ("255.255.255.0"); -1 when it is neither.
int maskPrefix(const QString& text)
{
    bool ok = false;
    // A plain number is taken as the prefix length, so "24" returns 24 and "33" returns -1; an
    // empty string fails both this and the dotted test.
    const int prefix = text.toInt(&ok, 10);
    if (ok)
        return prefix >= 0 && prefix <= 32 ? prefix : -1;
    if (!CliArguments::isIpv4Address(text))
        return -1;
    const quint32 mask = QHostAddress(text).toIPv4Address();
    // Contiguous ones from the top: the inverse plus one is a power of two.
    const quint32 inverse = ~mask;
    if ((inverse & (inverse + 1)) != 0)
        return -1;
    int bits = 0;
    for (quint32 m = mask; m; m <<= 1)
        ++bits;
    return bits;
}

} // namespace

// clang-format off
const CliArguments::CommandInfo CliArguments::commands[] = {
    {"discover", CliOptions::Command::Discover, QT_TR_NOOP("List the players that answer the device search.")},
    {"login", CliOptions::Command::Login, QT_TR_NOOP("Log in to players.")},
    {"set-password", CliOptions::Command::SetPassword, QT_TR_NOOP("Change the players' password.")},
    {"set-network", CliOptions::Command::SetNetwork, QT_TR_NOOP("Change a player's network settings.")},
    {"reboot", CliOptions::Command::Reboot, QT_TR_NOOP("Restart players.")},
    {"files", CliOptions::Command::Files, QT_TR_NOOP("List the files on players.")},
    {"upload", CliOptions::Command::Upload, QT_TR_NOOP("Send a configuration with its media (or only a label and DMX address) to players.")},
    {"download", CliOptions::Command::Download, QT_TR_NOOP("Fetch the players' files, each into a folder of its own.")},
    {"control", CliOptions::Command::Control, QT_TR_NOOP("Send one control packet to players.")},
    {"usb-write", CliOptions::Command::UsbWrite, QT_TR_NOOP("Write a configuration with its media to the USB medium.")},
    {"reset-file", CliOptions::Command::ResetFile, QT_TR_NOOP("Write a reset file (network, password or factory) to the USB medium.")},
};
// clang-format on

const CliArguments::CommandInfo* CliArguments::findCommand(const QString& name)
{
    // Exact, case-sensitive match against the table, whose order is also the order generalHelp
    // lists the commands in.
    for (const CommandInfo& info : commands) {
        if (name == QLatin1String(info.name))
            return &info;
    }
    return nullptr;
}

bool CliArguments::isIpv4Address(const QString& text)
{
    static const QRegularExpression dotted(QStringLiteral("^\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}$"));
    if (!dotted.match(text).hasMatch())
        return false;
    const QStringList parts = text.split(QLatin1Char('.'));
    for (const QString& part : parts) {
        if (part.toInt() > 255)
            return false;
    }
    return true;
}

QString CliArguments::generalHelp()
{
    QString text = tr("Usage: %1 COMMAND [options]\n\n"
                      "Sets up RY512 players on the local network and RY512 USB media.\n\n"
                      "Commands:\n")
                       .arg(kProgram);
    for (const CommandInfo& info : commands)
        text += QStringLiteral("  %1%2\n").arg(QLatin1String(info.name), -14).arg(tr(info.summary));
    text += QLatin1Char('\n')
        + tr("Players are named with --player SERIAL or --player ADDRESS (repeatable) or --all; the password\n"
             "is each player's serial number unless --password is given.\n"
             "Exit status: 0 when every player succeeded, 1 when any failed, 2 for wrong arguments.\n"
             "\"%1 COMMAND --help\" tells the options of a command.\n")
              .arg(kProgram);
    return text;
}

void CliArguments::addParallelOption(QCommandLineParser& parser)
{
    parser.addOption({opt("parallel"),
        tr("Transfer to up to <count> players at once, 1 to %1 (default 1: one after another). All players are "
           "logged in first.")
            .arg(kMaxParallel),
        tr("count")});
}

void CliArguments::addOptions(QCommandLineParser& parser, CliOptions::Command command)
{
    using C = CliOptions::Command;
    // Only options added here are accepted by the parser, so an option of another command fails
    // parse instead of being ignored; --help is added by parse itself.
    parser.addOption({opt("json"), tr("Print the result as one JSON document.")});
    parser.addOption({opt("verbose"), tr("Print every diagnostic line of the network layer (categories rydeck.*).")});
    // The medium tasks address no player.
    const bool players = command != C::UsbWrite && command != C::ResetFile;
    if (players) {
        parser.addOption({opt("timeout"),
            tr("Wait up to <seconds> for players to answer the device search (default 3)."), tr("seconds")});
    }
    // Discover searches but names no players, so it gets --timeout without --player, --all or
    // --password; these are the same conditions readOptions reads them under.
    if (players && command != C::Discover) {
        parser.addOption({opt("player"), tr("A player by serial number or IPv4 address; repeatable."), tr("player")});
        parser.addOption({opt("all"), tr("Every player the device search finds.")});
        parser.addOption(
            {opt("password"), tr("Password to log in with (default: each player's serial number)."), tr("password")});
    }
    switch (command) {
    case C::SetPassword:
        parser.addOption({opt("new-password"), tr("The new password."), tr("password")});
        break;
    case C::SetNetwork:
        parser.addOption({opt("dhcp"), tr("Take the address from a DHCP server.")});
        parser.addOption({opt("ip"), tr("Fixed IPv4 address (one player only)."), tr("address")});
        parser.addOption({opt("mask"), tr("Netmask: prefix length or dotted."), tr("mask")});
        parser.addOption({opt("gw"), tr("Gateway address."), tr("address")});
        break;
    case C::Upload:
        parser.addOption(
            {opt("config"), tr("The configuration file (config.ini) to send with its media."), tr("file")});
        parser.addOption({opt("label"),
            tr("Device name: written into the configuration sent, or without --config sent alone."), tr("label")});
        parser.addOption({opt("dmx"),
            tr("DMX address 1 to 255: written into the configuration sent, or without --config sent alone."),
            tr("address")});
        addParallelOption(parser);
        break;
    case C::Download:
        parser.addOption({opt("to"), tr("Folder to put one folder per player in (made if missing)."), tr("folder")});
        addParallelOption(parser);
        break;
    case C::Control:
        parser.addOption({opt("play"), tr("Play.")});
        parser.addOption({opt("pause"), tr("Pause.")});
        parser.addOption({opt("stop"), tr("Stop.")});
        parser.addOption({opt("track"), tr("Track 1 to 85."), tr("number")});
        parser.addOption({opt("volume"), tr("Volume in percent, 0 to 100."), tr("percent")});
        parser.addOption(
            {opt("mode"), tr("Play mode: single, loop-single, playlist, loop-playlist or shuffle."), tr("mode")});
        break;
    case C::UsbWrite:
        parser.addOption(
            {opt("config"), tr("The configuration file (config.ini) to write with its media."), tr("file")});
        parser.addOption(
            {opt("medium"), tr("Root folder of the medium (default: the medium labelled \"RY512\")."), tr("path")});
        parser.addOption({opt("remove-unused"), tr("Remove files on the medium that the playlist does not use.")});
        break;
    case C::ResetFile:
        parser.addOption(
            {opt("medium"), tr("Root folder of the medium (default: the medium labelled \"RY512\")."), tr("path")});
        break;
    default:
        break;
    }
}

CliArguments::Outcome CliArguments::parse(const QStringList& arguments, CliOptions* options, QString* text)
{
    *options = CliOptions();
    // arguments.value(1) is empty when no command is given; that case still prints the general
    // help but returns Error, while an explicit help request returns Help.
    const QString name = arguments.value(1);
    if (name.isEmpty() || name == QLatin1String("--help") || name == QLatin1String("-h")
        || name == QLatin1String("help")) {
        *text = generalHelp();
        return name.isEmpty() ? Outcome::Error : Outcome::Help;
    }
    const CommandInfo* info = findCommand(name);
    if (!info) {
        *text = tr("%1: unknown command \"%2\"\nTry \"%1 --help\".").arg(kProgram, name);
        return Outcome::Error;
    }
    options->command = info->command;
    options->commandName = name;

    QCommandLineParser parser;
    // In this mode a single dash takes the whole word, so -json means --json rather than -j -s -o
    // -n.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(tr(info->summary));
    const QCommandLineOption help({opt("h"), opt("help")}, tr("Show this help."));
    parser.addOption(help);
    addOptions(parser, info->command);
    // Only reset-file takes a positional argument; for every other command readOptions rejects
    // any.
    if (info->command == CliOptions::Command::ResetFile)
        parser.addPositionalArgument(opt("kind"), tr("network, password or factory"));

    // The parser skips the first element as the program name, so the command word is dropped and
    // the program name put in its place.
    QStringList rest = arguments.mid(2);
    rest.prepend(kProgram);
    const auto fail = [&](const QString& message) {
        *text = QStringLiteral("%1 %2: %3\n").arg(kProgram, name, message)
            + tr("Try \"%1 %2 --help\".").arg(kProgram, name);
        return Outcome::Error;
    };
    if (!parser.parse(rest))
        return fail(parser.errorText());
    if (parser.isSet(help)) {
        QString helpText = parser.helpText();
        // The parser's own first line names the program only.
        const int lineEnd = helpText.indexOf(QLatin1Char('\n'));
        const QString kindSyntax
            = info->command == CliOptions::Command::ResetFile ? QStringLiteral(" kind") : QString();
        // Everything before the first newline becomes, for example, "Usage: rydeck-cli reset-file
        // [options] kind", naming the command as well.
        helpText.replace(0, lineEnd, tr("Usage: %1 %2 [options]%3").arg(kProgram, name, kindSyntax));
        *text = helpText;
        return Outcome::Help;
    }
    QString error;
    // Help is handled before the values are read, so --help works even when required options are
    // missing.
    if (!readOptions(parser, options, &error))
        return fail(error);
    return Outcome::Run;
}

bool CliArguments::readOptions(const QCommandLineParser& parser, CliOptions* options, QString* error)
{
    using C = CliOptions::Command;
    const C command = options->command;
    options->json = parser.isSet(opt("json"));
    options->verbose = parser.isSet(opt("verbose"));

    const QStringList positional = parser.positionalArguments();
    if (command == C::ResetFile) {
        // The list order gives resetKind, so "network" is 0, "password" 1 and "factory" 2.
        static const QStringList kinds = {opt("network"), opt("password"), opt("factory")};
        if (positional.size() != 1 || !kinds.contains(positional.first())) {
            *error = tr("say which reset file: network, password or factory");
            return false;
        }
        options->resetKind = kinds.indexOf(positional.first()); // the order of ResetFiles::Kind
    } else if (!positional.isEmpty()) {
        *error = tr("unexpected argument \"%1\"").arg(positional.first());
        return false;
    }

    const bool searches = options->addressesPlayers() || command == C::Discover;
    if (searches && parser.isSet(opt("timeout"))) {
        bool ok = false;
        const double seconds = parser.value(opt("timeout")).toDouble(&ok);
        // Fractions are allowed and rounded to milliseconds: 0.25 becomes 250 ms and 0.1, the
        // least, 100 ms; isfinite also stops a NaN, which would pass both range comparisons.
        if (!ok || !std::isfinite(seconds) || seconds < 0.1 || seconds > 600) {
            *error = tr("--timeout takes seconds from 0.1 to 600, not \"%1\"").arg(parser.value(opt("timeout")));
            return false;
        }
        options->timeoutMs = int(std::lround(seconds * 1000));
    }

    // Player options are read before the command's own, since readNetwork needs the player list to
    // decide whether a fixed address is allowed.
    if (options->addressesPlayers() && !readPlayers(parser, options, error))
        return false;

    switch (command) {
    case C::SetPassword:
        // An absent and an empty --new-password both fail here.
        options->newPassword = parser.value(opt("new-password"));
        if (options->newPassword.isEmpty()) {
            *error = tr("--new-password is required");
            return false;
        }
        break;
    case C::SetNetwork:
        return readNetwork(parser, options, error);
    case C::Upload:
        options->configPath = parser.value(opt("config"));
        // Upload may leave --config out, but when given it must name a file.
        if (parser.isSet(opt("config")) && options->configPath.isEmpty()) {
            *error = tr("--config needs a file");
            return false;
        }
        options->labelGiven = parser.isSet(opt("label"));
        options->label = parser.value(opt("label"));
        // The limit counts UTF-8 bytes, not characters: "Bühne" is five characters but six bytes.
        if (options->labelGiven && (options->label.isEmpty() || options->label.toUtf8().size() > 33)) {
            *error = tr("--label takes a name of 1 to 33 bytes");
            return false;
        }
        if (!readInt(parser, "dmx", 1, 255, &options->dmx, error))
            return false;
        // dmx still at -1 means --dmx was not given; with no config, label or address there is
        // nothing to send.
        if (options->configPath.isEmpty() && !options->labelGiven && options->dmx < 0) {
            *error = tr("say what to send: --config, or --label and/or --dmx");
            return false;
        }
        if (!readInt(parser, "parallel", 1, kMaxParallel, &options->parallel, error))
            return false;
        break;
    case C::Download:
        options->downloadDir = parser.value(opt("to"));
        if (options->downloadDir.isEmpty()) {
            *error = tr("--to is required");
            return false;
        }
        if (!readInt(parser, "parallel", 1, kMaxParallel, &options->parallel, error))
            return false;
        break;
    case C::Control:
        return readControl(parser, options, error);
    case C::UsbWrite:
        options->configPath = parser.value(opt("config"));
        if (options->configPath.isEmpty()) {
            *error = tr("--config is required");
            return false;
        }
        options->removeUnused = parser.isSet(opt("remove-unused"));
        // usb-write goes on to read --medium the same way as reset-file.
        Q_FALLTHROUGH();
    case C::ResetFile:
        options->medium = parser.value(opt("medium"));
        if (parser.isSet(opt("medium")) && options->medium.isEmpty()) {
            *error = tr("--medium needs a path");
            return false;
        }
        break;
    default:
        break;
    }
    return true;
}

bool CliArguments::readPlayers(const QCommandLineParser& parser, CliOptions* options, QString* error)
{
    options->all = parser.isSet(opt("all"));
    options->players = parser.values(opt("player"));
    // Both given or neither given is an error: --all with players listed, or no --all and no
    // players.
    if (options->all == !options->players.isEmpty()) {
        *error
            = options->all ? tr("use either --player or --all, not both") : tr("say which players: --player or --all");
        return false;
    }
    for (const QString& player : qAsConst(options->players)) {
        if (isIpv4Address(player))
            continue;
        // Anything not a dotted address is taken as a serial number of 1 to 8 printable ASCII
        // characters, space excluded, so "AB 12" is rejected.
        bool plain = !player.isEmpty() && player.size() <= 8;
        for (const QChar c : player)
            plain = plain && c.unicode() > 0x20 && c.unicode() < 0x7f;
        if (!plain) {
            *error = tr("\"%1\" is neither a serial number (up to 8 characters) nor an IPv4 address").arg(player);
            return false;
        }
    }
    // Duplicates are removed after validation, so --player X --player X addresses X once.
    options->players.removeDuplicates();
    options->passwordGiven = parser.isSet(opt("password"));
    options->password = parser.value(opt("password"));
    if (options->passwordGiven && options->password.isEmpty()) {
        *error = tr("--password needs a password");
        return false;
    }
    return true;
}

bool CliArguments::readNetwork(const QCommandLineParser& parser, CliOptions* options, QString* error)
{
    options->dhcp = parser.isSet(opt("dhcp"));
    const bool anyFixed = parser.isSet(opt("ip")) || parser.isSet(opt("mask")) || parser.isSet(opt("gw"));
    // Either --dhcp alone or fixed options alone: --dhcp with any of --ip, --mask or --gw fails,
    // and so does giving none.
    if (options->dhcp == anyFixed) {
        *error = options->dhcp ? tr("use either --dhcp or --ip, --mask and --gw, not both")
                               : tr("say how: --dhcp, or --ip, --mask and --gw");
        return false;
    }
    // DHCP may go to many players; the one-player rule below applies to fixed addresses only.
    if (options->dhcp)
        return true;
    // With only --ip given, the gateway is empty and fails the address test, so all three fixed
    // options are required in effect.
    options->ip = parser.value(opt("ip"));
    options->gateway = parser.value(opt("gw"));
    if (!isIpv4Address(options->ip)) {
        *error = tr("--ip takes an IPv4 address, not \"%1\"").arg(options->ip);
        return false;
    }
    if (!isIpv4Address(options->gateway)) {
        *error = tr("--gw takes an IPv4 address, not \"%1\"").arg(options->gateway);
        return false;
    }
    // A missing --mask gives an empty string, which maskPrefix rejects with -1.
    options->maskPrefix = maskPrefix(parser.value(opt("mask")));
    if (options->maskPrefix < 0) {
        *error
            = tr("--mask takes a prefix length 0 to 32 or a dotted netmask, not \"%1\"").arg(parser.value(opt("mask")));
        return false;
    }
    // One fixed address on several players would put them all on it.
    if (options->all || options->players.size() != 1) {
        *error = tr("a fixed address is for one player: give exactly one --player");
        return false;
    }
    return true;
}

bool CliArguments::readControl(const QCommandLineParser& parser, CliOptions* options, QString* error)
{
    // Counting the flags makes both zero and two or more an error.
    const int actions
        = int(parser.isSet(opt("play"))) + int(parser.isSet(opt("pause"))) + int(parser.isSet(opt("stop")));
    if (actions != 1) {
        *error = tr("give exactly one of --play, --pause and --stop");
        return false;
    }
    options->playback = parser.isSet(opt("play")) ? ControlPacket::Play
        : parser.isSet(opt("pause"))              ? ControlPacket::Pause
                                                  : ControlPacket::Stop;
    // track stays 0 when --track is absent, since given values start at 1; volume starts at -1
    // because 0 percent is valid. Only given values are turned into packet bytes, the rest stay 0.
    int track = 0;
    if (!readInt(parser, "track", 1, ControlPacket::MaxTrack, &track, error))
        return false;
    if (track > 0)
        options->track = ControlPacket::trackByte(track);
    int percent = -1;
    if (!readInt(parser, "volume", 0, 100, &percent, error))
        return false;
    if (percent >= 0)
        options->volume = ControlPacket::volumeByte(percent);
    if (parser.isSet(opt("mode"))) {
        static const QStringList modes
            = {opt("single"), opt("loop-single"), opt("playlist"), opt("loop-playlist"), opt("shuffle")};
        // values is index-matched with modes, so the two lists must keep the same order.
        static const quint8 values[] = {ControlPacket::Single, ControlPacket::LoopSingle, ControlPacket::Playlist,
            ControlPacket::LoopPlaylist, ControlPacket::Shuffle};
        const int index = modes.indexOf(parser.value(opt("mode")));
        if (index < 0) {
            *error = tr("--mode takes single, loop-single, playlist, loop-playlist or shuffle, not \"%1\"")
                         .arg(parser.value(opt("mode")));
            return false;
        }
        options->mode = values[index];
    }
    return true;
}
