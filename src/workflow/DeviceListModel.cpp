/*
 * Holds the device rows and decides when views learn of them. FRows has every row, but views see
 * only the first FVisibleCount; rows added inside a bulk bracket wait behind that mark until
 * AnnounceRows moves it, directly or through the timer. Two hashes give the row for a key or an
 * address, and AddressConflicts is kept in step whenever a row's texts change. Row numbers change
 * on sorting, so conflicts are filed under the row's Id instead.
 */
#include "workflow/DeviceListModel.h"

#include "link/DeviceText.h"
#include "workflow/untRes.h"

#include <algorithm>

namespace {

// The sort key of a text: ASCII letters folded, then its bytes in the devices' code page, so
// that the list sorts as the devices' own text does (GBK orders Chinese by pronunciation).
// Folded before encoding: trail bytes of GBK characters fall in the ASCII letter range.
QByteArray SortKey(QString text)
{
    for (QChar &c : text)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
    return DeviceText::Encode(text);
}

int ColumnAlignment(int column)
{
    if (column == DeviceListModel::colMac || column == DeviceListModel::colIP)
        return int(Qt::AlignCenter);
    return int(Qt::AlignLeft | Qt::AlignVCenter);
}

} // namespace

DeviceListModel::DeviceListModel(QObject *parent)
    : QAbstractTableModel(parent), FCaptions(DefaultCaptions())
{
    ReserveIndexes();
    FAnnounceTimer.setSingleShot(true);
    connect(&FAnnounceTimer, &QTimer::timeout, this, &DeviceListModel::AnnounceRows);
}

void DeviceListModel::ReserveIndexes()
{
    // Growing a hash re-hashes every key at once: in the middle of a large burst that stalled
    // the window. Room for the largest installations costs a few tens of KiB per hash.
    FLastByKey.reserve(kReservedRows);
    FFirstByIP.reserve(kReservedRows);
}

// Negative values count as 0. Switching to 0 shows the waiting rows at once; any other value
// leaves a timer already running as it is.
void DeviceListModel::SetRowAnnounceInterval(int ms)
{
    FAnnounceMs = std::max(0, ms);
    if (FAnnounceMs == 0)
        AnnounceRows();
}

void DeviceListModel::AnnounceRows()
{
    FAnnounceTimer.stop();
    if (FVisibleCount >= FRows.size())
        return;
    // The last row is inclusive: with 10 rows shown and 25 stored, rows 10 to 24 are inserted. The
    // data is already in FRows, so only the count that rowCount returns has to change between
    // begin and end.
    beginInsertRows(QModelIndex(), FVisibleCount, int(FRows.size()) - 1);
    FVisibleCount = int(FRows.size());
    endInsertRows();
    FAnnounced.start();
}

void DeviceListModel::CaughtUp()
{
    if (FBulkDepth > 0 || FVisibleCount >= FRows.size())
        return;
    // Before the first announcement the interval counts as already over, so the first rows appear
    // without delay.
    const qint64 since = FAnnounced.isValid() ? FAnnounced.elapsed() : FCaughtUpMs;
    if (since >= FCaughtUpMs) {
        AnnounceRows();
        return;
    }
    const int wait = int(FCaughtUpMs - since);
    // The timer is only ever brought forward here. With an interval of 200 ms and 50 ms gone, wait
    // is 150: a timer with 900 ms left is restarted at 150, one with 100 ms left is kept.
    if (!FAnnounceTimer.isActive() || FAnnounceTimer.remainingTime() > wait)
        FAnnounceTimer.start(wait);
}

void DeviceListModel::NewRowsEnded()
{
    // A running timer is left alone; restarting it at each bracket would push the rows back for as
    // long as brackets keep coming. With an interval of 1000 ms and 300 ms gone, it is started
    // once, for 700.
    if (FVisibleCount >= FRows.size() || FAnnounceTimer.isActive())
        return;
    const qint64 since = FAnnounced.isValid() ? FAnnounced.elapsed() : FAnnounceMs;
    if (FAnnounceMs == 0 || since >= FAnnounceMs)
        AnnounceRows();
    else
        FAnnounceTimer.start(int(FAnnounceMs - since));
}

