#include "workflow/UdpTransport.h"

#include "workflow/untPublicFunction.h"

#include <QElapsedTimer>
#include <QMetaObject>
#include <QNetworkProxy>
#include <QUdpSocket>

namespace {
const QString kNetworkSection = QStringLiteral("Network");
// Cards come and go rarely; a batch of frames must not ask the system for each one.
constexpr qint64 kCardLookupLifeMs = 1000;
// The reader hands over at least this often in a flood that never lets the socket run empty.
constexpr int kPostEvery = 256;
constexpr int kReadsPerWake = 4096;
// Datagrams the window's thread takes from the queue under one lock.
constexpr qsizetype kTakeAtOnce = 64;

quint16 ReadPort(const QString &key, quint16 def, int lowest)
{
    int v = ReadIntSetting(key, def, kNetworkSection);
    return (v >= lowest && v <= 65535) ? quint16(v) : def;
}

QString NoCardKey()
{
    return QStringLiteral("none");
}
QString CardKey(const QString &name)
{
    return QStringLiteral("card:") + name;
}
QString SendKey(const QString &name)
{
    return QStringLiteral("send:") + name;
}

std::unique_ptr<QUdpSocket> NewSocket()
{
    auto socket = std::make_unique<QUdpSocket>();
    // Without this Qt resolves the system proxy for every socket it opens.
    socket->setProxy(QNetworkProxy::NoProxy);
    return socket;
}
} // namespace

bool TransportSettings::IsLimitedBroadcast() const
{
    return QHostAddress(BroadcastAddress) == QHostAddress(QHostAddress::Broadcast);
}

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
    s.Interfaces =
        ParseCardNames(ReadSetting(QStringLiteral("Interfaces"), QString(), kNetworkSection));
    return s;
}

// ---- sending -----------------------------------------------------------------------------------

UdpSender::UdpSender(const TransportSettings &settings, InterfaceSource interfaces)
    : FSettings(settings), FInterfaces(std::move(interfaces))
{
    FClock.start();
}

UdpSender::~UdpSender() = default;

void UdpSender::SetInterfaces(const QStringList &names)
{
    FSettings.Interfaces = names;
    // A new choice is told its own problems afresh.
    FReported.clear();
    RefreshCards();
}

void UdpSender::RefreshCards()
{
    FLookedUpAt = -1;
}

QList<NetworkCard> UdpSender::Cards()
{
    LookUpCards(false);
    return FChosen;
}

QList<NetworkCard> UdpSender::UsableCardsNow()
{
    LookUpCards(false);
    return FUsable;
}

void UdpSender::LookUpCards(bool force)
{
    if (!force && FLookedUpAt >= 0 && FClock.elapsed() - FLookedUpAt < kCardLookupLifeMs)
        return;
    FLookedUpAt = FClock.elapsed();
    FUsable = UsableCards(FInterfaces());
    const CardChoice choice = ChooseCards(FUsable, FSettings.Interfaces);
    FChosen = choice.Cards;
    for (const NetworkCard &card : FChosen)
        FReported.remove(CardKey(card.Name));
    for (const QString &name : choice.Unavailable)
        Report(CardKey(name), CardUnavailableText(name));
    if (FChosen.isEmpty())
        Report(NoCardKey(), NoUsableCardText());
    else
        FReported.remove(NoCardKey());
}

void UdpSender::Report(const QString &key, const QString &text)
{
    if (FReported.contains(key))
        return;
    FReported.insert(key);
    if (FProblem)
        FProblem(text);
}

bool UdpSender::SendToDevices(const QByteArray &bytes, QString *error)
{
    if (!FSettings.IsLimitedBroadcast()) {
        if (!FSocket)
            FSocket = NewSocket();
        const qint64 sent = FSocket->writeDatagram(bytes, QHostAddress(FSettings.BroadcastAddress),
                                                   FSettings.DevicePort);
        if (sent != bytes.size()) {
            *error = FSocket->errorString();
            FSocket.reset();
            return false;
        }
        return true;
    }
    LookUpCards(false);
    if (FChosen.isEmpty()) {
        *error = NoUsableCardText();
        return false;
    }
    int sent = 0;
    QStringList errors;
    for (const NetworkCard &card : FChosen) {
        QString cardError;
        if (SendOnCard(card, bytes, &cardError))
            ++sent;
        else
            errors << cardError;
    }
    if (sent == 0) {
        *error = errors.join(QStringLiteral("; "));
        return false;
    }
    return true;
}

bool UdpSender::SendToCard(const QByteArray &bytes, const QString &card, QString *error)
{
    if (!FSettings.IsLimitedBroadcast() || card.isEmpty())
        return SendToDevices(bytes, error);
    const auto find = [&]() -> const NetworkCard * {
        for (const NetworkCard &c : FUsable)
            if (c.Name == card || (!c.HumanName.isEmpty() && c.HumanName == card))
                return &c;
        return nullptr;
    };
    LookUpCards(false);
    const NetworkCard *found = find();
    if (!found) {
        // It may have come up since the last look.
        LookUpCards(true);
        found = find();
    }
    if (!found) {
        *error = CardUnavailableText(card);
        return false;
    }
    return SendOnCard(*found, bytes, error);
}

