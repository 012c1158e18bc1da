// Discovery replies: any datagram is decoded without reading past it, and what comes out keeps
// the shape of the reply's fixed fields.
#include "udpsocket.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray datagram(reinterpret_cast<const char*>(data), int(size));
    UdpSocket::Reply reply;
    const bool accepted = UdpSocket::parseReply(datagram, reply);
    if (accepted != (size > 0 && data[0] == 0x00))
        abort();
    if (!accepted)
        return 0;
    if (reply.devName.size() > 16 || reply.sn.size() > 8 || reply.devName.contains('\0') || reply.sn.contains('\0'))
        abort();
    if (!datagram.mid(4, 16).startsWith(reply.devName) || !datagram.mid(20, 8).startsWith(reply.sn))
        abort();
    if (reply.dmxChannel != (size > 28 ? data[28] : 0))
        abort();
    return 0;
}
