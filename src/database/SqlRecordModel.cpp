/*
 * Shows a list of SQL records as a flat Qt table whose columns are field names rather than
 * positions. SetRecords and SetColumns swap the contents inside a model reset, so views drop their
 * old indexes. data finds a cell by row number and column name, and headers fall back from a set
 * title to the field name.
 */
#include "database/SqlRecordModel.h"

void SqlRecordModel::SetRecords(const QList<QSqlRecord> &records)
{
    beginResetModel();
    FRecords = records;
    // An empty result keeps the earlier columns, so the grid keeps its shape.
    if (!FFixedColumns && !records.isEmpty()) {
        FColumns.clear();
        for (int i = 0; i < records.first().count(); ++i)
            FColumns << records.first().fieldName(i);
    }
    endResetModel();
}

void SqlRecordModel::SetColumns(const QStringList &fieldNames)
{
    beginResetModel();
    FColumns = fieldNames;
    // From now on SetRecords leaves the columns alone, whatever fields the records have.
    FFixedColumns = true;
    endResetModel();
}

int SqlRecordModel::FieldColumn(const QString &name) const
{
    for (qsizetype i = 0; i < FColumns.size(); ++i) {
        if (FColumns.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

int SqlRecordModel::rowCount(const QModelIndex &parent) const
{
    // A table's cells have no children; without this check a tree view would nest the rows under
    // each cell.
    return parent.isValid() ? 0 : int(FRecords.size());
}

int SqlRecordModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(FColumns.size());
}

QVariant SqlRecordModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= FRecords.size() || index.column() >= FColumns.size())
        return {};
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    // QSqlRecord::value(name) ignores case: PostgreSQL reports unquoted names in lower case.
    return FRecords.at(index.row()).value(FColumns.at(index.column()));
}

QVariant SqlRecordModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QAbstractTableModel::headerData(section, orientation, role);
    // Titles are kept by column number, so they stay in place when the field names are replaced.
    if (FTitles.contains(section))
        return FTitles.value(section);
    if (section >= 0 && section < FColumns.size())
        return FColumns.at(section);
    return {};
}

bool SqlRecordModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant &value,
                                   int role)
{
    if (orientation != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::EditRole) ||
        section < 0)
        return false;
    FTitles.insert(section, value);
    emit headerDataChanged(orientation, section, section);
    return true;
}
