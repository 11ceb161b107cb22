#pragma once

#include "link/Unt_NetType.h"
#include "workflow/DeviceStore.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>

#include <functional>

class QAbstractItemModel;

// A found device to enter into AutoSetNet, with the binding in force when it was reported.
struct TEnrolment
{
    DeviceRecord Record;
    quint8 BindType = 0;
};
Q_DECLARE_TYPEINFO(TEnrolment, Q_RELOCATABLE_TYPE);

// Where the database lives: NetSet.ini section Database. No password here: libpq reads
// PGPASSWORD or its password file.
struct DatabaseSettings
{
    QString Driver = QStringLiteral("QSQLITE"); // or QPSQL
    QString Path;                               // SQLite file, absolute
    QString Host;
    int Port = 0; // 0: the driver's default
    QString Name;
    QString User;

    bool IsPostgres() const { return Driver.compare(u"QPSQL", Qt::CaseInsensitive) == 0; }
    // The file or database as a technician would look for it.
    QString Description() const;
};

// fileName empty: NetSet.ini in the program folder. A relative Path resolves against the program
// folder, never the working directory.
DatabaseSettings ReadDatabaseSettings(const QString &fileName = QString());

// One column of a grid to export: its title and the model column it shows, or -1 for a column
// without a field (its title is written, its cells are not).
struct TGridColumn
{
    QString Title;
    int Field = -1;
};

// The data module: every database operation of the tool. Each returns true when all of its steps
// succeeded; errors are swallowed. Rows are handed to the caller as copies, so no operation ever
// changes what another window shows. Not thread-safe: use one TDM per thread.
class TDM : public IDeviceStore
{
public:
    explicit TDM(const DatabaseSettings &settings);
    ~TDM() override;
    TDM(const TDM &) = delete;
    TDM &operator=(const TDM &) = delete;

    const DatabaseSettings &Settings() const { return FSettings; }

    // Opens the connection (kept once open). On failure message receives a text naming the
    // database, for the one start-up message. With forWriting a database that cannot be
    // written fails too ("数据库只读：…").
    bool CheckDatabase(QString *message = nullptr, bool forWriting = false);
    // False, with the reason, when the open database cannot take writes (read-only file, folder
    // or mount, or no insert right on PostgreSQL).
    bool Writable(QString *why = nullptr);

    // How long a SQLite statement waits for another connection's write lock (5 s by default);
    // set before the first operation.
    void SetBusyTimeout(int ms) { FBusyTimeout = ms; }
    // Drops the connection, so the next operation opens it anew (a server that went away).
    void Reconnect();

    // The open connection for models of the windows (e.g. a QSqlTableModel on AutoSetNet); an
    // invalid or closed handle when the database cannot be opened.
    QSqlDatabase Database();

    // All batch rows, descending by IP address text. Fields are looked up by name without regard
    // to case; booleans are bool on every backend.
    bool OpenAutoSetList(QList<QSqlRecord> *rows) override;
    bool OpenBatchRows(BatchRows *rows) override;

    // Enters a found device into AutoSetNet: a new row takes the device's values and IsSet true;
    // the first existing row keeps its values. Both get the device's SysID and DevID.
    // Outside BeginReports/EndReports at once in its own transaction; inside them gathered and
    // written by EndReports in one transaction.
    bool EnrolDevice(const DeviceRecord &record, quint8 bindType) override;
    // ConfigLog, through ConfigHistory on this connection.
    bool RecordConfigs(QList<ConfigLogEntry> &entries) override;
    bool SetConfigOutcomes(const QList<ConfigOutcome> &outcomes) override;
    void BeginReports() override;
    void EndReports() override;

    // Enters the devices in order in one transaction; each is looked up and written as
    // EnrolDevice does, so a device seen twice is inserted once. A device whose write fails is
    // passed over (counted in failed, its reason in error) and the later ones are still written.
    // False when the transaction itself could not be begun or committed: nothing is written.
    // progress, when given, is called after each device.
    bool EnrolDevices(const QList<TEnrolment> &devices, int *failed = nullptr,
                      QString *error = nullptr, const std::function<void()> &progress = {});

    bool AddPrintRecord(const DeviceRecord &record, bool reprint);
    // The labels of one job (or one PDF file) in one transaction: all or none.
    bool AddPrintRecords(const QList<DeviceRecord> &records, bool reprint,
                         QString *error = nullptr);

    // Print records with start <= dTime <= end and the given reprint flag, oldest first; dTime is
    // a local QDateTime on every backend.
    bool QueryPrintRecords(bool reprint, const QDateTime &start, const QDateTime &end,
                           QList<QSqlRecord> *rows);

    // Writes the model's rows as the export text (tab-separated, GBK); false, and no file, when
    // the database cannot be opened or the file cannot be written (the reason in error; a file
    // that was there stays as it was).
    bool ExportGrid(QAbstractItemModel &model, const QList<TGridColumn> &columns,
                    const QString &fileName, QString *error = nullptr);

    // The export text itself, in the devices' code page.
    static QByteArray ExportText(QAbstractItemModel &model, const QList<TGridColumn> &columns);
    // Columns titled by the model's horizontal headers.
    static QList<TGridColumn> GridColumns(const QAbstractItemModel &model,
                                          const QList<int> &fields);
    // The name a table of the schema has on db's backend: PostgreSQL folds the schema's unquoted
    // names to lower case.
    static QString TableName(const QSqlDatabase &db, const QString &name);
    // A cell as the export writes it, in the program's locale (that of the chosen language).
    static QString CellText(const QVariant &value, const QLocale &locale = QLocale());

private:
    bool Open(QString *error);
    struct EnrolQueries;
    bool Enrol(EnrolQueries &q, const DeviceRecord &record, quint8 bindType, QString *error);
    // The write transaction of an enrolment: a write lock across stations.
    bool BeginWrite(QSqlDatabase &db, QString *error);

    DatabaseSettings FSettings;
    QString FConnectionName;
    int FBusyTimeout = 5000;
    int FReportDepth = 0;
    QList<TEnrolment> FGathered;
};
