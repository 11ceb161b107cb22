#include "workflow/BatchConfig.h"

#include "link/DeviceText.h"
#include "link/TcpLink.h"
#include "workflow/BatchDeviceIndex.h"
#include "workflow/DeviceListModel.h"
#include "workflow/FormatCheck.h"
#include "workflow/Prompts.h"
#include "workflow/untRes.h"

#include <QSqlField>

namespace {

QString Text(const QSqlRecord &record, const QString &name)
{
    const QVariant v = record.value(name);
    return v.isNull() ? QString() : v.toString();
}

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
    static const char *const columns[] = {"IsSet",    "DevID",      "MacAddr",
                                          "IPAddr",   "SubnetMask", "Gateway",
                                          "ServerIP", "Port",       "ServerPort"};
    for (const char *c : columns)
        if (record.indexOf(QLatin1String(c)) < 0) {
            *missingColumn = QLatin1String(c);
            return false;
        }
    const QVariant isSet = record.value(QStringLiteral("IsSet"));
    row->IsSet = !isSet.isNull() && isSet.toBool();
    row->DevID = Text(record, QStringLiteral("DevID"));
    row->MacAddr = Text(record, QStringLiteral("MacAddr"));
    row->IPAddr = Text(record, QStringLiteral("IPAddr"));
    row->SubnetMask = Text(record, QStringLiteral("SubnetMask"));
    row->Gateway = Text(record, QStringLiteral("Gateway"));
    row->ServerIP = Text(record, QStringLiteral("ServerIP"));
    row->Port = Text(record, QStringLiteral("Port"));
    row->ServerPort = Text(record, QStringLiteral("ServerPort"));
    return true;
}

QString BatchRowKey(const BatchRowValues &row, quint8 bindType)
{
    if (bindType != 0)
        return row.MacAddr;
    bool ok = false;
    const qlonglong id = row.DevID.toLongLong(&ok);
    return (ok && id != 0) ? row.DevID : row.MacAddr;
}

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
    f.NameLen = int(DeviceText::Encode(device.DevName).size());
    f.IPMode = device.IPMode;
    f.Mac = device.MacAddr;
    f.IP = row.IPAddr;
    f.Mask = row.SubnetMask;
    f.Gateway = row.Gateway;
    f.ServerIP = row.ServerIP;
    f.Flags = device.Flags & 0x7F;
    f.BaudIndex = quint8(device.BaudIndex & 0xFF);
    if (!ReadPort(row.Port, &f.DevicePort) || !ReadPort(row.ServerPort, &f.ServerPort))
        return std::nullopt;
    return BuildConfigCommand(f);
}

BatchOutcome RunBatch(const BatchContext &context, const QList<QSqlRecord> &rows)
{
    BatchOutcome out;
    DeviceListModel &devices = context.Devices;
    const quint8 bindType = context.BindType;
    const bool overTcp = context.OverTcp;

    // Over TCP each device may take seconds: count the work first so progress can say n of m.
    QList<BatchRowValues> enabled;
    for (const QSqlRecord &record : rows) {
        BatchRowValues row;
        QString missing;
        if (!ReadBatchRow(record, &row, &missing)) {
            out.Error = untRes::sBatchMissingField.arg(missing);
            return out;
        }
        if (row.IsSet)
            enabled << row;
    }

    out.Enabled = int(enabled.size());
    BatchDeviceIndex index(devices, bindType);
    int step = 0;
    for (const BatchRowValues &row : enabled) {
        ++step;
        const QString key = BatchRowKey(row, bindType);
        const int match = index.Find(key);
        if (match < 0)
            continue;
        ++out.Matched;
        const DeviceRecord device = devices.Row(match).Record;
        if (SameNetworkValues(device, row)) {
            devices.SetRowState(match, csUnchanged);
            continue;
        }
        // A row that does not convert fails its own device and nothing else.
        const std::optional<QByteArray> frame = BuildBatchCommand(device, row);
        if (!frame) {
            devices.SetRowState(match, csFailed);
            out.BadRows << key;
            using V = FormatCheck::Value;
            const QStringList caption = untRes::sAsColumns;
            out.BadValues << key + QStringLiteral("：") +
                                 FormatCheck::FirstBadValue({
                                     {caption.value(5), row.IPAddr, V::Address},
                                     {caption.value(7), row.SubnetMask, V::Address},
                                     {caption.value(8), row.Gateway, V::Address},
                                     {caption.value(9), row.ServerIP, V::Address},
                                     {caption.value(6), row.Port, V::PortOrEmpty},
                                     {caption.value(10), row.ServerPort, V::PortOrEmpty},
                                 });
            continue;
        }
        if (!overTcp) {
            devices.SetRowState(match, csConfiguring);
            // A failing send has been reported; the rows after it are left alone.
            if (!context.SendUdp(*frame, device)) {
                out.Stopped = true;
                return out;
            }
            ++out.SentOverUdp;
            continue;
        }
        if (!context.Prompts.ShowProgress(step, int(enabled.size()),
                                          QStringLiteral("%1 (%2)").arg(device.IPAddr, key))) {
            out.Cancelled = true;
            return out;
        }
        devices.SetRowState(match, csConfiguring);
        TcpLink &tcp = context.Tcp;
        // The configuration reply on this connection is this device's, whoever else in the
        // list has the same address; anything else is handled as a listener's reply.
        auto onReply = [&](const QByteArray &reply, const QString &from) {
            if (FrameCommandOf(reply) != cmdConfigReply) {
                context.HandleReply(reply, from);
                return;
            }
            devices.SetRowState(match, DecodeConfigReply(reply).Result == 0 ? csSuccess : csFailed);
        };
        const bool ok = tcp.OpenTcpLink(device.IPAddr, false, device.Port) &&
                        tcp.SendTcpFrame(*frame) && tcp.PollTcpReply(onReply);
        // An answer that was no configuration reply leaves the device as unanswered as none.
        if (!ok || devices.Row(match).Record.State == csConfiguring)
            devices.SetRowState(match, csCommFailed);
    }
    return out;
}
