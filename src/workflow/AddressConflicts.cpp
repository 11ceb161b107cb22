/*
 * Keeps track of which rows show the same IP address although neither their key nor their MAC
 * matches. Set() and Remove() keep the index in step: Leave() takes a row out under its old
 * address and Enter() counts it under the new one. An address shown by one row needs only an entry
 * in FSingle; a second row moves it into a bucket with counts per key, MAC and pair.
 * IsConflicting() answers from those counts alone, while the functions that return labels walk the
 * bucket's rows.
 */
#include "workflow/AddressConflicts.h"

#include <QCoreApplication>
#include <QSet>

namespace {

// Not a text a MAC address can hold: an empty MAC identifies nothing, not even another empty one.
const QChar kOwnIdentity = u'\x01';

} // namespace

AddressConflicts::AddressConflicts()
{
    Clear();
}

// Rows that fail this test are still stored by Set(), but enter neither FSingle nor a bucket and
// so never conflict.
bool AddressConflicts::Counted(const QString &ip)
{
    // Devices without an address (dynamic ones still waiting for it) share nothing.
    return !ip.isEmpty() && ip != u"0.0.0.0";
}

// The separator keeps "ab" with "c" apart from "a" with "bc".
QString AddressConflicts::PairOf(const QString &key, const QString &identity)
{
    return key + u'\x1f' + identity;
}

// A value whose count drops to 0 is erased, so the hash holds only values in use. A negative delta
// must be for a value counted before, since a missing one is inserted with delta as it is.
void AddressConflicts::Count(QHash<QString, int> &counts, const QString &value, int delta)
{
    auto it = counts.find(value);
    if (it == counts.end()) {
        counts.insert(value, delta);
        return;
    }
    *it += delta;
    if (*it <= 0)
        counts.erase(it);
}

// Leaves FConflictCount alone; Enter() compares the bucket before and after.
void AddressConflicts::Add(Bucket &bucket, RowId id, const Stored &stored)
{
    bucket.Rows.insert(id);
    Count(bucket.Keys, stored.Shown.Key, 1);
    Count(bucket.Macs, stored.Identity, 1);
    Count(bucket.Pairs, PairOf(stored.Shown.Key, stored.Identity), 1);
}

// The row must already be stored, because a later second row fetches it through Find(). Returns
// whether other rows show the same address.
bool AddressConflicts::Enter(RowId id, const Stored &stored)
{
    if (!Counted(stored.Shown.IP))
        return false;
    auto it = FBuckets.find(stored.Shown.IP);
    if (it == FBuckets.end()) {
        auto single = FSingle.find(stored.Shown.IP);
        if (single == FSingle.end()) {
            FSingle.insert(stored.Shown.IP, id);
            return false;
        }
        // A second row shows the address: from now on it is counted in a bucket.
        const RowId first = *single;
        FSingle.erase(single);
        it = FBuckets.insert(stored.Shown.IP, Bucket{});
        Add(*it, first, *Find(first));
    }
    Bucket &bucket = *it;
    const bool before = bucket.Conflicting();
    Add(bucket, id, stored);
    // Adds 1, 0 or -1, so the total counts addresses in conflict, not rows.
    FConflictCount += int(bucket.Conflicting()) - int(before);
    return bucket.Rows.size() > 1;
}

// stored must hold the values the row was entered with, or the wrong counts go down. A bucket left
// with one row stays a bucket and goes only with its last row.
bool AddressConflicts::Leave(RowId id, const Stored &stored)
{
    if (!Counted(stored.Shown.IP))
        return false;
    auto it = FBuckets.find(stored.Shown.IP);
    if (it == FBuckets.end()) {
        auto single = FSingle.find(stored.Shown.IP);
        if (single != FSingle.end() && *single == id)
            FSingle.erase(single);
        return false;
    }
    Bucket &bucket = *it;
    const bool before = bucket.Conflicting();
    bucket.Rows.erase(id);
    Count(bucket.Keys, stored.Shown.Key, -1);
    Count(bucket.Macs, stored.Identity, -1);
    Count(bucket.Pairs, PairOf(stored.Shown.Key, stored.Identity), -1);
    // Has to happen before the bucket is erased, while its state can still be compared.
    FConflictCount += int(bucket.Conflicting()) - int(before);
    const bool shared = !bucket.Rows.empty();
    if (!shared)
        FBuckets.erase(it);
    return shared;
}

