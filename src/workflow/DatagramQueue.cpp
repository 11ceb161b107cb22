#include "workflow/DatagramQueue.h"

DatagramQueue::Push DatagramQueue::Add(ReceivedDatagram &&datagram)
{
    const qint64 cost = Cost(datagram);
    std::lock_guard lock(FMutex);
    if (FBytes + cost > FLimit) {
        ++FDropped;
        if (FDropping)
            return Push::Dropped;
        FDropping = true;
        return Push::FirstDrop;
    }
    FBytes += cost;
    FQueue.push_back(std::move(datagram));
    return Push::Queued;
}

qsizetype DatagramQueue::AddMany(std::vector<ReceivedDatagram> *batch, bool *firstDrop)
{
    qsizetype queued = 0;
    std::lock_guard lock(FMutex);
    for (ReceivedDatagram &d : *batch) {
        const qint64 cost = Cost(d);
        if (FBytes + cost > FLimit) {
            ++FDropped;
            if (!FDropping) {
                FDropping = true;
                *firstDrop = true;
            }
            continue;
        }
        FBytes += cost;
        FQueue.push_back(std::move(d));
        ++queued;
    }
    batch->clear();
    return queued;
}

bool DatagramQueue::Take(ReceivedDatagram *datagram)
{
    std::lock_guard lock(FMutex);
    if (FQueue.empty())
        return false;
    *datagram = std::move(FQueue.front());
    FQueue.pop_front();
    FBytes -= Cost(*datagram);
    if (FQueue.empty())
        FDropping = false;
    return true;
}

qsizetype DatagramQueue::TakeUpTo(std::deque<ReceivedDatagram> *out, qsizetype max)
{
    std::lock_guard lock(FMutex);
    qsizetype taken = 0;
    while (taken < max && !FQueue.empty()) {
        FBytes -= Cost(FQueue.front());
        out->push_back(std::move(FQueue.front()));
        FQueue.pop_front();
        ++taken;
    }
    if (FQueue.empty())
        FDropping = false;
    return taken;
}

void DatagramQueue::Clear()
{
    std::lock_guard lock(FMutex);
    FQueue.clear();
    FBytes = 0;
    FDropping = false;
}

qsizetype DatagramQueue::Size() const
{
    std::lock_guard lock(FMutex);
    return qsizetype(FQueue.size());
}

qint64 DatagramQueue::Bytes() const
{
    std::lock_guard lock(FMutex);
    return FBytes;
}

qint64 DatagramQueue::Dropped() const
{
    std::lock_guard lock(FMutex);
    return FDropped;
}

void DatagramQueue::SetLimit(qint64 bytes)
{
    std::lock_guard lock(FMutex);
    FLimit = bytes;
}
