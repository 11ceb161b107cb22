#include "workflow/NetsetCore.h"

#include "workflow/AppSettings.h"
#include "workflow/DeviceStore.h"
#include "workflow/Prompts.h"

NetsetCore::NetsetCore(IPrompts &prompts, IDatagramSender &sender, ITcpClient &tcpClient,
                       IDeviceStore *store, QObject *parent)
    : QObject(parent), FSession(prompts, sender, tcpClient)
{
    FSession.SetStore(store);
    Connect();
}

NetsetCore::NetsetCore(IPrompts &prompts, const TransportSettings &transport,
                       const DatabaseSettings &database, QObject *parent)
    : QObject(parent), FOwnSender(std::make_unique<UdpSender>(transport)),
      FOwnTcp(std::make_unique<QtTcpClient>()), FOwnDM(std::make_unique<TDM>(database)),
      FOwnStore(std::make_unique<QueuedDeviceStore>(database)),
      FSession(prompts, *FOwnSender, *FOwnTcp)
{
    FOwnStore->SetProblemHandler([&prompts](const QString &text) { prompts.ShowMessage(text); });
    FSession.SetStore(FOwnStore.get());
    Connect();
}

NetsetCore::~NetsetCore()
{
    FReceiver.Close();
}

void NetsetCore::Connect()
{
    // The one place where the listener feeds the session.
    FReceiver.SetDatagramHandler(
        [this](const ReceivedDatagram &d) {
            if (FObserver)
                FObserver(d.Bytes, d.Sender);
            FSession.ProcessReply(d.Bytes, d.Sender, d.Card, d.LocalAddress);
        },
        [this] { FSession.BeginReplies(); },
        [this] {
            FSession.EndReplies();
            // The end of a burst: its last rows need not wait for the list's next announcement.
            if (FReceiver.Queued() == 0)
                FSession.Devices().CaughtUp();
        });
    // A batch run is one pass: the replies to its frames are handled after it, in order.
    connect(&FSession, &NetsetSession::HoldReplies, this,
            [this](bool hold) { FReceiver.SetHeld(hold); });
}

bool NetsetCore::OpenListener(quint16 port, QString *error)
{
    return FReceiver.Open(port, error);
}

void NetsetCore::Close()
{
    FReceiver.Close();
}

void NetsetCore::ApplySettings(const AppSettings &settings)
{
    FSession.SetAutoEnrol(settings.AutoEnrol);
    FSession.SetBindType(settings.BindType);
    FSession.SetBatchPreview(settings.BatchPreview);
    FSession.SetVerifyAfterWrite(settings.VerifyAfterWrite);
    FSession.SetTcpParallel(settings.TcpParallel);
    FSession.SetPacing(PacerSettings::Read());
}