// Rows with consecutive ids sit in a vector: with FFirstId 100, id 103 is slot 3. Other ids are in
// FOtherRows. The pointer holds only until rows are next inserted or cleared.
const AddressConflicts::Stored *AddressConflicts::Find(RowId id) const
{
    if (id >= FFirstId && id - FFirstId < FRows.size()) {
        const Stored &row = FRows[size_t(id - FFirstId)];
        return row.Present ? &row : nullptr;
    }
    const auto it = FOtherRows.constFind(id);
    return it == FOtherRows.cend() ? nullptr : &*it;
}

// Called only when Find() found nothing, so no id is held in both places. With 100 and 101 stored,
// 102 is appended, 105 goes to the hash, and an erased 100 gets its old slot back.
AddressConflicts::Stored &AddressConflicts::Insert(RowId id, Stored &&stored)
{
    stored.Present = true;
    if (FRows.empty() && FOtherRows.isEmpty())
        FFirstId = id;
    if (id >= FFirstId && id - FFirstId == FRows.size())
        return FRows.emplace_back(std::move(stored));
    if (id >= FFirstId && id - FFirstId < FRows.size())
        return FRows[size_t(id - FFirstId)] = std::move(stored);
    return *FOtherRows.insert(id, std::move(stored));
}

void AddressConflicts::Erase(RowId id)
{
    // The slot is blanked, not removed: taking it out would shift every later row away from its
    // id.
    if (id >= FFirstId && id - FFirstId < FRows.size())
        FRows[size_t(id - FFirstId)] = Stored{};
    else
        FOtherRows.remove(id);
}

// Returns true when other rows share the old or the new address, as their conflict state may have
// changed too.
bool AddressConflicts::Set(RowId id, Entry entry)
{
    // Without a MAC the row's id makes the identity unique, so two such rows are not taken for one
    // device. This must read entry.Mac before entry is moved from.
    QString identity = entry.Mac.isEmpty() ? kOwnIdentity + QString::number(id) : entry.Mac;
    Stored stored{std::move(entry), std::move(identity)};
    bool others = false;
    Stored *row = Find(id);
    if (row) {
        // Leave() needs the old values, so it runs before they are overwritten.
        others = Leave(id, *row);
        stored.Present = true;
        *row = std::move(stored);
    } else {
        row = &Insert(id, std::move(stored));
    }
    // Enter() stands first on purpose: after a true others, the || would skip it and the row would
    // not be counted.
    return Enter(id, *row) || others;
}

bool AddressConflicts::Remove(RowId id)
{
    const Stored *row = Find(id);
    if (!row)
        return false;
    // row points into the storage that Erase() blanks, so the counts come first.
    const bool others = Leave(id, *row);
    Erase(id);
    return others;
}

void AddressConflicts::Clear()
{
    FRows.clear();
    FOtherRows.clear();
    FFirstId = 0;
    FBuckets.clear();
    FSingle.clear();
    FConflictCount = 0;
    // Growing a hash re-hashes every entry at once, a stall in the middle of a large burst; room
    // for the largest installations costs a few tens of KiB.
    constexpr qsizetype kReserved = 1 << 16;
    FRows.reserve(size_t(kReserved));
    // QHash::clear() gives up its table, so the room is requested again each time.
    FSingle.reserve(kReserved);
}

// Rows matching in both key and MAC are in both counts, so the pairs are subtracted once. With
// rows K1/M1, K1/M2, K2/M1 and K3/M3, K1/M1 has 2 + 2 - 1 = 3 related rows and 4 - 3 = 1
// unrelated. A key and MAC not in the bucket leave every row unrelated.
int AddressConflicts::Unrelated(const Bucket &bucket, const QString &key,
                                const QString &identity) const
{
    // Rows of the same device share the key or the MAC; all others are the conflicting ones.
    const int related = bucket.Keys.value(key) + bucket.Macs.value(identity) -
                        bucket.Pairs.value(PairOf(key, identity));
    return int(bucket.Rows.size()) - related;
}

