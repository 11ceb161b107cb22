#include "workflow/ParallelTcpBatch.h"

#include "link/TcpLink.h"
#include "workflow/DeviceListModel.h"
#include "workflow/Prompts.h"

namespace {

// Often enough that a finished exchange is handled at once; the workers wake the wait anyway.
constexpr int kPumpMs = 100;

} // namespace

ParallelTcpBatch::ParallelTcpBatch(const BatchContext &context, int total, QList<BatchSent> *sent)
    : FContext(context), FTotal(total), FSent(sent)
{
    FPool.setMaxThreadCount(std::max(1, context.TcpParallel));
}

ParallelTcpBatch::~ParallelTcpBatch()
{
    Finish();
}

bool ParallelTcpBatch::Start(const BatchPlanItem &item, int row)
{
    if (FCancelled)
        return false;
    FLabel = QStringLiteral("%1 (%2)").arg(item.Device.IPAddr, item.Key);
    if (!Progress())
        return false;
    while (FUnderWay >= FContext.TcpParallel)
        Pump(kPumpMs);
    // A cancel while waiting for a free connection also stops this one.
    if (FCancelled)
        return false;
    const int id = int(FExchanges.size());
    FExchanges.append({item, row});
    FContext.Devices.SetRowState(row, csConfiguring);
    ++FUnderWay;
    const std::function<std::unique_ptr<ITcpClient>()> newClient = FContext.NewTcpClient;
    const QString host = item.Device.IPAddr;
    const int port = item.Device.Port;
    const QByteArray frame = item.Frame;
    FPool.start([this, id, newClient, host, port, frame] {
        // The client lives and dies on this thread, as its socket must.
        std::unique_ptr<ITcpClient> client =
            newClient ? newClient() : std::make_unique<QtTcpClient>();
        TcpLink link(*client, nullptr);
        const bool opened = link.OpenTcpLink(host, false, port);
        if (opened)
            Post({.Id = id, .Time = QDateTime::currentDateTime()});
        QByteArray reply;
        const bool ok = opened && link.SendTcpFrame(frame) && link.ReceiveTcpFrame(&reply);
        client->Disconnect();
        client.reset();
        Post({.Id = id, .Done = true, .Ok = ok, .Reply = reply});
    });
    return true;
}

void ParallelTcpBatch::Finish()
{
    if (FFinishedAll)
        return;
    while (FUnderWay > 0)
        Pump(kPumpMs);
    FPool.waitForDone();
    FFinishedAll = true;
    if (!FSent)
        return;
    for (const Exchange &e : std::as_const(FExchanges))
        if (e.Opened)
            FSent->append({e.Item, true, e.Time});
}

void ParallelTcpBatch::Post(Event event)
{
    {
        std::lock_guard lock(FMutex);
        FEvents.append(std::move(event));
    }
    FWake.notify_one();
}

void ParallelTcpBatch::Pump(int waitMs)
{
    QList<Event> events;
    {
        std::unique_lock lock(FMutex);
        FWake.wait_for(lock, std::chrono::milliseconds(waitMs),
                       [this] { return !FEvents.isEmpty(); });
        events.swap(FEvents);
    }
    for (const Event &e : std::as_const(events))
        Handle(e);
}

void ParallelTcpBatch::Handle(const Event &event)
{
    Exchange &e = FExchanges[event.Id];
    if (!event.Done) {
        e.Opened = true;
        e.Time = event.Time;
        return;
    }
    --FUnderWay;
    ++FFinished;
    DeviceListModel &devices = FContext.Devices;
    // The list may have changed while the exchange ran (a search from the progress dialog's
    // event loop): the device is found again by its key, or has gone.
    int row = e.Row;
    if (row >= devices.Count() || devices.Row(row).Record.SysID != e.Item.Device.SysID)
        row = devices.LastRowWithKey(e.Item.Device.SysID);
    if (row < 0) {
        Progress();
        return;
    }
    if (event.Ok) {
        // The configuration reply on this connection is this device's; anything else is
        // handled as a listener's reply and leaves the device unanswered.
        if (FrameCommandOf(event.Reply) == cmdConfigReply)
            devices.SetRowState(row,
                                DecodeConfigReply(event.Reply).Result == 0 ? csSuccess : csFailed);
        else
            FContext.HandleReply(event.Reply, e.Item.Device.IPAddr);
    }
    if (devices.Row(row).Record.State == csConfiguring)
        devices.SetRowState(row, csCommFailed);
    Progress();
}

bool ParallelTcpBatch::Progress()
{
    if (!FContext.Prompts.ShowProgress(FFinished, FTotal, FLabel))
        FCancelled = true;
    return !FCancelled;
}
