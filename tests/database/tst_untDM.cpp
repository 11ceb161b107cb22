// The data module on the shipped SQLite database and, when NETSET_TEST_PG names a throwaway
// PostgreSQL database, the same cases there (every test runs once per backend).

#include "../FullDisk.h"
#include "PgServerFreeze.h"
#include "PgTestSettings.h"
#include "SampleDevice.h"
#include "cli/CliDb.h"
#include "database/DbSchema.h"
#include "database/QueuedDeviceStore.h"
#include "database/SqlRecordModel.h"
#include "database/untDM.h"
#include "workflow/BatchColumns.h"

#include <QAbstractItemModelTester>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <latch>
#include <memory>
#include <sys/mount.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// A file that cannot be opened and an empty one both give an empty array, so a caller that
// compares contents must first check that its reference is not empty.
QByteArray ReadFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The columns of an AutoSetNet row that the cases look at.
struct Row
{
    // Text, as in the table: the cases need an empty ID, "0" and "4294967295" to stay distinct.
    QString DevID;
    QString MacAddr;
    QString IPAddr;
    QString SysID;
    bool IsSet = false;
    int Port = 0;
    QString DevName;
};

// Gives a whole row as one string, so that a failing comparison prints every column of the row
// that differs.
QString RowText(const Row &r)
{
    return QStringLiteral("DevID=%1 Mac=%2 IP=%3 SysID=%4 IsSet=%5 Port=%6 Name=%7")
        .arg(r.DevID, r.MacAddr, r.IPAddr, r.SysID)
        .arg(r.IsSet)
        .arg(r.Port)
        .arg(r.DevName);
}

// Row has no comparison operator; the tests compare these string lists instead, which also makes
// the order of rows count.
QStringList RowTexts(const QList<Row> &rows)
{
    QStringList texts;
    for (const Row &r : rows)
        texts << RowText(r);
    return texts;
}

// Only the ID, the MAC and the SysID vary. The address and the Modbus-side port are not set here
// and come from SampleDevice's defaults, which Inserted() repeats.
DeviceRecord Device(quint32 devId, const QString &mac, const QString &sysId)
{
    return SampleDevice({.DevID = devId,
                         .DevName = "NS-100",
                         .MacAddr = mac,
                         .Gateway = "192.168.0.1",
                         .ServerIP = "192.168.0.2",
                         .ServerPort = 6000,
                         .Flags = 0,
                         .BaudIndex = 0,
                         .SysID = sysId});
}

// The row a new enrolment of Device(...) inserts.
Row Inserted(const QString &devId, const QString &mac, const QString &sysId)
{
    return Row{devId, mac, QStringLiteral("192.168.0.160"), sysId,
               true,  502, QStringLiteral("NS-100")};
}

// Midnight local time on 1 January. The range from Wide(2000) to Wide(2100) takes in every stamp a
// test run can produce, so a query over it filters by the reprint flag alone.
QDateTime Wide(int year)
{
    return QDateTime(QDate(year, 1, 1), QTime(0, 0));
}

} // namespace

// Lets rows and lists of rows travel as test data columns, through addColumn and QFETCH.
Q_DECLARE_METATYPE(Row)
Q_DECLARE_METATYPE(QList<Row>)

class TestUntDM : public QObject
{
    Q_OBJECT

private:
    // Set by init() from the global data row. Tests read it to choose the SQL dialect or to skip a
    // case that one backend cannot have.
    QString FBackend;
    std::unique_ptr<QTemporaryDir> FDir;
    // Points at the database init() has just prepared. Each TDM and each QueuedDeviceStore made
    // from it opens a connection of its own, and they all meet in that one database.
    DatabaseSettings FSettings;

    std::unique_ptr<TDM> NewDM() { return std::make_unique<TDM>(FSettings); }

    // Writes to the table directly, past EnrolDevice(), because the cases need rows enrolment
    // would not make: IsSet off, an empty ID, the same device twice. The values are bound, so
    // quotes in a MAC need no care.
    void InsertRow(TDM &dm, const Row &r)
    {
        QSqlQuery q(dm.Database());
        QVERIFY(q.prepare(
            QStringLiteral("insert into AutoSetNet(IsSet,DevID,MacAddr,IPAddr,SysID,Port,DevName)"
                           "Values(:IsSet,:DevID,:MacAddr,:IPAddr,:SysID,:Port,:DevName)")));
        q.bindValue(QStringLiteral(":IsSet"), r.IsSet);
        q.bindValue(QStringLiteral(":DevID"), r.DevID);
        q.bindValue(QStringLiteral(":MacAddr"), r.MacAddr);
        q.bindValue(QStringLiteral(":IPAddr"), r.IPAddr);
        q.bindValue(QStringLiteral(":SysID"), r.SysID);
        q.bindValue(QStringLiteral(":Port"), r.Port);
        q.bindValue(QStringLiteral(":DevName"), r.DevName);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    }

    // Ordered by ID, that is by insertion, which the expected lists rely on. A failed query gives
    // an empty list, the same as an empty table.
    static QList<Row> Rows(TDM &dm)
    {
        QList<Row> rows;
        QSqlQuery q(dm.Database());
        if (!q.exec(QStringLiteral("select * from AutoSetNet order by ID")))
            return rows;
        while (q.next()) {
            const QSqlRecord r = q.record();
            rows << Row{r.value(QStringLiteral("DevID")).toString(),
                        r.value(QStringLiteral("MacAddr")).toString(),
                        r.value(QStringLiteral("IPAddr")).toString(),
                        r.value(QStringLiteral("SysID")).toString(),
                        r.value(QStringLiteral("IsSet")).toBool(),
                        r.value(QStringLiteral("Port")).toInt(),
                        r.value(QStringLiteral("DevName")).toString()};
        }
        return rows;
    }

    static QStringList Macs(const QList<QSqlRecord> &records)
    {
        QStringList macs;
        for (const QSqlRecord &r : records)
            macs << r.value(QStringLiteral("MacAddr")).toString();
        return macs;
    }

    // Makes the database itself refuse a device named "refused", so that one write in the middle
    // of a slice fails for real. The trigger stays for the rest of the test, through each
    // ResetRows().
    void AddRefusingTrigger(TDM &dm)
    {
        QSqlQuery q(dm.Database());
        if (FBackend == u"sqlite") {
            QVERIFY2(q.exec(QStringLiteral(
                         "create trigger refuse before insert on AutoSetNet when "
                         "new.DevName='refused' begin select raise(abort,'refused'); end")),
                     qPrintable(q.lastError().text()));
            return;
        }
        // "or replace" is needed because init() drops the tables, and the triggers with them, but
        // not the functions; the one from an earlier test is still there.
        QVERIFY2(q.exec(QStringLiteral(
                     "create or replace function netset_refuse() returns trigger language "
                     "plpgsql as $$ begin if new.devname = 'refused' then raise exception "
                     "'refused'; end if; return new; end $$")),
                 qPrintable(q.lastError().text()));
        QVERIFY2(q.exec(QStringLiteral("create trigger refuse before insert on autosetnet for "
                                       "each row execute function netset_refuse()")),
                 qPrintable(q.lastError().text()));
    }

