#include "database/untDM.h"

#include "database/ConfigHistory.h"
#include "database/DbSchema.h"
#include "link/DeviceText.h"
#include "workflow/SafeSave.h"
#include "workflow/untPublicFunction.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QTimeZone>
#include <QUrl>

#include <atomic>
#include <sys/statvfs.h>
#include <unistd.h>
#include <utility>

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
            // Bounded waits: connecting, a line that went dead (keepalives) and a statement the
            // server takes too long for.
            db.setConnectOptions(QStringLiteral(
                "connect_timeout=5;keepalives=1;keepalives_idle=10;keepalives_interval=3;"
                "keepalives_count=3;options='-c statement_timeout=15000'"));
        } else {
            // mode=rw opens an existing file read-write and never creates a missing one.
            db.setDatabaseName(QUrl::fromLocalFile(FSettings.Path).toString(QUrl::FullyEncoded) +
                               QStringLiteral("?mode=rw"));
            db.setConnectOptions(
                QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(FBusyTimeout));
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
    // Creating it needs the write lock: another station's long write must not hold up the start,
    // so the wait is short and a later open tries again.
    bool setUp = true;
    if (!postgres || (TableExists(db, QStringLiteral("AutoSetNet"), &setUp) && setUp)) {
        QSqlQuery pragma(db);
        if (!postgres)
            pragma.exec(QStringLiteral("PRAGMA busy_timeout = 100"));
        ConfigHistory(db).EnsureTable();
        if (!postgres)
            pragma.exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(FBusyTimeout));
    }
    return true;
}

void TDM::Reconnect()
{
    if (!QSqlDatabase::contains(FConnectionName))
        return;
    QSqlDatabase db = QSqlDatabase::database(FConnectionName, false);
    db.close();
}

bool TDM::Writable(QString *why)
{
    auto fail = [&](const QString &text) {
        if (why)
            *why = text;
        return false;
    };
    QSqlDatabase db = Database();
    if (!db.isOpen())
        return fail(QStringLiteral("not open"));
    if (FSettings.IsPostgres()) {
        QSqlQuery query(db);
        if (!query.exec(
                QStringLiteral("select has_table_privilege('autosetnet','INSERT,UPDATE') and "
                               "has_table_privilege('printreport','INSERT') and "
                               "current_setting('transaction_read_only')='off'")) ||
            !query.next())
            return fail(query.lastError().text());
        return query.value(0).toBool() ? true : fail(QStringLiteral("no right to write"));
    }
    // The file and its folder (for the journal); access() also tells a read-only mount to root.
    const QByteArray file = QFile::encodeName(FSettings.Path);
    const QByteArray folder = QFile::encodeName(QFileInfo(FSettings.Path).absolutePath());
    struct statvfs fs
    {
    };
    if (statvfs(file.constData(), &fs) == 0 && (fs.f_flag & ST_RDONLY))
        return fail(QStringLiteral("read-only file system"));
    if (access(file.constData(), W_OK) != 0)
        return fail(QStringLiteral("%1: %2").arg(FSettings.Path, qt_error_string(errno)));
    if (access(folder.constData(), W_OK) != 0)
        return fail(
            QStringLiteral("%1: %2").arg(QString::fromLocal8Bit(folder), qt_error_string(errno)));
    return true;
}

bool TDM::CheckDatabase(QString *message, bool forWriting)
{
    QString error;
    if (!Open(&error)) {
        if (message)
            *message = QCoreApplication::translate("untRes", "无法打开数据库：%1\n%2")
                           .arg(FSettings.Description(), error);
        return false;
    }
    if (forWriting && !Writable(&error)) {
        if (message)
            *message = QCoreApplication::translate("TDM", "数据库只读：%1\n%2")
                           .arg(FSettings.Description(), error);
        return false;
    }
    return true;
}

QSqlDatabase TDM::Database()
{
    if (!Open(nullptr))
        return QSqlDatabase();
    return QSqlDatabase::database(FConnectionName, false);
}

namespace {

// The batch table as a batch run walks it, read once from first to last.
bool SelectAutoSetList(const QSqlDatabase &db, QSqlQuery *query)
{
    if (!db.isOpen())
        return false;
    *query = QSqlQuery(db);
    query->setForwardOnly(true);
    return query->exec(QStringLiteral("select * from AutoSetNet order by IPAddr desc"));
}

} // namespace

