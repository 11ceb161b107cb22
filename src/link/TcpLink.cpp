/*
 * Exchanges frames with one device at a time over a blocking TCP socket. TcpLink opens the
 * connection, sends a frame and collects the reply, while QtTcpClient does the socket work beneath
 * it. A write first drops unread bytes, so a late answer to an earlier frame isn't taken for the
 * answer to this one. The reply's command byte tells how many bytes to wait for, and time limits
 * end the wait when they don't come. A reply cut short is still handed on.
 */
#include "link/TcpLink.h"

#include "link/Unt_NetType.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHostInfo>
#include <QNetworkProxy>
#include <QTcpSocket>

QtTcpClient::QtTcpClient() = default;
QtTcpClient::~QtTcpClient() = default;

bool QtTcpClient::Connected() const
{
    return FSocket && FSocket->state() == QAbstractSocket::ConnectedState;
}

void QtTcpClient::Disconnect()
{
    if (FSocket) {
        // Drops the connection at once, without waiting for unsent data. With the pointer reset,
        // Connected, WaitAndReceive and Read all see that there is no connection.
        FSocket->abort();
        FSocket.reset();
    }
}

bool QtTcpClient::Connect(int timeoutMs, QString *error)
{
    Disconnect();
    if (FHost.isEmpty()) {
        *error = QStringLiteral("empty host");
        return false;
    }
    QHostAddress address;
    // A literal address needs no lookup. For a host name the first IPv4 address found is used.
    if (!address.setAddress(FHost)) {
        // Name resolution happens before the connect time-out starts.
        const QHostInfo info = QHostInfo::fromName(FHost);
        for (const QHostAddress &a : info.addresses())
            if (a.protocol() == QAbstractSocket::IPv4Protocol) {
                address = a;
                break;
            }
        if (address.isNull()) {
            *error = info.errorString();
            return false;
        }
    }
    // Checked before the cast to quint16, which would turn 65536 into port 0.
    if (FPort < 0 || FPort > 65535) {
        *error = QStringLiteral("port out of range");
        return false;
    }
    FSocket = std::make_unique<QTcpSocket>();
    // Devices are on the local network, never behind a proxy; asking the system's proxy
    // configuration would also make every connection wait its turn on one lookup thread.
    FSocket->setProxy(QNetworkProxy::NoProxy);
    FSocket->setReadBufferSize(kTcpReadBufferSize);
    FSocket->connectToHost(address, quint16(FPort));
    if (!FSocket->waitForConnected(timeoutMs)) {
        *error = FSocket->errorString();
        Disconnect();
        return false;
    }
    // Turns off the gathering of small writes, so a short frame isn't held back until earlier data
    // is acknowledged.
    FSocket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    return true;
}

bool QtTcpClient::Write(const QByteArray &bytes, QString *error)
{
    if (!Connected()) {
        *error = QStringLiteral("not connected");
        return false;
    }
    DiscardUnread();
    if (FSocket->write(bytes) != bytes.size()) {
        *error = FSocket->errorString();
        return false;
    }
    // Sent now, not when the event loop next runs.
    while (FSocket->bytesToWrite() > 0)
        if (!FSocket->waitForBytesWritten(kTcpConnectTimeoutMs)) {
            *error = FSocket->errorString();
            return false;
        }
    return true;
}

void QtTcpClient::DiscardUnread()
{
    qint64 dropped = 0;
    while (dropped < kTcpDiscardLimit) {
        // The wait of 0 ms only polls for bytes that have already arrived; it never blocks for new
        // ones.
        if (FSocket->bytesAvailable() == 0 && !FSocket->waitForReadyRead(0))
            break;
        const qint64 skipped = FSocket->skip(FSocket->bytesAvailable());
        // Without this exit, a skip that removes nothing would repeat without end.
        if (skipped <= 0)
            break;
        dropped += skipped;
    }
}

