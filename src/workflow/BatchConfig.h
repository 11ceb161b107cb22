#pragma once

#include "link/Unt_NetType.h"
#include "workflow/BatchRows.h"

#include <QDateTime>
#include <QList>
#include <QSqlRecord>
#include <QStringList>

#include <functional>
#include <memory>

class DeviceListModel;
class IPrompts;
class ITcpClient;
class TcpLink;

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
    // Over TCP: devices configured at once, each on a connection of its own made by
    // NewTcpClient (called on a worker thread; a QtTcpClient when empty); 1 uses Tcp alone.
    int TcpParallel = 1;
    std::function<std::unique_ptr<ITcpClient>()> NewTcpClient = {};
};

// Why a batch row writes nothing.
enum class BatchSkip
{
    None,        // written
    Disabled,    // IsSet is off
    NoDevice,    // no listed device has the row's key
    AlreadyDone, // the device with the key is 成功 already
    Unchanged,   // the device already has the row's values
    BadValues,   // a value does not convert
};

// One row of a plan: the device it binds to as listed when planned, and the frame it sends.
struct BatchPlanItem
{
    QString Key;
    BatchRowValues Values;
    BatchSkip Skip = BatchSkip::None;
    int Row = -1;        // the list row; -1 without a device
    DeviceRecord Device; // as listed: the values before
    QByteArray Frame;    // only for a written row
    int Step = 0;        // n of the enabled rows, for progress
    QString Label() const;
};

// What a run will do, computed before any frame leaves; the run carries out exactly this.
struct BatchPlan
{
    QList<BatchPlanItem> Items; // every row, in the table's order
    int EnabledCount = 0;
    QString Error; // the table cannot be read: nothing is planned
    // Two written rows giving one address, or a written row giving an address that a listed
    // device outside the plan shows.
    QStringList Conflicts;

    QList<const BatchPlanItem *> Writes() const;
    int Matched() const;
};

// The frames sent by a run, in order, with the row each was planned for.
struct BatchSent
{
    BatchPlanItem Item;
    bool OverTcp = false;
    QDateTime Time; // when it went out
};

// The plan of a run over the rows in the order given, against the list as it is now.
BatchPlan PlanBatch(const DeviceListModel &devices, quint8 bindType, const BatchRows &rows);
// The same over records, read as BatchRowsOf reads them.
BatchPlan PlanBatch(const DeviceListModel &devices, quint8 bindType, const QList<QSqlRecord> &rows);
// "不变", "未启用", ...: why a row is skipped, for the preview.
QString BatchSkipText(BatchSkip skip);

// Carries out the plan: marks unchanged and bad rows, then sends the written rows' frames.
// Replies over TCP go to HandleReply at once, as they arrive. sent, when given, receives every
// frame that went out.
BatchOutcome ExecuteBatch(const BatchContext &context, const BatchPlan &plan,
                          QList<BatchSent> *sent = nullptr);

// One pass over the rows in the order given: the plan, carried out at once.
BatchOutcome RunBatch(const BatchContext &context, const BatchRows &rows);
BatchOutcome RunBatch(const BatchContext &context, const QList<QSqlRecord> &rows);