QStringList DeviceListModel::DefaultCaptions()
{
    return untRes::sListColumns;
}

int DeviceListModel::ColumnWidth(int column)
{
    static const int widths[ColumnCount] = {125, 120, 110, 100, 244, 80};
    return column >= 0 && column < ColumnCount ? widths[column] : 100;
}

int DeviceListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : FVisibleCount;
}

int DeviceListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString DeviceListModel::ColumnText(const DeviceRow &row, int column)
{
    switch (column) {
    case colName:
        return row.Caption;
    case colMac:
        return row.Record.MacAddr;
    case colIP:
        return row.IPText;
    case colDevID:
        return DevIDColumnText(row.Record.DevID);
    case colState:
        return StateText(row.Record.State);
    case colCard:
        return row.Record.Interface;
    default:
        return QString();
    }
}

QVariant DeviceListModel::data(const QModelIndex &index, int role) const
{
    // Rows not yet announced are refused as well, in keeping with rowCount.
    if (!index.isValid() || index.row() >= FVisibleCount || index.column() >= ColumnCount)
        return {};
    const DeviceRow &row = FRows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return ColumnText(row, index.column());
    case Qt::TextAlignmentRole:
        return ColumnAlignment(index.column());
    case ConflictRole:
        return FConflicts.IsConflicting(row.Id);
    case Qt::ToolTipRole:
        // On the IP cell a conflict takes precedence over the state's explanation; without a
        // conflict the cell falls through to StateTip like the others.
        if (index.column() == colIP)
            if (QString tip = FConflicts.ToolTip(row.Id); !tip.isEmpty())
                return tip;
        if (!row.StateTip.isEmpty())
            return row.StateTip;
        return {};
    case FailedRole:
        return row.Record.State == csFailed || row.Record.State == csCommFailed ||
               row.Record.State == csVerifyFailed;
    default:
        return {};
    }
}

QVariant DeviceListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return {};
    if (role == Qt::DisplayRole)
        return FCaptions.value(section);
    if (role == Qt::TextAlignmentRole)
        return ColumnAlignment(section);
    return {};
}

void DeviceListModel::SetColumnCaptions(const QStringList &captions)
{
    FCaptions = captions;
    emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}

void DeviceListModel::BeginBulk()
{
    ++FBulkDepth;
}

void DeviceListModel::EndBulk()
{
    // An end without a begin is ignored, and of nested brackets only the outermost goes on to
    // notify.
    if (FBulkDepth == 0 || --FBulkDepth > 0)
        return;
    if (FBulkChangedLo >= 0) {
        const int hi = std::min(FBulkChangedHi, FVisibleCount - 1);
        // One signal spans the lowest to the highest changed row: changes in rows 3 and 40 report
        // 3 to 40, including untouched rows between.
        if (FBulkChangedLo <= hi)
            emit dataChanged(index(FBulkChangedLo, 0), index(hi, ColumnCount - 1));
        FBulkChangedLo = FBulkChangedHi = -1;
    }
    NewRowsEnded();
}

