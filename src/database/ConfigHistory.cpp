/*
 * Writes and reads the rows of ConfigLog over one connection, with separate statements for SQLite
 * and PostgreSQL chosen by the driver's name. Record and SetOutcomes take the same path: Begin,
 * the worker for the database, then Commit, or Rollback when the worker fails. SetOutcomes finds
 * its rows by the IDs that Record handed out, so an entry must be recorded before its outcome can
 * be set. The order of kColumns ties the insert texts to EntryValues, and a change to one needs
 * the same change in the other. Errors go back as text through an optional pointer.
 */
#include "database/ConfigHistory.h"

#include "database/DbSchema.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSysInfo>

#include <algorithm>

namespace {

// Used for the existence check and the creation only; the statements below spell the table name
// themselves.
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

// Each placeholder is the column name behind a colon, giving "insert into
// ConfigLog(dTime,Station,...)Values(:dTime,:Station,...)". ID is left out, so SQLite assigns it.
QString InsertStatement()
{
    QStringList placeholders;
    for (const QString &column : kColumns)
        placeholders << u':' + column;
    return QStringLiteral("insert into ConfigLog(%1)Values(%2)")
        .arg(kColumns.join(u','), placeholders.join(u','));
}

// SQLite compares the bound text with the column's, so it must be local time without an offset,
// as the column default writes it.
QVariant BoundTime(const QDateTime &time)
{
    // An invalid time becomes a null. Record fills in missing times beforehand, so this matters to
    // Query, where a comparison with null is not true and no row matches.
    return time.isValid() ? QVariant(time.toLocalTime())
                          : QVariant(QMetaType(QMetaType::QDateTime));
}

// The values of kColumns, in its order.
QVariantList EntryValues(const ConfigLogEntry &e)
{
    // DevID stays unsigned in the variant, so an ID above 2147483647 does not turn negative.
    QVariantList values{BoundTime(e.Time),
                        e.Station,
                        e.Mode,
                        e.Transport,
                        e.Card,
                        e.SysID,
                        e.MacAddr,
                        QVariant::fromValue<quint32>(e.DevID)};
    // Seven values from Before, then seven from Sent, as the Old and New columns stand in
    // kColumns. With the eight ahead of them and State at the end that makes 23, one for each
    // column.
    for (const ConfigValues *v : {&e.Before, &e.Sent})
        values << v->DevName << v->IPAddr << v->SubnetMask << v->Gateway << v->ServerIP << v->Port
               << v->ServerPort;
    values << e.State;
    return values;
}

// Binds by name and overwrites every placeholder, so a prepared query can be run again for the
// next entry without keeping a value of the previous one.
void BindEntry(QSqlQuery &query, const ConfigLogEntry &e)
{
    const QVariantList values = EntryValues(e);
    for (qsizetype i = 0; i < kColumns.size(); ++i)
        query.bindValue(u':' + kColumns.at(i), values.at(i));
}

// Reads one half of a row: prefix "Old" with "Port" gives column OldPort. A null column comes out
// as empty text or 0. The result is filled by position, so the order here must follow the fields
// of ConfigValues.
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
    // Text without an offset, such as "2024-05-01T08:30:00.250", is taken as local time, the
    // counterpart of BoundTime. Text that does not parse gives an invalid time.
    if (value.metaType().id() == QMetaType::QString)
        return QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    return value.toDateTime();
}

// " 00:1a:2b:3c:4d:5e " becomes "00-1A-2B-3C-4D-5E". Only the search text passes through here;
// Record stores MacAddr as it was given.
QString NormalisedMac(const QString &mac)
{
    QString text = mac.trimmed().toUpper();
    text.replace(u':', u'-');
    return text;
}

// The result is false in every case, so a caller can store the text and leave in one return
// statement. A null error drops the text.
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

