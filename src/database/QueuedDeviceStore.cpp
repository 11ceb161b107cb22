#include "database/QueuedDeviceStore.h"

#include "database/ConfigHistory.h"
#include "database/DbSchema.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QSemaphore>
#include <QSqlError>

#include <algorithm>
#include <memory>

namespace {
// How long an enrolment write waits for the slices after it: a burst's replies come in slices
// a few milliseconds apart, and a commit costs more than the writes of a slice.
constexpr int kEnrolHoldMs = 25;
constexpr int kExitDrainMs = 5000;
} // namespace

QueuedDeviceStore::QueuedDeviceStore(const DatabaseSettings &settings, QObject *parent)
    : QObject(parent), FSettings(settings), FWorker(new DatabaseWorker(settings))
{
    FThread.setObjectName(QStringLiteral("netset-db"));
    FWorker->moveToThread(&FThread);
    connect(&FThread, &QThread::finished, FWorker, &QObject::deleteLater);
    connect(FWorker, &DatabaseWorker::Written, this, &QueuedDeviceStore::Written);
    connect(FWorker, &DatabaseWorker::Problem, this, &QueuedDeviceStore::Report);
    FWatch.setInterval(250);
    connect(&FWatch, &QTimer::timeout, this, &QueuedDeviceStore::Watch);
    FThread.start();
}

QueuedDeviceStore::~QueuedDeviceStore()
{
    if (FOutstanding > 0) {
        // One last attempt at what waits; a database still away at exit keeps it from us.
        QSemaphore done;
        QMetaObject::invokeMethod(FWorker, [this, &done] {
            FWorker->DrainNow();
            done.release();
        });
        done.tryAcquire(1, kExitDrainMs);
    }
    FThread.quit();
    if (!FThread.wait(kExitDrainMs)) {
        // A call still stuck in the database: leave the thread rather than hang the exit.
        FThread.terminate();
        FThread.wait();
    }
}

void QueuedDeviceStore::BeginReports()
{
    ++FDepth;
}

void QueuedDeviceStore::EndReports()
{
    if (FDepth == 0 || --FDepth > 0 || FGathered.isEmpty())
        return;
    const qsizetype gathered = FGathered.size();
    QueueEnrolments(std::exchange(FGathered, {}));
    // The next slice is likely as large: no growing record by record.
    FGathered.reserve(gathered);
}

void QueuedDeviceStore::QueueEnrolments(QList<TEnrolment> devices)
{
    if (FOpenBatch) {
        // Joins the enrolment write still waiting for the database thread: it is the last write
        // queued, so the order of writes stays as it was.
        std::lock_guard<std::mutex> lock(FOpenBatch->Lock);
        if (!FOpenBatch->Started) {
            FOpenBatch->Slices.append(std::move(devices));
            return;
        }
    }
    auto batch = std::make_shared<EnrolBatch>();
    batch->Slices.append(std::move(devices));
    Queue(
        [batch, beat = FBeat](TDM &dm, QString *error) {
            // Once started nothing joins any more, so the slices are read without the lock. They
            // stay in the batch: a write that has to wait is tried again with the same devices.
            {
                std::lock_guard<std::mutex> lock(batch->Lock);
                batch->Started = true;
            }
            if (batch->Slices.size() > 1) {
                QList<TEnrolment> all;
                for (const QList<TEnrolment> &slice : std::as_const(batch->Slices))
                    all.append(slice);
                batch->Slices = {all};
            }
            const QList<TEnrolment> taken = batch->Slices.value(0);
            int failed = 0;
            const auto progress = [&beat] { beat->fetch_add(1, std::memory_order_relaxed); };
            if (!dm.EnrolDevices(taken, &failed, error, progress))
                return false;
            if (failed == 0)
                error->clear();
            return true;
        },
        kEnrolHoldMs);
    FOpenBatch = batch;
}

bool QueuedDeviceStore::EnrolDevice(const DeviceRecord &record, quint8 bindType)
{
    FGathered.append(TEnrolment{record, bindType});
    if (FDepth == 0) {
        ++FDepth;
        EndReports();
    }
    return true;
}

void QueuedDeviceStore::Queue(const DatabaseWrite &write, int holdMs)
{
    // Enrolments after this write go into a write after it.
    FOpenBatch.reset();
    if (FOutstanding++ == 0) {
        FProgress.start();
        FWatch.start();
    }
    QMetaObject::invokeMethod(FWorker,
                              [worker = FWorker, write, holdMs] { worker->Add(write, holdMs); });
}

bool QueuedDeviceStore::RecordConfigs(QList<ConfigLogEntry> &entries)
{
    if (entries.isEmpty())
        return true;
    // Time and station now: a write that has to wait must not take the time of its retry.
    const QDateTime now = QDateTime::currentDateTime();
    const QString station = ConfigHistory::StationName();
    for (ConfigLogEntry &e : entries) {
        if (!e.Time.isValid())
            e.Time = now;
        if (e.Station.isEmpty())
            e.Station = station;
        e.ID = ++FLastHistoryID;
    }
    Queue([entries, rows = FHistoryRows](TDM &dm, QString *error) {
        QSqlDatabase db = dm.Database();
        bool exists = false;
        if (!TableExists(db, QStringLiteral("ConfigLog"), &exists)) {
            // Unreachable: tried again.
            *error = db.isOpen() ? db.lastError().text() : QStringLiteral("database not open");
            return false;
        }
        ConfigHistory history(db);
        if (!exists && !history.EnsureTable(error)) {
            // A table that cannot be added costs the history only, never the enrolments behind
            // (nor a message at every burst).
            qWarning("ConfigLog: %s", qPrintable(*error));
            error->clear();
            return true;
        }
        QList<ConfigLogEntry> written = entries;
        if (!history.Record(written, error))
            return false;
        for (qsizetype i = 0; i < written.size(); ++i)
            rows->insert(entries.at(i).ID, written.at(i).ID);
        return true;
    });
    return true;
}

