// The listener's socket on POSIX systems (Linux: IP_PKTINFO tells the card of each datagram).
#include "link/Unt_NetType.h"
#include "workflow/ListenSocket.h"

#include <QElapsedTimer>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <unordered_map>

namespace {
// Room for tens of thousands of small replies; the kernel caps it at net.core.rmem_max.
constexpr int kReceiveBufferBytes = 8 * 1024 * 1024;
// A card's name is looked up again after this long, in case its index now names another card.
constexpr qint64 kCardNameLifeMs = 2000;

QString ErrnoText()
{
    return QString::fromLocal8Bit(strerror(errno));
}
} // namespace

struct ListenSocket::Impl
{
    int Socket = -1;
    int WakePipe[2] = {-1, -1};
    // One buffer, address and control block per datagram of a batched read.
    char Buffers[kReadBatch][kUdpReceiveBufferSize];
    sockaddr_in From[kReadBatch];
    alignas(cmsghdr) char Control[kReadBatch][CMSG_SPACE(sizeof(in_pktinfo))];
    iovec Io[kReadBatch];
    mmsghdr Messages[kReadBatch];
    QElapsedTimer Clock;
    struct CardName
    {
        QString Name;
        qint64 At = 0;
    };
    // Shared texts: every datagram of a burst refers to the same few cards.
    std::unordered_map<int, CardName> CardNames;

    Impl()
    {
        // Written once here, so that the first burst meets no fresh pages.
        std::memset(Buffers, 0, sizeof Buffers);
        for (int i = 0; i < kReadBatch; ++i) {
            Io[i] = {Buffers[i], sizeof Buffers[i]};
            msghdr &m = Messages[i].msg_hdr;
            m = msghdr{};
            m.msg_name = &From[i];
            m.msg_iov = &Io[i];
            m.msg_iovlen = 1;
            m.msg_control = Control[i];
            Reset(i);
        }
    }

    void Reset(int i)
    {
        msghdr &m = Messages[i].msg_hdr;
        m.msg_namelen = sizeof From[i];
        m.msg_controllen = sizeof Control[i];
        m.msg_flags = 0;
        Messages[i].msg_len = 0;
    }
};

ListenSocket::ListenSocket() : F(std::make_unique<Impl>())
{
    F->Clock.start();
}

ListenSocket::~ListenSocket()
{
    Close();
}

bool ListenSocket::Open(quint16 port, QString *error)
{
    Close();
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *error = ErrnoText();
        return false;
    }
    int size = kReceiveBufferBytes;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    // Which card each datagram came in on, and this host's address there.
    int on = 1;
    ::setsockopt(fd, IPPROTO_IP, IP_PKTINFO, &on, sizeof on);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    // No SO_REUSEADDR: a second instance must fail to bind, not share the replies.
    if (::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        *error = ErrnoText();
        ::close(fd);
        return false;
    }
    if (::pipe2(F->WakePipe, O_CLOEXEC) != 0) {
        *error = ErrnoText();
        ::close(fd);
        return false;
    }
    F->Socket = fd;
    return true;
}

void ListenSocket::Close()
{
    if (F->Socket < 0)
        return;
    ::close(F->Socket);
    ::close(F->WakePipe[0]);
    ::close(F->WakePipe[1]);
    F->Socket = -1;
    F->WakePipe[0] = F->WakePipe[1] = -1;
    F->CardNames.clear();
}

bool ListenSocket::IsOpen() const
{
    return F->Socket >= 0;
}

quint16 ListenSocket::LocalPort() const
{
    sockaddr_in addr{};
    socklen_t length = sizeof addr;
    if (F->Socket < 0 ||
        ::getsockname(F->Socket, reinterpret_cast<sockaddr *>(&addr), &length) != 0)
        return 0;
    return ntohs(addr.sin_port);
}

bool ListenSocket::WaitReadable()
{
    pollfd fds[2] = {{F->Socket, POLLIN, 0}, {F->WakePipe[0], POLLIN, 0}};
    for (;;) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (fds[1].revents)
            return false;
        if (fds[0].revents & POLLIN)
            return true;
        if (fds[0].revents & POLLNVAL)
            return false;
        if (fds[0].revents & POLLERR) {
            // A pending socket error (an ICMP report) is taken so that it does not wake us again.
            int code = 0;
            socklen_t length = sizeof code;
            ::getsockopt(F->Socket, SOL_SOCKET, SO_ERROR, &code, &length);
        }
    }
}

void ListenSocket::Interrupt()
{
    const char stop = 1;
    if (F->WakePipe[1] >= 0) {
        [[maybe_unused]] ssize_t n = ::write(F->WakePipe[1], &stop, 1);
    }
}

const QString &ListenSocket::CardName(int index)
{
    Impl::CardName &entry = F->CardNames[index];
    const qint64 now = F->Clock.elapsed();
    if (entry.Name.isEmpty() || now - entry.At > kCardNameLifeMs) {
        char name[IF_NAMESIZE] = {};
        entry.Name = index > 0 && ::if_indextoname(unsigned(index), name)
                         ? QString::fromLocal8Bit(name)
                         : QString();
        entry.At = now;
    }
    return entry.Name;
}

int ListenSocket::ReadMany(DatagramQueue *queue)
{
    // A burst of replies arrives faster than one system call per datagram can take it, and the
    // kernel's buffer holds only a few milliseconds of it: nothing here allocates.
    Impl &f = *F;
    const int n = ::recvmmsg(f.Socket, f.Messages, kReadBatch, MSG_DONTWAIT, nullptr);
    if (n <= 0)
        return 0;
    for (int i = 0; i < n; ++i) {
        msghdr &m = f.Messages[i].msg_hdr;
        RawDatagram d;
        d.Bytes = f.Buffers[i];
        d.Length = f.Messages[i].msg_len;
        d.Sender = ntohl(f.From[i].sin_addr.s_addr);
        for (cmsghdr *c = CMSG_FIRSTHDR(&m); c; c = CMSG_NXTHDR(&m, c)) {
            if (c->cmsg_level != IPPROTO_IP || c->cmsg_type != IP_PKTINFO)
                continue;
            in_pktinfo info;
            std::memcpy(&info, CMSG_DATA(c), sizeof info);
            d.Card = info.ipi_ifindex > 0 ? info.ipi_ifindex : 0;
            d.LocalAddress = ntohl(info.ipi_spec_dst.s_addr);
        }
        queue->Append(d);
        f.Reset(i);
    }
    return n;
}