bool UdpSender::SendOnCard(const NetworkCard &card, const QByteArray &bytes, QString *error)
{
    CardSocket &entry = FCardSockets[card.Name];
    const QHostAddress address = card.Address();
    QString problem;
    if (!entry.Socket || entry.Bound != address) {
        entry.Socket = NewSocket();
        entry.Bound = address;
        // Bound to the card's own address, a limited broadcast leaves by that card.
        if (!entry.Socket->bind(address, 0))
            problem = entry.Socket->errorString();
    }
    if (problem.isEmpty() &&
        entry.Socket->writeDatagram(bytes, QHostAddress(QHostAddress::Broadcast),
                                    FSettings.DevicePort) != bytes.size())
        problem = entry.Socket->errorString();
    if (problem.isEmpty()) {
        FReported.remove(SendKey(card.Name));
        return true;
    }
    entry.Socket.reset();
    // Its address may have changed: look again before the next datagram.
    RefreshCards();
    *error = CardUnavailableText(card.Name) + QStringLiteral("：") + problem;
    Report(SendKey(card.Name), *error);
    return false;
}

// ---- receiving ---------------------------------------------------------------------------------

UdpReceiver::UdpReceiver(QObject *parent) : QObject(parent) {}

UdpReceiver::~UdpReceiver()
{
    Close();
}

bool UdpReceiver::Open(quint16 port, QString *error)
{
    Close();
    if (!FSocket.Open(port, error))
        return false;
    FQueue.Prepare();
    FThread = std::thread([this] { ReadLoop(); });
    return true;
}

void UdpReceiver::Close()
{
    if (!FSocket.IsOpen())
        return;
    FSocket.Interrupt();
    FThread.join();
    FSocket.Close();
    FQueue.Clear();
    FInHandCount = 0;
    FLocalTexts.clear();
}

void UdpReceiver::SetHandler(Handler handler, std::function<void()> beginSlice,
                             std::function<void()> endSlice)
{
    DatagramHandler wrapped;
    if (handler)
        wrapped = [handler = std::move(handler)](const ReceivedDatagram &d) {
            handler(d.Bytes, d.Sender);
        };
    SetDatagramHandler(std::move(wrapped), std::move(beginSlice), std::move(endSlice));
}

void UdpReceiver::SetDatagramHandler(DatagramHandler handler, std::function<void()> beginSlice,
                                     std::function<void()> endSlice)
{
    FHandler = std::move(handler);
    FBeginSlice = std::move(beginSlice);
    FEndSlice = std::move(endSlice);
}

void UdpReceiver::ReadLoop()
{
    while (FSocket.WaitReadable()) {
        qsizetype queued = 0;
        qsizetype sincePost = 0;
        bool firstDrop = false;
        // Back to the wait now and then, which also notices Close() during an endless flood.
        for (int read = 0; read < kReadsPerWake;) {
            const int n = FSocket.ReadMany(&FQueue);
            if (n == 0)
                break;
            read += n;
            const qsizetype added = FQueue.Publish(&firstDrop);
            queued += added;
            sincePost += added;
            if (sincePost >= kPostEvery) {
                sincePost = 0;
                Post();
            }
        }
        if (firstDrop)
            QMetaObject::invokeMethod(
                this, [this] { emit DatagramsDropped(FQueue.Dropped()); }, Qt::QueuedConnection);
        if (queued > 0)
            Post();
    }
}

void UdpReceiver::Post()
{
    if (FPosted.exchange(true))
        return;
    QMetaObject::invokeMethod(this, &UdpReceiver::Drain, Qt::QueuedConnection);
}

void UdpReceiver::Drain()
{
    // Posted while a handler runs an event loop of its own (a message box): the run it
    // interrupted resumes when that loop returns. Until then nothing is posted again, so the
    // waiting costs nothing.
    if (FDraining) {
        FRepost = true;
        return;
    }
    FPosted = false;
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
    while (!FHeld) {
        RawDatagram raw;
        if (!FQueue.Next(&raw)) {
            if (FQueue.TakeUpTo(kTakeAtOnce) == 0 || !FQueue.Next(&raw))
                break;
        }
        FInHandCount = FQueue.InHand();
        ReceivedDatagram d;
        Unpack(raw, &d);
        if (!begun && FBeginSlice) {
            FBeginSlice();
            begun = true;
        }
        if (FHandler)
            FHandler(d);
        ++handled;
        if (clock.elapsed() >= maxMs)
            break;
    }
    if (begun && FEndSlice)
        FEndSlice();
    FDraining = false;
    if (FRepost) {
        FRepost = false;
        FPosted = false;
        Post();
    }
    return handled;
}

void UdpReceiver::Unpack(const RawDatagram &raw, ReceivedDatagram *d)
{
    d->Bytes = QByteArray(raw.Bytes, qsizetype(raw.Length));
    d->Sender = Ipv4Text(raw.Sender);
    if (raw.Card < 0)
        return; // the system did not tell the card
    d->Card = FSocket.CardName(raw.Card);
    if (FLocalTexts.size() > 256)
        FLocalTexts.clear();
    auto [it, added] = FLocalTexts.try_emplace(raw.LocalAddress);
    if (added)
        it->second = Ipv4Text(raw.LocalAddress);
    d->LocalAddress = it->second;
}
