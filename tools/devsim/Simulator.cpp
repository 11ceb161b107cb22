/*
 * Runs all simulated devices in one thread, with a single epoll loop over one UDP socket, the TCP
 * listeners, their connections and the stop signals. SimAnswers decides what is answered; the code
 * here moves the bytes and decides when they leave. A datagram goes through OnUdp to SimAnswers
 * and out by SendUdp. TCP bytes collect per connection, are cut into frames by OnTcpData and
 * answered by TcpRequest. After a request that may have configured a device, FollowConfigured
 * moves its listener. TCP replies that must wait sit in FDelayed until Loop finds them due.
 */
#include "Simulator.h"

#include "NetSafety.h"
#include "SimAnswers.h"
#include "SimSockets.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>

namespace {

using Clock = std::chrono::steady_clock;

constexpr quint64 kKindUdp = 1, kKindSignal = 2, kKindListener = 3, kKindConn = 4;
constexpr int kSplitPauseMs = 30;
constexpr int kMaxTcpInput = 65536;

// The kind fills the top byte and the index the 56 bits below, so Loop knows from the event alone
// what woke it: kind 3 with index 5 gives 0x0300000000000005.
quint64 Tag(quint64 kind, quint64 index)
{
    return (kind << 56) | index;
}

class Simulator
{
public:
    Simulator(std::vector<SimDevice> devices, const SimOptions &options)
        : FOptions(options), FAnswers(std::move(devices), options)
    {
    }

    // Also runs after a Setup that failed half way, so descriptors still at -1 are skipped.
    ~Simulator()
    {
        for (auto &[id, conn] : FConns)
            close(conn.Fd);
        for (int fd : FListeners)
            if (fd >= 0)
                close(fd);
        for (int fd : {FUdp, FSignal, FEpoll})
            if (fd >= 0)
                close(fd);
    }

    // Returns 2 when the setup fails, 3 when the final state cannot be written, and otherwise 0.
    // The state is dumped after the loop has ended, so it holds every configuration taken during
    // the run.
    int Run()
    {
        QString error;
        if (!Setup(&error)) {
            Log(error);
            return 2;
        }
        std::printf("listen udp %s\n",
                    Endpoint(FBoundAddress, FBoundPort).toLocal8Bit().constData());
        std::printf("ready\n");
        // Output to a pipe is buffered, so without the flush a program waiting for "ready" would
        // not see it while the loop runs.
        std::fflush(stdout);
        Loop();
        Log(QStringLiteral("exiting: %1 searches, %2 replies sent, %3 refused, %4 configs applied")
                .arg(FAnswers.Searches())
                .arg(FSent)
                .arg(FRefused)
                .arg(FAnswers.Configs()));
        if (!FOptions.DumpState.isEmpty() && !FAnswers.DumpState(FOptions.DumpState, &error)) {
            Log(error);
            return 3;
        }
        return 0;
    }

private:
    // One accepted connection. Device is the index into FAnswers.Devices(), and In holds received
    // bytes that do not yet make a whole frame.
    struct Conn
    {
        int Fd = -1;
        int Device = 0;
        QByteArray In;
    };
    // Names its connection by id and not by reference, because the connection may close during the
    // wait. Loop then finds no entry and drops the data.
    struct Delayed
    {
        quint64 Conn;
        QByteArray Data;
    };

