// The change history (table ConfigLog) on a temporary SQLite database and, when NETSET_TEST_PG
// names a throwaway PostgreSQL database, on PostgreSQL (every case runs once per backend).

#include "FakePrompts.h"
#include "FakeSender.h"
#include "FakeTcpClient.h"
#include "PgTestSettings.h"
#include "SampleDevice.h"
#include "database/ConfigHistory.h"
#include "database/ConfigLogModel.h"
#include "database/DbSchema.h"
#include "database/QueuedDeviceStore.h"
#include "database/untDM.h"
#include "link/DeviceText.h"
#include "workflow/NetsetSession.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Every time built with At lies on this one day, so a query from At(0, 0) to At(23, 59) covers
// those entries. Entries stamped with the current time need a query of their own range.
const QDate kDay(2026, 12, 21);

// Without a time zone argument QDateTime takes the local zone, which initTestCase sets to UTC+8. A
// 9:00 entry stored as local time but read back as UTC would be eight hours off and fail the
// comparisons.
QDateTime At(int hour, int minute, int second = 0, int ms = 0)
{
    return QDateTime(kDay, QTime(hour, minute, second, ms));
}

// Builds an unsaved entry with its fields filled in. The ID is left alone because Record assigns
// it. Tests change single fields afterwards to reach their special case.
ConfigLogEntry Entry(const QString &mac, quint32 devId, const QDateTime &time)
{
    ConfigLogEntry e;
    e.Time = time;
    e.Station = QStringLiteral("line-3");
    e.Mode = ConfigHistory::ModeBatch();
    e.Transport = ConfigHistory::TransportUdp();
    e.Card = QStringLiteral("eth1");
    // A device ID of 0 counts as no ID, so the entry is then keyed by its MAC address.
    e.SysID = devId ? QString::number(devId) : mac;
    e.MacAddr = mac;
    e.DevID = devId;
    e.Before = {QStringLiteral("泵站01"),
                QStringLiteral("192.168.1.200"),
                QStringLiteral("255.255.255.0"),
                QStringLiteral("192.168.1.1"),
                QStringLiteral("192.168.1.10"),
                502,
                6000};
    e.Sent = e.Before;
    e.Sent.IPAddr = QStringLiteral("10.0.0.%1").arg(devId % 250);
    e.Sent.ServerPort = 6001;
    e.State = StateText(csConfiguring);
    return e;
}

// "MAC State" of each entry, in order.
QStringList States(const QList<ConfigLogEntry> &entries)
{
    QStringList states;
    for (const ConfigLogEntry &e : entries)
        states << e.MacAddr + u' ' + e.State;
    return states;
}

// Keeps order and duplicates, so the query test checks the sorting and the number of rows in one
// comparison.
QStringList Macs(const QList<ConfigLogEntry> &entries)
{
    QStringList macs;
    for (const ConfigLogEntry &e : entries)
        macs << e.MacAddr;
    return macs;
}

} // namespace

// Fixture for the change history. Each test gets a newly prepared database and a data module open
// on it: init chooses the backend from the global data row, and cleanup closes the module again.
// The helpers work on the connection of FDM, so they follow along when a test swaps the module for
// one on another file.
class TestConfigHistory : public QObject
{
    Q_OBJECT

private:
    // Set by init from the global data row; helpers and tests branch on it where the two backends
    // need different SQL or setup.
    bool FPostgres = false;
    // Holds the SQLite files of the current test. It is replaced in init, which deletes the
    // previous directory, so FDM must have let go of its file by then.
    std::unique_ptr<QTemporaryDir> FDir;
    // Kept beyond init because the queued store opens its own connection from the same settings.
    // Some tests point Path at another file before they reopen FDM.
    DatabaseSettings FSettings;
    std::unique_ptr<TDM> FDM;

    // Made anew on each call, because FDM may have been replaced since the last one and an older
    // object would refer to the closed connection.
    ConfigHistory History() { return ConfigHistory(FDM->Database()); }

    // Prints the statement and the driver's message on failure, since QVERIFY around the call
    // shows no more than the expression.
    bool Exec(const QString &statement)
    {
        QSqlQuery q(FDM->Database());
        if (!q.exec(statement)) {
            qWarning("%s: %s", qPrintable(statement), qPrintable(q.lastError().text()));
            return false;
        }
        return true;
    }

    // Gives -1 when the query fails, so a missing table is not mistaken for an empty one. The name
    // is pasted into the SQL, so pass plain table names only.
    int Count(const QString &table)
    {
        QSqlQuery q(FDM->Database());
        if (!q.exec(QStringLiteral("select count(*) from ") + table) || !q.next())
            return -1;
        return q.value(0).toInt();
    }

