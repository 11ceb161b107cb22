#include "workflow/NetsetSession.h"

#include "link/DeviceText.h"
#include "workflow/BatchConfig.h"
#include "workflow/DeviceStore.h"
#include "workflow/Prompts.h"
#include "workflow/UdpTransport.h"

#include <functional>

namespace {

const QString kWriterName = QStringLiteral("tolvenexwrite");
const QString kAppTitle = QStringLiteral("网络参数配置工具");

QString AsciiLower(const QString &text)
{
    QString out = text;
    for (QChar &c : out)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    return out;
}

// Trimmed as the editor trims: every character of code 0x20 or less off both ends.
QString Trimmed(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= 0x20)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 0x20)
        --end;
    return text.mid(begin, end - begin);
}

// Holds a busy flag for one operation, and clears it on every way out.
class BusyScope
{
public:
    BusyScope(bool &flag, std::function<void(bool)> notify)
        : FFlag(flag), FNotify(std::move(notify))
    {
        FFlag = true;
        FNotify(true);
    }
    ~BusyScope()
    {
        FFlag = false;
        FNotify(false);
    }

private:
    bool &FFlag;
    std::function<void(bool)> FNotify;
};

} // namespace

NetsetSession::NetsetSession(IPrompts &prompts, IDatagramSender &sender, ITcpClient &tcpClient,
                             QObject *parent)
    : QObject(parent), FPrompts(prompts), FSender(sender),
      FTcp(tcpClient, [this](const QString &text) {
          FPrompts.SetBusy(false);
          FPrompts.ShowMessage(text, kAppTitle);
      })
{
    tmrCheckTimeOut.setInterval(5000);
    tmrCheckTimeOut.setSingleShot(true);
    connect(&tmrCheckTimeOut, &QTimer::timeout, this, &NetsetSession::tmrCheckTimeOutTimer);
    tmrSingleTimeOut.setInterval(5000);
    tmrSingleTimeOut.setSingleShot(true);
    connect(&tmrSingleTimeOut, &QTimer::timeout, this, &NetsetSession::tmrSingleTimeOutTimer);
}

NetsetSession::~NetsetSession() = default;

QString NetsetSession::CountText(int count)
{
    return QStringLiteral("共%1台").arg(count);
}

bool NetsetSession::SendSearch()
{
    if (FSearchBusy)
        return false;
    BusyScope busy(FSearchBusy, [this](bool b) { emit SearchBusyChanged(b); });
    const QByteArray request = SearchRequest();
    if (FCommType == 1) {
        SearchOverTcp(request);
    } else {
        QString error;
        ReportSendError(FSender.SendToDevices(request, &error), error);
    }
    return true;
}

bool NetsetSession::ReportSendError(bool ok, const QString &error)
{
    if (!ok)
        FPrompts.ShowMessage(error);
    return ok;
}

void NetsetSession::SearchOverTcp(const QByteArray &request)
{
    RemoveDevices();
    QString host;
    int port = 502;
    if (!FPrompts.AskTcpTarget(&host, &port))
        return;
    FPrompts.SetBusy(true);
    if (!FTcp.OpenTcpLink(host, true, port))
        return; // the link has told the technician
    const bool ok = FTcp.SendTcpFrame(request) &&
                    FTcp.PollTcpReply([this](const QByteArray &reply, const QString &from) {
                        ProcessReply(reply, from);
                    });
    FPrompts.SetBusy(false);
    if (!ok)
        FPrompts.ShowMessage(QStringLiteral("通讯失败"));
}

void NetsetSession::ProcessReply(const QByteArray &received, const QString &senderIP)
{
    switch (FrameCommandOf(received)) {
    case cmdDeviceAnnounce: {
        bool added = false;
        int row = FDevices.UpsertDevice(DecodeAnnounce(received, FBindType), &added);
        if (added)
            emit DeviceAdded(row);
        break;
    }
    case cmdDeviceReport: {
        const DeviceRecord record = DecodeReport(received, FBindType);
        if (FWriterMode && AsciiLower(record.DevName) != kWriterName)
            return; // leaves no trace, not even the count
        bool added = false;
        int row = FDevices.UpsertDevice(record, &added);
        if (added)
            emit DeviceAdded(row);
        if (FAutoEnrol && FStore)
            FStore->EnrolDevice(record, FBindType);
        break;
    }
    case cmdConfigReply: {
        const ConfigReplyInfo reply = DecodeConfigReply(received);
        if (FSetOption != 0) {
            NoteOutcome(FDevices.SetDeviceState(reply.Key, reply.Result == 0 ? csSuccess : csFailed,
                                                senderIP));
        } else {
            HandleSingleReply(reply, senderIP);
        }
        if (FReplyDepth == 0)
            FlushOutcomes();
        break;
    }
    default:
        break;
    }
    emit CountChanged(FDevices.Count());
}

