/*
 * Sends searches and configuration frames to devices over UDP or TCP and folds their replies into
 * the device list and the stored history. Replies from both transports meet in ProcessReply, which
 * acts on the frame's command. A single write waits in FPendingSingle until its reply or
 * tmrSingleTimeOut ends it. A UDP batch is queued in FPacer and sent bit by bit by PumpPacer,
 * while tmrCheckTimeOut starts further rounds or times the rows out. Outcomes gather in FOutcomes
 * until FlushOutcomes passes them to the store, and BeginReplies and EndReplies must be called in
 * pairs around a burst.
 */
#include "workflow/NetsetSession.h"

#include "link/DeviceText.h"
#include "workflow/BatchConfig.h"
#include "workflow/DeviceStore.h"
#include "workflow/FormatCheck.h"
#include "workflow/Prompts.h"
#include "workflow/UdpTransport.h"
#include "workflow/untRes.h"

#include <functional>

namespace {

// Must stay in lower case, because ProcessReply compares it with a name that has been through
// AsciiLower.
const QString kWriterName = QStringLiteral("tolvenexwrite");

// Shifts A to Z by 32, so Q (81) becomes q (113), and leaves every other character alone, accented
// capitals included, which QString::toLower would change.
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
    // Text made up of blanks alone lets begin reach end, and the result is empty. A wide space
    // such as U+3000 is above 0x20 and stays.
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
        // The flag changes before the notification, here and in the destructor, so a listener that
        // reads it sees the new state.
        FFlag = true;
        FNotify(true);
    }
    ~BusyScope()
    {
        FFlag = false;
        FNotify(false);
    }

private:
    // Held by reference, so the flag must outlive the scope object.
    bool &FFlag;
    std::function<void(bool)> FNotify;
};

} // namespace

NetsetSession::NetsetSession(IPrompts &prompts, IDatagramSender &sender, ITcpClient &tcpClient,
                             QObject *parent)
    : QObject(parent), FPrompts(prompts), FSender(sender),
      FTcp(tcpClient, [this](const QString &text) {
          // A failed link ends the busy state here, before the message. Callers of OpenTcpLink
          // therefore just return on failure without clearing it themselves.
          FPrompts.SetBusy(false);
          FPrompts.ShowMessage(text, untRes::sAppTitle);
      })
{
    tmrCheckTimeOut.setInterval(5000);
    tmrCheckTimeOut.setSingleShot(true);
    connect(&tmrCheckTimeOut, &QTimer::timeout, this, &NetsetSession::CheckTimeOutElapsed);
    FPacerTimer.setSingleShot(true);
    connect(&FPacerTimer, &QTimer::timeout, this, &NetsetSession::PumpPacer);
    tmrSingleTimeOut.setInterval(5000);
    tmrSingleTimeOut.setSingleShot(true);
    connect(&tmrSingleTimeOut, &QTimer::timeout, this, &NetsetSession::tmrSingleTimeOutTimer);
    // Replies the verifier passes on take the same path as those of the listener, so rows and
    // outcomes are updated in one place.
    FVerifier.SetReplyHandler(
        [this](const QByteArray &reply, const QString &from) { ProcessReply(reply, from); });
    FVerifier.SetBusyHandler([this](bool busy) { FPrompts.SetBusy(busy); });
    connect(&FVerifier, &WriteVerifier::Decided, this, &NetsetSession::VerifyDecided);
}

NetsetSession::~NetsetSession() = default;

QString NetsetSession::CountText(int count)
{
    return untRes::sCountFormat.arg(QString::number(count));
}

// False means only that a search was already running. A search that could not be sent still
// returns true, as the technician has been told by then.
bool NetsetSession::SendSearch()
{
    if (FSearchBusy)
        return false;
    BusyScope busy(FSearchBusy, [this](bool b) { emit SearchBusyChanged(b); });
    const QByteArray request = SearchRequest();
    // Comm type 1 is TCP; every other value goes out over UDP.
    if (FCommType == 1) {
        SearchOverTcp(request);
    } else {
        QString error;
        ReportSendError(FSender.SendToDevices(request, &error), error);
    }
    return true;
}

// Hands ok back unchanged, so a send can be reported and tested in one expression.
bool NetsetSession::ReportSendError(bool ok, const QString &error)
{
    if (!ok)
        FPrompts.ShowMessage(error);
    return ok;
}