    // Brings the table back to the same start between the phases of a test. The ID counter need
    // not restart, as Rows() uses the ID only to sort.
    void ResetRows(TDM &dm, const QList<Row> &rows)
    {
        QSqlQuery q(dm.Database());
        QVERIFY(q.exec(QStringLiteral("delete from AutoSetNet")));
        for (const Row &r : rows)
            InsertRow(dm, r);
    }

private slots:
    void enrolSlice_data()
    {
        QTest::addColumn<QList<Row>>("before");
        QTest::addColumn<QList<DeviceRecord>>("devices");
        QTest::addColumn<int>("bindType");
        QTest::addColumn<bool>("refusal");

        const QString a = QStringLiteral("00-11-22-33-44-0A");
        const QString b = QStringLiteral("00-11-22-33-44-0B");
        const QString c = QStringLiteral("00-11-22-33-44-0C");
        // Placed between two good devices, so the case shows both that the row before the refusal
        // survives and that the device after it is still written.
        DeviceRecord refused = Device(2, b, QStringLiteral("s2"));
        refused.DevName = QStringLiteral("refused");
        QTest::newRow("new devices")
            << QList<Row>{} << QList<DeviceRecord>{Device(7, a, "s7"), Device(8, b, "s8")} << 0
            << false;
        // The row has another MAC than the device, so under bind type 0 only the ID can match
        // them.
        QTest::newRow("known by ID")
            << QList<Row>{Row{"7", c, "10.0.0.9", "old", false, 1234, "kept"}}
            << QList<DeviceRecord>{Device(7, a, "new")} << 0 << false;
        QTest::newRow("known by MAC") << QList<Row>{Row{"5", a, "10.0.0.5", "old", false, 1, "x"}}
                                      << QList<DeviceRecord>{Device(9, a, "new")} << 1 << false;
        // When the second report comes, the first has not been written yet. The slice must still
        // treat them as one device and end with one row carrying the SysID "two".
        QTest::newRow("seen twice in one slice")
            << QList<Row>{} << QList<DeviceRecord>{Device(7, a, "one"), Device(7, a, "two")} << 0
            << false;
        QTest::newRow("a write refused mid-slice")
            << QList<Row>{} << QList<DeviceRecord>{Device(1, a, "s1"), refused, Device(3, c, "s3")}
            << 0 << true;
    }

    // A receive slice gives exactly the rows that one enrolment after the other gave, through
    // the data module's bracket and through the database thread.
    void enrolSlice()
    {
        QFETCH(QList<Row>, before);
        QFETCH(QList<DeviceRecord>, devices);
        QFETCH(int, bindType);
        QFETCH(bool, refusal);
        auto dm = NewDM();
        AddRefusingTrigger(*dm);
        ResetRows(*dm, before);
        // The reference run: each device is enrolled by itself and written at once, and the result
        // must be false for the refused device alone. The rows it leaves are what the three other
        // ways are measured against.
        for (const DeviceRecord &d : devices)
            QCOMPARE(dm->EnrolDevice(d, quint8(bindType)), d.DevName != u"refused");
        const QStringList expected = RowTexts(Rows(*dm));

        ResetRows(*dm, before);
        dm->BeginReports();
        // The results are not checked here, since inside the bracket the writes are still to come;
        // a refusal can only show in the rows afterwards.
        for (const DeviceRecord &d : devices)
            dm->EnrolDevice(d, quint8(bindType));
        QCOMPARE(RowTexts(Rows(*dm)), RowTexts(before)); // nothing before the slice ends
        dm->EndReports();
        QCOMPARE(RowTexts(Rows(*dm)), expected);

        ResetRows(*dm, before);
        // Declared outside the blocks below because the handler holds a reference to it and has to
        // find it alive as long as the store exists.
        QStringList problems;
        {
            // The block ends this store, and with it its connection, before the table is reset for
            // the next phase.
            QueuedDeviceStore store(FSettings);
            store.SetProblemHandler([&](const QString &text) { problems << text; });
            store.BeginReports();
            for (const DeviceRecord &d : devices)
                store.EnrolDevice(d, quint8(bindType));
            store.EndReports();
            QVERIFY(store.WaitWritten(10000));
        }
        QCOMPARE(RowTexts(Rows(*dm)), expected);
        // The refusal is told once, while the two devices beside it are written without a word.
        QCOMPARE(problems.size(), refusal ? 1 : 0);

        // One slice per device, queued faster than the database thread takes them: slices that
        // wait join one write, with the same rows and the refusal still told once.
        ResetRows(*dm, before);
        problems.clear();
        {
            QueuedDeviceStore store(FSettings);
            store.SetProblemHandler([&](const QString &text) { problems << text; });
            for (const DeviceRecord &d : devices) {
                store.BeginReports();
                store.EnrolDevice(d, quint8(bindType));
                store.EndReports();
            }
            QVERIFY(store.WaitWritten(10000));
        }
        QCOMPARE(RowTexts(Rows(*dm)), expected);
        QCOMPARE(problems.size(), refusal ? 1 : 0);
    }

    // The database stops answering: another connection holds SQLite's write lock, or the
    // PostgreSQL server hangs (stopped). The caller's event loop never waits on it, the problem
    // is told once, and the rows arrive once the database answers again.
    void lockedDatabaseDoesNotStallTheCaller()
    {
        // This connection plays the other station: it takes the lock, and at the end it reads what
        // the store has written.
        auto dm = NewDM();
        QStringList problems;
        QueuedDeviceStore store(FSettings);
        store.SetProblemHandler([&](const QString &text) { problems << text; });
        // The store's own connection is open before the database stops answering: a hung
        // server keeps the backends of open connections.
        QVERIFY(store.OpenAutoSetList(nullptr));
        QSqlQuery lock(dm->Database());
        PgServerFreeze frozen;
        if (FBackend == u"sqlite") {
            // BEGIN IMMEDIATE takes SQLite's write lock straight away, without having to change a
            // row first.
            QVERIFY(lock.exec(QStringLiteral("BEGIN IMMEDIATE")));
        } else if (!frozen.Freeze(dm->Database())) {
            // A server that the helper reports as not ours skips the test; any other reason for
            // not freezing it is a failure.
            if (frozen.NotOurs())
                QSKIP(qPrintable(frozen.Reason()));
            QFAIL(qPrintable(frozen.Reason()));
        }

        QElapsedTimer clock;
        qint64 last = 0, worst = 0;
        QTimer probe;
        probe.setInterval(5);
        // A timer on the caller's own thread measures the stall: each tick takes the gap since the
        // one before, and the largest is kept. Were a store call to block for 300 ms, the next
        // tick would come that late and worst would be at least 300.
        QObject::connect(&probe, &QTimer::timeout, [&] {
            const qint64 now = clock.elapsed();
            worst = qMax(worst, now - last);
            last = now;
        });
        clock.start();
        probe.start();
        // Five slices spread over about a second, all while the database is silent. qWait() keeps
        // the event loop turning between them, so the probe can tick.
        for (quint32 i = 1; i <= 5; ++i) {
            store.BeginReports();
            store.EnrolDevice(Device(i, QStringLiteral("00-00-00-00-00-0%1").arg(i), "s"), 0);
            store.EndReports();
            QTest::qWait(200);
        }
        // Past the time after which a write counts as stuck, with half a second to spare, so the
        // one report must have arrived.
        QTest::qWait(QueuedDeviceStore::kStuckMs + 500);
        QCOMPARE(problems.size(), 1);
        QVERIFY2(problems.first().startsWith(u"数据库忙或无法连接："),
                 qPrintable(problems.first()));
        // Proves that the database really was blocked; otherwise the rest would pass without
        // showing anything.
        QVERIFY(store.Outstanding() > 0);
        if (FBackend == u"sqlite")
            QVERIFY(lock.exec(QStringLiteral("ROLLBACK")));
        else
            frozen.Resume();
        QVERIFY(store.WaitWritten(10000));
        probe.stop();
        // The probe is due every 5 ms; up to 100 ms is put down to the scheduling of a loaded
        // machine.
        QVERIFY2(worst <= 100, qPrintable(QString::number(worst)));
        QCOMPARE(Rows(*dm).size(), 5);
        // Checked again after the recovery: neither the later slices nor the end of the trouble
        // may add a second message.
        QCOMPARE(problems.size(), 1);
    }