void NetsetSession::HandleSingleReply(const ConfigReplyInfo &reply, const QString &senderIP)
{
    // The reply belongs to the device the frame was sent to: over TCP the one on this
    // connection, over UDP the one whose old or new address sent it.
    qsizetype match = -1;
    for (qsizetype i = 0; i < FPendingSingle.size() && match < 0; ++i) {
        const PendingSingle &p = FPendingSingle.at(i);
        if (FTcpSingleKey.isEmpty() ? (senderIP == p.OldIP || senderIP == p.NewIP)
                                    : p.Key == FTcpSingleKey)
            match = i;
    }
    if (match < 0)
        return;
    const PendingSingle p = FPendingSingle.takeAt(match);
    const int row = FDevices.LastRowWithKey(p.Key);
    if (row < 0)
        return;
    if (reply.Result == 0) {
        FDevices.SetRowTexts(row, p.Caption, p.IPText);
        FDevices.SetRowState(row, csSuccess);
    } else {
        FDevices.SetRowState(row, csFailed);
    }
    NoteOutcome(row);
}

void NetsetSession::BeginReplies()
{
    ++FReplyDepth;
    FDevices.BeginBulk();
    if (FStore)
        FStore->BeginReports();
}

void NetsetSession::EndReplies()
{
    if (FReplyDepth > 0 && --FReplyDepth == 0)
        FlushOutcomes();
    FDevices.EndBulk();
    if (FStore)
        FStore->EndReports();
}

void NetsetSession::RemoveDevices()
{
    FDevices.RemoveDevices();
    FPendingSingle.clear();
    tmrSingleTimeOut.stop();
    emit CountChanged(FDevices.Count());
}

EditorFields NetsetSession::FillEditor(int row)
{
    EditorFields f;
    if (row < 0 || row >= FDevices.Count())
        return f;
    const DeviceRow &r = FDevices.Row(row);
    f.Name = r.Caption;
    f.Mac = r.Record.MacAddr;
    f.IP = r.IPText;
    f.DeviceID = DevIDColumnText(r.Record.DevID);
    FSelIP = r.Record.IPAddr;
    FSelPort = r.Record.Port;
    f.Mask = r.Record.SubnetMask;
    f.Gateway = r.Record.Gateway;
    f.ServerIP = r.Record.ServerIP;
    f.DevicePort = QString::number(r.Record.Port);
    f.ServerPort = QString::number(r.Record.ServerPort);
    return f;
}

void NetsetSession::ConfigureClicked(int selectedRow, const EditorFields &fields,
                                     const EditorCaptions &captions)
{
    if (FSetOption == 1) {
        ConfigureBatch();
        return;
    }
    ConfigureSelected(selectedRow, fields, captions);
}

