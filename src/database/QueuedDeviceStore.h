#pragma once

#include "database/DatabaseWorker.h"
#include "workflow/DeviceStore.h"

#include <QElapsedTimer>
#include <QHash>
#include <QMutex>
#include <QObject>
#include <QSemaphore>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

// The store of the window and netset-cli: every database write a reply or a print causes runs
// on a database thread with its own connection, so the caller's thread never waits on the
// database. The enrolments of one receive slice form one write (one transaction); slices that
// arrive while the database thread is still busy join the write that waits for it, so a burst
// costs as many transactions as the database thread can take, not one per slice. A write that
// cannot be done now (busy, unreachable, read-only) is kept and tried again until it is done;
// the problem is told once ("数据库忙或无法连接：…") until writes go through again.
//
// Other writes queue the same way: Queue([entries](TDM &dm, QString *error) {
// return ConfigHistory(dm.Database()).Record(entries, error); }) runs after the writes queued
// before it, in one transaction of its own.
class QueuedDeviceStore : public QObject, public IDeviceStore
{
    Q_OBJECT
public:
    explicit QueuedDeviceStore(const DatabaseSettings &settings, QObject *parent = nullptr);
    // Gives what is still waiting one last attempt (bounded), then stops the thread.
    ~QueuedDeviceStore() override;

    const DatabaseSettings &Settings() const { return FSettings; }

    // Called on the owner's thread, once per outage.
    void SetProblemHandler(std::function<void(const QString &text)> handler)
    {
        FOnProblem = std::move(handler);
    }

    void BeginReports() override;
    void EndReports() override;
    bool EnrolDevice(const DeviceRecord &record, quint8 bindType) override;
    // Read on the database thread after the writes queued before it; false when it fails or
    // no answer comes for ReadTimeoutMs() while the writes ahead of it make no progress.
    bool OpenAutoSetList(QList<QSqlRecord> *rows) override;
    bool OpenBatchRows(BatchRows *rows) override;

    // The change history, queued like enrolment: the entries of one call are one transaction.
    // An entry's ID is a number of this store's, valid for SetConfigOutcomes: the row's own ID
    // is known only once the database thread has written it.
    bool RecordConfigs(QList<ConfigLogEntry> &entries) override;
    bool SetConfigOutcomes(const QList<ConfigOutcome> &outcomes) override;

    // Runs write on the database thread after everything queued before it (held as
    // DatabaseWorker::Add says).
    void Queue(const DatabaseWrite &write, int holdMs = 0);
    // The labels of one job, in one transaction with those of the jobs after it that come
    // before the database thread begins to write them.
    void AddPrintRecords(const QList<DeviceRecord> &records, bool reprint);

    // Writes queued and not yet done.
    int Outstanding() const { return FOutstanding; }
    // Runs the owner's event loop until every queued write is done or ms passed.
    bool WaitWritten(int ms);

    // How long a write may take before the database counts as busy or unreachable.
    static constexpr int kStuckMs = 2000;
    // How long a read waits without an answer and without progress of the writes before it.
    int ReadTimeoutMs() const { return FReadTimeoutMs; }
    void SetReadTimeoutMs(int ms) { FReadTimeoutMs = std::max(1, ms); }

private:
    // Enrolments not yet taken up by the database thread, shared with it.
    struct EnrolBatch
    {
        std::mutex Lock;
        QList<QList<TEnrolment>> Slices; // joined as they come, made one list on the thread
        bool Started = false;            // the database thread has taken the devices
    };
    void QueueEnrolments(QList<TEnrolment> devices);
    void Report(const QString &reason);
    // Runs open on the database thread after the writes queued before it; its rows into rows.
    template <typename Rows, typename Open> bool ReadOnThread(Rows *rows, Open open);
    bool WaitForRead(QSemaphore &done);
    void Written(int count);
    void Watch();

    DatabaseSettings FSettings;
    QThread FThread;
    DatabaseWorker *FWorker = nullptr;
    int FDepth = 0;
    QList<TEnrolment> FGathered;
    std::shared_ptr<EnrolBatch> FOpenBatch; // the last write queued, while it is an enrolment
    int FOutstanding = 0;
    bool FReported = false;
    QElapsedTimer FProgress; // since the last sign of progress or the first write queued
    // Counted up by the database thread inside a long write: a large enrolment on a remote
    // server takes seconds and is not stuck while its devices go in.
    std::shared_ptr<std::atomic<quint64>> FBeat = std::make_shared<std::atomic<quint64>>(0);
    quint64 FSeenBeat = 0;
    int FReadTimeoutMs = 10000;
    QTimer FWatch;
    std::function<void(const QString &)> FOnProblem;
    qint64 FLastHistoryID = 0;
    // Our entry IDs to the rows' IDs; used on the database thread only.
    std::shared_ptr<QHash<qint64, qint64>> FHistoryRows = std::make_shared<QHash<qint64, qint64>>();

    // Print log records queued and not yet taken by the database thread.
    struct PrintLogWrite
    {
        QMutex Lock;
        QList<DeviceRecord> Records;
        bool Reprint = false;
        bool Taken = false;
    };
    std::weak_ptr<PrintLogWrite> FOpenPrintLog;
};
