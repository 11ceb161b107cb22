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

void DatabaseWorker::Add(const DatabaseWrite &write)
{
    FQueue.append(write);
    if (!FRetry || !FRetry->isActive())
        Drain();
}

bool DatabaseWorker::DrainNow()
{
    if (FRetry)
        FRetry->stop();
    Drain();
    return FQueue.isEmpty();
}

void DatabaseWorker::Drain()
{
    int done = 0;
    while (!FQueue.isEmpty()) {
        QString reason;
        if (!FQueue.constFirst()(DM(), &reason)) {
            if (done > 0)
                emit Written(done);
            emit Problem(reason);
            // A server that went away needs a new connection.
            if (FSettings.IsPostgres())
                DM().Reconnect();
            if (!FRetry) {
                FRetry = new QTimer(this);
                FRetry->setSingleShot(true);
                connect(FRetry, &QTimer::timeout, this, &DatabaseWorker::Drain);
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