int QtTcpClient::WaitAndReceive(int timeoutMs)
{
    if (!FSocket)
        return -2;
    // Looked at before the state, so bytes that came before the peer closed can still be read.
    if (FSocket->bytesAvailable() > 0)
        return int(FSocket->bytesAvailable());
    if (FSocket->state() != QAbstractSocket::ConnectedState)
        return -2;
    if (FSocket->waitForReadyRead(timeoutMs))
        return int(FSocket->bytesAvailable());
    // Only a time-out on a live connection counts as quiet (-1); other failures fall through to
    // the last line.
    if (FSocket->error() == QAbstractSocket::SocketTimeoutError &&
        FSocket->state() == QAbstractSocket::ConnectedState)
        return -1;
    // The peer may send its last bytes and close during the wait; those bytes still count before
    // the loss is reported as -2.
    return FSocket->bytesAvailable() > 0 ? int(FSocket->bytesAvailable()) : -2;
}

QByteArray QtTcpClient::Read(int count)
{
    return FSocket ? FSocket->read(count) : QByteArray();
}

namespace {

int ExpectedReplySize(const QByteArray &received)
{
    switch (FrameCommandOf(received)) {
    case cmdDeviceAnnounce:
        return kAnnounceImageSize;
    case cmdDeviceReport:
        return kReportImageSize;
    case cmdConfigReply:
        return kConfigReplyImageSize;
    default:
        // No known size: ReceiveTcpFrame then takes the reply as whole once it reaches past the
        // command byte.
        return 0;
    }
}

} // namespace

// The client is held by reference and must outlive the link. reportError may be empty.
TcpLink::TcpLink(ITcpClient &client, ErrorReporter reportError)
    : FClient(client), FReportError(std::move(reportError))
{
}

bool TcpLink::OpenTcpLink(const QString &host, bool reportErrors, int port)
{
    FClient.SetHost(host);
    FClient.SetPort(port);
    if (FClient.Connected())
        FClient.Disconnect();
    QString error;
    if (FClient.Connect(kTcpConnectTimeoutMs, &error))
        return true;
    // Calling an empty std::function would throw, so the reporter is tested too. The socket's own
    // error text isn't passed on.
    if (reportErrors && FReportError)
        // The text of the table of texts (untRes::sConnectFailed), translated the same way.
        FReportError(QCoreApplication::translate("untRes", "连接失败,请检查IP及端口设置！"));
    return false;
}

bool TcpLink::SendTcpFrame(const QByteArray &bytes)
{
    QString error;
    return FClient.Write(bytes, &error);
}

bool TcpLink::ReceiveTcpFrame(QByteArray *buffer)
{
    buffer->clear();
    // Covers the whole reply: the first wait and all later ones share these 3000 ms.
    QDeadlineTimer deadline(kTcpReplyTimeoutMs);
    int count = FClient.WaitAndReceive(kTcpReplyTimeoutMs);
    if (count <= 0)
        return false;
    *buffer = FClient.Read(std::min(count, kTcpReplyBufferSize));
    // Keep collecting while the frame for this command is not whole and bytes keep coming.
    while (buffer->size() < kTcpReplyBufferSize && !deadline.hasExpired()) {
        const int expected = ExpectedReplySize(*buffer);
        // The first test is needed because a reply too short to hold its command has an expected
        // size of 0 and would pass the second test at once.
        if (buffer->size() > kCommandOffset && buffer->size() >= expected)
            break;
        // Waits 100 ms for the next part, or less near the end: with 40 ms left of the deadline it
        // waits 40.
        const int wait = int(std::min<qint64>(kTcpQuietGapMs, deadline.remainingTime()));
        count = FClient.WaitAndReceive(wait);
        if (count <= 0)
            break;
        *buffer += FClient.Read(std::min<int>(count, kTcpReplyBufferSize - int(buffer->size())));
    }
    // True means that something arrived, not that the frame is complete; silence or a broken
    // connection after the first bytes also ends here.
    return true;
}

bool TcpLink::PollTcpReply(const ReplyHandler &processReply)
{
    QByteArray reply;
    if (!ReceiveTcpFrame(&reply))
        return false;
    // Runs the handler before returning, with the host as it was set on the client, which may be a
    // name and not an address.
    processReply(reply, FClient.Host());
    return true;
}