    bool Setup(QString *error)
    {
        const size_t n = FAnswers.Devices().size();
        // One listener for each device plus 256 for everything else: 1000 devices with TCP ask for
        // 1256. It must come before the sockets are opened.
        RaiseFileLimit(rlim_t(FOptions.Tcp ? n : 0) + 256);

        // A bad device address ends the setup here, before any socket exists.
        if (!FAnswers.Prepare(error))
            return false;

        FEpoll = epoll_create1(EPOLL_CLOEXEC);
        sigset_t stopSignals;
        sigemptyset(&stopSignals);
        sigaddset(&stopSignals, SIGTERM);
        sigaddset(&stopSignals, SIGINT);
        // The signals must be blocked before they are read through the signalfd; otherwise their
        // default action would end the process without the final log line and state dump.
        sigprocmask(SIG_BLOCK, &stopSignals, nullptr);
        // Without this, writing to a connection the peer has closed could end the whole simulator.
        signal(SIGPIPE, SIG_IGN);
        FSignal = signalfd(-1, &stopSignals, SFD_CLOEXEC | SFD_NONBLOCK);
        if (FEpoll < 0 || FSignal < 0) {
            *error = QStringLiteral("epoll/signalfd: %1").arg(Errno());
            return false;
        }
        Watch(FSignal, Tag(kKindSignal, 0));

        FUdp = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        const int on = 1;
        setsockopt(FUdp, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        // Makes each datagram arrive with its destination address, which Search needs to tell a
        // request for one device from one for many.
        setsockopt(FUdp, IPPROTO_IP, IP_PKTINFO, &on, sizeof on);
        SetReceiveBuffer(FUdp, FOptions.ReceiveBuffer);
        // Sends only ever wait for the local send queue, never for a peer.
        const int sendBuffer = 8 << 20;
        setsockopt(FUdp, SOL_SOCKET, SO_SNDBUFFORCE, &sendBuffer, sizeof sendBuffer);
        sockaddr_in listen = SockAddr(FOptions.ListenAddress, FOptions.ListenPort);
        if (bind(FUdp, reinterpret_cast<sockaddr *>(&listen), sizeof listen) != 0) {
            *error = QStringLiteral("cannot bind udp %1: %2")
                         .arg(Endpoint(FOptions.ListenAddress, FOptions.ListenPort), Errno());
            return false;
        }
        socklen_t len = sizeof listen;
        // With a ListenPort of 0 the kernel picks the port, so the bound endpoint is read back and
        // printed in place of the requested one.
        getsockname(FUdp, reinterpret_cast<sockaddr *>(&listen), &len);
        FBoundAddress = ntohl(listen.sin_addr.s_addr);
        FBoundPort = ntohs(listen.sin_port);
        Watch(FUdp, Tag(kKindUdp, 0));

        if (FOptions.Tcp) {
            // Filled with -1 before the first bind, so the destructor can tell which listeners
            // exist if a later device fails.
            FListeners.assign(n, -1);
            FListenAt.assign(n, {0, 0});
            for (size_t i = 0; i < n; ++i) {
                const SimDevice &d = FAnswers.Devices()[i];
                const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
                setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
                const sockaddr_in a = SockAddr(d.OriginalIP, quint16(d.Record.Port));
                // The global listen() needs its "::" because a local variable of that name hides
                // it.
                if (fd < 0 || bind(fd, reinterpret_cast<const sockaddr *>(&a), sizeof a) != 0 ||
                    ::listen(fd, 64) != 0) {
                    *error = QStringLiteral("device %1: cannot listen on tcp %2: %3%4")
                                 .arg(i)
                                 .arg(Endpoint(d.OriginalIP, quint16(d.Record.Port)), Errno(),
                                      d.Record.Port < 1024
                                          ? QStringLiteral(" (ports below 1024 need root)")
                                          : QString());
                    // This socket is not in FListeners yet, so the destructor would not close it.
                    if (fd >= 0)
                        close(fd);
                    return false;
                }
                FListeners[i] = fd;
                FListenAt[i] = {d.OriginalIP, quint16(d.Record.Port)};
                Watch(fd, Tag(kKindListener, i));
            }
        }
        return true;
    }

    // Level-triggered: whatever is left unread raises the event again at the next wait. OnUdp,
    // OnAccept and OnTcpData rely on this, since each of them stops after a bounded amount of
    // work.
    void Watch(int fd, quint64 tag)
    {
        epoll_event e{};
        e.events = EPOLLIN;
        e.data.u64 = tag;
        epoll_ctl(FEpoll, EPOLL_CTL_ADD, fd, &e);
    }

    void Loop()
    {
        const auto deadline = Clock::now() + std::chrono::seconds(FOptions.TimeLimitSec);
        epoll_event events[256];
        for (;;) {
            auto now = Clock::now();
            // The map is ordered by due time, so only its front needs checking. Late replies go
            // out before the time limit is tested.
            while (!FDelayed.empty() && FDelayed.begin()->first <= now) {
                Delayed d = std::move(FDelayed.begin()->second);
                FDelayed.erase(FDelayed.begin());
                if (auto it = FConns.find(d.Conn); it != FConns.end())
                    TcpSend(it->second, d.Data);
            }
            if (now >= deadline)
                return;
            // Sleeps until the time limit or the next delayed reply, whichever comes first.
            auto until = deadline;
            if (!FDelayed.empty())
                until = std::min(until, FDelayed.begin()->first);
            // Rounded up, so the wait does not end just before a reply is due and spin: 29.3 ms
            // becomes 30.
            const int timeout =
                int(std::chrono::ceil<std::chrono::milliseconds>(until - now).count());
            // A negative timeout would make epoll_wait block without end. If the wait is
            // interrupted, count is -1 and the loop below does nothing.
            const int count = epoll_wait(FEpoll, events, 256, std::max(timeout, 0));
            for (int i = 0; i < count; ++i) {
                // Takes apart what Tag packed: the top byte is the kind, the rest the device index
                // or connection id.
                const quint64 kind = events[i].data.u64 >> 56;
                const quint64 index = events[i].data.u64 & ((quint64(1) << 56) - 1);
                if (kind == kKindSignal) {
                    Log(QStringLiteral("signal received"));
                    // Leaves at once: other events of this batch and replies still in FDelayed are
                    // not handled.
                    return;
                }
                if (kind == kKindUdp)
                    OnUdp();
                else if (kind == kKindListener)
                    OnAccept(int(index));
                else if (kind == kKindConn)
                    OnTcpData(index);
            }
        }
    }

    void OnUdp()
    {
        Datagram d;
        // Bounded per wake-up so TCP peers and the clock are served between floods.
        for (int i = 0; i < 4096 && ReceiveDatagram(FUdp, &d); ++i) {
            const quint8 command = FrameCommandOf(d.Data);
            if (FOptions.Verbose)
                Log(QStringLiteral("recv udp %1 -> %2 cmd=%3 len=%4")
                        .arg(Endpoint(d.From, d.FromPort), IPv4Text(d.To))
                        .arg(command)
                        .arg(d.Data.size()));
            // The sender is checked because the reply would go there. The refusal comes before the
            // frame is acted on, so such a sender cannot configure a device either.
            if (!NetSafety::MaySendTo(d.From, FOptions.NetnsMode)) {
                ++FRefused;
                Log(QStringLiteral("refused: will not answer %1 outside --netns-mode")
                        .arg(IPv4Text(d.From)));
                continue;
            }
            if (command == cmdSearchRequest) {
                std::vector<Outgoing> out;
                FAnswers.Search(d.From, d.To, &out);
                SendUdp(out);
            } else if (command == cmdConfigCommand) {
                // Frames arriving meanwhile queue in the receive buffer, or are lost when it is
                // full.
                if (FOptions.FrameDelayUs > 0)
                    std::this_thread::sleep_for(std::chrono::microseconds(FOptions.FrameDelayUs));
                // Owns the frames that out only points to, so it has to live until SendUdp has
                // returned.
                std::vector<QByteArray> replies;
                std::vector<Outgoing> out;
                FAnswers.Config(d.Data, d.From, &replies, &out);
                SendUdp(out);
                // Over UDP the reply leaves first and the TCP listener moves after it.
                FollowConfigured();
            }
        }
    }

    // Sends up to 64 datagrams per system call: 130 of them go as 64, 64 and 2 if the kernel takes
    // every batch whole. With a reply delay the batch shrinks to one, so that the pause falls
    // between two datagrams.
    void SendUdp(const std::vector<Outgoing> &out)
    {
        constexpr size_t kBatch = 64;
        mmsghdr messages[kBatch];
        iovec iovs[kBatch];
        sockaddr_in targets[kBatch];
        // Aligned for cmsghdr because the control headers are written straight into these bytes.
        alignas(cmsghdr) char controls[kBatch][CMSG_SPACE(sizeof(in_pktinfo))];
        const size_t batch = FOptions.ReplyDelayUs > 0 ? 1 : kBatch;
        size_t done = 0;
        int stalls = 0;
        while (done < out.size()) {
            const size_t n = std::min(batch, out.size() - done);
            for (size_t k = 0; k < n; ++k) {
                const Outgoing &o = out[done + k];
                // iovec has no const form; sending only reads the bytes.
                iovs[k] = {const_cast<char *>(o.Data->constData()), size_t(o.Data->size())};
                targets[k] = SockAddr(o.To, o.ToPort);
                // The zeroing leaves ipi_ifindex at 0, so the interface is chosen by routing and
                // only the source address is set below.
                std::memset(controls[k], 0, sizeof controls[k]);
                msghdr &m = messages[k].msg_hdr;
                m = {};
                m.msg_name = &targets[k];
                m.msg_namelen = sizeof targets[k];
                m.msg_iov = &iovs[k];
                m.msg_iovlen = 1;
                m.msg_control = controls[k];
                m.msg_controllen = sizeof controls[k];
                cmsghdr *c = CMSG_FIRSTHDR(&m);
                c->cmsg_level = IPPROTO_IP;
                c->cmsg_type = IP_PKTINFO;
                c->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
                // The device's own address as source: one socket speaks for every device.
                reinterpret_cast<in_pktinfo *>(CMSG_DATA(c))->ipi_spec_dst.s_addr = htonl(o.From);
            }
            const int sent = sendmmsg(FUdp, messages, unsigned(n), 0);
            // A full send queue is waited on for up to 10 ms and the same batch is tried again, at
            // most 100 times in a row, or about one second. After that the first datagram counts
            // as failed.
            if (sent < 0 && (errno == EAGAIN || errno == ENOBUFS) && stalls < 100) {
                ++stalls;
                pollfd p{FUdp, POLLOUT, 0};
                poll(&p, 1, 10);
                continue;
            }
            // An error is returned only when the first datagram of the batch fails, so just that
            // one is skipped. If 40 of 64 are taken, done grows by 40 and the next round starts at
            // the 41st.
            const size_t advanced = sent < 0 ? 1 : size_t(sent);
            if (sent < 0)
                Log(QStringLiteral("send %1 -> %2 failed: %3")
                        .arg(IPv4Text(out[done].From), Endpoint(out[done].To, out[done].ToPort),
                             Errno()));
            if (FOptions.Verbose)
                for (size_t k = 0; k < size_t(std::max(sent, 0)); ++k)
                    Log(QStringLiteral("send udp %1 -> %2 cmd=%3 len=%4")
                            .arg(IPv4Text(out[done + k].From),
                                 Endpoint(out[done + k].To, out[done + k].ToPort))
                            .arg(FrameCommandOf(*out[done + k].Data))
                            .arg(out[done + k].Data->size()));
            FSent += std::max(sent, 0);
            done += advanced;
            stalls = 0;
            if (FOptions.ReplyDelayUs > 0 && done < out.size())
                std::this_thread::sleep_for(std::chrono::microseconds(FOptions.ReplyDelayUs));
        }
    }

    // A configured device's TCP service moves to its new address and port, as a device's does
    // once it has taken them; connections already open stay.
    void FollowConfigured()
    {
        // The list is taken even when TCP is off, since taking it is what empties it; otherwise it
        // would grow with each configuration.
        for (int i : FAnswers.TakeConfigured()) {
            if (!FOptions.Tcp)
                continue;
            const SimDevice &d = FAnswers.Devices()[size_t(i)];
            const std::pair<quint32, quint16> at{d.CurrentIP(), quint16(d.Record.Port)};
            // Binding a second socket to the address and port already in use would fail, so a
            // configuration that keeps both leaves the listener alone.
            if (d.Listen == SimDevice::TcpListen::Old || at == FListenAt[size_t(i)])
                continue;
            // A configuration can name any address, so the loopback rule for running without
            // NetnsMode is applied again before a socket is opened on it.
            const bool allowed = FOptions.NetnsMode || NetSafety::IsLoopbackUnicast(at.first);
            const int fd = allowed && IsLocalAddress(at.first)
                               ? socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)
                               : -1;
            const int on = 1;
            const sockaddr_in a = SockAddr(at.first, at.second);
            // The new socket must be listening before the old one is closed; when any step fails,
            // the device keeps its old service.
            if (fd < 0 || setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
                bind(fd, reinterpret_cast<const sockaddr *>(&a), sizeof a) != 0 ||
                ::listen(fd, 64) != 0) {
                Log(QStringLiteral("device %1: cannot move tcp to %2; still on %3")
                        .arg(i)
                        .arg(Endpoint(at.first, at.second),
                             Endpoint(FListenAt[size_t(i)].first, FListenAt[size_t(i)].second)));
                if (fd >= 0)
                    close(fd);
                continue;
            }
            epoll_ctl(FEpoll, EPOLL_CTL_DEL, FListeners[size_t(i)], nullptr);
            close(FListeners[size_t(i)]);
            // The new listener takes over the same index. An event for the old one that is still
            // in this batch then calls accept on the new socket, which does not block when nobody
            // is waiting.
            FListeners[size_t(i)] = fd;
            FListenAt[size_t(i)] = at;
            Watch(fd, Tag(kKindListener, quint64(i)));
            if (FOptions.Verbose)
                Log(QStringLiteral("device %1: tcp now on %2")
                        .arg(i)
                        .arg(Endpoint(at.first, at.second)));
        }
    }