void NetsetSession::ConfigureSelected(int selectedRow, const EditorFields &fields,
                                      const EditorCaptions &captions)
{
    if (selectedRow < 0 || selectedRow >= FDevices.Count()) {
        FPrompts.ShowMessage(QStringLiteral("请选择需要设置的设备"));
        return;
    }
    const std::pair<const QString &, const QString &> required[] = {
        {fields.Mac, captions.Mac},
        {fields.IP, captions.IP},
        {fields.Mask, captions.Mask},
        {fields.Gateway, captions.Gateway},
        {fields.ServerIP, captions.ServerIP},
        {fields.DevicePort, captions.DevicePort},
        {fields.ServerPort, captions.ServerPort},
    };
    for (const auto &[text, caption] : required)
        if (Trimmed(text).isEmpty()) {
            FPrompts.ShowMessage(QStringLiteral(" \"%1\" 不能为空").arg(caption));
            return;
        }

    // A second device on one address is the worst outcome of a write: ask before it happens.
    {
        const DeviceRecord &target = FDevices.Row(selectedRow).Record;
        bool more = false;
        const QString ip = Trimmed(fields.IP);
        const QStringList users =
            FDevices.Conflicts().UsersOf(ip, target.SysID, target.MacAddr, 3, &more);
        if (!users.isEmpty() &&
            !FPrompts.AskYesNo(AddressConflicts::TakenQuestion(ip, users, more)))
            return;
    }

    FDevices.SetRowState(selectedRow, csPending);

    ConfigCommandFields c;
    c.Name = Trimmed(fields.Name);
    c.NameLen = int(DeviceText::Encode(fields.Name).size());
    c.IPMode = quint8(fields.IPModeIndex);
    c.Mac = Trimmed(fields.Mac);
    c.IP = Trimmed(fields.IP);
    c.Mask = Trimmed(fields.Mask);
    c.Gateway = Trimmed(fields.Gateway);
    c.ServerIP = Trimmed(fields.ServerIP);
    c.BaudIndex = quint8(fields.BaudIndex);
    std::optional<QByteArray> frame;
    if (PortTextToInt(fields.DevicePort, &c.DevicePort) &&
        PortTextToInt(fields.ServerPort, &c.ServerPort))
        frame = BuildConfigCommand(c);
    if (!frame) {
        FPrompts.ShowMessage(QStringLiteral("数据格式错误,请检查"));
        return;
    }

    const DeviceRow &row = FDevices.Row(selectedRow);
    PendingSingle pending{row.Record.SysID, row.Record.IPAddr, c.IP, fields.Name, fields.IP};
    ConfigLogEntry entry;
    entry.Mode = ConfigHistory::ModeSingle();
    entry.Transport =
        FCommType == 1 ? ConfigHistory::TransportTcp() : ConfigHistory::TransportUdp();
    entry.SysID = row.Record.SysID;
    entry.MacAddr = row.Record.MacAddr;
    entry.DevID = row.Record.DevID;
    entry.Before = ConfigValues::FromRecord(row.Record);
    entry.Sent = ConfigValues::FromCommand(c);
    entry.State = StateText(csPending);
    FPendingSingle.removeIf([&](const PendingSingle &p) { return p.Key == pending.Key; });
    // With no option chosen the reply is handled the batch way: nothing waits for it here.
    if (FSetOption == 0)
        FPendingSingle.append(pending);

    if (FCommType != 1) {
        QString error;
        entry.Time = QDateTime::currentDateTime();
        if (ReportSendError(FSender.SendToDevices(*frame, &error), error)) {
            RecordHistory({entry});
            if (FSetOption == 0)
                tmrSingleTimeOut.start();
        }
        return;
    }
    FPrompts.SetBusy(true);
    if (!FTcp.OpenTcpLink(FSelIP, true, FSelPort)) {
        FPendingSingle.removeIf([&](const PendingSingle &p) { return p.Key == pending.Key; });
        return;
    }
    RecordHistory({entry});
    FTcpSingleKey = pending.Key;
    const bool ok = FTcp.SendTcpFrame(*frame) &&
                    FTcp.PollTcpReply([this](const QByteArray &reply, const QString &from) {
                        ProcessReply(reply, from);
                    });
    FTcpSingleKey.clear();
    FPrompts.SetBusy(false);
    FPendingSingle.removeIf([&](const PendingSingle &p) { return p.Key == pending.Key; });
    // The tool knows the exchange failed: say so rather than leave the row waiting.
    if (!ok)
        FDevices.SetRowState(FDevices.LastRowWithKey(pending.Key), csCommFailed);
    NoteOutcome(FDevices.LastRowWithKey(pending.Key));
    FlushOutcomes();
}

