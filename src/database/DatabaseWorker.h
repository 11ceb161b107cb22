#pragma once

#include "database/untDM.h"

#include <QDeadlineTimer>
#include <QList>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

// One write of the database thread, run on its own connection. False, with the reason, when it
// could not be done now (database busy, unreachable or read-only): it is kept and tried again,
// it and every write after it, in order. True with a reason: done, but part of it was refused
// (the reason is reported; nothing is tried again).
using DatabaseWrite = std::function<bool(TDM &dm, QString *error)>;

// Lives in the database thread: runs the writes handed to it in order, each as one transaction
// of its own making, and retries from the first one that had to wait.
class DatabaseWorker : public QObject
{
    Q_OBJECT
public:
    explicit DatabaseWorker(const DatabaseSettings &settings);
    ~DatabaseWorker() override;

    // All on the database thread only. A write held for holdMs starts no sooner than that
    // after it was added (and holds up those after it), so that what joins it meanwhile shares
    // its transaction.
    void Add(const DatabaseWrite &write, int holdMs = 0);
    TDM &DM();
    // One more attempt at what is waiting, held or not, as at exit; true when nothing is left.
    bool DrainNow();
    // Runs the held writes now, unless the writes wait for a retry: a read sees what was
    // queued before it.
    void Flush();

signals:
    // count writes done since the last signal.
    void Written(int count);
    // A write has to wait (kept) or was partly refused (done).
    void Problem(const QString &reason);

private:
    struct Queued
    {
        DatabaseWrite Write;
        QDeadlineTimer Due;
    };
    void Drain(bool evenHeld = false);

    DatabaseSettings FSettings;
    std::unique_ptr<TDM> FDM;
    QList<Queued> FQueue;
    QTimer *FRetry = nullptr;
    QTimer *FHold = nullptr;
};