    void OnAccept(int device)
    {
        // At most 64 connections per wake-up, so one busy device does not hold up the others;
        // those left over raise the event again.
        for (int i = 0; i < 64; ++i) {
            sockaddr_in peer{};
            socklen_t len = sizeof peer;
            const int fd = accept4(FListeners[device], reinterpret_cast<sockaddr *>(&peer), &len,
                                   SOCK_NONBLOCK | SOCK_CLOEXEC);
            // Usually this means that nobody is waiting any more, the normal way out of the loop.
            if (fd < 0)
                return;
            // Each write is its own segment, so a split reply really arrives in two parts.
            const int on = 1;
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            // Ids only count up, while the system reuses descriptor numbers. A delayed reply can
            // therefore not end up on a newer connection that was given the same descriptor.
            const quint64 id = ++FNextConn;
            FConns[id] = Conn{fd, device, {}};
            Watch(fd, Tag(kKindConn, id));
            if (FOptions.Verbose)
                Log(QStringLiteral("accept tcp %1 -> %2")
                        .arg(Endpoint(ntohl(peer.sin_addr.s_addr), ntohs(peer.sin_port)),
                             Endpoint(FAnswers.Devices()[size_t(device)].OriginalIP,
                                      quint16(FAnswers.Devices()[size_t(device)].Record.Port))));
        }
    }