void NetsetSession::SearchOverTcp(const QByteArray &request)
{
    // The old rows go before the target is asked for, so a cancelled prompt leaves an empty list.
    RemoveDevices();
    QString host;
    int port = 502;
    if (!FPrompts.AskTcpTarget(&host, &port))
        return;
    FPrompts.SetBusy(true);
    if (!FTcp.OpenTcpLink(host, true, port))
        return; // the link has told the technician
    // The poll runs only when the send succeeded, and the reply handler is called while
    // PollTcpReply is running, with the busy state still shown.
    const bool ok = FTcp.SendTcpFrame(request) &&
                    FTcp.PollTcpReply([this](const QByteArray &reply, const QString &from) {
                        ProcessReply(reply, from);
                    });
    FPrompts.SetBusy(false);
    if (!ok)
        FPrompts.ShowMessage(untRes::sCommFailed);
}

// Announcements and reports both end in UpsertReported; reports alone pass the writer filter and
// can enrol the device. A frame with an unknown command changes no row but still leads to a count
// notification.
void NetsetSession::ProcessReply(const QByteArray &received, const QString &senderIP,
                                 const QString &card, const QString &localIP)
{
    switch (FrameCommandOf(received)) {
    case cmdDeviceAnnounce: {
        DeviceRecord record = DecodeAnnounce(received, FBindType);
        record.Interface = card;
        record.LocalIP = localIP;
        bool added = false;
        int row = UpsertReported(record, false, &added);
        if (added)
            emit DeviceAdded(row);
        break;
    }
    case cmdDeviceReport: {
        DeviceRecord record = DecodeReport(received, FBindType);
        record.Interface = card;
        record.LocalIP = localIP;
        if (FWriterMode && AsciiLower(record.DevName) != kWriterName)
            return; // leaves no trace, not even the count
        bool added = false;
        int row = UpsertReported(record, true, &added);
        if (added)
            emit DeviceAdded(row);
        // Enrolment follows every accepted report, not just the one that added the row, and uses
        // the record as decoded.
        if (FAutoEnrol && FStore)
            FStore->EnrolDevice(record, FBindType);
        break;
    }
    case cmdConfigReply: {
        const ConfigReplyInfo reply = DecodeConfigReply(received);
        // With an option chosen, the device is found by the key in the reply. Without one, the
        // reply must match a write waiting in FPendingSingle.
        if (FSetOption != 0) {
            NoteOutcome(FDevices.SetDeviceState(reply.Key, reply.Result == 0 ? csSuccess : csFailed,
                                                senderIP));
            // An answer to a paced frame pumps at once instead of waiting for the pacer's timer,
            // so the next frame or the end of the run is not delayed.
            if (FPacer && FPacer->Answered(senderIP, FPacerClock.elapsed()))
                PumpPacer();
        } else {
            HandleSingleReply(reply, senderIP);
        }
        // Outside a receive slice nobody else would flush soon; inside one, EndReplies does it for
        // the whole slice.
        if (FReplyDepth == 0)
            FlushOutcomes();
        break;
    }
    default:
        break;
    }
    // Within a receive slice the count is told once, at its end.
    if (FReplyDepth > 0)
        FCountToTell = true;
    else
        emit CountChanged(FDevices.Count());
}

// Remembers the row's state and tip, lets the upsert run, then puts them back unless the verifier
// claimed the row or the old state was pending. A row at csFailed is thus still csFailed, with its
// tip, after a check's search hears the device again. When no check is searching, old is -1 and
// the state left by the upsert stands.
int NetsetSession::UpsertReported(const DeviceRecord &record, bool isReport, bool *added)
{
    // While written devices are checked, the reports their searches bring must not undo the
    // outcome of other rows (a batch's 失败, or a 配置中 whose reply is still awaited).
    const int old = FVerifier.Searching() ? FDevices.LastRowWithKey(record.SysID) : -1;
    // State and tip are read before UpsertDevice, which may overwrite them.
    const quint8 state = old >= 0 ? FDevices.Row(old).Record.State : quint8(csPending);
    const QString tip = old >= 0 ? FDevices.Row(old).StateTip : QString();
    const int row = FDevices.UpsertDevice(record, added);
    // Announcements are not offered to the verifier; only a report can settle a check.
    if (isReport && FVerifier.Reported(row))
        return row;
    if (old >= 0 && state != csPending)
        FDevices.SetRowState(row, state, tip);
    return row;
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
    // The wait is taken out before the row is looked up, so it ends even if the row has gone, and
    // a repeated reply does not find it again.
    const PendingSingle p = FPendingSingle.takeAt(match);
    const int row = FDevices.LastRowWithKey(p.Key);
    if (row < 0)
        return;
    if (reply.Result == 0) {
        // The typed name and address reach the row only once the device has accepted them; after a
        // refusal the row keeps its old texts.
        FDevices.SetRowTexts(row, p.Caption, p.IPText);
        FDevices.SetRowState(row, csSuccess);
    } else {
        FDevices.SetRowState(row, csFailed);
    }
    NoteOutcome(row);
}

