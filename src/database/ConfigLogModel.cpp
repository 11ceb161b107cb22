#include "database/ConfigLogModel.h"

#include <numeric>

namespace {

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
    static const QStringList titles = {
        QStringLiteral("时间"),           QStringLiteral("工作站"),
        QStringLiteral("方式"),           QStringLiteral("通讯"),
        QStringLiteral("网卡"),           QStringLiteral("Mac地址"),
        QStringLiteral("设备ID"),         QStringLiteral("原设备名称"),
        QStringLiteral("原IP地址"),       QStringLiteral("原子网掩码"),
        QStringLiteral("原默认网关"),     QStringLiteral("原服务器IP"),
        QStringLiteral("原设备端口号"),   QStringLiteral("原服务器端口号"),
        QStringLiteral("新设备名称"),     QStringLiteral("新IP地址"),
        QStringLiteral("新子网掩码"),     QStringLiteral("新默认网关"),
        QStringLiteral("新服务器IP"),     QStringLiteral("新设备端口号"),
        QStringLiteral("新服务器端口号"), QStringLiteral("结果"),
    };
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    return titles.value(section);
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
