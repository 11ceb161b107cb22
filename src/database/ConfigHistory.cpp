#include "database/ConfigHistory.h"

#include "database/DbSchema.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSysInfo>

namespace {

const QString kTable = QStringLiteral("ConfigLog");

// The columns an entry fills, in the order of the insert's placeholders.
const QStringList kColumns = {
    QStringLiteral("dTime"),         QStringLiteral("Station"),
    QStringLiteral("Mode"),          QStringLiteral("Transport"),
    QStringLiteral("Card"),          QStringLiteral("SysID"),
    QStringLiteral("MacAddr"),       QStringLiteral("DevID"),
    QStringLiteral("OldDevName"),    QStringLiteral("OldIPAddr"),
    QStringLiteral("OldSubnetMask"), QStringLiteral("OldGateway"),
    QStringLiteral("OldServerIP"),   QStringLiteral("OldPort"),
    QStringLiteral("OldServerPort"), QStringLiteral("NewDevName"),
    QStringLiteral("NewIPAddr"),     QStringLiteral("NewSubnetMask"),
    QStringLiteral("NewGateway"),    QStringLiteral("NewServerIP"),
    QStringLiteral("NewPort"),       QStringLiteral("NewServerPort"),
    QStringLiteral("State"),
};

QString InsertStatement(bool returning)
{
    QStringList placeholders;
    for (const QString &column : kColumns)
        placeholders << u':' + column;
    return QStringLiteral("insert into ConfigLog(%1)Values(%2)%3")
        .arg(kColumns.join(u','), placeholders.join(u','),
             returning ? QStringLiteral(" returning ID") : QString());
}

void BindValues(QSqlQuery &query, const QString &prefix, const ConfigValues &v)
{
    query.bindValue(u':' + prefix + QStringLiteral("DevName"), v.DevName);
    query.bindValue(u':' + prefix + QStringLiteral("IPAddr"), v.IPAddr);
    query.bindValue(u':' + prefix + QStringLiteral("SubnetMask"), v.SubnetMask);
    query.bindValue(u':' + prefix + QStringLiteral("Gateway"), v.Gateway);
    query.bindValue(u':' + prefix + QStringLiteral("ServerIP"), v.ServerIP);
    query.bindValue(u':' + prefix + QStringLiteral("Port"), v.Port);
    query.bindValue(u':' + prefix + QStringLiteral("ServerPort"), v.ServerPort);
}

ConfigValues ReadValues(const QSqlRecord &r, const QString &prefix)
{
    auto text = [&](const char16_t *name) {
        return r.value(prefix + QString::fromUtf16(name)).toString();
    };
    auto number = [&](const char16_t *name) {
        return r.value(prefix + QString::fromUtf16(name)).toInt();
    };
    return {text(u"DevName"),  text(u"IPAddr"), text(u"SubnetMask"),  text(u"Gateway"),
            text(u"ServerIP"), number(u"Port"), number(u"ServerPort")};
}

// SQLite keeps dTime as local time text; PostgreSQL gives a QDateTime.
QDateTime ReadTime(const QVariant &value)
{
    if (value.metaType().id() == QMetaType::QString)
        return QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    return value.toDateTime();
}

// SQLite compares the bound text with the column's, so it must be local time without an offset,
// as the column default writes it.
QVariant BoundTime(const QDateTime &time)
{
    return time.isValid() ? QVariant(time.toLocalTime())
                          : QVariant(QMetaType(QMetaType::QDateTime));
}

QString NormalisedMac(const QString &mac)
{
    QString text = mac.trimmed().toUpper();
    text.replace(u':', u'-');
    return text;
}

bool Fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

} // namespace

ConfigHistory::ConfigHistory(QSqlDatabase db) : FDb(std::move(db)) {}

QString ConfigHistory::StationName()
{
    return QSysInfo::machineHostName();
}

bool ConfigHistory::IsPostgres() const
{
    return FDb.driverName().compare(u"QPSQL", Qt::CaseInsensitive) == 0;
}

