/*
 * Works out what the simulated devices answer to searches and configuration commands, over UDP and
 * TCP, and leaves the sending to the caller. Prepare checks the devices and builds the lookup
 * tables, so it has to succeed before the others are called, and only once, as a second call would
 * add the same devices to FByMac again. UDP answers are Outgoing entries that point at frames
 * rather than hold them. An applied configuration also renews the device's cached frames, which
 * later searches use.
 */
#include "SimAnswers.h"

#include "NetSafety.h"
#include "SimSockets.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QSet>

SimAnswers::SimAnswers(std::vector<SimDevice> devices, const SimOptions &options)
    : FDevices(std::move(devices)), FOptions(options)
{
}

bool SimAnswers::Prepare(QString *error)
{
    const size_t n = FDevices.size();
    QSet<quint32> checked;
    for (size_t i = 0; i < n; ++i) {
        SimDevice &d = FDevices[i];
        d.OriginalIP = d.CurrentIP();
        if (!FOptions.NetnsMode && !NetSafety::IsLoopbackUnicast(d.OriginalIP)) {
            *error = QStringLiteral("device %1: %2 is not a loopback address (only --netns-mode "
                                    "allows other addresses)")
                         .arg(i)
                         .arg(d.Record.IPAddr);
            return false;
        }
        if (!checked.contains(d.OriginalIP)) {
            if (!IsLocalAddress(d.OriginalIP)) {
                *error =
                    QStringLiteral("device %1: %2 is not a local address here (in a namespace, "
                                   "add it with: ip route add local ADDR/PREFIX dev lo)")
                        .arg(i)
                        .arg(d.Record.IPAddr);
                return false;
            }
            checked.insert(d.OriginalIP);
        }
        quint8 mac[6];
        MacTextToBytes(d.Record.MacAddr, mac);
        // A list, because several devices may carry the same MAC and one command then reaches them
        // all.
        FByMac[QByteArray(reinterpret_cast<const char *>(mac), 6)].push_back(int(i));
        FByAddress.insert(d.OriginalIP, int(i));
    }
    FSendFrom.resize(n);
    FFrames.resize(n);
    for (size_t i = 0; i < n; ++i) {
        FSendFrom[i] = FDevices[i].OriginalIP;
        FFrames[i] = FDevices[i].SearchFrames();
    }
    return true;
}

void SimAnswers::Search(quint32 from, quint32 to, std::vector<Outgoing> *out)
{
    ++FSearches;
    auto add = [&](int i) {
        // The entry points into FFrames, so it must be sent before a configuration rebuilds that
        // device's frames.
        for (const QByteArray &frame : FFrames[i])
            out->push_back({&frame, FSendFrom[i], from, FOptions.ReplyPort});
    };
    // A search sent to one device's own address reaches that device only.
    if (auto it = FByAddress.constFind(to); it != FByAddress.constEnd())
        add(it.value());
    else {
        out->reserve(FDevices.size());
        for (size_t i = 0; i < FDevices.size(); ++i)
            add(int(i));
    }
}

void SimAnswers::Config(const QByteArray &command, quint32 from, std::vector<QByteArray> *replies,
                        std::vector<Outgoing> *out)
{
    if (command.size() < kConfigCommandSize)
        return;
    // Bytes 50 to 55 of the command hold the MAC it is meant for, in the six-byte form Prepare
    // used as the key.
    const auto it = FByMac.constFind(command.mid(50, 6));
    if (it == FByMac.constEnd())
        return;
    // The entries in out point at elements of replies. Reserving first keeps push_back from moving
    // them, which is sure only if replies is empty on entry; the caller must keep replies alive
    // until the frames are sent.
    replies->reserve(it->size());
    for (int i : *it) {
        // Read before Apply, which may change it: a device without ReplyFromNew confirms from the
        // address it had when the command came.
        const quint32 oldFrom = FSendFrom[i];
        Apply(i, command);
        if (!FDevices[i].ConfigReply)
            continue;
        replies->push_back(FDevices[i].ConfigReplyFrame());
        out->push_back({&replies->back(), FDevices[i].ReplyFromNew ? FSendFrom[i] : oldFrom, from,
                        FOptions.ReplyPort});
    }
}

void SimAnswers::Apply(int i, const QByteArray &command)
{
    SimDevice &device = FDevices[i];
    if (!device.ApplyConfig(command))
        return;
    ++FConfigs;
    FConfigured.push_back(i);
    FFrames[i] = device.SearchFrames();
    // The new address is used once it exists here; otherwise the device keeps answering from
    // the old one, as it could not send at all from a foreign address.
    const quint32 ip = device.CurrentIP();
    if (ip != FSendFrom[i] && (FOptions.NetnsMode || NetSafety::IsLoopbackUnicast(ip)) &&
        IsLocalAddress(ip)) {
        // The table and the sending address change together, so a search sent to the new address
        // finds this device and one sent to the old address no longer singles it out.
        FByAddress.remove(FSendFrom[i]);
        FSendFrom[i] = ip;
        FByAddress.insert(ip, i);
    } else if (ip != FSendFrom[i]) {
        Log(QStringLiteral("device %1: new address %2 is not local; still answering from %3")
                .arg(i)
                .arg(device.Record.IPAddr, IPv4Text(FSendFrom[i])));
    }
    if (FOptions.Verbose)
        Log(QStringLiteral("applied config to device %1 (%2)").arg(i).arg(device.Record.MacAddr));
}

QByteArray SimAnswers::TcpReply(int i, const QByteArray &frame)
{
    SimDevice &device = FDevices[size_t(i)];
    QByteArray reply;
    if (FrameCommandOf(frame) == cmdSearchRequest) {
        ++FSearches;
        for (const QByteArray &f : FFrames[size_t(i)])
            reply += f;
    } else {
        // Apply returns nothing, so the counter tells whether the command was taken; a refused one
        // gets an empty reply.
        const int before = device.ConfigsApplied;
        Apply(i, frame);
        if (device.ConfigsApplied != before && device.ConfigReply)
            reply = device.ConfigReplyFrame();
    }
    return reply;
}

bool SimAnswers::DumpState(const QString &fileName, QString *error) const
{
    QJsonArray list;
    for (const SimDevice &d : FDevices)
        list.append(d.StateJson());
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // dump leaves an earlier one intact.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(QJsonDocument(QJsonObject{{"devices", list}}).toJson()) < 0 || !file.commit()) {
        *error = QStringLiteral("cannot write %1: %2").arg(fileName, file.errorString());
        return false;
    }
    return true;
}
