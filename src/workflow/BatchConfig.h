#pragma once

#include "link/Unt_NetType.h"

#include <QList>
#include <QSqlRecord>
#include <QStringList>

#include <functional>

class DeviceListModel;
class IPrompts;
class TcpLink;

// One row of the batch table as the run reads it; the ports stay text until the row is checked.
struct BatchRowValues
{
    bool IsSet = false;
    QString DevID;
    QString MacAddr;
    QString IPAddr;
    QString SubnetMask;
    QString Gateway;
    QString ServerIP;
    QString Port;
    QString ServerPort;
};

// False with the name of the first column the record lacks.
bool ReadBatchRow(const QSqlRecord &record, BatchRowValues *row, QString *missingColumn);

// The MAC text under a MAC binding; else the DevID text as stored, unless it does not read as a
// number other than 0.
QString BatchRowKey(const BatchRowValues &row, quint8 bindType);

// The frame that gives the device the row's six values, keeping the device's own name, MAC,
// IP mode, flags and baud index; nothing when a row value does not convert.
std::optional<QByteArray> BuildBatchCommand(const DeviceRecord &device, const BatchRowValues &row);

bool SameNetworkValues(const DeviceRecord &device, const BatchRowValues &row);

struct BatchOutcome
{
    int Matched = 0;       // rows bound to a listed device
    int SentOverUdp = 0;   // frames broadcast (their replies come after the run)
    QStringList BadRows;   // keys of rows whose values do not convert
    QStringList BadValues; // for each of them 'key：caption "text"' of the value that failed
    int Enabled = 0;       // rows marked IsSet
    QString Error;         // why the run could not start, if it could not
    bool Stopped = false;  // a send failed and the run ended there
    bool Cancelled = false;
};

// What a run works with: the list it binds rows to and the ways its frames go out.
struct BatchContext
{
    DeviceListModel &Devices;
    quint8 BindType = 0;
    bool OverTcp = false;
    IPrompts &Prompts; // progress of a run over TCP
    TcpLink &Tcp;
    // Broadcasts one device's frame, by the card that device was heard on; false when it could
    // not be sent (and that was reported).
    std::function<bool(const QByteArray &frame, const DeviceRecord &device)> SendUdp;
    // Handles a reply that came over TCP, as the listener's replies are handled.
    std::function<void(const QByteArray &reply, const QString &from)> HandleReply;
};

// One pass over the rows in the order given. Replies over TCP go to HandleReply at once, as they
// arrive.
BatchOutcome RunBatch(const BatchContext &context, const QList<QSqlRecord> &rows);