    // Enrolments wait a moment for the slices after them; a read right after still sees them.
    void readRightAfterEnrolmentSeesIt()
    {
        auto dm = NewDM();
        QueuedDeviceStore store(FSettings);
        // The IDs are 1, 2, 11, 12, 21 and 22 and the MACs differ too, so no two devices fall into
        // one row and the count must be 6.
        for (quint32 slice = 0; slice < 3; ++slice) {
            store.BeginReports();
            for (quint32 k = 1; k <= 2; ++k)
                store.EnrolDevice(
                    Device(slice * 10 + k, QStringLiteral("m%1-%2").arg(slice).arg(k), "s"), 0);
            store.EndReports();
        }
        QList<QSqlRecord> rows;
        // There is no WaitWritten() before this read on purpose: the store itself has to bring the
        // waiting enrolments in ahead of it.
        QVERIFY(store.OpenAutoSetList(&rows));
        QCOMPARE(rows.size(), 6);
        // The same for the other kind of read, with one more slice still waiting: six rows and one
        // make seven.
        BatchRows batch;
        store.BeginReports();
        store.EnrolDevice(Device(99, QStringLiteral("m99"), "s"), 0);
        store.EndReports();
        QVERIFY(store.OpenBatchRows(&batch));
        QCOMPARE(batch.Rows.size(), 7);
        // Everything was already visible to the reads, so this is only the check that the queue
        // drains.
        QVERIFY(store.WaitWritten(5000));
    }

    // A large enrolment on a slow server is one long write: while its devices keep going in, the
    // database is neither busy nor unreachable, however long the whole write takes, and a read
    // queued behind it gets its answer.
    void longEnrolmentThatProgressesIsNotReported()
    {
        auto dm = NewDM();
        QSqlQuery q(dm->Database());
        if (FBackend == u"sqlite") {
            QVERIFY(q.exec(QStringLiteral("create table burn(x)")));
            QVERIFY(q.exec(QStringLiteral("insert into burn(x) values (1)")));
            // Each pass doubles the table, from 1 row to 1,024 after ten. The trigger then joins
            // it with itself, which costs about a million products for each inserted device.
            for (int i = 0; i < 10; ++i) // 1,024 rows
                QVERIFY(q.exec(QStringLiteral("insert into burn(x) select x + 1 from burn")));
            QVERIFY(q.exec(QStringLiteral("create trigger slow after insert on AutoSetNet begin "
                                          "select sum(a.x * b.x) from burn a, burn b; end")));
        } else {
            // PostgreSQL can simply sleep, here 20 ms for each row.
            QVERIFY(q.exec(
                QStringLiteral("create or replace function slow() returns trigger as $$ begin "
                               "perform pg_sleep(0.02); return new; end $$ language plpgsql")));
            QVERIFY(q.exec(QStringLiteral("create trigger slow after insert on AutoSetNet for "
                                          "each row execute function slow()")));
        }
        // As many devices as take the write well past the time a stuck write is reported after.
        QElapsedTimer one;
        one.start();
        QVERIFY(q.exec(QStringLiteral("insert into AutoSetNet(DevID, MacAddr) values ('x', 'x')")));
        // At least 1, because the number of devices is found by dividing by it.
        const qint64 perDeviceMs = qMax<qint64>(1, one.elapsed());
        // The row used for timing has to go, or the counts at the end would be one too high.
        QVERIFY(q.exec(QStringLiteral("delete from AutoSetNet")));
        // Aims at twice the stuck time. If kStuckMs were 5000 and one insert took 20 ms, this
        // would give 10000 / 20 = 500 devices. The bounds keep a very slow machine at 20 devices
        // and a very fast one at 4000.
        const int devices =
            int(std::clamp<qint64>(QueuedDeviceStore::kStuckMs * 2 / perDeviceMs, 20, 4000));

        QStringList problems;
        QueuedDeviceStore store(FSettings);
        store.SetProblemHandler([&](const QString &text) { problems << text; });
        // A read right behind the write (the batch window opened after the search) waits for it
        // as long as it progresses, well past the time a read without any progress gives up.
        store.SetReadTimeoutMs(QueuedDeviceStore::kStuckMs / 4);
        QElapsedTimer clock;
        clock.start();
        // One bracket around all devices, so that they form a single long write and not many short
        // ones.
        store.BeginReports();
        for (int i = 1; i <= devices; ++i)
            store.EnrolDevice(Device(quint32(i), QStringLiteral("m%1").arg(i), "s"), 0);
        store.EndReports();
        QList<QSqlRecord> listed;
        // Kept and checked later: whether the read succeeded says something only once the write is
        // known to have lasted long enough.
        const bool read = store.OpenAutoSetList(&listed);
        QVERIFY(store.WaitWritten(60000));
        // A write that ended before a stuck one would have been reported cannot show that progress
        // holds the report back, so the test is skipped rather than passed.
        if (clock.elapsed() < QueuedDeviceStore::kStuckMs + 500)
            QSKIP("the write was too quick to show it");
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
        QVERIFY(read);
        // The read was queued behind the write, so it must see all the devices and not just those
        // written when it was asked for.
        QCOMPARE(listed.size(), devices);
        QCOMPARE(Rows(*dm).size(), devices);
    }

    // Print jobs logged while the database is locked pile up behind the first write and share
    // later ones: once the lock goes, every label is logged once, with its own job's flag.
    void printLogOfJobsWrittenWhileBusy()
    {
        if (FBackend != u"sqlite")
            QSKIP("the lock is SQLite's");
        auto dm = NewDM();
        QSqlQuery lock(dm->Database());
        QVERIFY(lock.exec(QStringLiteral("BEGIN IMMEDIATE")));
        QueuedDeviceStore store(FSettings);
        // Neighbours with equal and with different flags: a shared write that took one job's flag
        // for all its labels would mark some of them wrongly.
        const QList<bool> reprints = {false, false, true, true, false};
        for (int job = 0; job < reprints.size(); ++job) {
            QList<DeviceRecord> labels;
            for (int k = 0; k < 3; ++k) {
                // The MAC carries the job and the label, so "j2-1" in the log can be traced back
                // to job 2 and checked against that job's flag.
                const QString mac = QStringLiteral("j%1-%2").arg(job).arg(k);
                labels << Device(quint32(job * 10 + k + 1), mac, mac);
            }
            store.AddPrintRecords(labels, reprints[job]);
            QTest::qWait(50); // the database thread meets the lock between jobs
        }
        // The lock is still held, so something must be waiting; without this the jobs might never
        // have piled up.
        QVERIFY(store.Outstanding() > 0);
        QVERIFY(lock.exec(QStringLiteral("ROLLBACK")));
        QVERIFY(store.WaitWritten(10000));
        QSqlQuery q(dm->Database());
        QVERIFY(q.exec(QStringLiteral("select MacAddr, RePrint from PrintReport")));
        QStringList logged;
        while (q.next())
            logged << QStringLiteral("%1 %2").arg(q.value(0).toString()).arg(q.value(1).toInt());
        // The query gives no order and the order within a shared write is not the point, so the
        // lines are sorted. The expected ones are generated in that order already: five jobs of
        // three labels, from "j0-0 0" to "j4-2 0".
        logged.sort();
        QStringList expected;
        for (int job = 0; job < reprints.size(); ++job)
            for (int k = 0; k < 3; ++k)
                expected << QStringLiteral("j%1-%2 %3").arg(job).arg(k).arg(int(reprints[job]));
        QCOMPARE(logged, expected);
    }

