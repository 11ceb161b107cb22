#include "database/DatabaseWorker.h"

namespace {
// A busy SQLite file is tried again soon: a short wait here keeps the retry and its report
// prompt. PostgreSQL waits are bounded by the connection's own time-outs.
constexpr int kBusyTimeoutMs = 200;
constexpr int kRetryMs = 500;
} // namespace

DatabaseWorker::DatabaseWorker(const DatabaseSettings &settings) : FSettings(settings) {}

DatabaseWorker::~DatabaseWorker() = default;

TDM &DatabaseWorker::DM()
{
    // Made on the database thread: a connection belongs to the thread that opened it.
    if (!FDM) {
        FDM = std::make_unique<TDM>(FSettings);
        FDM->SetBusyTimeout(kBusyTimeoutMs);
    }
    return *FDM;
}

void DatabaseWorker::Add(const DatabaseWrite &write, int holdMs)
{
    FQueue.append({write, QDeadlineTimer(holdMs)});
    if (!FRetry || !FRetry->isActive())
        Drain();
}

bool DatabaseWorker::DrainNow()
{
    if (FRetry)
        FRetry->stop();
    Drain(true);
    return FQueue.isEmpty();
}

void DatabaseWorker::Flush()
{
    if (!FRetry || !FRetry->isActive())
        Drain(true);
}

void DatabaseWorker::Drain(bool evenHeld)
{
    if (FHold)
        FHold->stop();
    int done = 0;
    while (!FQueue.isEmpty()) {
        if (!evenHeld && !FQueue.constFirst().Due.hasExpired()) {
            if (!FHold) {
                FHold = new QTimer(this);
                FHold->setSingleShot(true);
                connect(FHold, &QTimer::timeout, this, [this] { Drain(); });
            }
            FHold->start(int(qMax<qint64>(1, FQueue.constFirst().Due.remainingTime())));
            break;
        }
        QString reason;
        if (!FQueue.constFirst().Write(DM(), &reason)) {
            if (done > 0)
                emit Written(done);
            emit Problem(reason);
            // A server that went away needs a new connection.
            if (FSettings.IsPostgres())
                DM().Reconnect();
            if (!FRetry) {
                FRetry = new QTimer(this);
                FRetry->setSingleShot(true);
                connect(FRetry, &QTimer::timeout, this, [this] { Drain(); });
            }
            FRetry->start(kRetryMs);
            return;
        }
        FQueue.removeFirst();
        ++done;
        if (!reason.isEmpty())
            emit Problem(reason);
    }
    if (done > 0)
        emit Written(done);
}