// A connection with any other driver is handled as SQLite.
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
    // Sent as plain SQL because QSqlDatabase::transaction() offers no way to ask for an immediate
    // lock. BEGIN does not nest in SQLite, so this fails there when the connection already has a
    // transaction open.
    if (!control.exec(IsPostgres() ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE")))
        return Fail(error, control.lastError().text());
    return true;
}

bool ConfigHistory::Commit(QString *error)
{
    QSqlQuery control(FDb);
    if (control.exec(QStringLiteral("COMMIT")))
        return true;
    // A refused COMMIT can leave the transaction open, as SQLite does when the database is busy.
    // Without the rollback the next Begin on this connection would fail.
    Fail(error, control.lastError().text());
    Rollback();
    return false;
}

void ConfigHistory::Rollback()
{
    QSqlQuery control(FDb);
    // The result is ignored: the caller already holds the error that led here.
    control.exec(QStringLiteral("ROLLBACK"));
}

bool ConfigHistory::EnsureTable(QString *error)
{
    bool exists = false;
    // The return value tells whether the lookup worked, the flag whether the table is there, so a
    // failed lookup is not taken for a missing table.
    if (!TableExists(FDb, kTable, &exists))
        return Fail(error, FDb.lastError().text());
    if (exists)
        return true;
    // Kept apart from the caller's error, so that a creation lost to another station but with the
    // table in place leaves no error text behind.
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
    // Nothing to write counts as success, even when the database is closed.
    if (entries.isEmpty())
        return true;
    // The work is done on a copy, which keeps the caller's entries unchanged when a later step
    // fails.
    QList<ConfigLogEntry> filled = entries;
    // Read once, so all entries of a burst that lack a time share the same one; Query then orders
    // them by ID.
    const QDateTime now = QDateTime::currentDateTime();
    const QString station = StationName();
    for (ConfigLogEntry &e : filled) {
        if (!e.Time.isValid())
            e.Time = now;
        if (e.Station.isEmpty())
            e.Station = station;
    }
    if (!Begin(error))
        return false;
    const bool ok = IsPostgres() ? InsertPostgres(filled, error) : InsertSqlite(filled, error);
    if (!ok) {
        Rollback();
        return false;
    }
    if (!Commit(error))
        return false;
    // Handed over only after the commit, since IDs from a transaction rolled back would name no
    // row.
    entries = std::move(filled);
    return true;
}

bool ConfigHistory::InsertSqlite(QList<ConfigLogEntry> &entries, QString *error)
{
    // In one transaction a row costs microseconds; the last row ID names it.
    QSqlQuery query(FDb);
    if (!query.prepare(InsertStatement()))
        return Fail(error, query.lastError().text());
    for (ConfigLogEntry &e : entries) {
        BindEntry(query, e);
        if (!query.exec())
            return Fail(error, query.lastError().text());
        const QVariant id = query.lastInsertId();
        // Without its ID the row could not get an outcome later, so the whole batch fails and is
        // rolled back.
        if (!id.isValid())
            return Fail(error, QStringLiteral("no row ID"));
        e.ID = id.toLongLong();
    }
    return true;
}

bool ConfigHistory::InsertPostgres(QList<ConfigLogEntry> &entries, QString *error)
{
    // Each statement is a round trip to the line's server: the IDs are drawn first, then the rows
    // go in many at a time.
    QList<qint64> ids;
    {
        QSqlQuery query(FDb);
        query.setForwardOnly(true);
        // Draws one number per entry: three entries may get 41, 42 and 43. Other stations can draw
        // in between, and a rollback gives no numbers back, so gaps are normal. The names are in
        // lower case because PostgreSQL folds unquoted names that way and this function takes the
        // column name literally.
        if (!query.prepare(QStringLiteral("select nextval(pg_get_serial_sequence('configlog', "
                                          "'id')) from generate_series(1, :Count)")))
            return Fail(error, query.lastError().text());
        query.bindValue(QStringLiteral(":Count"), int(entries.size()));
        if (!query.exec())
            return Fail(error, query.lastError().text());
        while (query.next())
            ids << query.value(0).toLongLong();
        // next() also ends on a failed fetch. The loops below index ids by entry, so there must be
        // exactly one for each.
        if (ids.size() != entries.size())
            return Fail(error, QStringLiteral("no row IDs"));
    }
    constexpr qsizetype kRowsPerStatement = 200;
    // 450 entries go in as statements of 200, 200 and 50 rows. The last count is cut to what
    // remains.
    for (qsizetype first = 0; first < entries.size(); first += kRowsPerStatement) {
        const qsizetype count = std::min(kRowsPerStatement, entries.size() - first);
        // One row is 24 question marks, the ID and the 23 values of kColumns, so a full statement
        // binds 4800 values.
        const QString row =
            u'(' + QStringList(kColumns.size() + 1, QStringLiteral("?")).join(u',') + u')';
        const QString statement = QStringLiteral("insert into ConfigLog(ID,%1)Values%2")
                                      .arg(kColumns.join(u','), QStringList(count, row).join(u','));
        QSqlQuery query(FDb);
        if (!query.prepare(statement))
            return Fail(error, query.lastError().text());
        // Question marks are filled by position: the ID first, then the values in column order,
        // row after row.
        for (qsizetype i = first; i < first + count; ++i) {
            query.addBindValue(ids.at(i));
            for (const QVariant &value : EntryValues(entries.at(i)))
                query.addBindValue(value);
        }
        if (!query.exec())
            return Fail(error, query.lastError().text());
    }
    // The rows were inserted with these IDs at the same index, so nothing has to be read back.
    for (qsizetype i = 0; i < entries.size(); ++i)
        entries[i].ID = ids.at(i);
    return true;
}

bool ConfigHistory::Record(ConfigLogEntry &entry, QString *error)
{
    // The one-element list carries the filled time, station and ID back; on failure the entry is
    // left as it was.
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
    const bool ok = IsPostgres() ? UpdatePostgres(outcomes, error) : UpdateSqlite(outcomes, error);
    if (!ok) {
        Rollback();
        return false;
    }
    return Commit(error);
}

bool ConfigHistory::UpdateSqlite(const QList<ConfigOutcome> &outcomes, QString *error)
{
    QSqlQuery query(FDb);
    if (!query.prepare(QStringLiteral("update ConfigLog set State=:State where ID=:ID")))
        return Fail(error, query.lastError().text());
    // Outcomes are applied in list order, so of several for one ID the last stays, the same result
    // as in UpdatePostgres.
    for (const ConfigOutcome &o : outcomes) {
        query.bindValue(QStringLiteral(":State"), o.State);
        query.bindValue(QStringLiteral(":ID"), o.ID);
        if (!query.exec())
            return Fail(error, query.lastError().text());
    }
    return true;
}

bool ConfigHistory::UpdatePostgres(const QList<ConfigOutcome> &outcomes, QString *error)
{
    // One statement updates a row once: of several outcomes for one row the last counts.
    QList<ConfigOutcome> last;
    // Maps a row ID to its place in last. Outcomes (7, a), (9, b), (7, c) leave (7, c), (9, b).
    // This is done before splitting into statements.
    QHash<qint64, qsizetype> at;
    for (const ConfigOutcome &o : outcomes) {
        auto it = at.constFind(o.ID);
        if (it != at.cend()) {
            last[*it].State = o.State;
        } else {
            at.insert(o.ID, last.size());
            last << o;
        }
    }
    constexpr qsizetype kRowsPerStatement = 500;
    for (qsizetype first = 0; first < last.size(); first += kRowsPerStatement) {
        const qsizetype count = std::min(kRowsPerStatement, last.size() - first);
        // Bare parameters in a Values list would be taken as text, and PostgreSQL has no
        // comparison of bigint with text, hence the casts.
        const QString statement =
            QStringLiteral("update ConfigLog as c set State = v.State from (Values %1) as "
                           "v(ID, State) where c.ID = v.ID")
                .arg(QStringList(count, QStringLiteral("(cast(? as bigint),cast(? as text))"))
                         .join(u','));
        QSqlQuery query(FDb);
        if (!query.prepare(statement))
            return Fail(error, query.lastError().text());
        for (qsizetype i = first; i < first + count; ++i) {
            query.addBindValue(last.at(i).ID);
            query.addBindValue(last.at(i).State);
        }
        if (!query.exec())
            return Fail(error, query.lastError().text());
    }
    return true;
}

bool ConfigHistory::Query(const QDateTime &start, const QDateTime &end, const QString &mac,
                          QList<ConfigLogEntry> *entries, QString *error)
{
    // Cleared before anything can fail, so a failed query does not leave earlier results in the
    // caller's list.
    if (entries)
        entries->clear();
    if (!FDb.isOpen())
        return Fail(error, QStringLiteral("database not open"));
    const QString macText = NormalisedMac(mac);
    QSqlQuery query(FDb);
    query.setForwardOnly(true);
    // The MAC condition is in the statement only when a MAC is given, and :Mac is bound under the
    // same test; the two must stay in step. Entries of equal time come in ID order.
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
        // Read through 64 bits, since an ID such as 4000000000 does not fit a signed 32-bit
        // number.
        e.DevID = quint32(r.value(QStringLiteral("DevID")).toLongLong());
        e.Before = ReadValues(r, QStringLiteral("Old"));
        e.Sent = ReadValues(r, QStringLiteral("New"));
        e.State = r.value(QStringLiteral("State")).toString();
        result << e;
    }
    // next() returns false at the end and on an error alike; this check keeps a partly read list
    // from passing as complete.
    if (query.lastError().isValid())
        return Fail(error, query.lastError().text());
    if (entries)
        *entries = std::move(result);
    return true;
}