    // The start-up check of a database on a read-only mount tells so.
    void readOnlyMount()
    {
        if (FBackend != u"sqlite")
            QSKIP("a file system matter");
        if (geteuid() != 0)
            QSKIP("bind mounts need root");
        QTemporaryDir ro;
        QVERIFY(QFile::copy(FSettings.Path, ro.filePath(QStringLiteral("data_NetSet.db"))));
        const QByteArray path = QFile::encodeName(ro.path());
        // Binding the folder onto itself makes it a mount of its own, which can then be made
        // read-only without touching the file system around it.
        if (::mount(path.constData(), path.constData(), nullptr, MS_BIND, nullptr) != 0)
            QSKIP("cannot bind-mount");
        // Linux ignores the read-only flag when a bind mount is first made, hence the second call.
        // Its result is only noted here, so that the mount is always taken down before any check
        // can leave the test.
        const bool remounted = ::mount(nullptr, path.constData(), nullptr,
                                       MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
        DatabaseSettings settings = FSettings;
        settings.Path = ro.filePath(QStringLiteral("data_NetSet.db"));
        QString message;
        // Both start at the value that fails, so a check that did not run cannot pass.
        bool checked = false, writable = true;
        {
            // The block closes the database before the folder is unmounted.
            TDM dm(settings);
            // The plain check only has to be able to use the database, so it passes on a read-only
            // mount. The second call asks for writing as well, and that is the one that must fail
            // and leave the message.
            checked = dm.CheckDatabase(&message);
            writable = dm.CheckDatabase(&message, true);
        }
        ::umount2(path.constData(), MNT_DETACH);
        QVERIFY(remounted);
        QVERIFY(checked);
        QVERIFY(!writable);
        QVERIFY2(message.startsWith(u"数据库只读："), qPrintable(message));
    }

    // Global data: Qt Test runs each test, with each of its own data rows, once for either
    // backend, and init() fetches the current one.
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

    // Runs before each test and each data row, so every case starts with an untouched database: a
    // new copy of the file for SQLite, dropped and newly created tables for PostgreSQL.
    void init()
    {
        QFETCH_GLOBAL(QString, backend);
        FBackend = backend;
        FDir = std::make_unique<QTemporaryDir>();
        QVERIFY(FDir->isValid());
        if (backend == u"sqlite") {
            // Starts from the defaults, so that nothing of a PostgreSQL run before it stays in the
            // settings.
            FSettings = DatabaseSettings();
            FSettings.Path = FDir->filePath(QStringLiteral("data_NetSet.db"));
            const QString shipped = QStringLiteral(NETSET_BUILD_DIR "/DATA/data_NetSet.db");
            QVERIFY2(QFile::copy(shipped, FSettings.Path), qPrintable(shipped));
            // The copy inherits the permissions of the shipped file, which may be write-protected.
            QFile::setPermissions(FSettings.Path, QFile::ReadOwner | QFile::WriteOwner);
            return;
        }
        const QString conninfo = qEnvironmentVariable("NETSET_TEST_PG");
        // Skipping in init() skips the test for this backend only; the SQLite runs are not
        // affected.
        if (conninfo.isEmpty())
            QSKIP("NETSET_TEST_PG is not set: no PostgreSQL test server (scripts/pg-test-server)");
        FSettings = PostgresSettings(conninfo);
        TDM admin(FSettings);
        QString message;
        // A server that cannot be used fails here with its own message, before any table is
        // dropped.
        QVERIFY2(admin.CheckDatabase(&message), qPrintable(message));
        QSqlDatabase db = admin.Database();
        QSqlQuery q(db);
        // Without this the server sends a notice for each table that "drop table if exists" does
        // not find. It is a convenience only, so its result is not checked.
        q.exec(QStringLiteral("set client_min_messages = warning"));
        QVERIFY(q.exec(QStringLiteral("drop table if exists AutoSetNet, PrintReport, ConfigLog")));
        QString error;
        QVERIFY2(CreateSchema(db, &error), qPrintable(error));
    }

    // Bind type 0 looks a device up by ID, 1 by MAC. The device always reports the SysID "new", so
    // in the expected rows that value marks the row the enrolment reached.
    void enrol_data()
    {
        QTest::addColumn<QList<Row>>("before");
        QTest::addColumn<quint32>("devId");
        QTest::addColumn<QString>("mac");
        QTest::addColumn<int>("bindType");
        QTest::addColumn<QList<Row>>("after");

        const QString mac = QStringLiteral("00-11-22-33-44-55");
        const QString other = QStringLiteral("00-11-22-33-44-66");
        const Row prepared{QStringLiteral("7"),   other, QStringLiteral("10.0.0.9"),
                           QStringLiteral("old"), false, 1234,
                           QStringLiteral("kept")};
        // Of a matched row only the SysID changes here: it keeps its own MAC, address, port, name
        // and IsSet, although the device reports others.
        Row preparedRefreshed = prepared;
        preparedRefreshed.SysID = QStringLiteral("new");

        QTest::newRow("by ID, new")
            << QList<Row>{} << 7u << mac << 0 << QList<Row>{Inserted("7", mac, "new")};
        QTest::newRow("by ID, existing row keeps its values and IsSet")
            << QList<Row>{prepared} << 7u << mac << 0 << QList<Row>{preparedRefreshed};
        // Under bind type 0 an equal MAC counts for nothing: row 8 stays as it is and a second row
        // is inserted for ID 7.
        QTest::newRow("by ID, another ID with the same MAC is not a match")
            << QList<Row>{Row{"8", mac, "10.0.0.8", "old", false, 1, "x"}} << 7u << mac << 0
            << QList<Row>{Row{"8", mac, "10.0.0.8", "old", false, 1, "x"},
                          Inserted("7", mac, "new")};
        // Matched by MAC, the row gives up its ID 5 for the device's 9, and still keeps its
        // address, port and name.
        QTest::newRow("by MAC, the row takes the device's current ID")
            << QList<Row>{Row{"5", mac, "10.0.0.5", "old", false, 1, "x"}} << 9u << mac << 1
            << QList<Row>{Row{"9", mac, "10.0.0.5", "new", false, 1, "x"}};
        // ID 0 does not identify a device, so the search falls back to the MAC; the row's empty ID
        // becomes "0".
        QTest::newRow("ID 0 under bind type 0 matches by MAC")
            << QList<Row>{Row{"", mac, "10.0.0.5", "old", true, 1, "x"}} << 0u << mac << 0
            << QList<Row>{Row{"0", mac, "10.0.0.5", "new", true, 1, "x"}};
        // Here a row with ID 0 exists, but it has another MAC. Matching on the ID would overwrite
        // one device with another; a second row with ID 0 is right.
        QTest::newRow("ID 0 under bind type 0 inserts DevID 0")
            << QList<Row>{Row{"0", other, "10.0.0.5", "old", true, 1, "x"}} << 0u << mac << 0
            << QList<Row>{Row{"0", other, "10.0.0.5", "old", true, 1, "x"},
                          Inserted("0", mac, "new")};
        // Duplicates are neither merged nor refreshed together: the row inserted first takes the
        // new SysID, the other keeps "two".
        QTest::newRow("several matching rows: only the first is updated")
            << QList<Row>{Row{"7", mac, "10.0.0.1", "one", false, 1, "a"},
                          Row{"7", mac, "10.0.0.2", "two", false, 2, "b"}}
            << 7u << mac << 0
            << QList<Row>{Row{"7", mac, "10.0.0.1", "new", false, 1, "a"},
                          Row{"7", mac, "10.0.0.2", "two", false, 2, "b"}};
        // Pasted into SQL text, this would end the string early and add a condition that holds for
        // every row, and row 1 would be changed. As a bound value it matches row 2 alone.
        const QString quoted = QStringLiteral("O'Br\"ien' or '1'='1");
        QTest::newRow("MAC holding quotes matches itself only")
            << QList<Row>{Row{"1", "x", "10.0.0.1", "one", false, 1, "a"},
                          Row{"2", quoted, "10.0.0.2", "two", false, 2, "b"}}
            << 3u << quoted << 1
            << QList<Row>{Row{"1", "x", "10.0.0.1", "one", false, 1, "a"},
                          Row{"3", quoted, "10.0.0.2", "new", false, 2, "b"}};
        QTest::newRow("MAC holding quotes is inserted as it is")
            << QList<Row>{} << 3u << quoted << 1 << QList<Row>{Inserted("3", quoted, "new")};
        // 4294967295 is 2 to the power of 32, less 1. Passed through a signed 32-bit integer it
        // would become -1, miss the row and insert a second one.
        QTest::newRow("largest unsigned ID")
            << QList<Row>{Row{"4294967295", other, "10.0.0.1", "old", false, 1, "a"}} << 4294967295u
            << mac << 0 << QList<Row>{Row{"4294967295", other, "10.0.0.1", "new", false, 1, "a"}};
    }

    void enrol()
    {
        QFETCH(QList<Row>, before);
        QFETCH(quint32, devId);
        QFETCH(QString, mac);
        QFETCH(int, bindType);
        QFETCH(QList<Row>, after);

        auto dm = NewDM();
        for (const Row &r : before)
            InsertRow(*dm, r);
        // Compared with the whole table, not just with the row of the device, so that a stray
        // insert or a change to another row is caught too.
        QVERIFY(dm->EnrolDevice(Device(devId, mac, QStringLiteral("new")), quint8(bindType)));
        QCOMPARE(RowTexts(Rows(*dm)), RowTexts(after));
        // A second enrolment of the same device finds the row it left.
        QVERIFY(dm->EnrolDevice(Device(devId, mac, QStringLiteral("new")), quint8(bindType)));
        QCOMPARE(RowTexts(Rows(*dm)), RowTexts(after));
    }

    void enrolledRowHoldsTheDevicesValues()
    {
        auto dm = NewDM();
        DeviceRecord d = Device(12, QStringLiteral("00-11-22-33-44-55"), QStringLiteral("12"));
        // Chinese characters and both kinds of quotes, to come back from the database unchanged.
        d.DevName = QStringLiteral("泵站'1\"");
        d.DevNO = QStringLiteral("A-1");
        QVERIFY(dm->EnrolDevice(d, 0));
        // Read through the data module's own list instead of Rows(), since it is that record, with
        // its field types, which the rest of the program works with.
        QList<QSqlRecord> rows;
        QVERIFY(dm->OpenAutoSetList(&rows));
        QCOMPARE(rows.size(), 1);
        const QSqlRecord &r = rows.first();
        // Field names in any case, as the batch run and the window address them.
        QCOMPARE(r.value(QStringLiteral("isset")).metaType().id(), int(QMetaType::Bool));
        QCOMPARE(r.value(QStringLiteral("ISSET")).toBool(), true);
        QCOMPARE(r.value(QStringLiteral("DevName")).toString(), d.DevName);
        QCOMPARE(r.value(QStringLiteral("DevNO")).toString(), QStringLiteral("A-1"));
        QCOMPARE(r.value(QStringLiteral("devno")).toString(), QStringLiteral("A-1"));
        QCOMPARE(r.value(QStringLiteral("DevID")).toString(), QStringLiteral("12"));
        QCOMPARE(r.value(QStringLiteral("SubnetMask")).toString(), d.SubnetMask);
        QCOMPARE(r.value(QStringLiteral("gateway")).toString(), d.Gateway);
        QCOMPARE(r.value(QStringLiteral("ServerIP")).toString(), d.ServerIP);
        // 502 is SampleDevice's default, while 6000 on the next line is the server port Device()
        // sets; the pair shows that the two columns are not mixed up.
        QCOMPARE(r.value(QStringLiteral("Port")).toInt(), 502);
        QCOMPARE(r.value(QStringLiteral("ServerPort")).toInt(), 6000);
        QCOMPARE(r.value(QStringLiteral("SysID")).toString(), QStringLiteral("12"));
    }

    void autoSetListOrderedByIpText()
    {
        auto dm = NewDM();
        // Inserted in no sorted order, and all with the same ID and MAC, so only the address can
        // decide the order of the list.
        for (const char *ip : {"192.168.0.10", "10.0.0.1", "192.168.0.9", "192.168.0.100"})
            InsertRow(*dm, Row{"1", "m", QString::fromLatin1(ip), "s", true, 1, "n"});
        QList<QSqlRecord> rows;
        QVERIFY(dm->OpenAutoSetList(&rows));
        QStringList ips;
        for (const QSqlRecord &r : rows)
            ips << r.value(QStringLiteral("IPAddr")).toString();
        // Text order, not numeric: "9" sorts after "100" and "10".
        QCOMPARE(ips, (QStringList{"192.168.0.9", "192.168.0.100", "192.168.0.10", "10.0.0.1"}));
    }

    // The batch run reads the table's values straight from the query: they are the values its
    // records give, cell for cell, whatever a cell holds.
    void batchRowsAreTheRecordsValues_data()
    {
        QTest::addColumn<QVariantList>("cells"); // IsSet, DevID, MacAddr, IPAddr, Port, ServerPort
        QTest::addColumn<bool>("sqliteOnly");
        QTest::newRow("as imported")
            << QVariantList{true, "12", "00-11-22-33-44-55", "10.0.0.1", 502, 6000} << false;
        QTest::newRow("off, empty texts") << QVariantList{false, "", "", "", 0, 0} << false;
        // An invalid QVariant is bound as NULL, so all six cells are null here, unlike the empty
        // texts of the row above.
        QTest::newRow("nulls") << QVariantList{QVariant(), QVariant(), QVariant(),
                                               QVariant(), QVariant(), QVariant()}
                               << false;
        // Neither value fits an unsigned 16-bit port. They must come through as they stand, not
        // cut down to 16 bits.
        QTest::newRow("large and negative ports")
            << QVariantList{true, "0", "m", "1.2.3.4", 70000, -1} << false;
        // SQLite keeps what does not read as a number in an integer column as text.
        QTest::newRow("text in the port columns")
            << QVariantList{true, "7", "m", "10.0.0.2", "50a", " 8"} << true;
        // In an integer column SQLite keeps 2.5 as a real number but turns the text "1e3" into the
        // number 1000, so the two ports reach the reader in different types.
        QTest::newRow("a real number") << QVariantList{1, "8", "m", "10.0.0.3", 2.5, "1e3"} << true;
    }
    void batchRowsAreTheRecordsValues()
    {
        QFETCH(QVariantList, cells);
        QFETCH(bool, sqliteOnly);
        if (sqliteOnly && FBackend != u"sqlite")
            QSKIP("PostgreSQL refuses such a cell");
        auto dm = NewDM();
        QSqlQuery q(dm->Database());
        // The last three columns are the same in each row. Gateway is NULL so that null and empty
        // text can be told apart in the comparison.
        QVERIFY(q.prepare(QStringLiteral(
            "insert into AutoSetNet(IsSet,DevID,MacAddr,IPAddr,Port,ServerPort,SubnetMask,"
            "Gateway,ServerIP) Values(?,?,?,?,?,?,'255.0.0.0',NULL,'10.0.0.9')")));
        // The row twice, and one after it, so that places kept from row to row are used.
        for (const QVariantList &row :
             {cells, cells, QVariantList{true, "9", "n", "10.0.0.0", 1, 2}}) {
            for (int i = 0; i < row.size(); ++i)
                q.bindValue(i, row[i]);
            QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        }
        // Gives the missing column first, then two entries for each row: its cells joined into one
        // string, and whether Gateway is null, which the joined string cannot show.
        auto text = [](const BatchRows &rows) {
            QStringList out{rows.MissingColumn};
            for (const BatchRowValues &r : rows.Rows)
                out << QStringList{QString::number(r.IsSet),
                                   r.DevID,
                                   r.MacAddr,
                                   r.IPAddr,
                                   r.SubnetMask,
                                   r.Gateway,
                                   r.ServerIP,
                                   r.Port,
                                   r.ServerPort}
                           .join(u'|')
                    << QString::number(r.Gateway.isNull());
            return out;
        };
        QList<QSqlRecord> records;
        QVERIFY(dm->OpenAutoSetList(&records));
        // The reference is the slower way, through full records; both direct reads below have to
        // agree with it.
        const QStringList expected = text(BatchRowsOf(records));
        // One entry for the missing column and two for each of three rows, 1 + 2 * 3 = 7. This
        // keeps two empty results from passing as equal.
        QCOMPARE(expected.size(), 7);
        BatchRows rows;
        QVERIFY(dm->OpenBatchRows(&rows));
        QCOMPARE(text(rows), expected);
        QueuedDeviceStore store(FSettings);
        // The same object is filled again, so the read has to replace the earlier rows and not add
        // to them.
        QVERIFY(store.OpenBatchRows(&rows));
        QCOMPARE(text(rows), expected);

        // A column the table lacks is named once there is a row, as the records name it.
        QVERIFY(q.exec(QStringLiteral("alter table AutoSetNet drop column Gateway")));
        QVERIFY(dm->OpenAutoSetList(&records));
        QVERIFY(dm->OpenBatchRows(&rows));
        // Both ways must name the column as the code asks for it, not in the lower case that
        // PostgreSQL uses.
        QCOMPARE(rows.MissingColumn, QStringLiteral("Gateway"));
        QCOMPARE(text(rows), text(BatchRowsOf(records)));
        // With no row left there is nothing to read the missing column from: the name is empty
        // again, and the list holds that one empty entry.
        QVERIFY(q.exec(QStringLiteral("delete from AutoSetNet")));
        QVERIFY(dm->OpenBatchRows(&rows));
        QCOMPARE(text(rows), QStringList{QString()});
    }

    void printRecordFields()
    {
        auto dm = NewDM();
        // Taken just before and just after the insert; the stamp the table sets has to fall
        // between the two.
        const QDateTime before = QDateTime::currentDateTime();
        // An ID beyond the signed 32-bit range and a MAC with a quote, in one record.
        QVERIFY(dm->AddPrintRecord(Device(4294967295u, QStringLiteral("A'B"), {}), false));
        const QDateTime after = QDateTime::currentDateTime();
        QList<QSqlRecord> rows;
        QVERIFY(dm->QueryPrintRecords(false, Wide(2000), Wide(2100), &rows));
        QCOMPARE(rows.size(), 1);
        const QSqlRecord &r = rows.first();
        QCOMPARE(r.value(QStringLiteral("DevID")).toLongLong(), 4294967295LL);
        QCOMPARE(r.value(QStringLiteral("MacAddr")).toString(), QStringLiteral("A'B"));
        QCOMPARE(r.value(QStringLiteral("RePrint")).metaType().id(), int(QMetaType::Bool));
        QCOMPARE(r.value(QStringLiteral("RePrint")).toBool(), false);
        // The table stamps the station's local time to the millisecond (not UTC).
        const QDateTime stamp = r.value(QStringLiteral("dTime")).toDateTime();
        // One millisecond of slack on either side allows for rounding of the stored stamp. A stamp
        // in UTC would be eight hours off in this time zone and could not pass.
        QVERIFY2(stamp >= before.addMSecs(-1) && stamp <= after.addMSecs(1),
                 qPrintable(stamp.toString(Qt::ISODateWithMs) + QStringLiteral(" not in ") +
                            before.toString(Qt::ISODateWithMs) + QStringLiteral("..") +
                            after.toString(Qt::ISODateWithMs)));
    }

    void printRange_data()
    {
        // Records A (first print), B (reprint), C (first print), one millisecond or more apart;
        // the bounds are given relative to the stamps of A and C.
        QTest::addColumn<bool>("reprint");
        QTest::addColumn<QString>("startAt");
        QTest::addColumn<int>("startMs");
        QTest::addColumn<QString>("endAt");
        QTest::addColumn<int>("endMs");
        QTest::addColumn<QStringList>("expected");

        // Start and end are the same instant, A's own stamp, so A is listed only if both bounds
        // are inclusive.
        QTest::newRow("start and end at exactly one stamp")
            << false << "A" << 0 << "A" << 0 << QStringList{"A"};
        QTest::newRow("both ends inclusive, oldest first")
            << false << "A" << 0 << "C" << 0 << QStringList{"A", "C"};
        // One millisecond inside A and C leaves only B in the range, and B is a reprint, so the
        // list of first prints is empty.
        QTest::newRow("just inside both ends") << false << "A" << 1 << "C" << -1 << QStringList{};
        QTest::newRow("reprints only") << true << "A" << 0 << "C" << 0 << QStringList{"B"};
        // As with an empty range, the query succeeds and lists nothing; the bounds are not
        // swapped.
        QTest::newRow("start after end") << false << "C" << 0 << "A" << 0 << QStringList{};
    }

    void printRange()
    {
        QFETCH(bool, reprint);
        QFETCH(QString, startAt);
        QFETCH(int, startMs);
        QFETCH(QString, endAt);
        QFETCH(int, endMs);
        QFETCH(QStringList, expected);

        auto dm = NewDM();
        // The stamps are read back from the database, not taken from the clock, so that a bound
        // can hit a stored stamp to the millisecond.
        QHash<QString, QDateTime> stamps;
        for (const char *mac : {"A", "B", "C"}) {
            const QString m = QString::fromLatin1(mac);
            QVERIFY(dm->AddPrintRecord(Device(1, m, {}), m == u"B"));
            QList<QSqlRecord> rows;
            QVERIFY(dm->QueryPrintRecords(m == u"B", Wide(2000), Wide(2100), &rows));
            // The list runs from oldest to newest, so the last record is the one just added: after
            // C the first prints are A and C, and last() is C.
            stamps.insert(m, rows.last().value(QStringLiteral("dTime")).toDateTime());
            // Distinct milliseconds, so "just inside" excludes the ends.
            QTest::qWait(3);
        }
        QList<QSqlRecord> rows;
        QVERIFY(dm->QueryPrintRecords(reprint, stamps.value(startAt).addMSecs(startMs),
                                      stamps.value(endAt).addMSecs(endMs), &rows));
        QCOMPARE(Macs(rows), expected);
    }

    void exportText()
    {
        // Titles each followed by TAB, CR per line, a TAB after every cell, CR LF at the end, in
        // GBK without a byte-order mark; a column without a field writes its title only.
        SqlRecordModel model;
        // Watches the model while its columns and records are replaced and reports broken signals
        // or indexes.
        QAbstractItemModelTester tester(&model);
        model.SetColumns({"DevID", "MacAddr", "dTime"});
        // The third column has index -1, no field behind it. It adds a title but no cell, so each
        // record below gives three cells under four titles.
        const QList<TGridColumn> columns{{QStringLiteral("设备ID号"), 0},
                                         {QStringLiteral("Mac地址"), 1},
                                         {QStringLiteral("备注"), -1},
                                         {QStringLiteral("打印时间"), 2}};
        // The titles are given as bytes instead of being encoded here, so an error in the
        // conversion cannot appear on both sides of the comparison.
        const QByteArray header = QByteArray::fromHex("c9e8b1b84944bac5") + '\t' +
                                  QByteArray::fromHex("4d6163b5d8d6b7") + '\t' +
                                  QByteArray::fromHex("b1b8d7a2") + '\t' +
                                  QByteArray::fromHex("b4f2d3a1cab1bce4") + "\t\r";
        QCOMPARE(TDM::ExportText(model, columns), header + "\r\n");

        QSqlRecord r;
        // The fields are named in lower case while the columns were asked for as "DevID" and
        // "MacAddr": the model has to find them whatever their case.
        r.append(QSqlField(QStringLiteral("devid"), QMetaType(QMetaType::LongLong)));
        r.append(QSqlField(QStringLiteral("macaddr"), QMetaType(QMetaType::QString)));
        r.append(QSqlField(QStringLiteral("dtime"), QMetaType(QMetaType::QDateTime)));
        r.setValue(0, 4294967295LL);
        r.setValue(1, QStringLiteral("00-11-22-33-44-55"));
        const QDateTime time(QDate(2024, 1, 2), QTime(10, 11, 12, 345));
        r.setValue(2, time);
        // A null value leaves its cell empty but keeps its TAB, which gives the two TABs in a row
        // after the ID; without it the time would move one column to the left.
        QSqlRecord empty = r;
        empty.setValue(1, QVariant());
        model.SetRecords({r, empty});
        const QByteArray timeText = TDM::CellText(time).toUtf8();
        QCOMPARE(TDM::ExportText(model, columns), header + "4294967295\t00-11-22-33-44-55\t" +
                                                      timeText + "\t\r" + "4294967295\t\t" +
                                                      timeText + "\t\r" + "\r\n");
    }

    void cellText_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("expected");

        // The 345 milliseconds must not show up in any of the texts.
        const QDateTime time(QDate(2024, 1, 2), QTime(10, 11, 12, 345));
        // The short date, then the long time as a system gives it: seconds, no time zone.
        QTest::newRow("C") << QVariant(time) << "C"
                           << "2 Jan 2024 10:11:12";
        QTest::newRow("zh_CN") << QVariant(time) << "zh_CN"
                               << "2024/1/2 10:11:12";
        QTest::newRow("en_US") << QVariant(time) << "en_US"
                               << "1/2/24 10:11:12 AM";
        QTest::newRow("a time alone") << QVariant(time.time()) << "C"
                                      << "10:11:12";
        // A null date-time gives an empty text, not some default date.
        QTest::newRow("null") << QVariant(QMetaType(QMetaType::QDateTime)) << "C"
                              << "";
        // The locale's digit grouping is not applied: an ID has to stay 4294967295.
        QTest::newRow("number") << QVariant(4294967295LL) << "zh_CN"
                                << "4294967295";
    }

