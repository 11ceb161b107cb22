/*
 * Drives a real link over loopback against a peer thread that answers one request, floods the
 * connection with unrequested bytes, then answers a second request. The test thread runs the link
 * and its event loop while the peer blocks in plain socket calls, so the two meet in the socket
 * and in a few members of the peer. Between the exchanges the test compares the bytes sent and the
 * growth in resident memory with 32 MiB each, and at the end it matches both replies by device ID.
 */
#include "link/TcpLink.h"
#include "link/Unt_NetType.h"

#include <QFile>
#include <QTest>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// Takes the number from the VmRSS line and scales it from kB: "VmRSS: 5120 kB" is cut to "5120"
// and gives 5242880. Returns -1 when the file cannot be opened or has no such line.
qint64 ResidentBytes()
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    return -1;
}

QByteArray Report(quint32 id)
{
    DeviceRecord r;
    r.DevID = id;
    r.MacAddr = "02-00-00-00-00-01";
    r.IPAddr = "127.0.0.1";
    r.SubnetMask = "255.0.0.0";
    r.Gateway = "127.0.0.1";
    r.ServerIP = "127.0.0.1";
    return EncodeReport(r, "dev");
}

// One recv may deliver only part of a request, so this loops until count bytes have come and
// throws them away. It never asks for more than is left, so later bytes stay in the socket. False
// means the connection closed or failed first.
bool ReadExactly(int fd, int count)
{
    char buffer[256];
    while (count > 0) {
        const ssize_t n = ::recv(fd, buffer, size_t(std::min<int>(count, sizeof buffer)), 0);
        if (n <= 0)
            return false;
        count -= int(n);
    }
    return true;
}

// A device that answers each request and, after its first reply, keeps sending for a while:
// as fast as the connection takes it, bounded in time and bytes.
class ChattyPeer
{
public:
    ChattyPeer()
    {
        FListener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(FListener, reinterpret_cast<sockaddr *>(&a), sizeof a);
        ::listen(FListener, 1);
        // The port was left at 0, so bind picks a free one and getsockname reads it back for the
        // test to connect to.
        socklen_t len = sizeof a;
        ::getsockname(FListener, reinterpret_cast<sockaddr *>(&a), &len);
        Port = ntohs(a.sin_port);
        // Started last: the socket already listens and Port is set, so a client may connect before
        // the thread reaches accept.
        FThread = std::thread([this] { Run(); });
    }
    ~ChattyPeer()
    {
        // The flag ends the flood loop and the shutdowns wake a thread blocked in accept or recv;
        // without them join could wait forever. The descriptors are closed only after the join,
        // when the thread no longer uses them.
        FStop = true;
        ::shutdown(FListener, SHUT_RDWR);
        if (FConnection >= 0)
            ::shutdown(FConnection, SHUT_RDWR);
        FThread.join();
        if (FConnection >= 0)
            ::close(FConnection);
        ::close(FListener);
    }

    int Port = 0;
    std::atomic<qint64> Flooded{0};
    std::atomic<bool> FloodDone{false};

private:
    void Run()
    {
        FConnection = ::accept(FListener, nullptr, nullptr);
        if (FConnection < 0)
            return;
        if (!ReadExactly(FConnection, kSearchRequestSize))
            return;
        const QByteArray first = Report(1);
        ::send(FConnection, first.constData(), size_t(first.size()), 0);
        Flood();
        FloodDone = true;
        if (!ReadExactly(FConnection, kSearchRequestSize))
            return;
        const QByteArray second = Report(2);
        ::send(FConnection, second.constData(), size_t(second.size()), 0);
    }

    void Flood()
    {
        const QByteArray noise(64 * 1024, char(0xEE));
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1000);
        while (!FStop && std::chrono::steady_clock::now() < end && Flooded < kFloodCap) {
            // Without MSG_DONTWAIT a full send buffer would block here and the time limit would go
            // unchecked; instead the call fails and the loop sleeps 1 ms before trying again.
            // MSG_NOSIGNAL keeps a closed connection from killing the test with SIGPIPE.
            const ssize_t n = ::send(FConnection, noise.constData(), size_t(noise.size()),
                                     MSG_DONTWAIT | MSG_NOSIGNAL);
            if (n > 0)
                Flooded += n;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    static constexpr qint64 kFloodCap = 512LL * 1024 * 1024;
    int FListener = -1;
    int FConnection = -1;
    std::atomic<bool> FStop{false};
    std::thread FThread;
};

} // namespace

class TestTcpLink : public QObject
{
    Q_OBJECT
private slots:
    // While the window idles between exchanges the device keeps sending: the tool holds back
    // what it reads (TCP flow control stops the device), and the next exchange finds its reply
    // behind what was sent unasked.
    void chattyDeviceStaysBounded()
    {
        ChattyPeer peer;
        QtTcpClient client;
        TcpLink link(client, {});
        QVERIFY(link.OpenTcpLink("127.0.0.1", false, peer.Port));
        QList<QByteArray> replies;
        const auto collect = [&](const QByteArray &reply, const QString &) { replies << reply; };
        QVERIFY(link.SendTcpFrame(SearchRequest()));
        QVERIFY(link.PollTcpReply(collect));
        // Measured after the first exchange, so memory taken by connecting and by the first reply
        // is not counted as growth.
        const qint64 before = ResidentBytes();
        QTRY_VERIFY_WITH_TIMEOUT(peer.FloodDone, 5000); // the event loop runs meanwhile
        const qint64 grown = ResidentBytes() - before;
        qInfo("the device sent %lld bytes unasked; resident memory grew by %lld bytes",
              peer.Flooded.load(), grown);
        // The peer would go on to 512 MiB if the connection took it, so a total under 32 MiB shows
        // that it was held back.
        QVERIFY2(peer.Flooded < 32 * 1024 * 1024,
                 qPrintable(QString("the device sent %1 bytes").arg(peer.Flooded.load())));
        QVERIFY2(grown < 32 * 1024 * 1024, qPrintable(QString("grew by %1 bytes").arg(grown)));

        QVERIFY(link.SendTcpFrame(SearchRequest()));
        QVERIFY(link.PollTcpReply(collect));
        QCOMPARE(replies.size(), 2);
        // Only the report image is compared, so whatever follows it in the reply does not matter.
        QCOMPARE(replies.at(0).left(kReportImageSize), Report(1));
        QCOMPARE(replies.at(1).left(kReportImageSize), Report(2));
    }
};

QTEST_GUILESS_MAIN(TestTcpLink)
#include "tst_tcplink.moc"