void NetsetSession::BeginReplies()
{
    // Slices may nest: the depth counts them, and the outcomes and the count wait for the
    // outermost end.
    ++FReplyDepth;
    FDevices.BeginBulk();
    if (FStore)
        FStore->BeginReports();
}

void NetsetSession::EndReplies()
{
    // Outcomes are flushed before EndReports, so the store receives them inside the same bracket
    // as the slice's reports. The depth test keeps an unmatched call from going below zero.
    if (FReplyDepth > 0 && --FReplyDepth == 0)
        FlushOutcomes();
    FDevices.EndBulk();
    if (FStore)
        FStore->EndReports();
    // The exchange reads and clears the mark in one step: a slice of 64 replies gives one
    // notification, a slice without any gives none.
    if (FReplyDepth == 0 && std::exchange(FCountToTell, false))
        emit CountChanged(FDevices.Count());
}

void NetsetSession::RemoveDevices()
{
    FVerifier.Clear();
    FVerifyHistoryOf.clear();
    FDevices.RemoveDevices();
    // With the waits gone, a late reply to an earlier single write finds no match and is ignored.
    FPendingSingle.clear();
    tmrSingleTimeOut.stop();
    emit CountChanged(FDevices.Count());
}

// Besides returning the texts, this remembers the row's address and port in FSelIP and FSelPort,
// which ConfigureSelected connects to over TCP. It must therefore have been called for a row
// before that row is configured. A row out of range gives blank fields and leaves the remembered
// target as it was.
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

