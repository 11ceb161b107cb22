#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// Where requests go and where replies come back.
struct TransportSettings
{
    QString BroadcastAddress = QStringLiteral("255.255.255.255");
    quint16 DevicePort = 65534;
    quint16 ListenPort = 65534;

    static TransportSettings Read(); // section Network of NetSet.ini
};

class IDatagramSender
{
public:
    virtual ~IDatagramSender() = default;
    // One datagram to the devices; false with the error text when it could not be sent.
    virtual bool SendToDevices(const QByteArray &bytes, QString *error) = 0;
};

// Opens a socket for the moment of one send, so replies never arrive on it.
class UdpSender : public IDatagramSender
{
public:
    explicit UdpSender(const TransportSettings &settings) : FSettings(settings) {}
    bool SendToDevices(const QByteArray &bytes, QString *error) override;

private:
    TransportSettings FSettings;
};

// The listener. Devices answer a broadcast all at once, far faster than a busy window drains a
// socket, so a thread of its own empties the socket into a queue and the window's thread takes
// the datagrams from there in order, in short slices that keep the window responsive.
class UdpReceiver : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<void(const QByteArray &datagram, const QString &senderIP)>;

    explicit UdpReceiver(QObject *parent = nullptr);
    ~UdpReceiver() override;

    // Binds 0.0.0.0:port for this process alone and starts receiving.
    bool Open(quint16 port, QString *error);
    void Close();
    bool IsOpen() const { return FSocket >= 0; }

    // handler runs for each datagram on the thread that owns this object; beginSlice/endSlice
    // bracket each run of datagrams handled together.
    void SetHandler(Handler handler, std::function<void()> beginSlice = {},
                    std::function<void()> endSlice = {});

    // While held, datagrams wait in the queue (in order) until released.
    void SetHeld(bool held);

    // Handles what has arrived, for at most maxMs; returns how many were handled.
    int DeliverPending(int maxMs = 8);
    qsizetype Queued() const;

private:
    struct Datagram
    {
        QByteArray Bytes;
        QString Sender;
    };
    void ReadLoop();
    void Post();
    void Drain();

    int FSocket = -1;
    int FWakePipe[2] = {-1, -1};
    std::thread FThread;
    mutable std::mutex FMutex;
    std::deque<Datagram> FQueue;
    bool FPosted = false;
    bool FDraining = false;
    bool FHeld = false;
    bool FRepost = false;
    Handler FHandler;
    std::function<void()> FBeginSlice;
    std::function<void()> FEndSlice;
};
