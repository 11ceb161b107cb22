/*
 * Queues datagrams as records packed end to end in a chain of blocks, between one writer and one
 * taker. Append copies into the tail block without making the record visible; Publish applies the
 * byte bound and releases the records under FMutex; TakeUpTo marks spans of them, and Next walks
 * those spans without a lock or a copy. The chain runs from FHead, the oldest block still held,
 * through FTake, being read, to FTail, being written. Blocks left behind go to FSpare for reuse.
 */
#include "workflow/DatagramQueue.h"

#include <algorithm>
#include <cstring>

namespace {
// Large enough for any datagram, small enough that a quiet tool keeps little.
constexpr size_t kBlockBytes = 256 * 1024;
// Blocks kept for reuse once a burst is handled: about what the kernel's receive buffer holds.
constexpr size_t kKeptBlocks = 8;
// The largest record, 16 + 65535 bytes rounded up to 65552, fits one block, so no record is split
// across two.
constexpr quint32 kMaxLength = 65535;

struct RecordHeader
{
    quint32 Length;
    quint32 Sender;
    quint32 LocalAddress;
    qint32 Card;
};
constexpr size_t kHeader = sizeof(RecordHeader);

// Rounds up to a multiple of 8 so that the next header starts aligned: 5 bytes of data take 16 + 5
// = 21, stored as 24.
size_t RecordSize(quint32 length)
{
    return (kHeader + length + 7) & ~size_t(7);
}

RecordHeader HeaderAt(const char *at)
{
    RecordHeader h;
    std::memcpy(&h, at, kHeader);
    return h;
}
} // namespace

struct DatagramQueue::Block
{
    Block *Next = nullptr;
    size_t Published = 0; // bytes of datagrams the taker may take
    alignas(8) char Data[kBlockBytes];
};

QString Ipv4Text(quint32 address)
{
    char text[16];
    char *p = text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const unsigned v = (address >> shift) & 0xff;
        if (v >= 100)
            *p++ = char('0' + v / 100);
        // Tests the whole value, not the tens digit, so that 105 keeps its middle zero.
        if (v >= 10)
            *p++ = char('0' + v / 10 % 10);
        *p++ = char('0' + v % 10);
        if (shift)
            *p++ = '.';
    }
    return QString::fromLatin1(text, p - text);
}

DatagramQueue::DatagramQueue(qint64 limitBytes) : FLimit(limitBytes)
{
    // The chain always holds at least one block, so the three pointers are never null.
    FHead = FTail = FTake = new Block;
    FSpare.reserve(kKeptBlocks);
    FTaken.reserve(8);
}

DatagramQueue::~DatagramQueue()
{
    for (Block *b = FHead; b;) {
        Block *next = b->Next;
        delete b;
        b = next;
    }
    for (Block *b : FSpare)
        delete b;
}

void DatagramQueue::Prepare()
{
    std::lock_guard lock(FMutex);
    while (FSpare.size() < kKeptBlocks) {
        auto *b = new Block;
        std::memset(b->Data, 0, sizeof b->Data);
        FSpare.push_back(b);
    }
    // The tail is wiped only while nothing has been written to it; later this would destroy
    // records.
    if (FCount == 0 && FWrite == 0 && FHead == FTail)
        std::memset(FTail->Data, 0, sizeof FTail->Data);
}

DatagramQueue::Block *DatagramQueue::FreshBlock()
{
    {
        std::lock_guard lock(FMutex);
        if (!FSpare.empty()) {
            Block *b = FSpare.back();
            FSpare.pop_back();
            b->Next = nullptr;
            b->Published = 0;
            return b;
        }
    }
    return new Block;
}

void DatagramQueue::Append(const RawDatagram &datagram)
{
    const quint32 length = std::min(datagram.Length, kMaxLength);
    const size_t size = RecordSize(length);
    if (FWrite + size > kBlockBytes) {
        // Fetched before the lock below, because FreshBlock locks FMutex itself and a std::mutex
        // cannot be locked twice by one thread.
        Block *next = FreshBlock();
        std::lock_guard lock(FMutex);
        // PublishLocked looks only at FTail, so the old tail must be published before FTail moves
        // on; its remaining records would otherwise never be taken. Their count waits in
        // FPendingQueued for the next Publish.
        PublishLocked();
        FTail->Next = next;
        FTail = next;
        FWrite = 0;
    }
    const RecordHeader h{length, datagram.Sender, datagram.LocalAddress, datagram.Card};
    char *at = FTail->Data + FWrite;
    std::memcpy(at, &h, kHeader);
    if (length)
        std::memcpy(at + kHeader, datagram.Bytes, length);
    FWrite += size;
    FPendingCost += Cost(length);
    ++FPendingCount;
}