    // Destroys the Conn, so a caller holding a reference to it must not use it afterwards. An
    // unknown id is ignored.
    void CloseConn(quint64 id)
    {
        auto it = FConns.find(id);
        if (it == FConns.end())
            return;
        epoll_ctl(FEpoll, EPOLL_CTL_DEL, it->second.Fd, nullptr);
        close(it->second.Fd);
        FConns.erase(it);
    }

    void OnTcpData(quint64 id)
    {
        // The id is looked up afresh, and an event for a connection that is already gone is
        // dropped.
        auto it = FConns.find(id);
        if (it == FConns.end())
            return;
        char buffer[4096];
        const ssize_t n = recv(it->second.Fd, buffer, sizeof buffer, 0);
        // Zero means the peer has closed its side. EAGAIN and EINTR only mean there is nothing to
        // read now, and the connection stays.
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
            CloseConn(id);
            return;
        }
        if (n < 0)
            return;
        Conn &conn = it->second;
        conn.In.append(buffer, n);
        // Past 65536 bytes the collected input is thrown away, but the connection stays open.
        if (conn.In.size() > kMaxTcpInput)
            conn.In.clear();
        // Requests have fixed sizes, so frames are cut from the stream by their command byte.
        while (conn.In.size() > kCommandOffset) {
            // The loop condition guarantees that the command byte has arrived.
            const quint8 command = FrameCommandOf(conn.In);
            const int size = command == cmdSearchRequest   ? kSearchRequestSize
                             : command == cmdConfigCommand ? kConfigCommandSize
                                                           : 0;
            if (size == 0) {
                // Other frames are ignored; the next request is found again by its preamble.
                static const QByteArray preamble = FramePreamble();
                // The search starts at 1, because the preamble at 0 may belong to the very frame
                // being skipped. At least one byte is removed each round, so the loop comes to an
                // end.
                const qsizetype next = conn.In.indexOf(preamble, 1);
                // Without one, keep a tail that may be the start of a preamble still arriving.
                const qsizetype skip =
                    next >= 0 ? next
                              : std::max<qsizetype>(1, conn.In.size() - (preamble.size() - 1));
                if (FOptions.Verbose)
                    Log(QStringLiteral("tcp device %1: ignoring %2 bytes with cmd=%3")
                            .arg(conn.Device)
                            .arg(skip)
                            .arg(command));
                conn.In.remove(0, skip);
                continue;
            }
            // An incomplete frame stays in the buffer until more bytes arrive.
            if (conn.In.size() < size)
                break;
            // Taken as a copy before the buffer is cut, so a request sent right behind it is
            // handled in the next round.
            const QByteArray frame = conn.In.left(size);
            conn.In.remove(0, size);
            // After false, conn no longer exists, so the loop must not look at its buffer again.
            if (!TcpRequest(id, conn, frame))
                return;
        }
    }

