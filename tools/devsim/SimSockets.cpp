/*
 * Small wrappers around the socket calls that the simulator and the probe share. Addresses and
 * ports go in and out in host byte order, and the swap to network order happens inside.
 */
#include "SimSockets.h"

#include "SimDevice.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

sockaddr_in SockAddr(quint32 address, quint16 port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(address);
    a.sin_port = htons(port);
    return a;
}

QString Endpoint(quint32 address, quint16 port)
{
    return QStringLiteral("%1:%2").arg(IPv4Text(address)).arg(port);
}

QString Errno()
{
    // Call this right after the failing call, since another library call may overwrite errno.
    return QString::fromLocal8Bit(std::strerror(errno));
}

void Log(const QString &line)
{
    std::fprintf(stderr, "devsim: %s\n", line.toLocal8Bit().constData());
}

bool IsLocalAddress(quint32 address)
{
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const sockaddr_in a = SockAddr(address, 0);
    // Binding works only for an address this host holds. Port 0 lets the kernel pick a free port,
    // so the test cannot fail on a port in use.
    const bool ok = bind(fd, reinterpret_cast<const sockaddr *>(&a), sizeof a) == 0;
    close(fd);
    return ok;
}

void RaiseFileLimit(rlim_t need)
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= need)
        return;
    // Aims at twice the need, held to the hard limit but never below the need. For a need of 1256,
    // a hard limit of 4096 gives 2512, 2000 gives 2000, and 1024 gives 1256, which then raises the
    // hard limit as well.
    limit.rlim_cur = std::max(need, std::min(limit.rlim_max, need * 2));
    if (limit.rlim_max < limit.rlim_cur)
        limit.rlim_max = limit.rlim_cur; // only root may; otherwise the bind below reports it
    setrlimit(RLIMIT_NOFILE, &limit);
}

void SetReceiveBuffer(int fd, int bytes)
{
    // FORCE passes net.core.rmem_max when root; a burst of thousands of replies needs it.
    if (bytes > 0 && setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &bytes, sizeof bytes) != 0)
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
}

bool ReceiveDatagram(int fd, Datagram *out)
{
    char buffer[kUdpReceiveBufferSize * 2];
    char control[CMSG_SPACE(sizeof(in_pktinfo))];
    sockaddr_in from{};
    iovec iov{buffer, sizeof buffer};
    msghdr msg{};
    msg.msg_name = &from;
    msg.msg_namelen = sizeof from;
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    const ssize_t n = recvmsg(fd, &msg, MSG_DONTWAIT);
    if (n < 0)
        return false;
    out->Data = QByteArray(buffer, n);
    out->From = ntohl(from.sin_addr.s_addr);
    out->FromPort = ntohs(from.sin_port);
    // Stays 0 unless IP_PKTINFO is switched on for the socket.
    out->To = 0;
    for (cmsghdr *c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c))
        if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO)
            out->To = ntohl(reinterpret_cast<in_pktinfo *>(CMSG_DATA(c))->ipi_addr.s_addr);
    return true;
}
