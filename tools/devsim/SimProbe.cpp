/*
 * Sends one search request over UDP and counts the frames that come back until enough distinct
 * senders have answered or the time is up. The target is checked before a socket is opened, so a
 * refused one gets no traffic at all. The result is 0 once the request has gone out, even if
 * nobody answers, and 2 when it could not be sent.
 */
#include "SimProbe.h"

#include "NetSafety.h"
#include "SimSockets.h"

#include <QSet>

#include <chrono>
#include <cstdio>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
using Clock = std::chrono::steady_clock;
} // namespace

int RunProbe(const ProbeOptions &options)
{
    if (!NetSafety::MaySendTo(options.To, options.NetnsMode)) {
        Log(QStringLiteral("refused: %1 is not loopback unicast (only --netns-mode allows it)")
                .arg(IPv4Text(options.To)));
        return 2;
    }
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (options.NetnsMode)
        setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    // Asks for 64 MiB, so that a burst of replies can wait while earlier ones are counted.
    SetReceiveBuffer(fd, 64 << 20);
    sockaddr_in local = SockAddr(options.BindAddress, options.BindPort);
    if (bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0) {
        Log(QStringLiteral("cannot bind udp %1: %2")
                .arg(Endpoint(options.BindAddress, options.BindPort), Errno()));
        close(fd);
        return 2;
    }
    // Read before the request goes out, so the difference at the end covers only this run. A
    // negative reading at either end prints -1 instead.
    const qint64 errorsBefore = NetSafety::RcvbufErrorsHere();
    const QByteArray request = SearchRequest();
    const sockaddr_in to = SockAddr(options.To, options.ToPort);
    if (sendto(fd, request.constData(), size_t(request.size()), 0,
               reinterpret_cast<const sockaddr *>(&to), sizeof to) != request.size()) {
        Log(QStringLiteral("send to %1 failed: %2")
                .arg(Endpoint(options.To, options.ToPort), Errno()));
        close(fd);
        return 2;
    }
    const auto deadline = Clock::now() + std::chrono::milliseconds(options.WaitMs);
    QSet<quint32> senders;
    qint64 replies = 0;
    Datagram d;
    // Expect counts addresses, not frames: a device that sends both an announce and a report adds
    // two to replies but one to senders.
    while (options.Expect == 0 || senders.size() < options.Expect) {
        // Rounded up: with 0.4 ms left, poll waits 1 ms instead of being called with 0 again and
        // again.
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            break;
        pollfd p{fd, POLLIN, 0};
        // A timeout or an interrupted wait goes back to the top, where the deadline decides.
        if (poll(&p, 1, int(left)) <= 0)
            continue;
        while (ReceiveDatagram(fd, &d)) {
            const quint8 command = FrameCommandOf(d.Data);
            if (command == cmdSearchRequest)
                continue; // our own broadcast looped back
            ++replies;
            senders.insert(d.From);
            if (options.List)
                std::printf("reply %s cmd=%d len=%d\n", IPv4Text(d.From).toLocal8Bit().constData(),
                            command, int(d.Data.size()));
        }
    }
    const qint64 errorsAfter = NetSafety::RcvbufErrorsHere();
    std::printf("replies %lld distinct %lld rcvbuf_errors %lld\n", replies, qint64(senders.size()),
                errorsBefore < 0 || errorsAfter < 0 ? -1LL : errorsAfter - errorsBefore);
    std::fflush(stdout);
    close(fd);
    return 0;
}
