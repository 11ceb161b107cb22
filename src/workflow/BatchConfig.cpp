/*
 * Turns table rows into device configuration frames in two stages. PlanBatch binds each enabled
 * row to a listed device by key, gives it a frame or a reason to skip it, and lets FindConflicts
 * collect address clashes; the list is not changed and nothing is sent. ExecuteBatch walks that
 * plan in order, finds each device's row again, sets its state and sends the stored frame by
 * broadcast, over one TCP connection after another, or through ParallelTcpBatch. A plan with an
 * error ends before any state changes. RunBatch joins the two stages.
 */
#include "workflow/BatchConfig.h"

#include "link/DeviceText.h"
#include "link/TcpLink.h"
#include "workflow/AddressConflicts.h"
#include "workflow/BatchColumns.h"
#include "workflow/BatchDeviceIndex.h"
#include "workflow/DeviceListModel.h"
#include "workflow/FormatCheck.h"
#include "workflow/ParallelTcpBatch.h"
#include "workflow/Prompts.h"
#include "workflow/untRes.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>
#include <QSqlField>

namespace {

// Used both to compare a row with its device and to build the frame, so an empty cell means 0 in
// both places.
bool ReadPort(const QString &text, int *port)
{
    // An empty cell reads as 0, as an integer field does.
    if (text.isEmpty()) {
        *port = 0;
        return true;
    }
    return PortTextToInt(text, port);
}

} // namespace

bool ReadBatchRow(const QSqlRecord &record, BatchRowValues *row, QString *missingColumn)
{
    return BatchColumns().Read(record, row, missingColumn);
}

// With bindType 0, a DevID of "12" is the key itself, while "", "0" or "abc" falls back to the MAC
// text.
QString BatchRowKey(const BatchRowValues &row, quint8 bindType)
{
    if (bindType != 0)
        return row.MacAddr;
    bool ok = false;
    const qlonglong id = row.DevID.toLongLong(&ok);
    return (ok && id != 0) ? row.DevID : row.MacAddr;
}

// Addresses are compared as text, ports as numbers, so an empty port cell equals a device port of
// 0. A port that does not convert makes the result false, which sends the row on to
// BuildBatchCommand to be refused there.
bool SameNetworkValues(const DeviceRecord &device, const BatchRowValues &row)
{
    int port = 0, serverPort = 0;
    return device.IPAddr == row.IPAddr && device.SubnetMask == row.SubnetMask &&
           device.Gateway == row.Gateway && device.ServerIP == row.ServerIP &&
           ReadPort(row.Port, &port) && ReadPort(row.ServerPort, &serverPort) &&
           device.Port == port && device.ServerPort == serverPort;
}

std::optional<QByteArray> BuildBatchCommand(const DeviceRecord &device, const BatchRowValues &row)
{
    ConfigCommandFields f;
    f.Name = device.DevName;
    // The length counts encoded bytes, not characters: a name of two Chinese characters is 4 bytes
    // in GBK.
    f.NameLen = int(DeviceText::Encode(device.DevName).size());
    f.IPMode = device.IPMode;
    f.Mac = device.MacAddr;
    f.IP = row.IPAddr;
    f.Mask = row.SubnetMask;
    f.Gateway = row.Gateway;
    f.ServerIP = row.ServerIP;
    // Bit 7 is cleared and the rest kept: 0x85 goes out as 0x05.
    f.Flags = device.Flags & 0x7F;
    f.BaudIndex = quint8(device.BaudIndex & 0xFF);
    if (!ReadPort(row.Port, &f.DevicePort) || !ReadPort(row.ServerPort, &f.ServerPort))
        return std::nullopt;
    return BuildConfigCommand(f);
}

QString BatchPlanItem::Label() const
{
    if (Row < 0)
        return Key;
    return AddressConflicts::DeviceLabel(Device.DevName, Device.DevID, Device.MacAddr);
}