    // Answers one request on a connection; false when the connection was closed.
    bool TcpRequest(quint64 id, Conn &conn, const QByteArray &frame)
    {
        const int i = conn.Device;
        const SimDevice &device = FAnswers.Devices()[size_t(i)];
        const quint8 command = FrameCommandOf(frame);
        if (FOptions.Verbose)
            Log(QStringLiteral("recv tcp device %1 cmd=%2 len=%3")
                    .arg(i)
                    .arg(command)
                    .arg(frame.size()));
        // Hangs up before SimAnswers sees the frame, so a configuration sent to such a device
        // changes nothing.
        if (device.TcpMode == SimDevice::Tcp::Close) {
            CloseConn(id);
            return false;
        }
        // Asked before the silent mode is tested: a silent device still gets the request and only
        // its reply is held back.
        const QByteArray reply = FAnswers.TcpReply(i, frame);
        // Over TCP the listener moves before the reply is sent; this connection has its own
        // descriptor and is not affected.
        FollowConfigured();
        if (reply.isEmpty() || device.TcpMode == SimDevice::Tcp::Silent)
            return true;
        if (device.TcpMode == SimDevice::Tcp::Split && reply.size() > 1) {
            // Held to one less than the length so that neither part is empty: a reply of 60 bytes
            // with a split at 100 goes out as 59 and 1.
            const int at = std::min<int>(device.TcpSplitAt, int(reply.size()) - 1);
            TcpSend(conn, reply.left(at));
            // The rest goes out from Loop about 30 ms later, and other peers are served in
            // between.
            FDelayed.emplace(Clock::now() + std::chrono::milliseconds(kSplitPauseMs),
                             Delayed{id, reply.mid(at)});
        } else if (command == cmdConfigCommand && FOptions.FrameDelayUs > 0) {
            // Each device over TCP works on its own frame: the others are served meanwhile.
            FDelayed.emplace(Clock::now() + std::chrono::microseconds(FOptions.FrameDelayUs),
                             Delayed{id, reply});
        } else {
            TcpSend(conn, reply);
        }
        return true;
    }

