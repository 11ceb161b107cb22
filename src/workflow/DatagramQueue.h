#pragma once

#include <QByteArray>
#include <QString>

#include <deque>
#include <mutex>
#include <vector>

// One datagram as the listener received it, with the card it arrived on.
struct ReceivedDatagram
{
    QByteArray Bytes;
    QString Sender;       // the sender's IPv4 address
    QString Card;         // the name of the card it arrived on ("eth0"); empty when unknown
    QString LocalAddress; // this host's address on that card it was received by
};

// Datagrams waiting for the window's thread, bounded by their size: a flood of garbage must not
// take the memory, while the replies of the largest burst fit many times over. Safe to use from
// two threads.
class DatagramQueue
{
public:
    // What one waiting datagram is counted as: its bytes and about what keeping it costs.
    static constexpr qint64 kEntryOverhead = 192;
    // About 150,000 search replies, room for the largest bursts more than twice over.
    static constexpr qint64 kDefaultLimitBytes = 64 * 1024 * 1024;

    enum class Push
    {
        Queued,
        Dropped,   // over the limit, counted
        FirstDrop, // the first dropped since the queue last ran empty
    };

    explicit DatagramQueue(qint64 limitBytes = kDefaultLimitBytes) : FLimit(limitBytes) {}

    Push Add(ReceivedDatagram &&datagram);
    // Adds a batch under one lock (emptying it); tells how many were queued and whether this
    // batch began a run of drops.
    qsizetype AddMany(std::vector<ReceivedDatagram> *batch, bool *firstDrop);
    // The oldest waiting datagram; false when none waits.
    bool Take(ReceivedDatagram *datagram);
    // Up to max of the oldest waiting datagrams, appended to out in order, under one lock: the
    // reader adds while the window's thread takes, and a lock per datagram made them wait on
    // each other. Returns how many were taken.
    qsizetype TakeUpTo(std::deque<ReceivedDatagram> *out, qsizetype max);
    void Clear();

    qsizetype Size() const;
    qint64 Bytes() const;
    qint64 Dropped() const; // since construction
    qint64 Limit() const { return FLimit; }
    void SetLimit(qint64 bytes);

    static qint64 Cost(const ReceivedDatagram &d) { return d.Bytes.size() + kEntryOverhead; }

private:
    mutable std::mutex FMutex;
    std::deque<ReceivedDatagram> FQueue;
    qint64 FLimit;
    qint64 FBytes = 0;
    qint64 FDropped = 0;
    bool FDropping = false;
};
