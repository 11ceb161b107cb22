#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

class QTcpSocket;

// What the TCP link needs of a client connection; the real one blocks on a QTcpSocket.
class ITcpClient
{
public:
    virtual ~ITcpClient() = default;
    virtual void SetHost(const QString &host) = 0;
    virtual void SetPort(int port) = 0;
    virtual QString Host() const = 0;
    virtual bool Connected() const = 0;
    virtual void Disconnect() = 0;
    // Resolves the host first, then connects within timeoutMs; unread bytes of an earlier
    // connection are gone.
    virtual bool Connect(int timeoutMs, QString *error) = 0;
    // Drops what arrived unread (it answers nothing asked yet), then writes at once; false when
    // the connection is broken.
    virtual bool Write(const QByteArray &bytes, QString *error) = 0;
    // Waits until bytes can be read: their count, -1 when timeoutMs passed quietly, -2 when the
    // peer closed or the connection broke.
    virtual int WaitAndReceive(int timeoutMs) = 0;
    virtual QByteArray Read(int count) = 0;
};

class QtTcpClient : public ITcpClient
{
public:
    QtTcpClient();
    ~QtTcpClient() override;
    void SetHost(const QString &host) override { FHost = host; }
    void SetPort(int port) override { FPort = port; }
    QString Host() const override { return FHost; }
    bool Connected() const override;
    void Disconnect() override;
    bool Connect(int timeoutMs, QString *error) override;
    bool Write(const QByteArray &bytes, QString *error) override;
    int WaitAndReceive(int timeoutMs) override;
    QByteArray Read(int count) override;

private:
    void DiscardUnread();

    QString FHost;
    int FPort = 0;
    std::unique_ptr<QTcpSocket> FSocket;
};

constexpr int kTcpConnectTimeoutMs = 2000;
constexpr int kTcpReplyTimeoutMs = 3000;
// A reply split by the network is collected until its frame is whole or the line goes quiet.
constexpr int kTcpQuietGapMs = 100;
// What the socket buffers between reads: a device that keeps sending is then held back by TCP
// flow control instead of filling memory.
constexpr int kTcpReadBufferSize = 64 * 1024;
// At most this much unread data is dropped before a frame is sent, so that a device that never
// stops sending cannot hold the exchange.
constexpr qint64 kTcpDiscardLimit = 16 * 1024 * 1024;

// One device at a time over TCP: open, send a frame, wait for its reply and hand it on.
class TcpLink
{
public:
    using ReplyHandler = std::function<void(const QByteArray &reply, const QString &host)>;
    using ErrorReporter = std::function<void(const QString &text)>;

    TcpLink(ITcpClient &client, ErrorReporter reportError);

    bool OpenTcpLink(const QString &host, bool reportErrors, int port);
    bool SendTcpFrame(const QByteArray &bytes);
    // At most kTcpReplyBufferSize bytes of one reply.
    bool ReceiveTcpFrame(QByteArray *buffer);
    bool PollTcpReply(const ReplyHandler &processReply);

    ITcpClient &Client() { return FClient; }

private:
    ITcpClient &FClient;
    ErrorReporter FReportError;
};