    // A short or failed send is logged and not tried again. FSent counts whole sends together with
    // the UDP datagrams, so a split reply adds two.
    void TcpSend(Conn &conn, const QByteArray &data)
    {
        const ssize_t n = send(conn.Fd, data.constData(), size_t(data.size()), MSG_NOSIGNAL);
        if (n != data.size())
            Log(QStringLiteral("tcp device %1: sent %2 of %3 bytes")
                    .arg(conn.Device)
                    .arg(n)
                    .arg(data.size()));
        else
            ++FSent;
        if (FOptions.Verbose)
            Log(QStringLiteral("send tcp device %1 cmd=%2 len=%3")
                    .arg(conn.Device)
                    .arg(FrameCommandOf(data))
                    .arg(data.size()));
    }

    SimOptions FOptions;
    SimAnswers FAnswers;
    // Indexed like FAnswers.Devices(), as is FListenAt; both stay empty when TCP is off.
    std::vector<int> FListeners;
    std::vector<std::pair<quint32, quint16>> FListenAt; // where each listener is bound
    std::unordered_map<quint64, Conn> FConns;
    // A multimap, because two replies may be due at the same moment; the front is the next one
    // due.
    std::multimap<Clock::time_point, Delayed> FDelayed;
    quint64 FNextConn = 0;
    int FEpoll = -1, FSignal = -1, FUdp = -1;
    quint32 FBoundAddress = 0;
    quint16 FBoundPort = 0;
    qint64 FSent = 0, FRefused = 0;
};

} // namespace

// The exit code is that of Run, and the descriptors are closed when the local simulator goes out
// of scope.
int RunSimulator(std::vector<SimDevice> devices, const SimOptions &options)
{
    Simulator simulator(std::move(devices), options);
    return simulator.Run();
}
