#include "database/untDM.h"

#include "database/ConfigHistory.h"
#include "database/DbSchema.h"
#include "link/DeviceText.h"
#include "workflow/SafeSave.h"
#include "workflow/untPublicFunction.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QLocale>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QTimeZone>
#include <QUrl>

#include <atomic>

namespace {

const QString kSection = QStringLiteral("Database");
const QString kDefaultPath = QStringLiteral("DATA/data_NetSet.db");

QString NextConnectionName()
{
    static std::atomic<int> counter{0};
    return QStringLiteral("netset-dm-%1").arg(++counter);
}

// Booleans come back as 1/0 from SQLite and as bool from PostgreSQL; callers see bool from both.
QSqlRecord Normalised(QSqlRecord record)
{
    for (int i = 0; i < record.count(); ++i) {
        const QVariant value = record.value(i);
        if (record.field(i).metaType().id() == QMetaType::Bool && !value.isNull())
            record.setValue(i, value.toBool());
    }
    return record;
}

// SQLite keeps dTime as local time text in ISO form; PostgreSQL already gives a QDateTime.
QSqlRecord WithLocalTime(QSqlRecord record, const QString &field)
{
    const int i = record.indexOf(field);
    if (i >= 0 && record.value(i).metaType().id() == QMetaType::QString) {
        QDateTime time = QDateTime::fromString(record.value(i).toString(), Qt::ISODateWithMs);
        record.setValue(i, time);
    }
    return record;
}

// SQLite compares the bound text with dTime's text, so the bound value must be local time without
// an offset suffix, as the column default writes it.
QVariant BoundTime(const QDateTime &time)
{
    return time.isValid() ? QVariant(time.toLocalTime())
                          : QVariant(QMetaType(QMetaType::QDateTime));
}

// Qt's long time format carries the time zone ("t"), which a system long time format (H:mm:ss)
// does not: a zone in a cell keeps a spreadsheet from reading it as a time.
QString LongTimeFormat(const QLocale &locale)
{
    const QString format = locale.timeFormat(QLocale::LongFormat);
    QString kept;
    bool quoted = false;
    for (const QChar c : format) {
        if (c == u'\'')
            quoted = !quoted;
        if (quoted || c != u't')
            kept += c;
    }
    return kept.simplified();
}

} // namespace

QString DatabaseSettings::Description() const
{
    if (!IsPostgres())
        return Path;
    QString text = Name;
    if (!Host.isEmpty())
        text += QStringLiteral(" @ ") + Host;
    if (Port > 0)
        text += u':' + QString::number(Port);
    return text;
}

DatabaseSettings ReadDatabaseSettings(const QString &fileName)
{
    DatabaseSettings s;
    auto read = [&](const QString &key) {
        return ReadSetting(key, QString(), kSection, fileName).trimmed();
    };
    const QString driver = read(QStringLiteral("Driver"));
    if (!driver.isEmpty())
        s.Driver = driver.toUpper();
    const QString path = read(QStringLiteral("Path"));
    // Beside the program, not the working directory: a launcher started elsewhere finds it too.
    s.Path =
        QDir::cleanPath(QDir(GetAppPath()).absoluteFilePath(path.isEmpty() ? kDefaultPath : path));
    s.Host = read(QStringLiteral("Host"));
    s.Port = SettingToInt(read(QStringLiteral("Port")), 0);
    s.Name = read(QStringLiteral("Name"));
    s.User = read(QStringLiteral("User"));
    return s;
}

TDM::TDM(const DatabaseSettings &settings)
    : FSettings(settings), FConnectionName(NextConnectionName())
{
}

