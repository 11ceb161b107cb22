#pragma once

#include "link/Unt_NetType.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>
#include <vector>

// One simulated field device: what it reports about itself and how it behaves.
struct SimDevice
{
    enum class Search
    {
        Report,
        Announce,
        Both,
        None
    };
    enum class Tcp
    {
        Answer,
        Silent,
        Close,
        Split
    };
    // What a configuration does to it: takes the values, answers but keeps its old ones, or takes
    // them and then answers no search any more.
    enum class AfterConfig
    {
        Apply,
        Keep,
        Silent
    };
    // Where its TCP service is after a configuration: at the new address and port, or still
    // where it started.
    enum class TcpListen
    {
        New,
        Old
    };

    DeviceRecord Record;  // SysID, State and Printed unused
    QByteArray NameBytes; // raw name bytes, at most 16 (the announce field is one byte wider)
    quint8 IPMode = 0;

    Search SearchReply = Search::Report;
    int ShortReport = 0; // 0: the whole report; K: only its first K bytes
    quint8 ConfigResult = 0;
    bool ConfigReply = true;
    bool ReplyFromNew = false;
    Tcp TcpMode = Tcp::Answer;
    int TcpSplitAt = 100;
    std::optional<QByteArray> ConfigKey; // unset: the key rule of the record
    AfterConfig After = AfterConfig::Apply;
    TcpListen Listen = TcpListen::New;
    bool Silenced = false; // a configuration has made it stop answering searches

    quint32 OriginalIP = 0; // the address it was started on; its TCP listener stays there
    int ConfigsApplied = 0;

    quint32 CurrentIP() const;
    QByteArray KeyField() const;

    // Frames it answers a SearchRequest with, in sending order.
    std::vector<QByteArray> SearchFrames() const;
    QByteArray ConfigReplyFrame() const;

    // Takes a ConfigCommand addressed to its MAC; false (and nothing changed) otherwise.
    bool ApplyConfig(const QByteArray &command);

    QJsonObject StateJson() const;
};

struct DeviceDefaults
{
    quint32 IPBase = 0;
    quint32 IDBase = 1001;
    int Port = 502;
    QString Mask = QStringLiteral("255.255.0.0");
    QString Gateway;
    QString ServerIP;
};

// Device `index` (0-based) as --count makes it: consecutive addresses and IDs, MAC
// 02-00-00 + index + 1, name DEV%04d (index + 1).
SimDevice GeneratedDevice(int index, const DeviceDefaults &defaults);

// A JSON file: an array of device objects, or an object holding one under "devices". Missing
// keys take the generated device's value for that position; unknown keys are errors, so a typo
// in a fixture cannot pass silently.
std::optional<std::vector<SimDevice>> LoadDevices(const QString &path,
                                                  const DeviceDefaults &defaults, QString *error);

quint32 IPv4FromText(const QString &text, bool *ok);
QString IPv4Text(quint32 address);
