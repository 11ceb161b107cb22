#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <set>
#include <utility>
#include <vector>

// Which listed devices share an IP address. Two rows conflict when they show the same address and
// are different devices: their keys differ and so do their MAC addresses (one device found both
// by announcement and by report is listed under two keys, with one MAC). Rows are named by an id
// of the caller's that stays with the row while the list is sorted; tooltips name the other
// devices in the order of these ids, so ids given as rows are added name the oldest first.
//
// Every change costs a few hash operations, whatever the number of rows: on a line where hundreds
// of fresh devices all report the factory address, each reply must not walk the others.
class AddressConflicts
{
public:
    using RowId = quint64;
    AddressConflicts();

    struct Entry
    {
        QString Key;
        QString Mac;
        QString Label; // how other rows' tooltips name this device
        QString IP;    // as the list shows it
    };

    // Adds the row or replaces what is known of it (a new report, a new IP after a write).
    // Both return true when the marks of other rows may have changed too (the row left or joined
    // an address that other rows show), so a view repaints more than the row itself.
    bool Set(RowId id, Entry entry);
    bool Remove(RowId id);
    void Clear();

    bool IsConflicting(RowId id) const;
    // The labels of the other devices with the row's address, by row id, each once; at most
    // limit of them (more: true when there are further ones).
    QStringList OthersOf(RowId id, int limit, bool *more = nullptr) const;
    // "IP 地址冲突：与 DEV0003 相同", or empty for a row without a conflict.
    QString ToolTip(RowId id) const;

    // The number of addresses shown by more than one device.
    int ConflictCount() const { return FConflictCount; }
    // "IP 冲突 N 处", or empty when there is none.
    static QString StatusText(int conflictCount);

    // Before a write: the labels of the listed devices, other than the one with this key and
    // MAC, that show ip; as OthersOf names them. Empty when the address is free.
    QStringList UsersOf(const QString &ip, const QString &key, const QString &mac, int limit = 3,
                        bool *more = nullptr) const;
    // "IP 地址 X 已被设备 Y 使用，仍要设置吗？"
    static QString TakenQuestion(const QString &ip, const QStringList &users, bool more = false);

    // A device's name, else its ID, else its MAC address.
    static QString DeviceLabel(const QString &name, quint32 devId, const QString &mac);

private:
    struct Bucket
    {
        std::set<RowId> Rows; // ordered, so tooltips do not change from one call to the next
        QHash<QString, int> Keys;
        QHash<QString, int> Macs;
        QHash<QString, int> Pairs; // key and MAC together
        bool Conflicting() const { return Keys.size() > 1 && Macs.size() > 1; }
    };
    struct Stored
    {
        Entry Shown;
        QString Identity; // the MAC, or a text of its own when the MAC is empty
        bool Present = false;
    };

    static bool Counted(const QString &ip);
    static QString PairOf(const QString &key, const QString &identity);
    static void Count(QHash<QString, int> &counts, const QString &value, int delta);
    static void Add(Bucket &bucket, RowId id, const Stored &stored);
    // Both return true when the address is shown by other rows as well.
    bool Enter(RowId id, const Stored &stored);
    bool Leave(RowId id, const Stored &stored);
    int Unrelated(const Bucket &bucket, const QString &key, const QString &identity) const;
    QStringList Labels(const Bucket &bucket, const QString &key, const QString &identity,
                       RowId except, int limit, bool *more) const;

    const Stored *Find(RowId id) const;
    Stored *Find(RowId id) { return const_cast<Stored *>(std::as_const(*this).Find(id)); }
    // id is not stored yet; the reference stays valid until the next row is added.
    Stored &Insert(RowId id, Stored &&stored);
    void Erase(RowId id);

    // The rows by id. Ids are handed out one after another as rows are added, so from the
    // first one seen they index a vector (no hashing, no scattered nodes per row); an id out of
    // that run is kept in FOtherRows.
    std::vector<Stored> FRows;
    RowId FFirstId = 0;
    QHash<RowId, Stored> FOtherRows;
    QHash<QString, Bucket> FBuckets;
    // An address shown by one row only, the usual case, needs no bucket: its row by address.
    QHash<QString, RowId> FSingle;
    int FConflictCount = 0;
};
