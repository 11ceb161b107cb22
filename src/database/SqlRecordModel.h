#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QSqlRecord>
#include <QStringList>

// A read-only table of rows a TDM operation returned. The window owns its copy, so a later
// operation never changes what it shows. Columns follow the first record's fields; headers default
// to the field names and can be replaced with setHeaderData. Cells are looked up by field name, so
// SetColumns can fix the columns a window shows, whatever the backend calls them.
class SqlRecordModel : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;

    void SetRecords(const QList<QSqlRecord> &records);
    void SetColumns(const QStringList &fieldNames);
    const QList<QSqlRecord> &Records() const { return FRecords; }
    // The column of a field, by name without regard to case; -1 when there is none.
    int FieldColumn(const QString &name) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value,
                       int role = Qt::EditRole) override;

private:
    QStringList FColumns;
    bool FFixedColumns = false;
    QList<QSqlRecord> FRecords;
    QHash<int, QVariant> FTitles;
};