// The pointers lead into Items, so they hold only while the plan lives and Items is not changed.
// In a plan from PlanBatch each of these items has a list row and a frame.
QList<const BatchPlanItem *> BatchPlan::Writes() const
{
    QList<const BatchPlanItem *> out;
    for (const BatchPlanItem &item : Items)
        if (item.Skip == BatchSkip::None)
            out << &item;
    return out;
}

// Counts unchanged and bad rows too, since they are bound to a device as well.
int BatchPlan::Matched() const
{
    int n = 0;
    for (const BatchPlanItem &item : Items)
        n += item.Row >= 0 ? 1 : 0;
    return n;
}

QString BatchSkipText(BatchSkip skip)
{
    switch (skip) {
    case BatchSkip::Disabled:
        return QCoreApplication::translate("BatchPlan", "未启用");
    case BatchSkip::NoDevice:
        return QCoreApplication::translate("BatchPlan", "列表中没有此设备");
    case BatchSkip::AlreadyDone:
        return QCoreApplication::translate("BatchPlan", "已成功");
    case BatchSkip::Unchanged:
        return QCoreApplication::translate("BatchPlan", "参数不变");
    case BatchSkip::BadValues:
        return QCoreApplication::translate("BatchPlan", "数据格式错误");
    case BatchSkip::None:
        break;
    }
    return QString();
}

namespace {

// Checks each written row's new address against the rows written before it and against the listed
// devices that keep their address.
void FindConflicts(const DeviceListModel &devices, BatchPlan &plan)
{
    const QList<const BatchPlanItem *> writes = plan.Writes();
    QHash<QString, const BatchPlanItem *> byNewIP;
    byNewIP.reserve(writes.size());
    // A device that gets a new address gives up its old one, so two devices swapping addresses
    // within one batch are no conflict. Devices skipped as unchanged are not marked and still hold
    // theirs.
    QList<bool> written(devices.Count(), false);
    for (const BatchPlanItem *item : writes)
        written[item->Row] = true;
    QHash<QString, QList<int>> listedByIP; // rows outside the plan, by the address they show
    for (int r = 0; r < devices.Count(); ++r)
        if (!written[r])
            listedByIP[devices.Row(r).IPText.trimmed()] << r;
    for (const BatchPlanItem *item : writes) {
        const QString ip = item->Values.IPAddr.trimmed();
        // The first row to claim an address stays in the hash: if A, B and C all get one address,
        // the pairs A-B and A-C are reported. Two rows for the same list row do not conflict.
        if (const BatchPlanItem *first = byNewIP.value(ip); first && first->Row != item->Row)
            plan.Conflicts << QCoreApplication::translate("BatchPlan",
                                                          "%1 与 %2 将被设置为同一 IP 地址 %3")
                                  .arg(first->Label(), item->Label(), ip);
        else if (!first)
            byNewIP.insert(ip, item);
        for (int r : listedByIP.value(ip)) {
            const DeviceRecord &other = devices.Row(r).Record;
            if (other.SysID == item->Device.SysID || other.MacAddr == item->Device.MacAddr)
                continue; // the device itself, listed twice
            plan.Conflicts << QCoreApplication::translate(
                                  "BatchPlan", "%1 将被设置为 IP 地址 %2，该地址已被设备 %3 使用")
                                  .arg(item->Label(), ip,
                                       AddressConflicts::DeviceLabel(devices.Row(r).Caption,
                                                                     other.DevID, other.MacAddr));
        }
    }
}

} // namespace