TDM::~TDM()
{
    if (!QSqlDatabase::contains(FConnectionName))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(FConnectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(FConnectionName);
}

bool TDM::Open(QString *error)
{
    auto fail = [&](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    const bool postgres = FSettings.IsPostgres();
    if (!postgres && FSettings.Driver.compare(u"QSQLITE", Qt::CaseInsensitive) != 0)
        return fail(QStringLiteral("unknown database driver %1").arg(FSettings.Driver));

    if (!QSqlDatabase::contains(FConnectionName)) {
        QSqlDatabase db = QSqlDatabase::addDatabase(
            postgres ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE"), FConnectionName);
        if (postgres) {
            db.setHostName(FSettings.Host);
            if (FSettings.Port > 0)
                db.setPort(FSettings.Port);
            db.setDatabaseName(FSettings.Name);
            db.setUserName(FSettings.User);
            // Bounded wait when the line's server is unreachable.
            db.setConnectOptions(QStringLiteral("connect_timeout=5"));
        } else {
            // mode=rw opens an existing file read-write and never creates a missing one.
            db.setDatabaseName(QUrl::fromLocalFile(FSettings.Path).toString(QUrl::FullyEncoded) +
                               QStringLiteral("?mode=rw"));
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=5000"));
        }
    }
    QSqlDatabase db = QSqlDatabase::database(FConnectionName, false);
    if (!db.isValid())
        return fail(QStringLiteral("database driver %1 is not available").arg(FSettings.Driver));
    if (db.isOpen())
        return true;
    if (!db.open())
        return fail(db.lastError().text());
    if (!postgres) {
        // SQLite reads a file only at the first statement: without this, a file that is no
        // database or lacks the tables passes the start-up check and every operation fails unseen.
        QString problem;
        {
            QSqlQuery tables(db);
            QStringList names;
            if (tables.exec(QStringLiteral("select name from sqlite_master where type='table'"))) {
                while (tables.next())
                    names << tables.value(0).toString();
            } else {
                problem = tables.lastError().text();
            }
            for (const QString &table :
                 {QStringLiteral("AutoSetNet"), QStringLiteral("PrintReport")})
                if (problem.isEmpty() && !names.contains(table, Qt::CaseInsensitive))
                    problem = QStringLiteral("no table %1").arg(table);
        }
        if (!problem.isEmpty()) {
            db.close();
            return fail(problem);
        }
    }
    if (postgres) {
        // dTime defaults to the session's local time and bound times arrive in UTC: with the
        // session in the station's own zone, both mean the station's local time.
        QSqlQuery zone(db);
        zone.prepare(QStringLiteral("select set_config('TimeZone', :Zone, false)"));
        zone.bindValue(QStringLiteral(":Zone"), QString::fromUtf8(QTimeZone::systemTimeZoneId()));
        zone.exec();
    }
    // Databases set up before the change history existed get its table here. One not set up at
    // all (PostgreSQL before db init) is left alone; a table that cannot be created (a read-only
    // file) costs the history, not the database.
    bool setUp = true;
    if (!postgres || (TableExists(db, QStringLiteral("AutoSetNet"), &setUp) && setUp))
        ConfigHistory(db).EnsureTable();
    return true;
}

bool TDM::CheckDatabase(QString *message)
{
    QString error;
    if (Open(&error))
        return true;
    if (message)
        *message = QStringLiteral("无法打开数据库：%1\n%2").arg(FSettings.Description(), error);
    return false;
}

QSqlDatabase TDM::Database()
{
    if (!Open(nullptr))
        return QSqlDatabase();
    return QSqlDatabase::database(FConnectionName, false);
}

bool TDM::OpenAutoSetList(QList<QSqlRecord> *rows)
{
    if (rows)
        rows->clear();
    QSqlDatabase db = Database();
    if (!db.isOpen())
        return false;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("select * from AutoSetNet order by IPAddr desc")))
        return false;
    QList<QSqlRecord> result;
    while (query.next())
        result << Normalised(query.record());
    if (query.lastError().isValid())
        return false;
    if (rows)
        *rows = result;
    return true;
}

bool TDM::Enrol(QSqlDatabase &db, const DeviceRecord &record, quint8 bindType)
{
    const bool byMac = bindType != 0 || record.DevID == 0;
    const QString devId = QString::number(record.DevID);
    QSqlQuery query(db);
    // "First" is the oldest row: without an order PostgreSQL returns rows in no fixed order.
    query.prepare(byMac
                      ? QStringLiteral("select * from AutoSetNet where MacAddr=:Key order by ID")
                      : QStringLiteral("select * from AutoSetNet where DevID = :Key order by ID"));
    query.bindValue(QStringLiteral(":Key"), byMac ? record.MacAddr : devId);
    if (!query.exec())
        return false;
    const bool found = query.next();
    const QVariant id = found ? query.value(QStringLiteral("ID")) : QVariant();
    if (query.lastError().isValid())
        return false;
    query.finish();

    if (found) {
        query.prepare(
            QStringLiteral("update AutoSetNet set SysID=:SysID, DevID=:DevID where ID=:ID"));
        query.bindValue(QStringLiteral(":ID"), id);
    } else {
        query.prepare(QStringLiteral(
            "insert into AutoSetNet(IsSet,DevName,DevNo,MacAddr,IPAddr,Port,SubnetMask,Gateway,"
            "ServerIP,ServerPort,SysID,DevID)Values(:IsSet,:DevName,:DevNo,:MacAddr,:IPAddr,:Port,"
            ":SubnetMask,:Gateway,:ServerIP,:ServerPort,:SysID,:DevID)"));
        query.bindValue(QStringLiteral(":IsSet"), true);
        query.bindValue(QStringLiteral(":DevName"), record.DevName);
        query.bindValue(QStringLiteral(":DevNo"), record.DevNO);
        query.bindValue(QStringLiteral(":MacAddr"), record.MacAddr);
        query.bindValue(QStringLiteral(":IPAddr"), record.IPAddr);
        query.bindValue(QStringLiteral(":Port"), record.Port);
        query.bindValue(QStringLiteral(":SubnetMask"), record.SubnetMask);
        query.bindValue(QStringLiteral(":Gateway"), record.Gateway);
        query.bindValue(QStringLiteral(":ServerIP"), record.ServerIP);
        query.bindValue(QStringLiteral(":ServerPort"), record.ServerPort);
    }
    query.bindValue(QStringLiteral(":SysID"), record.SysID);
    query.bindValue(QStringLiteral(":DevID"), devId);
    return query.exec() && query.numRowsAffected() == 1;
}

bool TDM::EnrolDevice(const DeviceRecord &record, quint8 bindType)
{
    QSqlDatabase db = Database();
    if (!db.isOpen())
        return false;
    // Look-up and insert form one step across stations: two stations that see the same new
    // device at once must not both insert it. Enrolments queue on a write lock; reads go on.
    const QStringList begin =
        FSettings.IsPostgres()
            ? QStringList{QStringLiteral("BEGIN"), QStringLiteral("SET LOCAL lock_timeout = '5s'"),
                          QStringLiteral("LOCK TABLE AutoSetNet IN SHARE ROW EXCLUSIVE MODE")}
            : QStringList{QStringLiteral("BEGIN IMMEDIATE")};
    QSqlQuery control(db);
    bool ok = true;
    for (const QString &statement : begin)
        ok = ok && control.exec(statement);
    ok = ok && Enrol(db, record, bindType);
    ok = ok && control.exec(QStringLiteral("COMMIT"));
    if (!ok)
        control.exec(QStringLiteral("ROLLBACK"));
    return ok;
}

bool TDM::AddPrintRecord(const DeviceRecord &record, bool reprint)
{
    QSqlDatabase db = Database();
    if (!db.isOpen())
        return false;
    QSqlQuery query(db);
    if (!query.prepare(QStringLiteral(
            "insert into PrintReport(DevID,MacAddr,RePrint)Values(:DevID,:MacAddr,:RePrint)")))
        return false;
    query.bindValue(QStringLiteral(":DevID"), QVariant::fromValue<quint32>(record.DevID));
    query.bindValue(QStringLiteral(":MacAddr"), record.MacAddr);
    query.bindValue(QStringLiteral(":RePrint"), reprint);
    return query.exec() && query.numRowsAffected() == 1;
}

bool TDM::QueryPrintRecords(bool reprint, const QDateTime &start, const QDateTime &end,
                            QList<QSqlRecord> *rows)
{
    if (rows)
        rows->clear();
    QSqlDatabase db = Database();
    if (!db.isOpen())
        return false;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(QStringLiteral("Select * from PrintReport where dTime >= :Start and dTime "
                                      "<= :End and RePrint=:RePrint order by dTime")))
        return false;
    query.bindValue(QStringLiteral(":Start"), BoundTime(start));
    query.bindValue(QStringLiteral(":End"), BoundTime(end));
    query.bindValue(QStringLiteral(":RePrint"), reprint);
    if (!query.exec())
        return false;
    QList<QSqlRecord> result;
    while (query.next())
        result << WithLocalTime(Normalised(query.record()), QStringLiteral("dTime"));
    if (query.lastError().isValid())
        return false;
    if (rows)
        *rows = result;
    return true;
}