// The row counts as related to itself, so it never conflicts alone.
bool AddressConflicts::IsConflicting(RowId id) const
{
    const Stored *row = Find(id);
    if (!row || !Counted(row->Shown.IP))
        return false;
    auto bucket = FBuckets.constFind(row->Shown.IP);
    return bucket != FBuckets.cend() && Unrelated(*bucket, row->Shown.Key, row->Identity) > 0;
}

QStringList AddressConflicts::Labels(const Bucket &bucket, const QString &key,
                                     const QString &identity, RowId except, int limit,
                                     bool *more) const
{
    QStringList labels;
    QSet<QString> seen;
    if (more)
        *more = false;
    // Only when asked for, and it stops at the first label past the limit.
    for (RowId other : bucket.Rows) {
        if (other == except)
            continue;
        const Stored &o = *Find(other);
        if (o.Shown.Key == key || o.Identity == identity || seen.contains(o.Shown.Label))
            continue;
        // Tested after the filters, so more is set only for a further, different label: three
        // labels at limit 3 leave it false.
        if (labels.size() >= limit) {
            if (more)
                *more = true;
            break;
        }
        labels << o.Shown.Label;
        seen.insert(o.Shown.Label);
    }
    return labels;
}

QStringList AddressConflicts::OthersOf(RowId id, int limit, bool *more) const
{
    if (more)
        *more = false;
    // Also ensures that the row and its bucket exist, which the lines below rely on.
    if (!IsConflicting(id))
        return {};
    const Stored &row = *Find(id);
    return Labels(FBuckets.constFind(row.Shown.IP).value(), row.Shown.Key, row.Identity, id, limit,
                  more);
}

QString AddressConflicts::ToolTip(RowId id) const
{
    bool more = false;
    const QStringList others = OthersOf(id, 3, &more);
    if (others.isEmpty())
        return QString();
    return (more ? QCoreApplication::translate("AddressConflicts", "IP 地址冲突：与 %1 等相同")
                 : QCoreApplication::translate("AddressConflicts", "IP 地址冲突：与 %1 相同"))
        .arg(others.join(u'、'));
}

QString AddressConflicts::StatusText(int conflictCount)
{
    return conflictCount > 0
               ? QCoreApplication::translate("AddressConflicts", "IP 冲突 %1 处").arg(conflictCount)
               : QString();
}

QStringList AddressConflicts::UsersOf(const QString &ip, const QString &key, const QString &mac,
                                      int limit, bool *more) const
{
    if (more)
        *more = false;
    if (!Counted(ip))
        return {};
    // A temporary bucket lets an address with a single row take the same path as a shared one.
    Bucket one;
    auto bucket = FBuckets.constFind(ip);
    if (bucket == FBuckets.cend()) {
        auto single = FSingle.constFind(ip);
        if (single == FSingle.cend())
            return {};
        Add(one, *single, *Find(*single));
    }
    const Bucket &users = bucket == FBuckets.cend() ? one : *bucket;
    // Without a MAC the bare mark is used; the rows' own identities have an id after it, so it
    // matches none of them.
    const QString identity = mac.isEmpty() ? QString(kOwnIdentity) : mac;
    if (Unrelated(users, key, identity) == 0)
        return {};
    // No row is to be left out by id here; the device's own rows drop out by key or MAC.
    return Labels(users, key, identity, RowId(-1), limit, more);
}

QString AddressConflicts::TakenQuestion(const QString &ip, const QStringList &users, bool more)
{
    // Both values go into one arg() call, so a "%2" inside the first is not taken for a
    // placeholder.
    return (more ? QCoreApplication::translate("AddressConflicts",
                                               "IP 地址 %1 已被设备 %2 等使用，仍要设置吗？")
                 : QCoreApplication::translate("AddressConflicts",
                                               "IP 地址 %1 已被设备 %2 使用，仍要设置吗？"))
        .arg(ip, users.join(u'、'));
}

QString AddressConflicts::DeviceLabel(const QString &name, quint32 devId, const QString &mac)
{
    // Trimmed only for the test: a name with outer spaces is returned as it is. An id of 0 counts
    // as none.
    if (!name.trimmed().isEmpty())
        return name;
    if (devId != 0)
        return QString::number(devId);
    return mac;
}