    void cellText()
    {
        QFETCH_GLOBAL(QString, backend);
        if (backend != u"sqlite")
            QSKIP("cell texts do not depend on the backend");
        QFETCH(QVariant, value);
        QFETCH(QString, locale);
        QFETCH(QString, expected);
        // The locale is passed in, so the result does not depend on the machine's own settings.
        QCOMPARE(TDM::CellText(value, QLocale(locale)), expected);
    }

    void exportGrid()
    {
        auto dm = NewDM();
        SqlRecordModel model;
        model.SetColumns({"DevID", "MacAddr", "dTime"});
        const QList<TGridColumn> columns{
            {QStringLiteral("ID"), 0}, {QStringLiteral("MAC"), 1}, {QStringLiteral("Time"), 2}};
        const QString file = FDir->filePath(QStringLiteral("out.xls"));

        // First with no records: the export still succeeds and writes the titles and the closing
        // line end.
        QList<QSqlRecord> rows;
        QVERIFY(dm->QueryPrintRecords(false, Wide(2000), Wide(2100), &rows));
        model.SetRecords(rows);
        QVERIFY(dm->ExportGrid(model, columns, file));
        QFile empty(file);
        QVERIFY(empty.open(QIODevice::ReadOnly));
        QCOMPARE(empty.readAll(), QByteArray("ID\tMAC\tTime\t\r\r\n"));
        empty.close();

        QVERIFY(dm->AddPrintRecord(Device(42, QStringLiteral("00-11"), {}), false));
        QVERIFY(dm->QueryPrintRecords(false, Wide(2000), Wide(2100), &rows));
        model.SetRecords(rows);
        // Goes to the same name as before, so an existing file is replaced as a whole.
        QVERIFY(dm->ExportGrid(model, columns, file));
        // The stamp is exported as a date-time on every backend, not as the stored text.
        const QString time =
            TDM::CellText(rows.first().value(QStringLiteral("dTime")).toDateTime());
        QFile filled(file);
        QVERIFY(filled.open(QIODevice::ReadOnly));
        QCOMPARE(filled.readAll(), "ID\tMAC\tTime\t\r42\t00-11\t" + time.toUtf8() + "\t\r\r\n");

        // A folder that does not exist: the export fails, gives a reason and leaves no file
        // behind.
        QString why;
        QVERIFY(
            !dm->ExportGrid(model, columns, FDir->filePath(QStringLiteral("no/such/x.xls")), &why));
        QVERIFY2(!why.isEmpty(), "no reason given");
        QVERIFY(!QFile::exists(FDir->filePath(QStringLiteral("no/such/x.xls"))));

        // A full disk: the reason, and the earlier export as it was (not an empty file).
        FullDisk disk;
        if (!disk.IsReady())
            QSKIP(qPrintable(disk.Reason()));
        const QString onDisk = disk.FilePath(QStringLiteral("out.xls"));
        // This export must succeed and be non-empty, since it is the earlier file that the failing
        // one may not damage.
        QVERIFY(dm->ExportGrid(model, columns, onDisk));
        const QByteArray before = ReadFile(onDisk);
        QVERIFY(!before.isEmpty());
        QVERIFY(disk.Fill());
        why.clear();
        QVERIFY(!dm->ExportGrid(model, columns, onDisk, &why));
        QVERIFY2(!why.isEmpty(), "no reason given");
        // An export that emptied the file before finding out that the disk was full would fail
        // here.
        QCOMPARE(ReadFile(onDisk), before);
    }

