#include "workflow/UdpTransport.h"

#include "link/Unt_NetType.h"
#include "workflow/untPublicFunction.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QMetaObject>
#include <QUdpSocket>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// Room for tens of thousands of small replies; the kernel caps it at net.core.rmem_max.
constexpr int kReceiveBufferBytes = 8 * 1024 * 1024;
const QString kNetworkSection = QStringLiteral("Network");

quint16 ReadPort(const QString &key, quint16 def, int lowest)
{
    int v = ReadIntSetting(key, def, kNetworkSection);
    return (v >= lowest && v <= 65535) ? quint16(v) : def;
}
} // namespace

TransportSettings TransportSettings::Read()
{
    TransportSettings s;
    const QString address =
        ReadSetting(QStringLiteral("BroadcastAddress"), QString(), kNetworkSection).trimmed();
    if (!QHostAddress(address).isNull())
        s.BroadcastAddress = address;
    s.DevicePort = ReadPort(QStringLiteral("DevicePort"), s.DevicePort, 1);
    // 0 listens on any free port: no UDP reply can reach it, which suits TCP-only use.
    s.ListenPort = ReadPort(QStringLiteral("ListenPort"), s.ListenPort, 0);
    return s;
}

bool UdpSender::SendToDevices(const QByteArray &bytes, QString *error)
{
    QUdpSocket socket;
    const qint64 sent =
        socket.writeDatagram(bytes, QHostAddress(FSettings.BroadcastAddress), FSettings.DevicePort);
    if (sent != bytes.size()) {
        *error = socket.errorString();
        return false;
    }
    return true;
}

UdpReceiver::UdpReceiver(QObject *parent) : QObject(parent) {}

UdpReceiver::~UdpReceiver()
{
    Close();
}

bool UdpReceiver::Open(quint16 port, QString *error)
{
    Close();
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *error = QString::fromLocal8Bit(strerror(errno));
        return false;
    }
    int size = kReceiveBufferBytes;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    // No SO_REUSEADDR: a second instance must fail to bind, not share the replies.
    if (::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        *error = QString::fromLocal8Bit(strerror(errno));
        ::close(fd);
        return false;
    }
    if (::pipe2(FWakePipe, O_CLOEXEC) != 0) {
        *error = QString::fromLocal8Bit(strerror(errno));
        ::close(fd);
        return false;
    }
    FSocket = fd;
    FThread = std::thread([this] { ReadLoop(); });
    return true;
}

void UdpReceiver::Close()
{
    if (FSocket < 0)
        return;
    const char stop = 1;
    [[maybe_unused]] ssize_t n = ::write(FWakePipe[1], &stop, 1);
    FThread.join();
    ::close(FSocket);
    ::close(FWakePipe[0]);
    ::close(FWakePipe[1]);
    FSocket = -1;
    FWakePipe[0] = FWakePipe[1] = -1;
    std::lock_guard lock(FMutex);
    FQueue.clear();
}

void UdpReceiver::SetHandler(Handler handler, std::function<void()> beginSlice,
                             std::function<void()> endSlice)
{
    FHandler = std::move(handler);
    FBeginSlice = std::move(beginSlice);
    FEndSlice = std::move(endSlice);
}

void UdpReceiver::ReadLoop()
{
    char buffer[kUdpReceiveBufferSize];
    pollfd fds[2] = {{FSocket, POLLIN, 0}, {FWakePipe[0], POLLIN, 0}};
    for (;;) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[1].revents)
            return;
        if (!(fds[0].revents & POLLIN))
            continue;
        bool any = false;
        for (;;) {
            sockaddr_in from{};
            socklen_t fromLen = sizeof from;
            // A datagram longer than the buffer is cut to it; the rest is dropped by the kernel.
            ssize_t n = ::recvfrom(FSocket, buffer, sizeof buffer, MSG_DONTWAIT,
                                   reinterpret_cast<sockaddr *>(&from), &fromLen);
            if (n < 0)
                break;
            char text[INET_ADDRSTRLEN] = {};
            ::inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
            std::lock_guard lock(FMutex);
            FQueue.push_back({QByteArray(buffer, n), QString::fromLatin1(text)});
            any = true;
        }
        if (any)
            Post();
    }
}

void UdpReceiver::Post()
{
    {
        std::lock_guard lock(FMutex);
        if (FPosted)
            return;
        FPosted = true;
    }
    QMetaObject::invokeMethod(this, &UdpReceiver::Drain, Qt::QueuedConnection);
}

void UdpReceiver::Drain()
{
    {
        std::lock_guard lock(FMutex);
        FPosted = false;
    }
    DeliverPending();
    // Held datagrams are posted again on release, not polled for.
    if (!FHeld && Queued() > 0)
        Post();
}

void UdpReceiver::SetHeld(bool held)
{
    FHeld = held;
    if (!held && Queued() > 0)
        Post();
}

int UdpReceiver::DeliverPending(int maxMs)
{
    if (FHeld)
        return 0;
    // A handler that opens a message box runs the event loop: datagrams wait for it to return.
    if (FDraining) {
        FRepost = true;
        return 0;
    }
    FDraining = true;
    QElapsedTimer clock;
    clock.start();
    int handled = 0;
    bool begun = false;
    for (;;) {
        Datagram d;
        {
            std::lock_guard lock(FMutex);
            if (FQueue.empty())
                break;
            d = std::move(FQueue.front());
            FQueue.pop_front();
        }
        if (!begun && FBeginSlice) {
            FBeginSlice();
            begun = true;
        }
        if (FHandler)
            FHandler(d.Bytes, d.Sender);
        ++handled;
        if (clock.elapsed() >= maxMs)
            break;
    }
    if (begun && FEndSlice)
        FEndSlice();
    FDraining = false;
    if (FRepost) {
        FRepost = false;
        Post();
    }
    return handled;
}

qsizetype UdpReceiver::Queued() const
{
    std::lock_guard lock(FMutex);
    return qsizetype(FQueue.size());
}
