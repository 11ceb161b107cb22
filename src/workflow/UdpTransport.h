#pragma once

#include "workflow/DatagramQueue.h"
#include "workflow/ListenSocket.h"
#include "workflow/NetworkCards.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <thread>
#include <unordered_map>

class QUdpSocket;

// Where requests go and where replies come back.
struct TransportSettings
{
    QString BroadcastAddress = QStringLiteral("255.255.255.255");
    quint16 DevicePort = 65534;
    quint16 ListenPort = 65534;
    // The cards a limited broadcast goes out on, by name; empty: every usable card.
    QStringList Interfaces;

    // True for 255.255.255.255: it leaves by one card only, so it is sent on each card.
    bool IsLimitedBroadcast() const;

    static TransportSettings Read(); // section Network of NetSet.ini
};

class IDatagramSender
{
public:
    virtual ~IDatagramSender() = default;
    // One datagram to the devices; false with the error text when it could not be sent.
    virtual bool SendToDevices(const QByteArray &bytes, QString *error) = 0;
    // The same, meant for the devices heard on one card (its name); empty: every card.
    virtual bool SendToCard(const QByteArray &bytes, const QString &card, QString *error)
    {
        (void)card;
        return SendToDevices(bytes, error);
    }
};

// Sends on kept sockets. To the limited broadcast a datagram goes out once on every chosen card,
// from a socket bound to that card's address (which makes the system send it out of that card);
// to any other address (a directed broadcast, the loopback demo's unicast) once, from one socket.
// Replies never arrive on these sockets: devices answer on the listener's port.
class UdpSender : public IDatagramSender
{
public:
    using InterfaceSource = std::function<QList<InterfaceInfo>()>;
    using ProblemHandler = std::function<void(const QString &text)>;

    explicit UdpSender(const TransportSettings &settings,
                       InterfaceSource interfaces = SystemInterfaces);
    ~UdpSender() override;
    UdpSender(const UdpSender &) = delete;
    UdpSender &operator=(const UdpSender &) = delete;

    // To the configured address; for the limited broadcast on every chosen card, true when it
    // left on at least one of them.
    bool SendToDevices(const QByteArray &bytes, QString *error) override;
    // For the limited broadcast: only on the usable card of that name, whether chosen or not
    // (a device heard there is configured there); false with "网卡 X 不可用" when it is not
    // usable now. An empty name: as SendToDevices. Any other destination: as SendToDevices.
    bool SendToCard(const QByteArray &bytes, const QString &card, QString *error) override;

    // Replaces the cards named in the settings (a command-line choice, the window's menu).
    void SetInterfaces(const QStringList &names);
    QStringList Interfaces() const { return FSettings.Interfaces; }
    const TransportSettings &Settings() const { return FSettings; }

    // The chosen usable cards now (looked up again at most once a second).
    QList<NetworkCard> Cards();
    // Every usable card now, chosen or not.
    QList<NetworkCard> UsableCardsNow();
    // Forgets the cards seen, so the next send looks them up.
    void RefreshCards();

    // Told once each: a named card that is missing or not usable ("网卡 X 不可用"), no usable card
    // at all, a card a datagram could not leave by; told again only after it was fine meanwhile.
    void SetProblemHandler(ProblemHandler handler) { FProblem = std::move(handler); }

private:
    struct CardSocket
    {
        QHostAddress Bound;
        std::unique_ptr<QUdpSocket> Socket;
    };
    bool SendOnCard(const NetworkCard &card, const QByteArray &bytes, QString *error);
    void LookUpCards(bool force);
    void Report(const QString &key, const QString &text);

    TransportSettings FSettings;
    InterfaceSource FInterfaces;
    ProblemHandler FProblem;
    std::unique_ptr<QUdpSocket> FSocket;
    std::map<QString, CardSocket> FCardSockets; // by card name
    QList<NetworkCard> FUsable;
    QList<NetworkCard> FChosen;
    QElapsedTimer FClock;
    qint64 FLookedUpAt = -1;
    QSet<QString> FReported;
};

// The listener. Devices answer a broadcast all at once, far faster than a busy window drains a
// socket, so a thread of its own empties the socket into a queue and the window's thread takes
// the datagrams from there in order, in short slices that keep the window responsive.
class UdpReceiver : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<void(const QByteArray &datagram, const QString &senderIP)>;
    using DatagramHandler = std::function<void(const ReceivedDatagram &datagram)>;

    explicit UdpReceiver(QObject *parent = nullptr);
    ~UdpReceiver() override;

    // Binds 0.0.0.0:port for this process alone and starts receiving.
    bool Open(quint16 port, QString *error);
    void Close();
    bool IsOpen() const { return FSocket.IsOpen(); }
    quint16 LocalPort() const { return FSocket.LocalPort(); }

    // handler runs for each datagram on the thread that owns this object; beginSlice/endSlice
    // bracket each run of datagrams handled together.
    void SetHandler(Handler handler, std::function<void()> beginSlice = {},
                    std::function<void()> endSlice = {});
    // The same, handing over with each datagram the card it arrived on.
    void SetDatagramHandler(DatagramHandler handler, std::function<void()> beginSlice = {},
                            std::function<void()> endSlice = {});

    // While held, datagrams wait in the queue (in order) until released.
    void SetHeld(bool held);

    // Handles what has arrived, for at most maxMs; returns how many were handled.
    int DeliverPending(int maxMs = 8);
    qsizetype Queued() const { return FQueue.Size() + FInHandCount.load(); }

    // What waits is bounded by bytes (DatagramQueue::Cost); what arrives beyond is dropped.
    void SetQueueLimit(qint64 bytes) { FQueue.SetLimit(bytes); }
    qint64 QueueLimit() const { return FQueue.Limit(); }
    // Datagrams dropped for a full queue since this object was made.
    qint64 Dropped() const { return FQueue.Dropped(); }

signals:
    // The queue was full and datagrams were dropped: once per overflow (again only after the
    // queue ran empty meanwhile), with Dropped() as it is when the signal is delivered.
    void DatagramsDropped(qint64 dropped);

private:
    void ReadLoop();
    void Post();
    void Drain();

    // The texts of a datagram, made on this object's thread.
    void Unpack(const RawDatagram &raw, ReceivedDatagram *d);

    ListenSocket FSocket;
    std::thread FThread;
    // Taken from it a few at a time, handled in order before anything newer.
    DatagramQueue FQueue;
    std::atomic<qsizetype> FInHandCount{0};
    // This host's addresses as shared texts: a burst arrives on a few of them.
    std::unordered_map<quint32, QString> FLocalTexts;
    std::atomic<bool> FPosted{false};
    bool FDraining = false;
    bool FHeld = false;
    bool FRepost = false;
    DatagramHandler FHandler;
    std::function<void()> FBeginSlice;
    std::function<void()> FEndSlice;
};