    // TableExists reports whether the lookup worked and, separately, whether the table is there.
    // Both are needed for true, so a failed lookup also gives false.
    bool HasTable(const QString &table)
    {
        QSqlDatabase db = FDM->Database();
        bool exists = false;
        return TableExists(db, table, &exists) && exists;
    }

    // The tables as they were before the change history: AutoSetNet and PrintReport, one row
    // each.
    bool OldSchemaWithRows(QSqlDatabase db)
    {
        // The old schema is derived from the current one by leaving out the statements that belong
        // to ConfigLog, so changes to the other tables carry over without a second copy of their
        // SQL.
        const QStringList history = TableStatements(db.driverName(), QStringLiteral("ConfigLog"));
        QSqlQuery q(db);
        for (const QString &statement : SchemaStatements(db.driverName()))
            if (!history.contains(statement) && !q.exec(statement))
                return false;
        return q.exec(QStringLiteral("insert into AutoSetNet(IsSet,DevID,MacAddr)Values(true,'7',"
                                     "'00-00-00-00-00-07')")) &&
               q.exec(QStringLiteral("insert into PrintReport(DevID,MacAddr,RePrint)Values(7,"
                                     "'00-00-00-00-00-07',false)"));
    }

    // The database thread opens a connection of its own, which works in the default schema:
    // there the tables are made anew (the database tests never run at the same time).
    bool TablesForOwnConnections()
    {
        // On SQLite a second connection opens the same file and finds the same tables, so there is
        // nothing to prepare.
        if (!FPostgres)
            return true;
        QSqlDatabase db = FDM->Database();
        QString error;
        // This also moves the connection of FDM to the public schema. Otherwise Count and History
        // would read the private schema while the database thread writes to the default one.
        return Exec(QStringLiteral("set search_path to public")) &&
               Exec(QStringLiteral("drop table if exists ConfigLog, AutoSetNet, PrintReport")) &&
               CreateSchema(db, &error);
    }