bool ConfigHistory::Begin(QString *error)
{
    if (!FDb.isOpen())
        return Fail(error, QStringLiteral("database not open"));
    // SQLite: take the write lock at once, so a writer waiting for another station's burst waits
    // under the busy time-out instead of failing half-way.
    QSqlQuery control(FDb);
    if (!control.exec(IsPostgres() ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE")))
        return Fail(error, control.lastError().text());
    return true;
}

bool ConfigHistory::Commit(QString *error)
{
    QSqlQuery control(FDb);
    if (control.exec(QStringLiteral("COMMIT")))
        return true;
    Fail(error, control.lastError().text());
    Rollback();
    return false;
}

void ConfigHistory::Rollback()
{
    QSqlQuery control(FDb);
    control.exec(QStringLiteral("ROLLBACK"));
}

bool ConfigHistory::EnsureTable(QString *error)
{
    bool exists = false;
    if (!TableExists(FDb, kTable, &exists))
        return Fail(error, FDb.lastError().text());
    if (exists)
        return true;
    QString text;
    if (CreateTable(FDb, kTable, &text))
        return true;
    // Another station may have created it in the meantime.
    if (TableExists(FDb, kTable, &exists) && exists)
        return true;
    return Fail(error, text);
}

bool ConfigHistory::Record(QList<ConfigLogEntry> &entries, QString *error)
{
    if (entries.isEmpty())
        return true;
    const QDateTime now = QDateTime::currentDateTime();
    const QString station = StationName();
    if (!Begin(error))
        return false;
    QList<qint64> ids;
    ids.reserve(entries.size());
    {
        QSqlQuery query(FDb);
        // PostgreSQL hands out the ID through "returning"; SQLite through the last row ID.
        const bool returning = IsPostgres();
        if (!query.prepare(InsertStatement(returning))) {
            Fail(error, query.lastError().text());
            query.finish();
            Rollback();
            return false;
        }
        for (const ConfigLogEntry &e : entries) {
            query.bindValue(QStringLiteral(":dTime"), BoundTime(e.Time.isValid() ? e.Time : now));
            query.bindValue(QStringLiteral(":Station"), e.Station.isEmpty() ? station : e.Station);
            query.bindValue(QStringLiteral(":Mode"), e.Mode);
            query.bindValue(QStringLiteral(":Transport"), e.Transport);
            query.bindValue(QStringLiteral(":Card"), e.Card);
            query.bindValue(QStringLiteral(":SysID"), e.SysID);
            query.bindValue(QStringLiteral(":MacAddr"), e.MacAddr);
            query.bindValue(QStringLiteral(":DevID"), QVariant::fromValue<quint32>(e.DevID));
            BindValues(query, QStringLiteral("Old"), e.Before);
            BindValues(query, QStringLiteral("New"), e.Sent);
            query.bindValue(QStringLiteral(":State"), e.State);
            bool ok = query.exec();
            QVariant id;
            if (ok && returning) {
                ok = query.next();
                id = ok ? query.value(0) : QVariant();
            } else if (ok) {
                id = query.lastInsertId();
            }
            if (!ok || !id.isValid()) {
                Fail(error, query.lastError().isValid() ? query.lastError().text()
                                                        : QStringLiteral("no row ID"));
                query.finish();
                Rollback();
                return false;
            }
            ids << id.toLongLong();
            query.finish();
        }
    }
    if (!Commit(error))
        return false;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        ConfigLogEntry &e = entries[i];
        e.ID = ids.at(i);
        if (!e.Time.isValid())
            e.Time = now;
        if (e.Station.isEmpty())
            e.Station = station;
    }
    return true;
}

bool ConfigHistory::Record(ConfigLogEntry &entry, QString *error)
{
    QList<ConfigLogEntry> one{entry};
    if (!Record(one, error))
        return false;
    entry = one.first();
    return true;
}

bool ConfigHistory::SetOutcomes(const QList<ConfigOutcome> &outcomes, QString *error)
{
    if (outcomes.isEmpty())
        return true;
    if (!Begin(error))
        return false;
    {
        QSqlQuery query(FDb);
        if (!query.prepare(QStringLiteral("update ConfigLog set State=:State where ID=:ID"))) {
            Fail(error, query.lastError().text());
            query.finish();
            Rollback();
            return false;
        }
        for (const ConfigOutcome &o : outcomes) {
            query.bindValue(QStringLiteral(":State"), o.State);
            query.bindValue(QStringLiteral(":ID"), o.ID);
            if (!query.exec()) {
                Fail(error, query.lastError().text());
                query.finish();
                Rollback();
                return false;
            }
        }
    }
    return Commit(error);
}

bool ConfigHistory::Query(const QDateTime &start, const QDateTime &end, const QString &mac,
                          QList<ConfigLogEntry> *entries, QString *error)
{
    if (entries)
        entries->clear();
    if (!FDb.isOpen())
        return Fail(error, QStringLiteral("database not open"));
    const QString macText = NormalisedMac(mac);
    QSqlQuery query(FDb);
    query.setForwardOnly(true);
    if (!query.prepare(
            QStringLiteral("select * from ConfigLog where dTime >= :Start and dTime <= "
                           ":End%1 order by dTime, ID")
                .arg(macText.isEmpty() ? QString() : QStringLiteral(" and MacAddr = :Mac"))))
        return Fail(error, query.lastError().text());
    query.bindValue(QStringLiteral(":Start"), BoundTime(start));
    query.bindValue(QStringLiteral(":End"), BoundTime(end));
    if (!macText.isEmpty())
        query.bindValue(QStringLiteral(":Mac"), macText);
    if (!query.exec())
        return Fail(error, query.lastError().text());
    QList<ConfigLogEntry> result;
    while (query.next()) {
        const QSqlRecord r = query.record();
        ConfigLogEntry e;
        e.ID = r.value(QStringLiteral("ID")).toLongLong();
        e.Time = ReadTime(r.value(QStringLiteral("dTime")));
        e.Station = r.value(QStringLiteral("Station")).toString();
        e.Mode = r.value(QStringLiteral("Mode")).toString();
        e.Transport = r.value(QStringLiteral("Transport")).toString();
        e.Card = r.value(QStringLiteral("Card")).toString();
        e.SysID = r.value(QStringLiteral("SysID")).toString();
        e.MacAddr = r.value(QStringLiteral("MacAddr")).toString();
        e.DevID = quint32(r.value(QStringLiteral("DevID")).toLongLong());
        e.Before = ReadValues(r, QStringLiteral("Old"));
        e.Sent = ReadValues(r, QStringLiteral("New"));
        e.State = r.value(QStringLiteral("State")).toString();
        result << e;
    }
    if (query.lastError().isValid())
        return Fail(error, query.lastError().text());
    if (entries)
        *entries = std::move(result);
    return true;
}