void DeviceListModel::RowChanged(int row)
{
    if (row >= FVisibleCount)
        return; // not shown yet: the insert at the end of the bracket covers it
    if (FBulkDepth > 0) {
        FBulkChangedLo = FBulkChangedLo < 0 ? row : std::min(FBulkChangedLo, row);
        FBulkChangedHi = std::max(FBulkChangedHi, row);
        return;
    }
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

bool DeviceListModel::IsConflicting(int row) const
{
    return row >= 0 && row < FRows.size() && FConflicts.IsConflicting(FRows.at(row).Id);
}

void DeviceListModel::UpdateConflicts(int row)
{
    const DeviceRow &r = FRows.at(row);
    AddressConflicts::Entry entry{
        r.Record.SysID, r.Record.MacAddr,
        AddressConflicts::DeviceLabel(r.Caption, r.Record.DevID, r.Record.MacAddr), r.IPText};
    // Filed under the Id, so the entry stays right when sorting moves the row.
    if (FConflicts.Set(r.Id, std::move(entry)))
        ConflictsMoved();
    // Compared with the count last sent, so the signal goes out only on a real change, and even
    // while a bracket is open.
    if (FConflicts.ConflictCount() != FShownConflictCount) {
        FShownConflictCount = FConflicts.ConflictCount();
        emit ConflictCountChanged(FShownConflictCount);
    }
}

// Other rows' marks may have changed: repaint every shown row (once per bracket).
void DeviceListModel::ConflictsMoved()
{
    if (FVisibleCount == 0)
        return;
    if (FBulkDepth > 0) {
        FBulkChangedLo = 0;
        FBulkChangedHi = std::max(FBulkChangedHi, FVisibleCount - 1);
        return;
    }
    emit dataChanged(index(0, 0), index(FVisibleCount - 1, ColumnCount - 1));
}

int DeviceListModel::LastRowWithKey(const QString &key) const
{
    return FLastByKey.value(key, -1);
}

// The index is rebuilt on the first lookup after it went stale. Walking upwards and skipping known
// addresses keeps the lowest row: if rows 2 and 5 share one, 2 is stored. It follows
// Record.IPAddr, not the displayed IPText. Although const, the call may write the hash, so it must
// not run in two threads at once.
int DeviceListModel::FirstRowWithIP(const QString &ip) const
{
    if (FIPIndexStale) {
        FFirstByIP.clear();
        for (int i = 0; i < FRows.size(); ++i)
            if (!FFirstByIP.contains(FRows.at(i).Record.IPAddr))
                FFirstByIP.insert(FRows.at(i).Record.IPAddr, i);
        FIPIndexStale = false;
    }
    return FFirstByIP.value(ip, -1);
}

int DeviceListModel::UpsertDevice(const DeviceRecord &record, bool *added)
{
    int row = LastRowWithKey(record.SysID);
    if (row >= 0) {
        DeviceRow &r = FRows[row];
        const bool printed = r.Record.Printed;
        // Has to be compared before the record is overwritten. A row leaving its address may make
        // a later row the first one there, which only a rebuild can find.
        if (r.Record.IPAddr != record.IPAddr)
            FIPIndexStale = true;
        r.Record = record;
        r.Record.Printed = printed;
        r.Record.State = csPending;
        r.StateTip.clear();
        r.Caption = record.DevName;
        r.IPText = record.IPAddr;
        RowChanged(row);
        UpdateConflicts(row);
        if (added)
            *added = false;
        return row;
    }
    row = int(FRows.size());
    DeviceRow r{record, record.DevName, record.IPAddr, FNextId++, QString()};
    r.Record.State = csPending;
    if (FBulkDepth > 0) {
        FRows.append(std::move(r));
    } else {
        // Waiting rows must be announced first: with 10 shown and 15 stored, inserting row 15
        // would otherwise leave a gap after the 10 the views know.
        AnnounceRows();
        beginInsertRows(QModelIndex(), row, row);
        FRows.append(std::move(r));
        FVisibleCount = int(FRows.size());
        endInsertRows();
    }
    FLastByKey.insert(record.SysID, row);
    // The new row is the last, so an earlier row with this address keeps its entry. A stale index
    // is skipped, as the next lookup rebuilds it anyway.
    if (!FIPIndexStale)
        if (!FFirstByIP.contains(record.IPAddr))
            FFirstByIP.insert(record.IPAddr, row);
    UpdateConflicts(row);
    if (added)
        *added = true;
    return row;
}

int DeviceListModel::SetDeviceState(const QString &key, quint8 state, const QString &senderIP)
{
    int row = -1;
    // Once a sender address is given, the key only chooses among rows with that address; if no row
    // has it, the result is -1 even when the key is listed.
    if (!senderIP.isEmpty()) {
        row = FirstRowWithIP(senderIP);
        // Devices fresh from the factory share one address: the reply's key tells them apart.
        if (row >= 0 && !key.isEmpty() && FRows.at(row).Record.SysID != key) {
            const int keyed = FLastByKey.value(key, -1);
            if (keyed >= 0 && FRows.at(keyed).Record.IPAddr == senderIP)
                row = keyed;
        }
    } else {
        for (int i = 0; i < FRows.size(); ++i)
            if (FRows.at(i).Record.SysID == key) {
                row = i;
                break;
            }
    }
    if (row >= 0)
        SetRowState(row, state);
    return row;
}

void DeviceListModel::SetRowState(int row, quint8 state, const QString &toolTip)
{
    if (row < 0 || row >= FRows.size())
        return;
    FRows[row].Record.State = state;
    FRows[row].StateTip = toolTip;
    RowChanged(row);
}

// Changes only the displayed texts. Conflicts follow the new ipText at once, while FirstRowWithIP
// goes on finding the row by its record's address until UpsertDevice replaces the record.
void DeviceListModel::SetRowTexts(int row, const QString &caption, const QString &ipText)
{
    if (row < 0 || row >= FRows.size())
        return;
    FRows[row].Caption = caption;
    FRows[row].IPText = ipText;
    RowChanged(row);
    UpdateConflicts(row);
}

// No change is signalled because nothing that data returns depends on Printed.
void DeviceListModel::SetPrinted(int row, bool printed)
{
    if (row >= 0 && row < FRows.size())
        FRows[row].Record.Printed = printed;
}

// FBulkDepth and FNextId are kept: an open bracket still needs its EndBulk, and new rows get Ids
// not used before.
void DeviceListModel::RemoveDevices()
{
    FAnnounceTimer.stop();
    beginResetModel();
    FRows.clear();
    FVisibleCount = 0;
    FLastByKey.clear();
    FFirstByIP.clear();
    FIPIndexStale = false;
    // Clearing a QHash gives up its buckets, so the room has to be reserved again.
    ReserveIndexes();
    FBulkChangedLo = FBulkChangedHi = -1;
    FConflicts.Clear();
    endResetModel();
    if (FShownConflictCount != 0) {
        FShownConflictCount = 0;
        emit ConflictCountChanged(0);
    }
}

int DeviceListModel::CompareRows(const DeviceRow &a, const DeviceRow &b, int column)
{
    // QByteArray compares bytes unsigned, so lead bytes of multi-byte characters sort after ASCII.
    return SortKey(ColumnText(a, column)).compare(SortKey(ColumnText(b, column)));
}

void DeviceListModel::sort(int column, Qt::SortOrder)
{
    SortByColumn(column);
}

void DeviceListModel::SortByColumn(int column)
{
    if (column < 0 || column >= ColumnCount)
        return;
    // Sorting mixes all rows, so none may be waiting: the shown part would otherwise end up
    // holding different rows than the views were told of.
    AnnounceRows();
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    // Remember which record each persistent index pointed at, to move it with its row.
    QList<int> order(FRows.size());
    for (int i = 0; i < order.size(); ++i)
        order[i] = i;
    // Each key encoded once per sort, not once per comparison (60,000 rows).
    QList<QByteArray> keys(FRows.size());
    for (int i = 0; i < keys.size(); ++i)
        keys[i] = SortKey(ColumnText(FRows.at(i), column));
    // Stable, so rows with equal keys keep their present order.
    std::stable_sort(order.begin(), order.end(),
                     [&](int x, int y) { return keys.at(x) < keys.at(y); });
    QList<DeviceRow> sorted;
    sorted.reserve(FRows.size());
    QList<int> newPos(FRows.size());
    for (int i = 0; i < order.size(); ++i) {
        sorted.append(std::move(FRows[order[i]]));
        // order maps new place to old row, newPos the reverse: order {2, 0, 1} gives newPos {1, 2,
        // 0}, so old row 0 is now row 1.
        newPos[order[i]] = i;
    }
    FRows = std::move(sorted);
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex &idx : before)
        after.append(idx.row() < newPos.size() ? index(newPos[idx.row()], idx.column())
                                               : QModelIndex());
    changePersistentIndexList(before, after);
    // Done before layoutChanged, so that a slot looking up a key or address gets the new row
    // numbers.
    RebuildIndex();
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void DeviceListModel::RebuildIndex()
{
    FLastByKey.clear();
    // Later rows overwrite earlier ones with the same key, which leaves the last, as
    // LastRowWithKey promises.
    for (int i = 0; i < FRows.size(); ++i)
        FLastByKey.insert(FRows.at(i).Record.SysID, i);
    FIPIndexStale = true;
}