    // A trigger that refuses rows of MAC "BAD", so a burst can fail half-way.
    bool RefuseBadMac()
    {
        if (!FPostgres)
            return Exec(QStringLiteral("create trigger refuse_bad before insert on ConfigLog when "
                                       "new.MacAddr = 'BAD' begin select raise(abort, 'refused'); "
                                       "end"));
        return Exec(QStringLiteral(
                   "create function refuse_bad() returns trigger language plpgsql as $$ begin if "
                   "new.MacAddr = 'BAD' then raise exception 'refused'; end if; return new; end "
                   "$$")) &&
               Exec(QStringLiteral("create trigger refuse_bad before insert on ConfigLog for each "
                                   "row execute function refuse_bad()"));
    }

private slots:
    // The _data function of initTestCase defines global rows: the whole set of tests runs once for
    // each, and init reads the value with QFETCH_GLOBAL.
    void initTestCase_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::newRow("sqlite") << QStringLiteral("sqlite");
        QTest::newRow("postgresql") << QStringLiteral("postgresql");
    }

    void initTestCase()
    {
        // A zone far from UTC, so local time and UTC cannot be mistaken for each other.
        qputenv("TZ", "Asia/Shanghai");
    }

    // Prepares the backend before each test. SQLite gets a private copy of the built database;
    // PostgreSQL gets a private schema whose tables are dropped and created again, because they
    // outlive the connection. Without a PostgreSQL server the test is skipped.
    void init()
    {
        QFETCH_GLOBAL(QString, backend);
        FPostgres = backend == u"postgresql";
        FDir = std::make_unique<QTemporaryDir>();
        QVERIFY(FDir->isValid());
        if (!FPostgres) {
            // Starts from default settings, since an earlier test may have left Path on another
            // file.
            FSettings = DatabaseSettings();
            FSettings.Path = FDir->filePath(QStringLiteral("data_NetSet.db"));
            const QString shipped = QStringLiteral(NETSET_BUILD_DIR "/DATA/data_NetSet.db");
            // Tests write to this copy, so the built database stays as it is for the next test and
            // for shippedDatabaseHasTheTable.
            QVERIFY2(QFile::copy(shipped, FSettings.Path), qPrintable(shipped));
            // QFile::copy takes over the permissions of the source, so a copy of a read-only file
            // could not be written without this.
            QFile::setPermissions(FSettings.Path, QFile::ReadOwner | QFile::WriteOwner);
            FDM = std::make_unique<TDM>(FSettings);
            QString message;
            QVERIFY2(FDM->CheckDatabase(&message), qPrintable(message));
            return;
        }
        const QString conninfo = qEnvironmentVariable("NETSET_TEST_PG");
        if (conninfo.isEmpty())
            QSKIP("NETSET_TEST_PG is not set: no PostgreSQL test server (scripts/pg-test-server)");
        FSettings = PostgresSettings(conninfo);
        FDM = std::make_unique<TDM>(FSettings);
        QString message;
        QVERIFY2(FDM->CheckDatabase(&message), qPrintable(message));
        // A schema of its own: other database tests share the server and may run meanwhile.
        QVERIFY(Exec(QStringLiteral("set client_min_messages = warning")));
        QVERIFY(Exec(QStringLiteral("create schema if not exists tst_confighistory")));
        // The search path belongs to this connection alone. A connection opened elsewhere still
        // works in the default schema, which is why the queued tests call TablesForOwnConnections.
        QVERIFY(Exec(QStringLiteral("set search_path to tst_confighistory")));
        QVERIFY(Exec(QStringLiteral("drop table if exists ConfigLog, AutoSetNet, PrintReport")));
        // The trigger function is separate from the table and survives its drop. It has to go
        // after the tables, because a trigger still using it would make this statement fail.
        QVERIFY(Exec(QStringLiteral("drop function if exists refuse_bad")));
        QSqlDatabase db = FDM->Database();
        QString error;
        QVERIFY2(CreateSchema(db, &error), qPrintable(error));
    }

    // Closes the connection before the next init deletes the directory with the open file. It also
    // runs after a failed test.
    void cleanup() { FDM.reset(); }

    void shippedDatabaseHasTheTable()
    {
        if (FPostgres)
            QSKIP("the shipped database is SQLite");
        // Read as built, before the data module could add anything.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "shipped");
        db.setDatabaseName(QStringLiteral(NETSET_BUILD_DIR "/DATA/data_NetSet.db"));
        // Read-only mode keeps the check from changing the file, and opening fails if the file is
        // missing, where SQLite would otherwise create an empty one.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        QVERIFY(db.open());
        bool exists = false;
        QVERIFY(TableExists(db, QStringLiteral("ConfigLog"), &exists));
        QVERIFY(exists);
        db.close();
        // The handle must be given up before removeDatabase, or Qt warns that the connection is
        // still in use.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("shipped"));
    }

    // Uses values that are easily damaged in storage: the largest 32-bit device ID, which does not
    // fit a signed 32-bit column, a time with milliseconds, and an empty card name.
    void singleWrite()
    {
        ConfigLogEntry e =
            Entry(QStringLiteral("00-1A-2B-3C-4D-5E"), 4294967295u, At(10, 11, 12, 345));
        e.Mode = ConfigHistory::ModeSingle();
        e.Card.clear();
        QString error;
        QVERIFY2(History().Record(e, &error), qPrintable(error));
        // Record writes the new row's ID back into the entry; SetOutcomes below uses it to find
        // the row.
        QVERIFY(e.ID > 0);

        QList<ConfigLogEntry> rows;
        QVERIFY2(History().Query(At(0, 0), At(23, 59, 59, 999), {}, &rows, &error),
                 qPrintable(error));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().Time, At(10, 11, 12, 345));
        QCOMPARE(rows.first(), e);

        // The reply, then the verification.
        QVERIFY(History().SetOutcomes({{e.ID, StateText(csSuccess)}}, &error));
        QVERIFY(History().SetOutcomes({{e.ID, StateText(csVerified)}}, &error));
        QVERIFY(History().Query(At(0, 0), At(23, 59, 59, 999), {}, &rows, &error));
        // The second outcome replaces the first in the same row, so there is still one entry and
        // it differs from the recorded one in its state alone.
        e.State = StateText(csVerified);
        QCOMPARE(rows, QList<ConfigLogEntry>{e});
    }

    // An entry with an invalid time and an empty station gets both from Record. They are written
    // back to the caller's entry too, so it still equals the stored row.
    void stationAndTimeFilledIn()
    {
        ConfigLogEntry e = Entry(QStringLiteral("00-00-00-00-00-01"), 1, {});
        e.Station.clear();
        // One millisecond of slack at the lower bound, and a second at the upper bound of the
        // query, keep the comparison from depending on the exact moment of recording.
        const QDateTime before = QDateTime::currentDateTime().addMSecs(-1);
        QVERIFY(History().Record(e));
        QCOMPARE(e.Station, ConfigHistory::StationName());
        QVERIFY(e.Time >= before && e.Time <= QDateTime::currentDateTime());
        QList<ConfigLogEntry> rows;
        QVERIFY(History().Query(before, QDateTime::currentDateTime().addSecs(1), {}, &rows));
        QCOMPARE(rows, QList<ConfigLogEntry>{e});
    }

    // A batch of several devices: one transaction for the frames, one for the outcomes; a
    // device that failed and one that did not answer keep their own outcomes.
    void batchOfSeveral()
    {
        QList<ConfigLogEntry> burst;
        for (int i = 1; i <= 4; ++i)
            burst << Entry(QStringLiteral("00-00-00-00-00-0%1").arg(i), quint32(i), At(9, 0, 0, i));
        burst[3].Transport = ConfigHistory::TransportTcp();
        QString error;
        QVERIFY2(History().Record(burst, &error), qPrintable(error));
        // Collecting the IDs in a set shows that they are distinct: two entries sharing one would
        // leave fewer than four. An ID of 0 would mean that the entry was not recorded.
        QSet<qint64> ids;
        for (const ConfigLogEntry &e : burst)
            ids.insert(e.ID);
        QCOMPARE(ids.size(), 4);
        QVERIFY(!ids.contains(0));

        // Outcomes apply in list order, so the first row ends as verified although success was set
        // before it. The ID 999999 matches no row; it is passed over without failing the call or
        // changing the others.
        QVERIFY2(History().SetOutcomes({{burst[0].ID, StateText(csSuccess)},
                                        {burst[0].ID, StateText(csVerified)},
                                        {burst[1].ID, StateText(csFailed)},
                                        {burst[2].ID, StateText(csVerifyFailed)},
                                        {burst[3].ID, StateText(csCommFailed)},
                                        {999999, StateText(csSuccess)}},
                                       &error),
                 qPrintable(error));
        QList<ConfigLogEntry> rows;
        QVERIFY(History().Query(At(0, 0), At(23, 59), {}, &rows));
        QCOMPARE(States(rows),
                 (QStringList{"00-00-00-00-00-01 已验证", "00-00-00-00-00-02 失败",
                              "00-00-00-00-00-03 验证失败", "00-00-00-00-00-04 通讯失败"}));
        QCOMPARE(rows.at(3).Transport, QStringLiteral("TCP"));
        QCOMPARE(rows.at(1).Sent.IPAddr, QStringLiteral("10.0.0.2"));
        QCOMPARE(rows.at(1).Before.IPAddr, QStringLiteral("192.168.1.200"));
    }

    // Runs the same session against a store that writes at once and one that writes on its own
    // thread; the resulting rows must be the same.
    void sessionLeavesTheRows_data()
    {
        QTest::addColumn<bool>("queued");
        QTest::newRow("data module") << false;
        QTest::newRow("database thread") << true;
    }
    // The session records through the store: a single write, then a batch of three where one
    // device fails and one never answers. The window's store writes on its database thread.
    void sessionLeavesTheRows()
    {
        QFETCH(bool, queued);
        FakePrompts prompts;
        FakeSender sender;
        FakeTcpClient tcp;
        NetsetSession session(prompts, sender, tcp);
        std::unique_ptr<QueuedDeviceStore> store;
        QStringList problems;
        if (queued) {
            // The tables must be in the default schema before the store opens its connection.
            QVERIFY(TablesForOwnConnections());
            store = std::make_unique<QueuedDeviceStore>(FSettings);
            // Failures on the database thread surface later than the call that caused them, so
            // they are collected here and checked once the queue is written.
            store->SetProblemHandler([&](const QString &text) { problems << text; });
            session.SetStore(store.get());
        } else {
            session.SetStore(FDM.get());
        }
        for (int i = 1; i <= 3; ++i) {
            DeviceRecord d = SampleDevice({.DevID = quint32(i),
                                           .MacAddr = QStringLiteral("00-00-00-00-00-0%1").arg(i),
                                           .IPAddr = QStringLiteral("10.0.0.%1").arg(i)});
            d.SysID = DeviceKey(d, 0);
            session.Devices().UpsertDevice(d);
        }
        EditorFields e = session.FillEditor(0);
        e.IP = QStringLiteral("10.0.0.51");
        session.ConfigureSelected(0, e);
        // Result code 0 means success and 1, used further down, means failure. The reply is
        // matched to the device by the sender's address, here the one it had before the write.
        session.ProcessReply(EncodeConfigReply("", 0), QStringLiteral("10.0.0.1"));

        session.SetSetOption(1);
        // The batch takes its new settings from AutoSetNet, so the table is emptied and filled
        // with exactly one row for each of the three devices.
        QVERIFY(Exec(QStringLiteral("delete from AutoSetNet")));
        for (int i = 1; i <= 3; ++i)
            QVERIFY(
                Exec(QStringLiteral("insert into AutoSetNet(IsSet,DevID,MacAddr,IPAddr,SubnetMask,"
                                    "Gateway,ServerIP,Port,ServerPort)Values(true,'%1',"
                                    "'00-00-00-00-00-0%1','10.0.1.%1','255.255.255.0',"
                                    "'192.168.1.1','192.168.1.10',502,8080)")
                         .arg(i)));
        session.Devices().SetRowState(0, csPending); // 成功 rows are not written again
        session.ConfigureBatch();
        // One frame from the single write plus three from the batch.
        QCOMPARE(sender.Sent.size(), 4);
        session.BeginReplies();
        session.ProcessReply(EncodeConfigReply("", 0), QStringLiteral("10.0.0.1"));
        session.ProcessReply(EncodeConfigReply("", 1), QStringLiteral("10.0.0.2"));
        session.EndReplies();
        // Calling the timer's handler directly spares the test the real waiting time; the third
        // device, which sent no reply, is then marked as timed out.
        session.tmrCheckTimeOutTimer();
        if (store) {
            // The rows are read through another connection below, so the queued writes must be
            // finished first.
            QVERIFY(store->WaitWritten(10000));
            QCOMPARE(problems, QStringList());
        }

        QList<ConfigLogEntry> log;
        // The session stamps its entries with the real time, so the query covers today and not
        // kDay.
        const QDate today = QDate::currentDate();
        QVERIFY(History().Query(QDateTime(today, QTime(0, 0)),
                                QDateTime(today, QTime(23, 59, 59, 999)), {}, &log));
        // Frames of one burst may share a millisecond: compare without their order.
        QStringList states = States(log);
        states.sort();
        QCOMPARE(states, (QStringList{"00-00-00-00-00-01 成功", "00-00-00-00-00-01 成功",
                                      "00-00-00-00-00-02 失败", "00-00-00-00-00-03 超时"}));
        int singles = 0;
        for (const ConfigLogEntry &e : log) {
            QCOMPARE(e.Before.IPAddr, QStringLiteral("10.0.0.%1").arg(e.DevID));
            QCOMPARE(e.Station, ConfigHistory::StationName());
            if (e.Mode == ConfigHistory::ModeSingle()) {
                ++singles;
                QCOMPARE(e.Sent.IPAddr, QStringLiteral("10.0.0.51"));
            } else {
                QCOMPARE(e.Mode, ConfigHistory::ModeBatch());
                QCOMPARE(e.Sent.IPAddr, QStringLiteral("10.0.1.%1").arg(e.DevID));
            }
        }
        QCOMPARE(singles, 1);
    }

    // More frames than one statement carries; each keeps its own row and outcome.
    void largeBurst()
    {
        // The times are one millisecond apart, from 9:00:00.000 to 9:00:01.000, so oldest-first
        // order equals list order and rows can be compared by index.
        constexpr int kFrames = 1001;
        QList<ConfigLogEntry> burst;
        for (int i = 0; i < kFrames; ++i)
            burst << Entry(QStringLiteral("00-00-00-00-%1").arg(i, 5, 10, QLatin1Char('0')),
                           quint32(i + 1), At(9, 0).addMSecs(i));
        QString error;
        QVERIFY2(History().Record(burst, &error), qPrintable(error));
        QList<ConfigOutcome> outcomes;
        // Each frame's MAC address serves as its outcome text, so an outcome that landed on the
        // wrong row would be noticed.
        for (const ConfigLogEntry &e : burst)
            outcomes << ConfigOutcome{e.ID, e.MacAddr};
        QVERIFY2(History().SetOutcomes(outcomes, &error), qPrintable(error));
        QList<ConfigLogEntry> rows;
        QVERIFY(History().Query(At(0, 0), At(23, 59), {}, &rows));
        QCOMPARE(rows.size(), kFrames);
        for (int i = 0; i < kFrames; ++i) {
            QCOMPARE(rows.at(i).ID, burst.at(i).ID);
            QCOMPARE(rows.at(i).State, burst.at(i).MacAddr);
            QCOMPARE(rows.at(i).DevID, quint32(i + 1));
        }
    }

    // Through the database thread a burst is one write (one transaction) and its outcomes
    // another, however many frames it has; the outcomes land on the rows they belong to.
    void queuedBurstIsOneWrite()
    {
        // As in largeBurst the times rise by a millisecond per frame, so the index identifies the
        // row.
        constexpr int kFrames = 1500;
        QList<ConfigLogEntry> burst;
        for (int i = 0; i < kFrames; ++i)
            burst << Entry(QStringLiteral("00-00-00-00-%1").arg(i, 5, 10, QLatin1Char('0')),
                           quint32(i + 1), At(9, 0).addMSecs(i));
        QVERIFY(TablesForOwnConnections());
        QueuedDeviceStore store(FSettings);
        // Written while the store is idle, so nothing else is outstanding.
        QVERIFY(store.RecordConfigs(burst));
        // The count is of writes and not of frames: 1500 frames make one, and their outcomes make
        // it two.
        QCOMPARE(store.Outstanding(), 1);
        QList<ConfigOutcome> outcomes;
        // The entries already carry IDs when RecordConfigs returns, so outcomes can be queued
        // before the rows are known to be written. The text is the frame's number:
        // 00-00-00-00-00007 gives 00007.
        for (const ConfigLogEntry &e : burst)
            outcomes << ConfigOutcome{e.ID, e.MacAddr.right(5)};
        // One past the last ID belongs to no frame of the burst; the outcome must be dropped
        // without disturbing the real ones.
        outcomes << ConfigOutcome{burst.last().ID + 1, QStringLiteral("nobody")};
        QVERIFY(store.SetConfigOutcomes(outcomes));
        QCOMPARE(store.Outstanding(), 2);
        QVERIFY(store.WaitWritten(20000));
        QList<ConfigLogEntry> rows;
        QVERIFY(History().Query(At(0, 0), At(23, 59), {}, &rows));
        QCOMPARE(rows.size(), kFrames);
        for (int i = 0; i < kFrames; ++i) {
            // Rows are matched by MAC address and state. The IDs are not compared with those the
            // store handed out.
            QCOMPARE(rows.at(i).MacAddr, burst.at(i).MacAddr);
            QCOMPARE(rows.at(i).State, burst.at(i).MacAddr.right(5));
        }
    }

    // The refused entry stands between two good ones, so the test shows that the row before it is
    // undone and the one after it is not written.
    void aFailedBurstRecordsNothing()
    {
        QVERIFY(RefuseBadMac());
        QList<ConfigLogEntry> burst{Entry(QStringLiteral("00-00-00-00-00-01"), 1, At(9, 0)),
                                    Entry(QStringLiteral("BAD"), 2, At(9, 0)),
                                    Entry(QStringLiteral("00-00-00-00-00-03"), 3, At(9, 0))};
        const QList<ConfigLogEntry> unchanged = burst;
        QString error;
        QVERIFY(!History().Record(burst, &error));
        QVERIFY2(error.contains(QStringLiteral("refused")), qPrintable(error));
        // The caller's entries must not keep IDs from the failed attempt, because no rows exist
        // for them.
        QCOMPARE(burst, unchanged);
        QCOMPARE(Count(QStringLiteral("ConfigLog")), 0);
        // The connection is usable again afterwards.
        burst.removeAt(1);
        // PostgreSQL refuses further statements in a failed transaction until it is rolled back,
        // so this succeeds only if Record ended the transaction properly.
        QVERIFY2(History().Record(burst, &error), qPrintable(error));
        QCOMPARE(Count(QStringLiteral("ConfigLog")), 2);
    }

    // The test records device A at 8:00 and 12:00 and device B at 10:00. An empty MAC means no
    // filter.
    void query_data()
    {
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("end");
        QTest::addColumn<QString>("mac");
        QTest::addColumn<QStringList>("macs");

        const QString a = QStringLiteral("00-00-00-00-00-0A");
        const QString b = QStringLiteral("00-00-00-00-00-0B");
        QTest::newRow("whole day") << At(0, 0) << At(23, 59, 59, 999) << "" << QStringList{a, b, a};
        QTest::newRow("bounds included") << At(8, 0) << At(12, 0) << "" << QStringList{a, b, a};
        // With both bounds moved inwards by one millisecond, the entries at exactly 8:00 and 12:00
        // drop out and the one at 10:00 remains.
        QTest::newRow("one millisecond inside")
            << At(8, 0, 0, 1) << At(11, 59, 59, 999) << "" << QStringList{b};
        // A reversed range is not an error: the query succeeds and gives no rows.
        QTest::newRow("start after end") << At(12, 0) << At(8, 0) << "" << QStringList{};
        QTest::newRow("one device") << At(0, 0) << At(23, 59) << a << QStringList{a, a};
        // The filter is brought into the stored form first: the leading space goes, colons become
        // dashes and letters become capitals, giving 00-00-00-00-00-0B.
        QTest::newRow("one device, typed loosely")
            << At(0, 0) << At(23, 59) << " 00:00:00:00:00:0b" << QStringList{b};
        QTest::newRow("another day")
            << At(0, 0).addDays(1) << At(23, 59).addDays(1) << "" << QStringList{};
    }
    void query()
    {
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, end);
        QFETCH(QString, mac);
        QFETCH(QStringList, macs);
        // Recorded out of order: the query gives them oldest first.
        QList<ConfigLogEntry> entries{Entry(QStringLiteral("00-00-00-00-00-0A"), 1, At(12, 0)),
                                      Entry(QStringLiteral("00-00-00-00-00-0A"), 1, At(8, 0)),
                                      Entry(QStringLiteral("00-00-00-00-00-0B"), 2, At(10, 0))};
        QVERIFY(History().Record(entries));
        QList<ConfigLogEntry> rows;
        QString error;
        QVERIFY2(History().Query(start, end, mac, &rows, &error), qPrintable(error));
        QCOMPARE(Macs(rows), macs);
    }

    // At start-up a database from before the change history gets ConfigLog; AutoSetNet and
    // PrintReport keep their rows.
    void existingDatabaseGetsTheTable()
    {
        if (!FPostgres) {
            FDM.reset();
            const QString path = FDir->filePath(QStringLiteral("old.db"));
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "old");
                db.setDatabaseName(path);
                QVERIFY(db.open());
                QVERIFY(OldSchemaWithRows(db));
                // Starts as true, so the check below passes only if TableExists really writes
                // false.
                bool exists = true;
                QVERIFY(TableExists(db, QStringLiteral("ConfigLog"), &exists));
                QVERIFY(!exists);
                db.close();
            }
            // The inner block has ended by now, so no handle to the connection is left when it is
            // removed.
            QSqlDatabase::removeDatabase(QStringLiteral("old"));
            FSettings.Path = path;
            FDM = std::make_unique<TDM>(FSettings);
            QString message;
            // On SQLite the table is added by CheckDatabase, the same way as when the program
            // starts.
            QVERIFY2(FDM->CheckDatabase(&message), qPrintable(message));
        } else {
            // A new module would open a connection in the default schema, so PostgreSQL keeps the
            // current one and calls EnsureTable directly.
            QVERIFY(Exec(QStringLiteral("drop table ConfigLog, AutoSetNet, PrintReport")));
            QVERIFY(OldSchemaWithRows(FDM->Database()));
            QVERIFY(!HasTable(QStringLiteral("ConfigLog")));
            QString error;
            QVERIFY2(History().EnsureTable(&error), qPrintable(error));
        }
        QVERIFY(HasTable(QStringLiteral("ConfigLog")));
        QCOMPARE(Count(QStringLiteral("AutoSetNet")), 1);
        QCOMPARE(Count(QStringLiteral("PrintReport")), 1);
        ConfigLogEntry e = Entry(QStringLiteral("00-00-00-00-00-07"), 7, At(9, 0));
        QVERIFY(History().Record(e));
        // Once there, it is left as it is.
        QVERIFY(History().EnsureTable());
        QCOMPARE(Count(QStringLiteral("ConfigLog")), 1);
        QCOMPARE(Count(QStringLiteral("AutoSetNet")), 1);
    }

    // A database whose table cannot be added now (another station holds the write lock) still
    // opens: only the history is missing.
    void tableThatCannotBeAddedCostsOnlyTheHistory()
    {
        if (FPostgres)
            QSKIP("a SQLite file lock");
        // The module is closed so that it can be reopened on the old file while a second
        // connection holds the lock.
        FDM.reset();
        const QString path = FDir->filePath(QStringLiteral("old.db"));
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "other");
        other.setDatabaseName(path);
        QVERIFY(other.open());
        QVERIFY(OldSchemaWithRows(other));
        {
            QSqlQuery lock(other);
            // BEGIN IMMEDIATE takes SQLite's write lock at once: other connections can still read
            // but not write. The transaction belongs to the connection, so the lock outlasts the
            // query object and this block.
            QVERIFY(lock.exec(QStringLiteral("BEGIN IMMEDIATE")));
        }
        FSettings.Path = path;
        FDM = std::make_unique<TDM>(FSettings);
        QString message;
        QVERIFY2(FDM->CheckDatabase(&message), qPrintable(message));
        QList<QSqlRecord> rows;
        // Reading works despite the lock, so the enrolment list is available although the history
        // table could not be added.
        QVERIFY(FDM->OpenAutoSetList(&rows));
        QCOMPARE(rows.size(), 1);
        {
            QSqlQuery unlock(other);
            QVERIFY(unlock.exec(QStringLiteral("ROLLBACK")));
        }
        // The table is still absent once the lock is gone. Recording then fails and leaves the
        // entry's ID at 0.
        QVERIFY(!HasTable(QStringLiteral("ConfigLog")));
        ConfigLogEntry e = Entry(QStringLiteral("00-00-00-00-00-07"), 7, At(9, 0));
        QVERIFY(!History().Record(e));
        QCOMPARE(e.ID, 0);
        other.close();
        other = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("other"));
    }

    // Through the database thread too: the enrolment queued behind the history still goes in,
    // and nothing waits on the history for ever.
    void queuedTableThatCannotBeAddedCostsOnlyTheHistory()
    {
        if (FPostgres)
            QSKIP("a SQLite file lock");
        FDM.reset();
        const QString path = FDir->filePath(QStringLiteral("old.db"));
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "other");
        other.setDatabaseName(path);
        QVERIFY(other.open());
        QVERIFY(OldSchemaWithRows(other));
        {
            QSqlQuery lock(other);
            QVERIFY(lock.exec(QStringLiteral("BEGIN IMMEDIATE")));
        }
        FSettings.Path = path;
        {
            QueuedDeviceStore store(FSettings);
            QList<ConfigLogEntry> burst{Entry(QStringLiteral("00-00-00-00-00-08"), 8, At(9, 0))};
            // The results of these calls are not checked, because the history is expected to fail
            // here; what counts is that the enrolment behind it gets through.
            store.RecordConfigs(burst);
            store.SetConfigOutcomes({{burst.first().ID, StateText(csSuccess)}});
            store.EnrolDevice(SampleDevice({.DevID = 8,
                                            .MacAddr = QStringLiteral("00-00-00-00-00-08"),
                                            .IPAddr = QStringLiteral("10.0.0.8")}),
                              0);
            // Keeps the lock for a while after queueing, so the database thread runs into it
            // before it is released.
            QTest::qWait(300);
            {
                QSqlQuery unlock(other);
                QVERIFY(unlock.exec(QStringLiteral("ROLLBACK")));
            }
            QVERIFY(store.WaitWritten(10000));
        }
        FDM = std::make_unique<TDM>(FSettings);
        QVERIFY(FDM->CheckDatabase());
        // The row from the old database plus the newly enrolled device.
        QCOMPARE(Count(QStringLiteral("AutoSetNet")), 2);
        other.close();
        other = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("other"));
    }

    // The 配置记录 export: the print log's tab-separated GBK form, one column per model column.
    void exportText()
    {
        // Device ID 0 is exported as an empty cell, and the new address becomes 10.0.0.0. With the
        // empty card this also checks that blank cells keep their tab.
        ConfigLogEntry e = Entry(QStringLiteral("00-1A-2B-3C-4D-5E"), 0, At(10, 11, 12));
        e.Card.clear();
        QVERIFY(History().Record(e));
        QList<ConfigLogEntry> rows;
        QVERIFY(History().Query(At(0, 0), At(23, 59), {}, &rows));
        ConfigLogModel model;
        model.SetEntries(rows);
        const QByteArray bytes =
            TDM::ExportText(model, TDM::GridColumns(model, ConfigLogModel::AllColumns()));
        const QString time = TDM::CellText(At(10, 11, 12));
        // Each cell is followed by a tab, the last one included, and each line ends with a
        // carriage return. The text closes with one more carriage return and a line feed, hence
        // the tail after the final state.
        const QString expected =
            "时间\t工作站\t方式\t通讯\t网卡\tMac地址\t设备ID\t原设备名称\t原IP地址\t原子网掩码\t"
            "原默认网关\t原服务器IP\t原设备端口号\t原服务器端口号\t新设备名称\t新IP地址\t"
            "新子网掩码\t新默认网关\t新服务器IP\t新设备端口号\t新服务器端口号\t结果\t\r" +
            time +
            "\tline-3\t批量\tUDP\t\t00-1A-2B-3C-4D-5E\t\t泵站01\t192.168.1.200\t255.255.255.0\t"
            "192.168.1.1\t192.168.1.10\t502\t6000\t泵站01\t10.0.0.0\t255.255.255.0\t"
            "192.168.1.1\t192.168.1.10\t502\t6001\t配置中\t\r\r\n";
        QCOMPARE(DeviceText::Decode(bytes), expected);
        // Decoding could give the same text for different bytes, so the encoded form is compared
        // as well.
        QCOMPARE(bytes, DeviceText::Encode(expected));
    }
};

// Runs with a QCoreApplication and no GUI, so the test needs no display. The moc file is included
// below because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestConfigHistory)
#include "tst_confighistory.moc"