QString TDM::CellText(const QVariant &value, const QLocale &locale)
{
    if (value.isNull())
        return QString();
    switch (value.metaType().id()) {
    case QMetaType::QDateTime: {
        const QDateTime time = value.toDateTime();
        return locale.toString(time.date(), QLocale::ShortFormat) + u' ' +
               locale.toString(time.time(), LongTimeFormat(locale));
    }
    case QMetaType::QDate:
        return locale.toString(value.toDate(), QLocale::ShortFormat);
    case QMetaType::QTime:
        return locale.toString(value.toTime(), LongTimeFormat(locale));
    default:
        return value.toString();
    }
}

QList<TGridColumn> TDM::GridColumns(const QAbstractItemModel &model, const QList<int> &fields)
{
    QList<TGridColumn> columns;
    for (int field : fields) {
        const bool inModel = field >= 0 && field < model.columnCount();
        columns << TGridColumn{inModel ? model.headerData(field, Qt::Horizontal).toString()
                                       : QString(),
                               inModel ? field : -1};
    }
    return columns;
}

QByteArray TDM::ExportText(QAbstractItemModel &model, const QList<TGridColumn> &columns)
{
    // The grid exports every row of its result, not just those fetched so far.
    while (model.canFetchMore(QModelIndex()))
        model.fetchMore(QModelIndex());
    const QChar tab = u'\t';
    const QChar cr = u'\r';
    QString text;
    for (const TGridColumn &column : columns)
        text += column.Title + tab;
    text += cr;
    const int columnCount = model.columnCount();
    for (int row = 0; row < model.rowCount(); ++row) {
        for (const TGridColumn &column : columns) {
            // A column without a field writes nothing, not even its TAB.
            if (column.Field < 0 || column.Field >= columnCount)
                continue;
            text += CellText(model.data(model.index(row, column.Field))) + tab;
        }
        text += cr;
    }
    text += QStringLiteral("\r\n");
    return DeviceText::Encode(text);
}

bool TDM::ExportGrid(QAbstractItemModel &model, const QList<TGridColumn> &columns,
                     const QString &fileName, QString *error)
{
    // A grid has rows only from an open database; without one there is nothing to export.
    if (!Open(error))
        return false;
    return SafeSave::WriteFile(fileName, ExportText(model, columns), error);
}

QString TDM::TableName(const QSqlDatabase &db, const QString &name)
{
    return db.driverName() == u"QPSQL" ? name.toLower() : name;
}

bool TDM::RecordConfigs(QList<ConfigLogEntry> &entries)
{
    QSqlDatabase db = Database();
    if (!db.isOpen())
        return false;
    QString error;
    if (ConfigHistory(db).Record(entries, &error))
        return true;
    qWarning("ConfigLog: %s", qPrintable(error));
    return false;
}

bool TDM::SetConfigOutcomes(const QList<ConfigOutcome> &outcomes)
{
    QSqlDatabase db = Database();
    if (!db.isOpen())
        return false;
    QString error;
    if (ConfigHistory(db).SetOutcomes(outcomes, &error))
        return true;
    qWarning("ConfigLog: %s", qPrintable(error));
    return false;
}
