#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <array>

// The columns of AutoSetNet that tables carry, in the batch grid's order, SysID last (the grid
// does not show it, but a round trip must keep it).
namespace AutoSetColumns {

enum Index
{
    IsSet,
    DevName,
    DevID,
    DevNo,
    MacAddr,
    IPAddr,
    Port,
    SubnetMask,
    Gateway,
    ServerIP,
    ServerPort,
    SysID,
    Count
};

QString Field(int column);
// The grid's caption (untRes), trimmed; SysID is titled by its field name.
QString Caption(int column);
// A header cell as a column: the field name or the caption, without regard to case or blanks;
// -1 when it is neither.
int Find(const QString &header);

// One row's values by column: IsSet bool, Port and ServerPort int, the rest text; an invalid
// QVariant is NULL.
using Values = std::array<QVariant, Count>;

struct StoredRow
{
    QVariant ID;
    Values V;
};

// Every row, oldest first, or in the grid's order (descending IP address text).
bool ReadRows(QSqlDatabase &db, bool gridOrder, QList<StoredRow> *rows, QString *error);

// The key that binds a row to a device, as the batch run takes it: the MAC address under bind
// type 1; under bind type 0 the device ID, unless it does not read as a number other than 0.
struct Key
{
    bool ByMac = false;
    QString Text;
    bool operator==(const Key &) const = default;
};
Key RowKey(const Values &values, quint8 bindType);
// The same rule for a found device.
Key DeviceKey(const QString &macAddr, quint32 devId, quint8 bindType);
// "设备ID 7" or "Mac 地址 00-11-..." for messages.
QString KeyText(const Key &key);

// A NULL of the column's type, for binding.
QVariant Null(int column);

} // namespace AutoSetColumns