// The checks run in a fixed order, and the first that applies decides: disabled, no device,
// unchanged, bad values. A row that passes them all keeps BatchSkip::None and has its frame.
BatchPlan PlanBatch(const DeviceListModel &devices, quint8 bindType, const BatchRows &rows)
{
    BatchPlan plan;
    if (!rows.MissingColumn.isEmpty()) {
        plan.Error = untRes::sBatchMissingField.arg(rows.MissingColumn);
        return plan;
    }
    BatchDeviceIndex index(devices, bindType);
    QSet<QString> doneKeys;
    bool doneKeysKnown = false;
    plan.Items.reserve(rows.Rows.size());
    for (const BatchRowValues &values : rows.Rows) {
        // Filled in place: an item is large, and moving one in costs as much as filling it.
        BatchPlanItem &item = plan.Items.emplaceBack();
        item.Values = values;
        item.Key = BatchRowKey(item.Values, bindType);
        if (!item.Values.IsSet) {
            item.Skip = BatchSkip::Disabled;
        } else {
            // Numbers the enabled rows from 1, with or without a device: rows that are off, on, on
            // get steps 0, 1, 2.
            item.Step = ++plan.EnabledCount;
            item.Row = index.Find(item.Key);
            if (item.Row < 0) {
                // Why there is none: only then are the devices that succeeded looked at.
                if (!doneKeysKnown) {
                    // Collected at most once per plan, so that many unmatched rows do not each
                    // walk the list.
                    for (int i = 0; i < devices.Count(); ++i)
                        if (devices.Row(i).Record.State == csSuccess)
                            doneKeys.insert(DeviceKey(devices.Row(i).Record, bindType));
                    doneKeysKnown = true;
                }
                item.Skip =
                    doneKeys.contains(item.Key) ? BatchSkip::AlreadyDone : BatchSkip::NoDevice;
            } else {
                // A copy, so the plan keeps the values from before the write even when the list
                // changes later.
                item.Device = devices.Row(item.Row).Record;
                if (SameNetworkValues(item.Device, item.Values)) {
                    item.Skip = BatchSkip::Unchanged;
                } else if (const std::optional<QByteArray> frame =
                               BuildBatchCommand(item.Device, item.Values)) {
                    item.Frame = *frame;
                } else {
                    item.Skip = BatchSkip::BadValues;
                }
            }
        }
    }
    // Runs after the loop because it needs the full set of written devices and holds pointers into
    // plan.Items, which must not grow meanwhile.
    FindConflicts(devices, plan);
    return plan;
}

BatchPlan PlanBatch(const DeviceListModel &devices, quint8 bindType, const QList<QSqlRecord> &rows)
{
    return PlanBatch(devices, bindType, BatchRowsOf(rows));
}

namespace {

// The field of a row that does not convert, with its caption and text.
QString BadValueText(const BatchRowValues &row)
{
    using V = FormatCheck::Value;
    const QStringList caption = untRes::sAsColumns;
    // The order here decides which value is named when several are bad: the IP address first, the
    // server port last. Empty ports pass, as they do in ReadPort.
    return FormatCheck::FirstBadValue({
        {caption.value(5), row.IPAddr, V::Address},
        {caption.value(7), row.SubnetMask, V::Address},
        {caption.value(8), row.Gateway, V::Address},
        {caption.value(9), row.ServerIP, V::Address},
        {caption.value(6), row.Port, V::PortOrEmpty},
        {caption.value(10), row.ServerPort, V::PortOrEmpty},
    });
}

// The row the item was planned for, found again by its key should the list have been sorted
// since.
int RowOf(const DeviceListModel &devices, const BatchPlanItem &item)
{
    // The planned row number counts only while the same SysID is still there. If a device planned
    // in row 3 has moved to row 7, row 3 shows another SysID and the device is looked up by key.
    if (item.Row >= 0 && item.Row < devices.Count() &&
        devices.Row(item.Row).Record.SysID == item.Device.SysID)
        return item.Row;
    return devices.LastRowWithKey(item.Device.SysID);
}

} // namespace

