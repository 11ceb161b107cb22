#include "workflow/BatchColumns.h"

#include "workflow/BatchConfig.h"

#include <QSqlField>
#include <QSqlQuery>

namespace {

const char *const kNames[] = {"IsSet",   "DevID",    "MacAddr", "IPAddr",    "SubnetMask",
                              "Gateway", "ServerIP", "Port",    "ServerPort"};

// A text value is taken out of the copy the record or query hands back rather than converted.
QString Text(QVariant value)
{
    if (value.isNull())
        return QString();
    switch (value.metaType().id()) {
    case QMetaType::QString:
        return std::move(*static_cast<QString *>(value.data()));
    case QMetaType::LongLong: // the ports, as SQLite gives them
        return QString::number(*static_cast<const qlonglong *>(value.constData()));
    case QMetaType::Int: // and PostgreSQL
        return QString::number(*static_cast<const int *>(value.constData()));
    default:
        return value.toString();
    }
}

} // namespace

bool BatchColumns::Read(const QSqlRecord &record, BatchRowValues *row, QString *missingColumn)
{
    // Each look at a field copies it, so the first and the last column are read as whole fields
    // once: their names tell the rows of one read from others, their values are the row's.
    const bool known = FFields >= 0 && record.count() == FFields;
    QSqlField first = record.field(known ? FIndex[0] : 0);
    QSqlField last = record.field(known ? FIndex[kCount - 1] : 0);
    if (!known || first.name() != FNames[0] || last.name() != FNames[kCount - 1]) {
        if (!Find(record, missingColumn))
            return false;
        first = record.field(FIndex[0]);
        last = record.field(FIndex[kCount - 1]);
    }
    const QVariant isSet = first.value();
    row->IsSet = !isSet.isNull() && isSet.toBool();
    QString *const texts[] = {&row->DevID,   &row->MacAddr,  &row->IPAddr, &row->SubnetMask,
                              &row->Gateway, &row->ServerIP, &row->Port};
    for (int i = 0; i < kCount - 2; ++i)
        *texts[i] = Text(record.value(FIndex[i + 1]));
    row->ServerPort = Text(last.value());
    return true;
}

bool BatchColumns::Read(const QSqlQuery &query, BatchRowValues *row, QString *missingColumn)
{
    if (FFields < 0 && !Find(query.record(), missingColumn))
        return false;
    auto value = [&](int i) {
        QVariant v = query.value(FIndex[i]);
        // As the records are read: a boolean column's value comes back as a bool.
        if (FBool[i] && !v.isNull())
            v = QVariant(v.toBool());
        return v;
    };
    const QVariant isSet = value(0);
    row->IsSet = !isSet.isNull() && isSet.toBool();
    QString *const texts[] = {&row->DevID,   &row->MacAddr,  &row->IPAddr, &row->SubnetMask,
                              &row->Gateway, &row->ServerIP, &row->Port,   &row->ServerPort};
    for (int i = 0; i < kCount - 1; ++i)
        *texts[i] = Text(value(i + 1));
    return true;
}

bool BatchColumns::Find(const QSqlRecord &record, QString *missingColumn)
{
    FFields = -1;
    for (int i = 0; i < kCount; ++i) {
        FIndex[i] = record.indexOf(QLatin1String(kNames[i]));
        if (FIndex[i] < 0) {
            *missingColumn = QLatin1String(kNames[i]);
            return false;
        }
        const QSqlField field = record.field(FIndex[i]);
        FNames[i] = field.name();
        FBool[i] = field.metaType().id() == QMetaType::Bool;
    }
    FFields = record.count();
    return true;
}

BatchRows BatchRowsOf(const QList<QSqlRecord> &records)
{
    BatchRows rows;
    rows.Rows.reserve(records.size());
    BatchColumns columns;
    for (const QSqlRecord &record : records) {
        if (!columns.Read(record, &rows.Rows.emplaceBack(), &rows.MissingColumn)) {
            rows.Rows.clear();
            break;
        }
    }
    return rows;
}