bool NetsetSession::ConfigureBatch()
{
    if (FConfigureBusy)
        return false;
    BusyScope busy(FConfigureBusy, [this](bool b) { emit ConfigureBusyChanged(b); });
    QList<QSqlRecord> rows;
    if (!FStore || !FStore->OpenAutoSetList(&rows))
        return false;
    const BatchPlan plan = PlanBatch(FDevices, FBindType, rows);
    if (!plan.Error.isEmpty()) {
        FPrompts.ShowMessage(plan.Error);
        return false;
    }
    if (FBatchPreview && !FPrompts.ConfirmBatchPlan(plan))
        return false;
    // A wait left from an earlier run must not fire in the middle of this one; it goes on after.
    const bool wasWaiting = tmrCheckTimeOut.isActive();
    tmrCheckTimeOut.stop();
    emit HoldReplies(true);
    const BatchContext context{
        .Devices = FDevices,
        .BindType = FBindType,
        .OverTcp = FCommType == 1,
        .Prompts = FPrompts,
        .Tcp = FTcp,
        .SendUdp = [this](const QByteArray &frame) { return SendConfigUdp(frame); },
        .HandleReply = [this](const QByteArray &reply,
                              const QString &from) { ProcessReply(reply, from); },
    };
    QList<BatchSent> sent;
    const BatchOutcome outcome = ExecuteBatch(context, plan, &sent);
    FPrompts.EndProgress();
    QList<ConfigLogEntry> entries;
    entries.reserve(sent.size());
    for (const BatchSent &s : sent) {
        ConfigLogEntry e;
        e.Time = s.Time;
        e.Mode = ConfigHistory::ModeBatch();
        e.Transport = s.OverTcp ? ConfigHistory::TransportTcp() : ConfigHistory::TransportUdp();
        e.SysID = s.Item.Device.SysID;
        e.MacAddr = s.Item.Device.MacAddr;
        e.DevID = s.Item.Device.DevID;
        e.Before = ConfigValues::FromRecord(s.Item.Device);
        e.Sent = ConfigValues::FromRecord(s.Item.Device); // the name stays the device's own
        e.Sent.IPAddr = s.Item.Values.IPAddr;
        e.Sent.SubnetMask = s.Item.Values.SubnetMask;
        e.Sent.Gateway = s.Item.Values.Gateway;
        e.Sent.ServerIP = s.Item.Values.ServerIP;
        e.Sent.Port = s.Item.Values.Port.toInt();
        e.Sent.ServerPort = s.Item.Values.ServerPort.toInt();
        const int row = FDevices.LastRowWithKey(e.SysID);
        e.State = StateText(row < 0 ? int(csConfiguring) : int(FDevices.Row(row).Record.State));
        entries << e;
    }
    RecordHistory(std::move(entries));
    emit HoldReplies(false);
    // Devices that never answer a broadcast frame end as timed out rather than configuring; the
    // wait starts when the frames went out, not when a message below is closed.
    if (outcome.SentOverUdp > 0 || wasWaiting)
        tmrCheckTimeOut.start();
    if (!outcome.Error.isEmpty())
        FPrompts.ShowMessage(outcome.Error);
    if (!outcome.BadRows.isEmpty())
        FPrompts.ShowMessage(QStringLiteral("数据格式错误,请检查") + u'\n' +
                             outcome.BadRows.join(QStringLiteral(", ")));
    return outcome.Error.isEmpty() && !outcome.Stopped;
}

bool NetsetSession::SendConfigUdp(const QByteArray &frame)
{
    QString error;
    return ReportSendError(FSender.SendToDevices(frame, &error), error);
}

void NetsetSession::tmrCheckTimeOutTimer()
{
    tmrCheckTimeOut.stop();
    FDevices.BeginBulk();
    for (int i = 0; i < FDevices.Count(); ++i)
        if (FDevices.Row(i).Record.State == csConfiguring) {
            FDevices.SetRowState(i, csTimeout);
            NoteOutcome(i);
        }
    FDevices.EndBulk();
    FlushOutcomes();
    emit ConfigureBusyChanged(false);
}

void NetsetSession::RecordHistory(QList<ConfigLogEntry> entries)
{
    if (!FStore || entries.isEmpty() || !FStore->RecordConfigs(entries))
        return;
    for (const ConfigLogEntry &e : entries)
        if (e.State == StateText(csPending) || e.State == StateText(csConfiguring))
            FHistoryOf.insert(e.SysID, e.ID);
}

void NetsetSession::NoteOutcome(int row)
{
    if (row < 0 || row >= FDevices.Count() || FHistoryOf.isEmpty())
        return;
    const DeviceRecord &r = FDevices.Row(row).Record;
    if (r.State == csPending || r.State == csConfiguring)
        return;
    const auto it = FHistoryOf.constFind(r.SysID);
    if (it == FHistoryOf.cend())
        return;
    FOutcomes.append({it.value(), StateText(r.State)});
    FHistoryOf.erase(it);
}

void NetsetSession::FlushOutcomes()
{
    if (FOutcomes.isEmpty())
        return;
    if (FStore)
        FStore->SetConfigOutcomes(FOutcomes);
    FOutcomes.clear();
}

void NetsetSession::tmrSingleTimeOutTimer()
{
    tmrSingleTimeOut.stop();
    // Over TCP the exchange has ended before this could fire; what still waits was broadcast.
    FDevices.BeginBulk();
    for (const PendingSingle &p : std::as_const(FPendingSingle)) {
        const int row = FDevices.LastRowWithKey(p.Key);
        if (row >= 0 && FDevices.Row(row).Record.State == csPending) {
            FDevices.SetRowState(row, csTimeout);
            NoteOutcome(row);
        }
    }
    FDevices.EndBulk();
    FPendingSingle.clear();
    FlushOutcomes();
}
