#pragma once

#include "link/Unt_NetType.h"
#include "workflow/AddressConflicts.h"

#include <QAbstractTableModel>
#include <QElapsedTimer>
#include <QHash>
#include <QStringList>
#include <QTimer>

#include <algorithm>

// One list row: the device's record and the two column texts that may run ahead of it (after a
// successful single configuration the row shows the new name and IP before the device reports
// them itself).
struct DeviceRow
{
    DeviceRecord Record;
    QString Caption;
    QString IPText;
    AddressConflicts::RowId Id = 0; // stays with the row while the list is sorted
    QString StateTip; // why the state is what it is (验证失败: the fields that differ)
};
Q_DECLARE_TYPEINFO(DeviceRow, Q_RELOCATABLE_TYPE);

// The device list. Rows are matched exactly as the list always matched them (last-to-first by
// key, first-to-last by IP); the hashes only make those walks cheap for large installations.
class DeviceListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column
    {
        colName,
        colMac,
        colIP,
        colDevID,
        colState,
        colCard, // the card the device was heard on, after the classic five
        ColumnCount
    };
    // True for a row whose state says it failed (失败, 通讯失败); the view draws such rows in
    // red. Decided by the state, not its text, which may be translated. (The model stays free
    // of Gui types.)
    static constexpr int FailedRole = Qt::UserRole + 1;
    // True on every cell of a row whose IP address another listed device shows too; the IP
    // cell's tooltip names the others.
    static constexpr int ConflictRole = Qt::UserRole + 2;

    explicit DeviceListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    void SetColumnCaptions(const QStringList &captions);
    // The captions of the table of texts, in the language installed.
    static QStringList DefaultCaptions();
    static int ColumnWidth(int column);

    // Adds a row for the record or replaces the record of the row with the same SysID (the
    // last such row), keeping that row's Printed mark and resetting its state. Returns the row.
    int UpsertDevice(const DeviceRecord &record, bool *added = nullptr);
    // With a sender IP: the first row whose record has that IPAddr, unless the last row with
    // the key has that IPAddr too; else the first with that key. Returns the row changed, or -1.
    int SetDeviceState(const QString &key, quint8 state, const QString &senderIP);
    // A new state drops the tooltip of the old one; toolTip explains the new one.
    void SetRowState(int row, quint8 state, const QString &toolTip = QString());
    void SetRowTexts(int row, const QString &caption, const QString &ipText);
    void SetPrinted(int row, bool printed);
    void RemoveDevices();

    // Sorts every row once by the column's text as device text (its bytes in the devices' code
    // page), ascending, ASCII letters folded.
    void SortByColumn(int column);
    static int CompareRows(const DeviceRow &a, const DeviceRow &b, int column);
    static QString ColumnText(const DeviceRow &row, int column);

    // Rows including those added inside an open bulk bracket (rowCount() shows them only once
    // the bracket closes).
    int Count() const { return int(FRows.size()); }
    const DeviceRow &Row(int row) const { return FRows.at(row); }
    int LastRowWithKey(const QString &key) const;
    int FirstRowWithIP(const QString &ip) const;

    // The address conflicts between listed rows ("IP 冲突 N 处").
    const AddressConflicts &Conflicts() const { return FConflicts; }
    bool IsConflicting(int row) const;

    // One bracket around many changes: views are told once at the end.
    void BeginBulk();
    void EndBulk();

    // Rows added by brackets are shown at most once per ms (0, the default: at the end of each
    // bracket). A view lays out all its rows whenever rows are inserted, so a burst of many
    // short brackets would relayout and repaint a long list over and over; the last rows are
    // shown at most ms after their bracket ended.
    void SetRowAnnounceInterval(int ms);
    // Once nothing more waits to be listed (a burst has been read to its end), the rows still
    // waiting are shown at most ms after the previous announcement rather than the interval
    // above (0, the default: at once).
    void SetCaughtUpInterval(int ms) { FCaughtUpMs = std::max(0, ms); }
    // Told at the end of a bracket when no more replies wait to be handled.
    void CaughtUp();
    // Shows the rows still waiting for the next announcement now.
    void AnnounceRows();

signals:
    // The number of addresses shown by more than one device changed.
    void ConflictCountChanged(int count);

private:
    void RowChanged(int row);
    void UpdateConflicts(int row);
    void ConflictsMoved();
    void RebuildIndex();
    void NewRowsEnded();
    void ReserveIndexes();
    static constexpr qsizetype kReservedRows = 1 << 16;

    QList<DeviceRow> FRows;
    AddressConflicts FConflicts;
    AddressConflicts::RowId FNextId = 1;
    int FShownConflictCount = 0;
    QStringList FCaptions;
    QHash<QString, int> FLastByKey;
    mutable QHash<QString, int> FFirstByIP;
    mutable bool FIPIndexStale = false;
    int FVisibleCount = 0;
    int FBulkDepth = 0;
    int FBulkChangedLo = -1;
    int FBulkChangedHi = -1;
    int FAnnounceMs = 0;
    int FCaughtUpMs = 0;
    QElapsedTimer FAnnounced; // since rows were last shown
    QTimer FAnnounceTimer;
};
