#pragma once

#include "workflow/BatchConfig.h"

#include <QDateTime>
#include <QList>
#include <QThreadPool>

#include <condition_variable>
#include <mutex>

// Several devices of a batch over TCP at once: each exchange runs on a worker thread with a
// connection of its own, with the connect and reply time-outs of one device alone; the list,
// the replies and the progress are handled on the caller's thread.
class ParallelTcpBatch
{
public:
    // total: the devices the run writes, for the progress.
    ParallelTcpBatch(const BatchContext &context, int total, QList<BatchSent> *sent);
    ~ParallelTcpBatch();
    ParallelTcpBatch(const ParallelTcpBatch &) = delete;
    ParallelTcpBatch &operator=(const ParallelTcpBatch &) = delete;

    // Starts the item's exchange once a connection is free; false when the technician has
    // cancelled, after which nothing more starts.
    bool Start(const BatchPlanItem &item, int row);
    // Waits for every exchange under way and handles its outcome; the frames that went out are
    // then in sent, in the run's order.
    void Finish();

private:
    struct Exchange
    {
        BatchPlanItem Item = {};
        int Row = -1;
        bool Opened = false;
        QDateTime Time = {}; // when its connection opened
    };
    struct Event
    {
        int Id = 0;
        bool Done = false; // else: its connection opened
        bool Ok = false;
        QByteArray Reply = {};
        QDateTime Time = {};
    };

    void Post(Event event);
    // Waits at most waitMs for the workers' news and handles it.
    void Pump(int waitMs);
    void Handle(const Event &event);
    bool Progress();

    const BatchContext &FContext;
    const int FTotal;
    QList<BatchSent> *FSent;
    QList<Exchange> FExchanges;
    int FUnderWay = 0;
    int FFinished = 0;
    bool FCancelled = false;
    bool FFinishedAll = false;
    QString FLabel;

    std::mutex FMutex;
    std::condition_variable FWake;
    QList<Event> FEvents;
    QThreadPool FPool;
};
