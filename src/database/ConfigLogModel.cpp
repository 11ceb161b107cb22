/*
 * Serves a held list of history entries to a table view, one entry per row. data takes the values
 * before and the values sent as two runs of seven columns through ValueOf, and the other columns
 * one by one. SetEntries swaps the whole list inside a model reset, so attached views drop their
 * old indexes.
 */
#include "database/ConfigLogModel.h"

#include "workflow/untRes.h"

#include <numeric>

namespace {

// The offset counts from colOldName or colNewName, so both runs of Column must keep this order:
// colOldPort is 12, colOldName 7, and 12 - 7 = 5 gives Port.
QVariant ValueOf(const ConfigValues &v, int offset)
{
    switch (offset) {
    case 0:
        return v.DevName;
    case 1:
        return v.IPAddr;
    case 2:
        return v.SubnetMask;
    case 3:
        return v.Gateway;
    case 4:
        return v.ServerIP;
    case 5:
        return v.Port;
    default:
        return v.ServerPort;
    }
}

} // namespace

ConfigLogModel::ConfigLogModel(QObject *parent) : QAbstractTableModel(parent) {}

int ConfigLogModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(FEntries.size());
}

int ConfigLogModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ConfigLogModel::data(const QModelIndex &index, int role) const
{
    // Other roles get nothing; the time and the ports go out as typed values, not as text.
    if (!index.isValid() || index.row() >= FEntries.size() || role != Qt::DisplayRole)
        return QVariant();
    const ConfigLogEntry &e = FEntries.at(index.row());
    const int column = index.column();
    if (column >= colOldName && column <= colOldServerPort)
        return ValueOf(e.Before, column - colOldName);
    if (column >= colNewName && column <= colNewServerPort)
        return ValueOf(e.Sent, column - colNewName);
    switch (column) {
    case colTime:
        return e.Time;
    case colStation:
        return e.Station;
    case colMode:
        return e.Mode;
    case colTransport:
        return e.Transport;
    case colCard:
        return e.Card;
    case colMac:
        return e.MacAddr;
    case colDevID:
        return DevIDColumnText(e.DevID);
    case colState:
        return e.State;
    default:
        return QVariant();
    }
}

QVariant ConfigLogModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // Titles are looked up by column number, so their list must follow the order of Column.
    return untRes::sClColumns.value(section);
}

void ConfigLogModel::SetEntries(QList<ConfigLogEntry> entries)
{
    beginResetModel();
    FEntries = std::move(entries);
    endResetModel();
}

QList<int> ConfigLogModel::AllColumns()
{
    QList<int> columns(ColumnCount);
    std::iota(columns.begin(), columns.end(), 0);
    return columns;
}
