#include "workflow/BatchColumns.h"

#include "workflow/BatchConfig.h"

namespace {

const char *const kNames[] = {"IsSet",   "DevID",    "MacAddr", "IPAddr",    "SubnetMask",
                              "Gateway", "ServerIP", "Port",    "ServerPort"};

QString Text(const QSqlRecord &record, int column)
{
    const QVariant v = record.value(column);
    return v.isNull() ? QString() : v.toString();
}

} // namespace

bool BatchColumns::Read(const QSqlRecord &record, BatchRowValues *row, QString *missingColumn)
{
    if (!Fits(record) && !Find(record, missingColumn))
        return false;
    const QVariant isSet = record.value(FIndex[0]);
    row->IsSet = !isSet.isNull() && isSet.toBool();
    QString *const texts[] = {&row->DevID,   &row->MacAddr,  &row->IPAddr, &row->SubnetMask,
                              &row->Gateway, &row->ServerIP, &row->Port,   &row->ServerPort};
    for (int i = 0; i < kCount - 1; ++i)
        *texts[i] = Text(record, FIndex[i + 1]);
    return true;
}

bool BatchColumns::Fits(const QSqlRecord &record) const
{
    // Each look at a field copies it: two names tell the rows of one read from others.
    return FFields >= 0 && record.count() == FFields && record.fieldName(FIndex[0]) == FNames[0] &&
           record.fieldName(FIndex[kCount - 1]) == FNames[kCount - 1];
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
        FNames[i] = record.fieldName(FIndex[i]);
    }
    FFields = record.count();
    return true;
}
