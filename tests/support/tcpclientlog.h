#pragma once

#include "signalrecorder.h"

class TcpClient;

// What the command client reports, one line a signal in the order they come:
// "login ok SN0001", "net SN0001 ip=… gw=… mask=8 dhcp=1 port=80", "files SN0001 [a|b]",
// "fileSent 1", "search", "failed 127.0.0.1".
class TcpClientLog : public SignalRecorder {
public:
    enum FileNames {
        AsSent, // in the player's order, "<null>" and "<empty>" for such entries
        BaseNamesSorted // only the names without folders, sorted
    };

    explicit TcpClientLog(TcpClient* client, FileNames fileNames = AsSent);
};