void DatagramQueue::PublishLocked()
{
    Block *b = FTail;
    if (FWrite == b->Published)
        return;
    if (FBytes + FPendingCost <= FLimit) {
        // Every one fits: the usual case, no walk needed.
        FPendingQueued += FPendingCount;
        FCount += FPendingCount;
        FBytes += FPendingCost;
        b->Published = FWrite;
    } else {
        // Over the bound: those that do not fit are dropped and the rest moved together, so
        // a flood takes no memory beyond the bound.
        size_t to = b->Published;
        // Only bytes past Published move, which the taker does not read yet. With records of 24,
        // 1016 and 24 bytes where just the second does not fit, the third moves from 1040 to 24
        // and FWrite ends at 48.
        for (size_t from = b->Published; from < FWrite;) {
            const quint32 length = HeaderAt(b->Data + from).Length;
            const size_t size = RecordSize(length);
            const qint64 cost = Cost(length);
            if (FBytes + cost > FLimit) {
                ++FDropped;
                // Set until TakeUpTo empties the queue, so a long flood is reported as a first
                // drop once.
                if (!FDropping) {
                    FDropping = true;
                    FPendingFirstDrop = true;
                }
            } else {
                if (to != from)
                    std::memmove(b->Data + to, b->Data + from, size);
                to += size;
                FBytes += cost;
                ++FCount;
                ++FPendingQueued;
            }
            from += size;
        }
        FWrite = to;
        b->Published = to;
    }
    FPendingCost = 0;
    FPendingCount = 0;
}

// firstDrop is only ever set to true, so the caller clears it beforehand. The result includes
// records already published when Append changed blocks.
qsizetype DatagramQueue::Publish(bool *firstDrop)
{
    std::lock_guard lock(FMutex);
    PublishLocked();
    if (FPendingFirstDrop)
        *firstDrop = true;
    const qsizetype queued = FPendingQueued;
    FPendingQueued = 0;
    FPendingFirstDrop = false;
    return queued;
}

// Ends the life of every Bytes pointer Next gave out from the previous take. Records of that take
// not yet read are given up too, as they have already left FCount.
qsizetype DatagramQueue::TakeUpTo(qsizetype max)
{
    Block *release = nullptr; // beyond what is kept, freed after the lock
    std::unique_lock lock(FMutex);
    // What was taken before is given up, and with it every block the take has left behind.
    while (FHead != FTake) {
        Block *b = FHead;
        FHead = b->Next;
        if (FSpare.size() < kKeptBlocks) {
            FSpare.push_back(b);
        } else {
            b->Next = release;
            release = b;
        }
    }
    FTaken.clear();
    FSpan = 0;
    qsizetype taken = 0;
    // While FCount is above 0 a published record lies at or after FTakeAt, so moving on to the
    // next block never meets a null pointer.
    while (taken < max && FCount > 0) {
        if (FTakeAt >= FTake->Published) {
            // The rest waits in later blocks.
            FTake = FTake->Next;
            FTakeAt = 0;
            continue;
        }
        // One span for each block touched: a take of 100 with 60 left in this block makes spans of
        // 60 and 40.
        const size_t begin = FTakeAt;
        while (taken < max && FTakeAt < FTake->Published) {
            const quint32 length = HeaderAt(FTake->Data + FTakeAt).Length;
            FBytes -= Cost(length);
            FTakeAt += RecordSize(length);
            --FCount;
            ++taken;
        }
        FTaken.push_back({FTake, begin, FTakeAt});
    }
    if (FCount == 0)
        FDropping = false;
    FInHand = taken;
    FReadAt = FTaken.empty() ? 0 : FTaken.front().Begin;
    lock.unlock();
    while (release) {
        Block *next = release->Next;
        delete release;
        release = next;
    }
    return taken;
}

// Needs no lock: the spans lie below Published, where the writer no longer writes, and their
// blocks stay until the next TakeUpTo or Clear.
bool DatagramQueue::Next(RawDatagram *datagram)
{
    while (FSpan < FTaken.size()) {
        const Span &s = FTaken[FSpan];
        if (FReadAt < s.End) {
            const char *at = s.In->Data + FReadAt;
            const RecordHeader h = HeaderAt(at);
            datagram->Bytes = at + kHeader;
            datagram->Length = h.Length;
            datagram->Sender = h.Sender;
            datagram->LocalAddress = h.LocalAddress;
            datagram->Card = h.Card;
            FReadAt += RecordSize(h.Length);
            --FInHand;
            return true;
        }
        if (++FSpan < FTaken.size())
            FReadAt = FTaken[FSpan].Begin;
    }
    return false;
}

// Resets the state that Append and Next use without the lock, so neither may run at the same time.
// The first block stays as the new chain; FDropped and FLimit keep their values.
void DatagramQueue::Clear()
{
    std::lock_guard lock(FMutex);
    Block *keep = FHead;
    for (Block *b = keep->Next; b;) {
        Block *next = b->Next;
        if (FSpare.size() < kKeptBlocks)
            FSpare.push_back(b);
        else
            delete b;
        b = next;
    }
    keep->Next = nullptr;
    keep->Published = 0;
    FTail = FTake = keep;
    FWrite = FTakeAt = FReadAt = 0;
    FCount = 0;
    FBytes = 0;
    FDropping = false;
    FPendingCost = 0;
    FPendingCount = 0;
    FPendingQueued = 0;
    FPendingFirstDrop = false;
    FTaken.clear();
    FSpan = 0;
    FInHand = 0;
}

// Counts published records not yet taken; those merely appended or already in hand are left out.
qsizetype DatagramQueue::Size() const
{
    std::lock_guard lock(FMutex);
    return FCount;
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

qint64 DatagramQueue::Limit() const
{
    std::lock_guard lock(FMutex);
    return FLimit;
}

// A lower bound discards nothing already queued; it applies from the next publish.
void DatagramQueue::SetLimit(qint64 bytes)
{
    std::lock_guard lock(FMutex);
    FLimit = bytes;
}
