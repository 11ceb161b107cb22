// Arbitrary bytes as replies: nothing may crash, read or write out of bounds, and the list must
// stay consistent with what was accepted.
#include "FakePrompts.h"
#include "FakeSender.h"
#include "FakeTcpClient.h"
#include "workflow/NetsetSession.h"

#include <QCoreApplication>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_reply";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);

    FakePrompts prompts;
    FakeSender sender;
    FakeTcpClient tcp;
    NetsetSession session(prompts, sender, tcp);
    if (size == 0)
        return 0;
    // The first byte picks the window's state; the rest is cut into datagrams by length bytes.
    session.SetSetOption((data[0] & 3) - 1);
    session.SetBindType((data[0] >> 2) & 1);
    session.SetWriterMode((data[0] >> 3) & 1);
    // Bit 4: the same bytes arrive over TCP in pieces, collected by the link into one reply.
    if (data[0] & 0x10) {
        size_t at = 1;
        while (at + 2 <= size) {
            size_t len = (size_t(data[at]) << 8 | data[at + 1]) % 4096;
            at += 2;
            len = std::min(len, size - at);
            tcp.Arrivals.append(
                QByteArray(reinterpret_cast<const char *>(data + at), qsizetype(len)));
            at += len;
        }
        TcpLink &link = session.Tcp();
        if (link.OpenTcpLink(QStringLiteral("10.0.0.1"), false, 502))
            link.PollTcpReply([&session](const QByteArray &reply, const QString &from) {
                if (reply.size() > kTcpReplyBufferSize)
                    std::abort();
                session.ProcessReply(reply, from);
            });
        return 0;
    }
    size_t at = 1;
    while (at + 2 <= size) {
        size_t len = (size_t(data[at]) << 8 | data[at + 1]) % 4096;
        at += 2;
        len = std::min(len, size - at);
        const QByteArray datagram(reinterpret_cast<const char *>(data + at), qsizetype(len));
        at += len;
        const int before = session.Devices().Count();
        session.ProcessReply(datagram.left(kUdpReceiveBufferSize), "10.0.0.1");
        const quint8 command = FrameCommandOf(datagram);
        if (command != cmdDeviceAnnounce && command != cmdDeviceReport &&
            session.Devices().Count() != before)
            std::abort();
    }
    const DeviceListModel &devices = session.Devices();
    for (int r = 0; r < devices.Count(); ++r)
        if (devices.LastRowWithKey(devices.Row(r).Record.SysID) < r)
            std::abort();
    return 0;
}