bool TDM::OpenAutoSetList(QList<QSqlRecord> *rows)
{
    if (rows)
        rows->clear();
    QSqlQuery query;
    if (!SelectAutoSetList(Database(), &query))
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

bool TDM::OpenBatchRows(BatchRows *rows)
{
    *rows = BatchRows();
    QSqlQuery query;
    if (!SelectAutoSetList(Database(), &query))
        return false;
    // The values by index from the query: a record per row copies every field of it, and every
    // look into a record copies a field again.
    BatchColumns columns;
    while (query.next()) {
        if (!columns.Read(query, &rows->Rows.emplaceBack(), &rows->MissingColumn)) {
            rows->Rows.clear();
            while (query.next()) // a failing read still fails the whole read
                ;
            break;
        }
    }
    if (query.lastError().isValid()) {
        *rows = BatchRows();
        return false;
    }
    return true;
}

// The statements of an enrolment, prepared once per transaction: a burst enrols thousands of
// devices, and preparing them per device cost more than running them.
struct TDM::EnrolQueries
{
    explicit EnrolQueries(QSqlDatabase &db)
        : ById(db), ByMac(db), Update(db), Insert(db), Prepared(Prepare())
    {
    }
    bool Prepare()
    {
        // "First" is the oldest row: without an order PostgreSQL returns rows in no fixed order.
        return ById.prepare(
                   QStringLiteral("select ID from AutoSetNet where DevID = :Key order by ID")) &&
               ByMac.prepare(
                   QStringLiteral("select ID from AutoSetNet where MacAddr=:Key order by ID")) &&
               Update.prepare(QStringLiteral(
                   "update AutoSetNet set SysID=:SysID, DevID=:DevID where ID=:ID")) &&
               Insert.prepare(QStringLiteral(
                   "insert into AutoSetNet(IsSet,DevName,DevNo,MacAddr,IPAddr,Port,SubnetMask,"
                   "Gateway,ServerIP,ServerPort,SysID,DevID)Values(:IsSet,:DevName,:DevNo,:MacAddr,"
                   ":IPAddr,:Port,:SubnetMask,:Gateway,:ServerIP,:ServerPort,:SysID,:DevID)"));
    }
    QSqlQuery ById;
    QSqlQuery ByMac;
    QSqlQuery Update;
    QSqlQuery Insert;
    bool Prepared;
};

bool TDM::Enrol(EnrolQueries &q, const DeviceRecord &record, quint8 bindType, QString *error)
{
    auto fail = [&](const QSqlQuery &query) {
        if (error)
            *error = query.lastError().isValid() ? query.lastError().text()
                                                 : QStringLiteral("the write was refused");
        return false;
    };
    const bool byMac = bindType != 0 || record.DevID == 0;
    const QString devId = QString::number(record.DevID);
    QSqlQuery &find = byMac ? q.ByMac : q.ById;
    find.bindValue(0, byMac ? record.MacAddr : devId);
    if (!find.exec())
        return fail(find);
    const bool found = find.next();
    const QVariant id = found ? find.value(0) : QVariant();
    if (find.lastError().isValid())
        return fail(find);
    find.finish();

    QSqlQuery &write = found ? q.Update : q.Insert;
    if (found) {
        write.bindValue(QStringLiteral(":ID"), id);
    } else {
        write.bindValue(QStringLiteral(":IsSet"), true);
        write.bindValue(QStringLiteral(":DevName"), record.DevName);
        write.bindValue(QStringLiteral(":DevNo"), record.DevNO);
        write.bindValue(QStringLiteral(":MacAddr"), record.MacAddr);
        write.bindValue(QStringLiteral(":IPAddr"), record.IPAddr);
        write.bindValue(QStringLiteral(":Port"), record.Port);
        write.bindValue(QStringLiteral(":SubnetMask"), record.SubnetMask);
        write.bindValue(QStringLiteral(":Gateway"), record.Gateway);
        write.bindValue(QStringLiteral(":ServerIP"), record.ServerIP);
        write.bindValue(QStringLiteral(":ServerPort"), record.ServerPort);
    }
    write.bindValue(QStringLiteral(":SysID"), record.SysID);
    write.bindValue(QStringLiteral(":DevID"), devId);
    const bool ok = write.exec() && write.numRowsAffected() == 1;
    if (!ok)
        fail(write);
    write.finish();
    return ok;
}

bool TDM::BeginWrite(QSqlDatabase &db, QString *error)
{
    // Look-up and insert form one step across stations: two stations that see the same new
    // device at once must not both insert it. Enrolments queue on a write lock; reads go on.
    const QStringList begin =
        FSettings.IsPostgres()
            ? QStringList{QStringLiteral("BEGIN"), QStringLiteral("SET LOCAL lock_timeout = '5s'"),
                          QStringLiteral("LOCK TABLE AutoSetNet IN SHARE ROW EXCLUSIVE MODE")}
            : QStringList{QStringLiteral("BEGIN IMMEDIATE")};
    QSqlQuery control(db);
    for (const QString &statement : begin) {
        if (!control.exec(statement)) {
            if (error)
                *error = control.lastError().text();
            control.exec(QStringLiteral("ROLLBACK"));
            return false;
        }
    }
    return true;
}

bool TDM::EnrolDevice(const DeviceRecord &record, quint8 bindType)
{
    if (FReportDepth > 0) {
        FGathered.append(TEnrolment{record, bindType});
        return true;
    }
    int failed = 0;
    return EnrolDevices({TEnrolment{record, bindType}}, &failed) && failed == 0;
}

void TDM::BeginReports()
{
    ++FReportDepth;
}

void TDM::EndReports()
{
    if (FReportDepth == 0 || --FReportDepth > 0)
        return;
    const QList<TEnrolment> devices = std::exchange(FGathered, {});
    if (!devices.isEmpty())
        EnrolDevices(devices);
}

bool TDM::EnrolDevices(const QList<TEnrolment> &devices, int *failed, QString *error,
                       const std::function<void()> &progress)
{
    if (failed)
        *failed = 0;
    if (devices.isEmpty())
        return true;
    QSqlDatabase db = Database();
    if (!db.isOpen()) {
        if (error)
            *error = QStringLiteral("not open");
        return false;
    }
    if (!BeginWrite(db, error))
        return false;
    // A savepoint per device: one refused write undoes that device only, as its own transaction
    // did.
    QSqlQuery control(db);
    EnrolQueries queries(db);
    if (!queries.Prepared) {
        if (error)
            *error = queries.Insert.lastError().isValid() ? queries.Insert.lastError().text()
                                                          : QStringLiteral("not prepared");
        control.exec(QStringLiteral("ROLLBACK"));
        return false;
    }
    for (const TEnrolment &device : devices) {
        bool ok = control.exec(QStringLiteral("SAVEPOINT enrol"));
        QString why;
        ok = ok && Enrol(queries, device.Record, device.BindType, &why);
        if (ok) {
            ok = control.exec(QStringLiteral("RELEASE SAVEPOINT enrol"));
        } else {
            if (error && error->isEmpty())
                *error = why.isEmpty() ? control.lastError().text() : why;
            control.exec(QStringLiteral("ROLLBACK TO SAVEPOINT enrol"));
            control.exec(QStringLiteral("RELEASE SAVEPOINT enrol"));
            if (failed)
                ++*failed;
        }
        if (progress)
            progress();
    }
    if (!control.exec(QStringLiteral("COMMIT"))) {
        if (error)
            *error = control.lastError().text();
        control.exec(QStringLiteral("ROLLBACK"));
        return false;
    }
    return true;
}

bool TDM::AddPrintRecords(const QList<DeviceRecord> &records, bool reprint, QString *error)
{
    if (records.isEmpty())
        return true;
    QSqlDatabase db = Database();
    if (!db.isOpen()) {
        if (error)
            *error = QCoreApplication::translate("TDM", "无法打开数据库：%1")
                         .arg(FSettings.Description());
        return false;
    }
    QSqlQuery control(db);
    QSqlQuery insert(db);
    QString why;
    bool ok = control.exec(QStringLiteral("BEGIN"));
    if (!ok)
        why = control.lastError().text();
    ok = ok &&
         insert.prepare(QStringLiteral(
             "insert into PrintReport(DevID,MacAddr,RePrint)Values(:DevID,:MacAddr,:RePrint)"));
    for (qsizetype i = 0; ok && i < records.size(); ++i) {
        insert.bindValue(QStringLiteral(":DevID"), QVariant::fromValue<quint32>(records[i].DevID));
        insert.bindValue(QStringLiteral(":MacAddr"), records[i].MacAddr);
        insert.bindValue(QStringLiteral(":RePrint"), reprint);
        ok = insert.exec() && insert.numRowsAffected() == 1;
    }
    if (!ok && why.isEmpty())
        why = insert.lastError().text();
    if (ok && !control.exec(QStringLiteral("COMMIT"))) {
        ok = false;
        why = control.lastError().text();
    }
    if (!ok) {
        if (error)
            *error = why.isEmpty() ? QStringLiteral("the print log was refused") : why;
        insert.finish();
        control.exec(QStringLiteral("ROLLBACK"));
    }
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