// Checks the selection, the required fields, the address conflict and the values in that order,
// and sends nothing if one of them fails. Over UDP it returns once the frame is out, and the reply
// comes later through ProcessReply; over TCP the whole exchange ends before it returns.
void NetsetSession::ConfigureSelected(int selectedRow, const EditorFields &fields,
                                      const EditorCaptions &captions)
{
    if (selectedRow < 0 || selectedRow >= FDevices.Count()) {
        FPrompts.ShowMessage(untRes::sSelectDevice);
        return;
    }
    // The pairs refer to the caller's strings without copying them. The name is not listed, so an
    // empty name is allowed.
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
            FPrompts.ShowMessage(untRes::sFieldEmpty.arg(caption));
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

    // The row must be pending before the frame goes out, since tmrSingleTimeOutTimer times out
    // only rows still in that state.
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
    // No frame means that a port text did not parse or BuildConfigCommand refused the fields. The
    // ports are passed on as typed, because their numbers may not have been set.
    if (!frame) {
        using V = FormatCheck::Value;
        FPrompts.ShowMessage(FormatCheck::Message(FormatCheck::FirstBadValue({
            {captions.IP, c.IP, V::Address},
            {captions.Mask, c.Mask, V::Address},
            {captions.Gateway, c.Gateway, V::Address},
            {captions.ServerIP, c.ServerIP, V::Address},
            {captions.DevicePort, fields.DevicePort, V::Port},
            {captions.ServerPort, fields.ServerPort, V::Port},
        })));
        return;
    }

    const DeviceRow &row = FDevices.Row(selectedRow);
    // Both addresses are kept because the device may answer before or after it has moved. The name
    // and address texts are kept as typed, for the row to show on success.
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
    // A repeated write to one device replaces its earlier wait, so one reply cannot leave a stale
    // entry behind.
    FPendingSingle.removeIf([&](const PendingSingle &p) { return p.Key == pending.Key; });
    // With no option chosen the reply is handled the batch way: nothing waits for it here.
    if (FSetOption == 0)
        FPendingSingle.append(pending);

    if (FCommType != 1) {
        entry.Time = QDateTime::currentDateTime();
        entry.Card = row.Record.Interface;
        // History and verification start only after the send succeeded; a frame that never left is
        // not recorded as a write.
        if (SendConfigUdp(*frame, row.Record.Interface)) {
            FVerifier.Written(pending.Key, entry.Sent, row.Record.Interface, false);
            RecordHistory({entry});
            // Starting a running timer begins its interval again, so the latest write gives all
            // waiting devices a fresh 5 seconds.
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
    FVerifier.Written(pending.Key, entry.Sent, QString(), true);
    RecordHistory({entry});
    // While this is set, HandleSingleReply goes by the key and ignores addresses. It must be
    // cleared right after the exchange, or later UDP replies would be matched by it too.
    FTcpSingleKey = pending.Key;
    const bool ok = FTcp.SendTcpFrame(*frame) &&
                    FTcp.PollTcpReply([this](const QByteArray &reply, const QString &from) {
                        ProcessReply(reply, from);
                    });
    FTcpSingleKey.clear();
    FPrompts.SetBusy(false);
    // After a reply the entry is already gone; this removes it when the exchange ended without
    // one.
    FPendingSingle.removeIf([&](const PendingSingle &p) { return p.Key == pending.Key; });
    // The tool knows the exchange failed: say so rather than leave the row waiting.
    if (!ok)
        FDevices.SetRowState(FDevices.LastRowWithKey(pending.Key), csCommFailed);
    // If the reply was already noted, its history entry has left FHistoryOf and no second outcome
    // is added. After a failed exchange, this is what records csCommFailed.
    NoteOutcome(FDevices.LastRowWithKey(pending.Key));
    FlushOutcomes();
}

void NetsetSession::SetConfigureBusy(bool busy)
{
    FConfigureBusy = busy;
    emit ConfigureBusyChanged(busy);
}

// True means the run had no error and was not stopped, not that devices answered. UDP frames are
// only queued here, and the busy state then lasts until PumpPacer finds the round sent, stopped or
// fully answered.
bool NetsetSession::ConfigureBatch()
{
    if (FConfigureBusy)
        return false;
    SetConfigureBusy(true);
    BatchRows rows;
    if (!FStore || !FStore->OpenBatchRows(&rows)) {
        SetConfigureBusy(false);
        return false;
    }
    // Planning and the preview come before the timers are touched, so a bad plan or a refusal
    // leaves an earlier run going.
    const BatchPlan plan = PlanBatch(FDevices, FBindType, rows);
    if (!plan.Error.isEmpty()) {
        SetConfigureBusy(false);
        FPrompts.ShowMessage(plan.Error);
        return false;
    }
    if (FBatchPreview && !FPrompts.ConfirmBatchPlan(plan)) {
        SetConfigureBusy(false);
        return false;
    }
    // A wait left from an earlier run must not fire in the middle of this one; it goes on after
    // unless this run sends frames of its own.
    const bool wasWaiting = tmrCheckTimeOut.isActive();
    const bool wasPacing = FPacerTimer.isActive();
    tmrCheckTimeOut.stop();
    FPacerTimer.stop();
    const bool overTcp = FCommType == 1;
    // The earlier pacer and its device list belong together, as ids index the list. Both are put
    // back if this run queues nothing, and dropped otherwise.
    std::unique_ptr<BatchPacer> earlier = std::move(FPacer);
    QList<PacedDevice> earlierPaced = std::move(FPaced);
    FPaced.clear();
    if (!overTcp) {
        FPacer = std::make_unique<BatchPacer>(FPacing);
        for (int i = 0; i < FDevices.Count(); ++i) {
            quint8 mac[6] = {};
            MacTextToBytes(FDevices.Row(i).Record.MacAddr, mac);
            // The key is the six raw bytes, as they stand in a frame, so QueueConfigUdp can look
            // them up directly. Rows that share a MAC collect under one key in list order.
            FRowsByMac[QByteArray(reinterpret_cast<const char *>(mac), 6)] << i;
        }
    }
    // No return may come between this and HoldReplies(false), or the listener would stay held.
    emit HoldReplies(true);
    const BatchContext context{
        .Devices = FDevices,
        .BindType = FBindType,
        .OverTcp = overTcp,
        .Prompts = FPrompts,
        .Tcp = FTcp,
        .SendUdp = [this](const QByteArray &frame,
                          const DeviceRecord &device) { return QueueConfigUdp(frame, device); },
        .HandleReply = [this](const QByteArray &reply,
                              const QString &from) { ProcessReply(reply, from); },
        .TcpParallel = FTcpParallel,
        .NewTcpClient = FNewTcpClient,
    };
    QList<BatchSent> sent;
    const BatchOutcome outcome = ExecuteBatch(context, plan, &sent);
    FRowsByMac.clear();
    FPrompts.EndProgress();
    QList<ConfigLogEntry> entries;
    entries.reserve(sent.size());
    for (const BatchSent &s : sent) {
        ConfigLogEntry e;
        e.Time = s.Time;
        e.Mode = ConfigHistory::ModeBatch();
        e.Transport = s.OverTcp ? ConfigHistory::TransportTcp() : ConfigHistory::TransportUdp();
        e.Card = s.Item.Device.Interface;
        e.SysID = s.Item.Device.SysID;
        e.MacAddr = s.Item.Device.MacAddr;
        e.DevID = s.Item.Device.DevID;
        e.Before = ConfigValues::FromRecord(s.Item.Device);
        // Starts from the device's own values and replaces the six that the batch row sets.
        e.Sent = ConfigValues::FromRecord(s.Item.Device); // the name stays the device's own
        e.Sent.IPAddr = s.Item.Values.IPAddr;
        e.Sent.SubnetMask = s.Item.Values.SubnetMask;
        e.Sent.Gateway = s.Item.Values.Gateway;
        e.Sent.ServerIP = s.Item.Values.ServerIP;
        e.Sent.Port = s.Item.Values.Port.toInt();
        e.Sent.ServerPort = s.Item.Values.ServerPort.toInt();
        // Read after the run, when a TCP device may already have its outcome. A row that has gone
        // counts as configuring.
        const int row = FDevices.LastRowWithKey(e.SysID);
        e.State = StateText(row < 0 ? int(csConfiguring) : int(FDevices.Row(row).Record.State));
        // Must precede both Answered and RecordHistory, which asks the verifier whether this
        // device is being checked.
        FVerifier.Written(e.SysID, e.Sent, e.Card, s.OverTcp);
        if (s.OverTcp)
            FVerifier.Answered(row); // its exchange has ended
        entries << e;
    }
    RecordHistory(std::move(entries));
    // Released only now, so that replies held during the run find their history entries and checks
    // in place.
    emit HoldReplies(false);
    if (FPacer && !FPacer->IsEmpty()) {
        // This run's frames go out from the event loop; replies are handled as they come.
        StartPacer();
    } else {
        FPacer = std::move(earlier);
        FPaced = std::move(earlierPaced);
        if (wasWaiting)
            tmrCheckTimeOut.start();
        // A zero delay pumps at the next turn of the event loop, and the pacer then works out its
        // own next wake.
        if (wasPacing)
            FPacerTimer.start(0);
        SetConfigureBusy(false);
    }
    if (!outcome.Error.isEmpty())
        FPrompts.ShowMessage(outcome.Error);
    // The values are listed when there are any, else just the row names.
    if (!outcome.BadRows.isEmpty())
        FPrompts.ShowMessage(untRes::sDataFormatError + u'\n' +
                             (outcome.BadValues.isEmpty()
                                  ? outcome.BadRows.join(QStringLiteral(", "))
                                  : outcome.BadValues.join(u'\n')));
    if (outcome.Error.isEmpty() && outcome.Enabled == 0)
        FPrompts.ShowStatus(untRes::sStatusNoBatchRows);
    return outcome.Error.isEmpty() && !outcome.Stopped;
}

bool NetsetSession::QueueConfigUdp(const QByteArray &frame, const DeviceRecord &device)
{
    // The run has just marked the frame's device as configuring: the last such row of its MAC.
    const QByteArray mac = frame.mid(50, 6);
    int row = -1;
    const QList<int> rows = FRowsByMac.value(mac);
    for (qsizetype k = rows.size() - 1; k >= 0 && row < 0; --k)
        if (FDevices.Row(rows.at(k)).Record.State == csConfiguring)
            row = rows.at(k);
    QStringList addresses;
    if (row >= 0)
        addresses << FDevices.Row(row).Record.IPAddr;
    // A device may answer from the address the frame gives it.
    const QByteArray ip = frame.mid(56, 4);
    addresses << QStringLiteral("%1.%2.%3.%4")
                     .arg(quint8(ip.at(0)))
                     .arg(quint8(ip.at(1)))
                     .arg(quint8(ip.at(2)))
                     .arg(quint8(ip.at(3)));
    // The id is the index the next append will fill, so these two calls must stay together and in
    // this order; the send function and StillConfiguring look devices up by it.
    FPacer->Add(int(FPaced.size()), frame, addresses);
    FPaced.append({row, mac, device.Interface});
    return true;
}

void NetsetSession::StartPacer()
{
    FPacer->SetSend([this](int id, const QByteArray &frame) {
        return SendConfigUdp(frame, FPaced.at(id).Card);
    });
    FPacerClock.start();
    emit BatchRound(0, FPacer->Retries());
    PumpPacer();
}

// One step of the paced send, run by the timer, by an answer or at the start of a round. It lets
// the pacer send what is due, then either ends the run, starts the wait for replies or sets the
// timer for the next step.
void NetsetSession::PumpPacer()
{
    if (!FPacer)
        return;
    const qint64 now = FPacerClock.elapsed();
    FPacer->Poll(now);
    if (!FPacer)
        return;
    if (FPacer->AllAnswered()) {
        StopPacer();
        if (FConfigureBusy)
            SetConfigureBusy(false);
        bool configuring = false;
        for (int i = 0; i < FDevices.Count() && !configuring; ++i)
            configuring = FDevices.Row(i).Record.State == csConfiguring;
        // Nothing left to wait for; a reply from an address no row shows still waits its time.
        if (!configuring)
            tmrCheckTimeOutTimer();
        return;
    }
    if (FPacer->RoundSent() || FPacer->Stopped()) {
        // The wait for the replies of the round starts when its last frame has gone out.
        if (FConfigureBusy)
            SetConfigureBusy(false);
        // A wait already running is left alone, so late answers that pump again do not lengthen
        // it.
        if (!tmrCheckTimeOut.isActive())
            tmrCheckTimeOut.start();
        return;
    }
    // The wake is a time on FPacerClock, not a delay: with now at 1200 and a wake at 1215 the
    // timer runs 15 ms. A negative wake sets no timer.
    const qint64 wake = FPacer->NextWake(now);
    if (wake >= 0)
        FPacerTimer.start(int(wake - now));
}

void NetsetSession::StopPacer()
{
    FPacerTimer.stop();
    // Round -1 announces the end, and must be sent before the reset because it needs the pacer's
    // retry count.
    if (FPacer)
        emit BatchRound(-1, FPacer->Retries());
    FPacer.reset();
    FPaced.clear();
}

// Checks the MAC as well as the state, because the list may have changed since the frame was
// queued and the index may now show another device. A frame queued without a row is not repeated.
bool NetsetSession::StillConfiguring(int id) const
{
    const PacedDevice &p = FPaced.at(id);
    if (p.Row < 0 || p.Row >= FDevices.Count())
        return false;
    const DeviceRecord &d = FDevices.Row(p.Row).Record;
    quint8 mac[6] = {};
    MacTextToBytes(d.MacAddr, mac);
    return d.State == csConfiguring && QByteArray(reinterpret_cast<const char *>(mac), 6) == p.Mac;
}

void NetsetSession::CheckTimeOutElapsed()
{
    // Devices still configuring get their frame again, each round with its own wait.
    if (FPacer && FPacer->NextRound([this](int id) { return StillConfiguring(id); })) {
        emit BatchRound(FPacer->Round(), FPacer->Retries());
        PumpPacer();
        return;
    }
    tmrCheckTimeOutTimer();
}

QString NetsetSession::RoundText(int round, int retries)
{
    // Round 0, the first sending, and -1, the end, both give an empty text.
    return round > 0 ? QString(untRes::sBatchRetry).arg(round).arg(retries) : QString();
}

bool NetsetSession::SendConfigUdp(const QByteArray &frame, const QString &card)
{
    // Only by the card the device was heard on, so a frame for a device on the cable never goes
    // onto the office network; a device of unknown card gets it on every card, as a search.
    QString error;
    return ReportSendError(FSender.SendToCard(frame, card, &error), error);
}

// Ends a batch, whether the last wait ran out or all rows were settled early. Rows still
// configuring become timeouts, and rows with an outcome keep it.
void NetsetSession::tmrCheckTimeOutTimer()
{
    tmrCheckTimeOut.stop();
    StopPacer();
    FDevices.BeginBulk();
    for (int i = 0; i < FDevices.Count(); ++i)
        if (FDevices.Row(i).Record.State == csConfiguring) {
            FDevices.SetRowState(i, csTimeout);
            NoteOutcome(i);
        }
    FDevices.EndBulk();
    FlushOutcomes();
    FConfigureBusy = false;
    emit ConfigureBusyChanged(false);
}

void NetsetSession::RecordHistory(QList<ConfigLogEntry> entries)
{
    // Entry ids are used below only once the store has accepted the entries; otherwise no outcome
    // is tracked for them.
    if (!FStore || entries.isEmpty() || !FStore->RecordConfigs(entries))
        return;
    // Entries without an outcome wait in FHistoryOf. A TCP write that has already succeeded but is
    // still being checked waits in FVerifyHistoryOf for the verdict; the rest are final as
    // recorded.
    for (const ConfigLogEntry &e : entries)
        if (e.State == StateText(csPending) || e.State == StateText(csConfiguring))
            FHistoryOf.insert(e.SysID, e.ID);
        else if (e.State == StateText(csSuccess) && FVerifier.Verifying(e.SysID))
            FVerifyHistoryOf.insert(e.SysID, e.ID);
}

// Queues the row's state as the outcome of its latest recorded write, once, since the entry leaves
// FHistoryOf afterwards. An invalid row is ignored, and a row still pending or configuring keeps
// its entry for later.
void NetsetSession::NoteOutcome(int row)
{
    if (row < 0 || row >= FDevices.Count())
        return;
    FVerifier.Answered(row);
    if (FHistoryOf.isEmpty())
        return;
    const DeviceRecord &r = FDevices.Row(row).Record;
    if (r.State == csPending || r.State == csConfiguring)
        return;
    const auto it = FHistoryOf.constFind(r.SysID);
    if (it == FHistoryOf.cend())
        return;
    FOutcomes.append({it.value(), StateText(r.State)});
    // A checked device gets a second outcome later under the same id, so the id moves on to the
    // other map. This must happen before the erase, which ends the iterator.
    if (FVerifier.Verifying(r.SysID))
        FVerifyHistoryOf.insert(r.SysID, it.value());
    FHistoryOf.erase(it);
}

void NetsetSession::VerifyDecided(int row)
{
    const DeviceRecord &r = FDevices.Row(row).Record;
    if (const auto it = FVerifyHistoryOf.constFind(r.SysID); it != FVerifyHistoryOf.cend()) {
        // Follows the outcome noted when the device replied: an entry stored as a success now
        // takes the state the check decided.
        FOutcomes.append({it.value(), StateText(r.State)});
        FVerifyHistoryOf.erase(it);
    }
    if (FReplyDepth == 0)
        FlushOutcomes();
}

void NetsetSession::FlushOutcomes()
{
    if (FOutcomes.isEmpty())
        return;
    if (FStore)
        FStore->SetConfigOutcomes(FOutcomes);
    // Cleared even without a store, so outcomes do not pile up.
    FOutcomes.clear();
}

void NetsetSession::tmrSingleTimeOutTimer()
{
    tmrSingleTimeOut.stop();
    // Over TCP the exchange has ended before this could fire; what still waits was broadcast.
    FDevices.BeginBulk();
    for (const PendingSingle &p : std::as_const(FPendingSingle)) {
        const int row = FDevices.LastRowWithKey(p.Key);
        // A row whose state has moved on since the write keeps it; only one still pending becomes
        // a timeout.
        if (row >= 0 && FDevices.Row(row).Record.State == csPending) {
            FDevices.SetRowState(row, csTimeout);
            NoteOutcome(row);
        }
    }
    FDevices.EndBulk();
    // Every wait ends here, so a reply that arrives after the timeout no longer changes its row.
    FPendingSingle.clear();
    FlushOutcomes();
}
