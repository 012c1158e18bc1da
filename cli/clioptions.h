#pragma once

#include <QString>
#include <QStringList>

// What one run of the command-line tool is asked to do, checked and ready to use.
struct CliOptions {
    enum class Command {
        None,
        Discover,
        Login,
        SetPassword,
        SetNetwork,
        Reboot,
        Files,
        Upload,
        Download,
        Control,
        UsbWrite,
        ResetFile,
    };

    Command command = Command::None;
    QString commandName;
    bool json = false;
    bool verbose = false;

    // Players: serial numbers or IPv4 addresses as given, or every player the search finds.
    QStringList players;
    bool all = false;
    int timeoutMs = 3000; // longest wait for the device search
    QString password; // empty: each player's serial number
    bool passwordGiven = false;

    // set-password
    QString newPassword;

    // set-network
    bool dhcp = false;
    QString ip;
    int maskPrefix = -1;
    QString gateway;

    // upload, usb-write
    QString configPath;
    QString label;
    bool labelGiven = false;
    int dmx = -1; // -1: as the player has it

    // download
    QString downloadDir;

    // upload, download: players whose files move at once (1: one player after another)
    int parallel = 1;

    // control: the bytes of the control packet, 0 where not given
    quint8 playback = 0;
    quint8 track = 0;
    quint8 mode = 0;
    quint8 volume = 0;

    // usb-write, reset-file
    QString medium; // empty: the mounted medium labelled "RY512"
    bool removeUnused = false;
    int resetKind = -1;

    bool addressesPlayers() const
    {
        return command != Command::None && command != Command::Discover && command != Command::UsbWrite
            && command != Command::ResetFile;
    }
};