bool QueuedDeviceStore::SetConfigOutcomes(const QList<ConfigOutcome> &outcomes)
{
    if (outcomes.isEmpty())
        return true;
    Queue([outcomes, rows = FHistoryRows](TDM &dm, QString *error) {
        QList<ConfigOutcome> known;
        known.reserve(outcomes.size());
        for (const ConfigOutcome &o : outcomes) {
            // An entry that could not be recorded has no row to update.
            const auto it = rows->constFind(o.ID);
            if (it != rows->cend())
                known.append({it.value(), o.State});
        }
        return known.isEmpty() || ConfigHistory(dm.Database()).SetOutcomes(known, error);
    });
    return true;
}

void QueuedDeviceStore::AddPrintRecords(const QList<DeviceRecord> &records, bool reprint)
{
    if (records.isEmpty())
        return;
    // Jobs print faster than a transaction commits: the jobs that come while one is written
    // join the next write rather than each waiting for a commit of its own.
    if (const std::shared_ptr<PrintLogWrite> open = FOpenPrintLog.lock()) {
        QMutexLocker lock(&open->Lock);
        if (!open->Taken && open->Reprint == reprint) {
            open->Records += records;
            return;
        }
    }
    auto write = std::make_shared<PrintLogWrite>();
    write->Records = records;
    write->Reprint = reprint;
    FOpenPrintLog = write;
    Queue([write](TDM &dm, QString *error) {
        QList<DeviceRecord> taken;
        {
            // Kept as taken, so that a retry writes exactly these.
            QMutexLocker lock(&write->Lock);
            write->Taken = true;
            taken = write->Records;
        }
        return dm.AddPrintRecords(taken, write->Reprint, error);
    });
}

template <typename Rows, typename Open> bool QueuedDeviceStore::ReadOnThread(Rows *rows, Open open)
{
    struct Read
    {
        QSemaphore Done;
        Rows Got;
        bool Ok = false;
    };
    auto read = std::make_shared<Read>();
    QMetaObject::invokeMethod(FWorker, [worker = FWorker, read, open] {
        worker->Flush();
        read->Ok = open(worker->DM(), &read->Got);
        read->Done.release();
    });
    if (!WaitForRead(read->Done))
        return false;
    if (rows)
        *rows = std::move(read->Got);
    return read->Ok;
}

bool QueuedDeviceStore::OpenAutoSetList(QList<QSqlRecord> *rows)
{
    return ReadOnThread(rows,
                        [](TDM &dm, QList<QSqlRecord> *read) { return dm.OpenAutoSetList(read); });
}

bool QueuedDeviceStore::OpenBatchRows(BatchRows *rows)
{
    // Empty when no answer comes.
    *rows = BatchRows();
    return ReadOnThread(rows, [](TDM &dm, BatchRows *read) { return dm.OpenBatchRows(read); });
}

// A read runs after the writes queued before it: a large enrolment ahead of it on a slow server
// takes seconds, and is no reason to give up while its devices keep going in.
bool QueuedDeviceStore::WaitForRead(QSemaphore &done)
{
    QElapsedTimer quiet;
    quiet.start();
    quint64 seen = FBeat->load(std::memory_order_relaxed);
    while (!done.tryAcquire(1, std::min(100, FReadTimeoutMs))) {
        const quint64 beat = FBeat->load(std::memory_order_relaxed);
        if (beat != seen) {
            seen = beat;
            quiet.restart();
        } else if (quiet.elapsed() >= FReadTimeoutMs) {
            Report(QStringLiteral("no answer in %1 s").arg(std::max(1, FReadTimeoutMs / 1000)));
            return false;
        }
    }
    return true;
}

bool QueuedDeviceStore::WaitWritten(int ms)
{
    const QDeadlineTimer deadline(ms);
    while (FOutstanding > 0 && !deadline.hasExpired()) {
        // Waits for the database thread's word (or a short tick) rather than spinning.
        QEventLoop loop;
        const QMetaObject::Connection done =
            connect(FWorker, &DatabaseWorker::Written, &loop, &QEventLoop::quit);
        QTimer::singleShot(std::clamp<qint64>(deadline.remainingTime(), 1, 50), &loop,
                           &QEventLoop::quit);
        loop.exec();
        disconnect(done);
    }
    return FOutstanding == 0;
}

void QueuedDeviceStore::Written(int count)
{
    FOutstanding = qMax(0, FOutstanding - count);
    FProgress.start();
    if (FOutstanding == 0)
        FWatch.stop();
    FReported = false;
}

void QueuedDeviceStore::Watch()
{
    const quint64 beat = FBeat->load(std::memory_order_relaxed);
    if (beat != FSeenBeat) {
        FSeenBeat = beat;
        FProgress.start();
    }
    if (FOutstanding > 0 && FProgress.elapsed() > kStuckMs)
        Report(QStringLiteral("no answer in %1 s").arg(kStuckMs / 1000));
}

void QueuedDeviceStore::Report(const QString &reason)
{
    if (FReported)
        return;
    FReported = true;
    const QString text =
        QCoreApplication::translate("QueuedDeviceStore", "数据库忙或无法连接：%1\n%2")
            .arg(FSettings.Description(), reason);
    if (FOnProblem)
        FOnProblem(text);
}