    void missingDatabase()
    {
        // Both the path and the name are changed, so the settings lead nowhere on either backend.
        DatabaseSettings settings = FSettings;
        settings.Path = FDir->filePath(QStringLiteral("DATA/absent.db"));
        settings.Name = QStringLiteral("netset_absent_db");
        TDM dm(settings);
        QString message;
        QVERIFY(!dm.CheckDatabase(&message));
        QVERIFY2(message.contains(settings.Description()), qPrintable(message));
        // Handed to the calls that fail; they must not put anything into it, which is checked at
        // the end.
        QList<QSqlRecord> rows;
        QVERIFY(!dm.OpenAutoSetList(&rows));
        QVERIFY(!dm.EnrolDevice(Device(1, QStringLiteral("m"), QStringLiteral("1")), 0));
        QVERIFY(!dm.AddPrintRecord(Device(1, QStringLiteral("m"), {}), false));
        QVERIFY(!dm.QueryPrintRecords(false, Wide(2000), Wide(2100), &rows));
        SqlRecordModel model;
        // No columns and no records, so only the missing database can be the reason for refusing;
        // no file may appear.
        QVERIFY(!dm.ExportGrid(model, {}, FDir->filePath(QStringLiteral("x.xls"))));
        QVERIFY(!QFile::exists(FDir->filePath(QStringLiteral("x.xls"))));
        QVERIFY(rows.isEmpty());
        // Never created, not even by the attempts to open it.
        QVERIFY(!QFile::exists(settings.Path));
    }

