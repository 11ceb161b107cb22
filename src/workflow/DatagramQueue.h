#pragma once

#include <QByteArray>
#include <QString>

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

// A datagram as the reader thread keeps it: its bytes and numbers only, so that taking it off
// the socket allocates nothing; the thread that handles it makes the texts.
struct RawDatagram
{
    const char *Bytes = nullptr;
    quint32 Length = 0;
    quint32 Sender = 0;       // IPv4 address, host order
    quint32 LocalAddress = 0; // this host's address it was received by, host order
    qint32 Card = -1;         // the system's index of the card it arrived on; -1: not told
};

// "192.168.1.10" for an IPv4 address in host order.
QString Ipv4Text(quint32 address);

// Datagrams waiting for the window's thread, bounded by their size: a flood of garbage must not
// take the memory, while the replies of the largest burst fit many times over.
//
// One reader thread appends and one taker thread takes. The bytes are packed one after another
// into large blocks that are kept for reuse, so a burst costs the reader neither an allocation
// per datagram nor frees of memory another thread allocated; the lock is held only to publish or
// take a run of datagrams.
class DatagramQueue
{
public:
    // What one waiting datagram is counted as: its bytes and about what keeping it costs.
    static constexpr qint64 kEntryOverhead = 192;
    // About 150,000 search replies, room for the largest bursts more than twice over.
    static constexpr qint64 kDefaultLimitBytes = 64 * 1024 * 1024;

    explicit DatagramQueue(qint64 limitBytes = kDefaultLimitBytes);
    ~DatagramQueue();
    DatagramQueue(const DatagramQueue &) = delete;
    DatagramQueue &operator=(const DatagramQueue &) = delete;

    // Blocks written through once beforehand, so that the start of a burst meets no fresh pages.
    void Prepare();

    // Reader thread: stores one datagram after those before it, not yet visible to the taker.
    void Append(const RawDatagram &datagram);
    // Reader thread: makes what was appended visible, within the bound; tells how many were
    // queued and whether a run of drops began.
    qsizetype Publish(bool *firstDrop);

    // Taker thread: takes up to max of the oldest waiting datagrams under one lock, giving up
    // those it took before; returns how many. Read them with Next.
    qsizetype TakeUpTo(qsizetype max);
    // Taker thread: the next of the datagrams taken, in order; false when none is left. Its
    // bytes stay valid until the next TakeUpTo or Clear.
    bool Next(RawDatagram *datagram);
    // Taker thread: how many of those taken Next has still to give.
    qsizetype InHand() const { return FInHand; }

    // Forgets every datagram; only while the reader thread appends nothing.
    void Clear();

    qsizetype Size() const; // waiting, not taken
    qint64 Bytes() const;
    qint64 Dropped() const; // since construction
    qint64 Limit() const;
    void SetLimit(qint64 bytes);

    static qint64 Cost(qint64 length) { return length + kEntryOverhead; }

private:
    struct Block;
    struct Span
    {
        Block *In;
        size_t Begin;
        size_t End;
    };

    Block *FreshBlock();
    void Recycle(Block *block);
    void PublishLocked();

    mutable std::mutex FMutex;
    // Under the lock.
    Block *FHead = nullptr; // oldest block still holding datagrams not given up
    std::vector<Block *> FSpare;
    qsizetype FCount = 0;
    qint64 FLimit;
    qint64 FBytes = 0;
    qint64 FDropped = 0;
    bool FDropping = false;
    // The reader's: appended behind the block's published part, counted on publishing.
    Block *FTail = nullptr;
    size_t FWrite = 0;
    qint64 FPendingCost = 0;
    qsizetype FPendingCount = 0;
    qsizetype FPendingQueued = 0;
    bool FPendingFirstDrop = false;
    // The taker's: where the next take begins, and what was taken.
    Block *FTake = nullptr;
    size_t FTakeAt = 0;
    std::vector<Span> FTaken;
    size_t FSpan = 0;
    size_t FReadAt = 0;
    qsizetype FInHand = 0;
};
