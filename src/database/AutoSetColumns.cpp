/*
 * Ties one column index to the database field, the grid caption and the position in a row's
 * Values, and reads the table in that form. Field is the base: ReadRows builds its select from it,
 * Caption falls back on it, and Find compares a header with both names. RowKey and DeviceKey make
 * the same choice between MAC address and device ID for the two sides, so that their keys can be
 * compared.
 */
#include "database/AutoSetColumns.h"

#include "workflow/untRes.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// In the order of the Index enum; a column added there needs its name at the same place here.
const char *const kFields[AutoSetColumns::Count] = {
    "IsSet", "DevName",    "DevID",   "DevNo",    "MacAddr",    "IPAddr",
    "Port",  "SubnetMask", "Gateway", "ServerIP", "ServerPort", "SysID"};

// Drops blanks inside the text as well as around it, so "Mac ADDR " becomes "macaddr".
QString Folded(const QString &text)
{
    QString out;
    for (const QChar c : text)
        if (!c.isSpace())
            out += c.toCaseFolded();
    return out;
}

} // namespace

namespace AutoSetColumns {

QString Field(int column)
{
    return column >= 0 && column < Count ? QString::fromLatin1(kFields[column]) : QString();
}

QString Caption(int column)
{
    if (column >= 0 && column < untRes::sAsColumns.size() && column != SysID)
        return untRes::sAsColumns.at(column).trimmed();
    return Field(column);
}

int Find(const QString &header)
{
    // A header of blanks only folds to nothing and is turned away before it could equal an empty
    // name.
    const QString key = Folded(header);
    if (key.isEmpty())
        return -1;
    for (int c = 0; c < Count; ++c)
        if (key == Folded(Field(c)) || key == Folded(Caption(c)))
            return c;
    return -1;
}

// The null carries a type, so a driver binding it can tell which kind of value is missing.
QVariant Null(int column)
{
    switch (column) {
    case IsSet:
        return QVariant(QMetaType::fromType<bool>());
    case Port:
    case ServerPort:
        return QVariant(QMetaType::fromType<int>());
    default:
        return QVariant(QMetaType::fromType<QString>());
    }
}

bool ReadRows(QSqlDatabase &db, bool gridOrder, QList<StoredRow> *rows, QString *error)
{
    rows->clear();
    QStringList fields;
    for (int c = 0; c < Count; ++c)
        fields << Field(c);
    QSqlQuery query(db);
    // The rows are read once from first to last, so the driver need not keep those already passed.
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("select ID,%1 from AutoSetNet order by %2")
                        .arg(fields.join(u','), gridOrder ? QStringLiteral("IPAddr desc, ID")
                                                          : QStringLiteral("ID")))) {
        if (error)
            *error = query.lastError().text();
        return false;
    }
    while (query.next()) {
        StoredRow row;
        row.ID = query.value(0);
        for (int c = 0; c < Count; ++c) {
            // ID comes first in the select, hence the shift by one. A NULL leaves the entry an
            // invalid QVariant.
            const QVariant v = query.value(c + 1);
            if (v.isNull())
                continue;
            // SQLite gives booleans as numbers, PostgreSQL as bool.
            if (c == IsSet)
                row.V[c] = v.toBool();
            else if (c == Port || c == ServerPort)
                row.V[c] = v.toInt();
            else
                row.V[c] = v.toString();
        }
        rows->append(row);
    }
    // next() returns false at the end and on a failure alike; without this check a read that broke
    // off would pass for the whole table. The rows read until then stay in the list.
    if (query.lastError().isValid()) {
        if (error)
            *error = query.lastError().text();
        return false;
    }
    return true;
}

Key RowKey(const Values &values, quint8 bindType)
{
    const QString mac = values[MacAddr].toString();
    if (bindType != 0)
        return Key{true, mac};
    const QString id = values[DevID].toString();
    bool ok = false;
    // 64 bits, because device IDs reach 4294967295 and would not fit an int. Under bind type 0 "7"
    // gives the ID key 7, while an empty text, "0" or "abc" gives the MAC key.
    const qint64 number = id.toLongLong(&ok);
    if (!ok || number == 0)
        return Key{true, mac};
    return Key{false, id};
}

// ID 0 counts as no ID, as in RowKey, so such a device is bound by its MAC address even under bind
// type 0.
Key DeviceKey(const QString &macAddr, quint32 devId, quint8 bindType)
{
    if (bindType != 0 || devId == 0)
        return Key{true, macAddr};
    return Key{false, QString::number(devId)};
}

QString KeyText(const Key &key)
{
    return (key.ByMac ? Caption(MacAddr) : Caption(DevID)) + u' ' + key.Text;
}

} // namespace AutoSetColumns