    void unusableDatabaseFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("withTable"); // "": the content as it is

        // A full page of bytes without SQLite's file header.
        QTest::newRow("not a database") << QByteArray(4096, 'x') << "";
        // To SQLite an empty file is a valid database without tables, so opening it succeeds and
        // only a look for the tables can turn it down.
        QTest::newRow("empty file") << QByteArray() << "";
        // One of the needed tables is there and the print log is not; the next row is the other
        // way round. The check has to ask for both.
        QTest::newRow("no print log") << QByteArray() << "AutoSetNet";
        QTest::newRow("no batch table") << QByteArray() << "PrintReport";
    }

    void unusableDatabaseFile()
    {
        QFETCH_GLOBAL(QString, backend);
        if (backend != u"sqlite")
            QSKIP("a database file is SQLite's");
        QFETCH(QByteArray, content);
        QFETCH(QString, withTable);

        DatabaseSettings settings = FSettings;
        settings.Path = FDir->filePath(QStringLiteral("other.db"));
        QFile file(settings.Path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        if (!withTable.isEmpty()) {
            {
                // The handle and the query must be gone before removeDatabase(), or Qt warns that
                // the connection is still in use; hence the inner block.
                QSqlDatabase db =
                    QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fill"));
                db.setDatabaseName(settings.Path);
                QVERIFY(db.open());
                QSqlQuery q(db);
                QVERIFY(q.exec(QStringLiteral("create table %1 (DevID text)").arg(withTable)));
            }
            QSqlDatabase::removeDatabase(QStringLiteral("fill"));
        }
        // The start-up check names the file, as for a missing one; then all stays silent.
        TDM dm(settings);
        QString message;
        QVERIFY(!dm.CheckDatabase(&message));
        QVERIFY2(message.contains(settings.Path), qPrintable(message));
        QList<QSqlRecord> rows;
        // Both calls have to fail in every row, also where their own table exists, since it has a
        // DevID column and nothing else.
        QVERIFY(!dm.OpenAutoSetList(&rows));
        QVERIFY(!dm.AddPrintRecord(Device(1, QStringLiteral("m"), {}), false));
    }

    void stationsShareOneDatabase()
    {
        // Several stations enrol the same new devices at the same moment: one row each.
        constexpr int kStations = 6;
        constexpr int kDevices = 10;
        // Holds each thread back until all six have arrived, so that the enrolments really collide
        // and do not run one station after the other.
        std::latch ready(kStations);
        // One slot for each station, written by its own thread, so no lock is needed. The threads
        // only count; the comparison is made on the main thread.
        std::vector<int> failures(kStations, 0);
        std::vector<std::thread> stations;
        for (int s = 0; s < kStations; ++s) {
            stations.emplace_back([&, s] {
                // A connection belongs to the thread that opened it.
                TDM dm(FSettings);
                // Opens the connection before the latch, so that the time this takes does not
                // spread the stations out again.
                dm.Database();
                ready.arrive_and_wait();
                for (int d = 1; d <= kDevices; ++d) {
                    if (!dm.EnrolDevice(
                            Device(quint32(d), QStringLiteral("m%1").arg(d), QString::number(d)),
                            0))
                        ++failures[s];
                }
            });
        }
        // Joined before the counts are read and before the locals the threads refer to go out of
        // scope.
        for (std::thread &t : stations)
            t.join();
        QCOMPARE(failures, std::vector<int>(kStations, 0));
        auto first = NewDM();
        // Sixty enrolments of ten devices leave ten rows: the search for a row and the insert that
        // follows have to act as one step across connections.
        QCOMPARE(Rows(*first).size(), kDevices);

        // A label logged by one station is listed by the other.
        auto second = NewDM();
        QVERIFY(first->AddPrintRecord(Device(7, QStringLiteral("from-first"), {}), true));
        QList<QSqlRecord> rows;
        QVERIFY(second->QueryPrintRecords(true, Wide(2000), Wide(2100), &rows));
        QCOMPARE(Macs(rows), QStringList{"from-first"});
    }

    void settingsFromIni_data()
    {
        QTest::addColumn<QString>("ini");
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("path"); // relative to NETSET_HOME
        QTest::addColumn<int>("port");

        // An empty file gives SQLite and the standard path.
        QTest::newRow("defaults") << ""
                                  << "QSQLITE"
                                  << "DATA/data_NetSet.db" << 0;
        QTest::newRow("relative path beside the program") << "[Database]\r\nPath=db/line.db\r\n"
                                                          << "QSQLITE"
                                                          << "db/line.db" << 0;
        // Section, key and driver are written in other cases than usual. The driver comes back as
        // "QPSQL", the form Qt knows, and Path keeps its default because the file does not set it.
        QTest::newRow("postgres in any case")
            << "[database]\r\ndriver=qpsql\r\nHost=10.0.0.5\r\nPort=5433\r\nName=line\r\n"
            << "QPSQL"
            << "DATA/data_NetSet.db" << 5433;
    }

    void settingsFromIni()
    {
        QFETCH_GLOBAL(QString, backend);
        if (backend != u"sqlite")
            QSKIP("settings do not depend on the backend");
        QFETCH(QString, ini);
        QFETCH(QString, driver);
        QFETCH(QString, path);
        QFETCH(int, port);

        const QByteArray oldHome = qgetenv("NETSET_HOME");
        // Relative paths are resolved against this variable, so it points at the test's folder
        // while the settings are read.
        qputenv("NETSET_HOME", FDir->path().toUtf8());
        const QString file = FDir->filePath(QStringLiteral("NetSet.ini"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(ini.toUtf8());
        f.close();
        const DatabaseSettings s = ReadDatabaseSettings(file);
        // Restored before the comparisons, because one that fails returns from the test and would
        // leave the variable changed for the tests after it.
        qputenv("NETSET_HOME", oldHome);
        QCOMPARE(s.Driver, driver);
        QCOMPARE(s.Path, FDir->filePath(path));
        QCOMPARE(s.Port, port);
    }

    void cliDbInit()
    {
        QFETCH_GLOBAL(QString, backend);
        QString outText;
        QString errText;
        QTextStream out(&outText);
        QTextStream err(&errText);
        if (backend == u"sqlite") {
            // Three calls that cannot be carried out all give 64: no command at all, an option
            // without its value, and settings that name no database.
            QCOMPARE(RunDbCommand({}, FSettings, out, err), 64);
            QCOMPARE(RunDbCommand({"init", "--port"}, FSettings, out, err), 64);
            DatabaseSettings unnamed = FSettings;
            unnamed.Name.clear();
            QCOMPARE(RunDbCommand({"init"}, unnamed, out, err), 64);
            return;
        }
        {
            // init() has just created the tables; they are removed so that the command starts from
            // an empty database. The block also closes this connection before the command opens
            // its own.
            TDM admin(FSettings);
            QSqlQuery q(admin.Database());
            QVERIFY(q.exec(QStringLiteral("drop table AutoSetNet, PrintReport, ConfigLog")));
        }
        // Options override the INI's values.
        DatabaseSettings fromIni = FSettings;
        // The wrong driver and name show two things: the command turns to PostgreSQL whatever the
        // INI says, and --name wins over the INI's name. Host and login still come from the
        // settings.
        fromIni.Driver = QStringLiteral("QSQLITE");
        fromIni.Name = QStringLiteral("wrong");
        QCOMPARE(RunDbCommand({"init", "--name", FSettings.Name}, fromIni, out, err), 0);
        auto dm = NewDM();
        {
            QSqlDatabase db = dm->Database();
            bool history = false;
            // The return value only says whether the question could be answered; the answer itself
            // is in history. The other two tables are proved by the enrolment and the print record
            // that follow.
            QVERIFY(TableExists(db, QStringLiteral("ConfigLog"), &history));
            QVERIFY(history);
        }
        QVERIFY(dm->EnrolDevice(Device(1, QStringLiteral("m"), QStringLiteral("1")), 0));
        QVERIFY(dm->AddPrintRecord(Device(1, QStringLiteral("m"), {}), false));
        // A database that has the tables already is left as it is.
        QCOMPARE(RunDbCommand({"init"}, FSettings, out, err), 1);
        // QTextStream holds its text back in a buffer; without the flush errText could still be
        // empty.
        err.flush();
        QVERIFY2(errText.contains(FSettings.Name), qPrintable(errText));
        // The device enrolled above is still there, so the refused second init neither dropped nor
        // emptied the table.
        QCOMPARE(Rows(*dm).size(), 1);
    }
};

// No widgets here, so a QCoreApplication is enough; its event loop serves the timers and the
// waits.
QTEST_GUILESS_MAIN(TestUntDM)
#include "tst_untDM.moc"
