#pragma once

#include "SimDevice.h"
#include "Simulator.h"

#include <QByteArray>
#include <QHash>

#include <utility>
#include <vector>

// One datagram to send: which bytes, from which device address, to whom.
struct Outgoing
{
    const QByteArray *Data;
    quint32 From;
    quint32 To;
    quint16 ToPort;
};

// What the simulated devices answer, without sockets: which devices a search reaches, which a
// configuration command changes, the replies, and the addresses they come from.
class SimAnswers
{
public:
    SimAnswers(std::vector<SimDevice> devices, const SimOptions &options);

    // Checks every device's address and builds the indexes; false with the reason.
    bool Prepare(QString *error);

    // A search from `from` sent to `to` (a device's own address reaches that device only).
    void Search(quint32 from, quint32 to, std::vector<Outgoing> *out);
    // A configuration command over UDP; replies holds the frames out points to.
    void Config(const QByteArray &command, quint32 from, std::vector<QByteArray> *replies,
                std::vector<Outgoing> *out);
    // What device i answers to one request over TCP; empty for none.
    QByteArray TcpReply(int i, const QByteArray &frame);

    bool DumpState(const QString &fileName, QString *error) const;

    // The devices that took a configuration since the last call, in order.
    std::vector<int> TakeConfigured() { return std::exchange(FConfigured, {}); }

    const std::vector<SimDevice> &Devices() const { return FDevices; }
    qint64 Searches() const { return FSearches; }
    qint64 Configs() const { return FConfigs; }

private:
    void Apply(int i, const QByteArray &command);

    std::vector<SimDevice> FDevices;
    SimOptions FOptions;
    std::vector<quint32> FSendFrom;
    std::vector<std::vector<QByteArray>> FFrames; // prebuilt, so a burst is nothing but sends
    QHash<QByteArray, std::vector<int>> FByMac;
    QHash<quint32, int> FByAddress;
    std::vector<int> FConfigured;
    qint64 FSearches = 0, FConfigs = 0;
};