BatchOutcome ExecuteBatch(const BatchContext &context, const BatchPlan &plan,
                          QList<BatchSent> *sent)
{
    BatchOutcome out;
    out.Error = plan.Error;
    if (!plan.Error.isEmpty())
        return out;
    DeviceListModel &devices = context.Devices;
    // Taken from the plan before anything is sent, so a stopped or cancelled run reports the full
    // counts too.
    out.Matched = plan.Matched();
    out.Enabled = plan.EnabledCount;

    // Sends one planned frame; false ends the run.
    auto send = [&](const BatchPlanItem &item, int row) {
        if (!context.OverTcp) {
            // No reply is awaited here, so the run moves on while the device is still marked as
            // being configured.
            devices.SetRowState(row, csConfiguring);
            // A failing send has been reported; the rows after it are left alone.
            if (!context.SendUdp(item.Frame, item.Device)) {
                out.Stopped = true;
                return false;
            }
            ++out.SentOverUdp;
            if (sent)
                sent->append({item, false, QDateTime::currentDateTime()});
            return true;
        }
        // Asked before the state is set, so cancelling leaves this device's row as it was.
        if (!context.Prompts.ShowProgress(
                item.Step, plan.EnabledCount,
                QStringLiteral("%1 (%2)").arg(item.Device.IPAddr, item.Key))) {
            out.Cancelled = true;
            return false;
        }
        devices.SetRowState(row, csConfiguring);
        TcpLink &tcp = context.Tcp;
        // The configuration reply on this connection is this device's, whoever else in the
        // list has the same address; anything else is handled as a listener's reply.
        auto onReply = [&](const QByteArray &reply, const QString &from) {
            if (FrameCommandOf(reply) != cmdConfigReply) {
                context.HandleReply(reply, from);
                return;
            }
            devices.SetRowState(row, DecodeConfigReply(reply).Result == 0 ? csSuccess : csFailed);
        };
        const bool opened = tcp.OpenTcpLink(item.Device.IPAddr, false, item.Device.Port);
        if (opened && sent)
            sent->append({item, true, QDateTime::currentDateTime()});
        // Each step runs only if the one before it succeeded. The reply handler refers to local
        // variables, so it may be used only during this call.
        const bool ok = opened && tcp.SendTcpFrame(item.Frame) && tcp.PollTcpReply(onReply);
        // An answer that was no configuration reply leaves the device as unanswered as none.
        if (!ok || devices.Row(row).Record.State == csConfiguring)
            devices.SetRowState(row, csCommFailed);
        // Over TCP a device that fails does not end the run; only cancelling does.
        return true;
    };

    // Several devices at once over TCP; done with them before the run returns.
    std::optional<ParallelTcpBatch> parallel;
    // The total handed over counts the written rows, while the progress of the one-by-one run
    // counts all enabled rows.
    if (context.OverTcp && context.TcpParallel > 1)
        parallel.emplace(context, int(plan.Writes().size()), sent);

    for (const BatchPlanItem &item : plan.Items) {
        // Disabled rows and rows without a device end here and change nothing in the list.
        if (item.Row < 0)
            continue;
        const int row = RowOf(devices, item);
        // The device has left the list since the plan was made.
        if (row < 0)
            continue;
        switch (item.Skip) {
        case BatchSkip::Unchanged:
            devices.SetRowState(row, csUnchanged);
            break;
        case BatchSkip::BadValues:
            // A row that does not convert fails its own device and nothing else.
            devices.SetRowState(row, csFailed);
            out.BadRows << item.Key;
            out.BadValues << item.Key + QStringLiteral("：") + BadValueText(item.Values);
            break;
        case BatchSkip::None:
            if (parallel) {
                // A refused start is taken as a cancelled run, and the remaining items are not
                // looked at.
                if (!parallel->Start(item, row)) {
                    out.Cancelled = true;
                    return out;
                }
            } else if (!send(item, row)) {
                return out;
            }
            break;
        // In a plan from PlanBatch the other reasons come with Row -1 and were passed over above.
        default:
            break;
        }
    }
    return out;
}

// The plan is dropped after the run and its Conflicts do not hold the run back; a caller that
// wants to show them calls PlanBatch and ExecuteBatch itself.
BatchOutcome RunBatch(const BatchContext &context, const BatchRows &rows)
{
    return ExecuteBatch(context, PlanBatch(context.Devices, context.BindType, rows));
}

BatchOutcome RunBatch(const BatchContext &context, const QList<QSqlRecord> &rows)
{
    return ExecuteBatch(context, PlanBatch(context.Devices, context.BindType, rows));
}
