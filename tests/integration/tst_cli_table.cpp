// netset-cli table import|export|assign and search --csv as a technician runs them: exit codes,
// messages, and what lands in the database and the files.
#include "../net/DevsimProcess.h"
#include "sheets/SheetFile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

namespace {

const QString kCli = QStringLiteral(NETSET_BUILD_DIR "/netset-cli");

// A throwaway home for one test: NetSet.ini plus a private copy of the built database, deleted
// with the QTemporaryDir. Changes made by the CLI stay in the copy, so the tests can run in any
// order.
struct Folder
{
    QTemporaryDir Dir;
    explicit Folder(const QByteArray &ini)
    {
        QDir(Dir.path()).mkpath("DATA");
        QFile::copy(QStringLiteral(NETSET_BUILD_DIR "/DATA/data_NetSet.db"),
                    Dir.filePath("DATA/data_NetSet.db"));
        // QFile::copy carries the source's permissions over, so a read-only database in the build
        // tree would give a copy the CLI could not write to.
        QFile::setPermissions(Dir.filePath("DATA/data_NetSet.db"),
                              QFile::ReadOwner | QFile::WriteOwner);
        Write("NetSet.ini", ini);
    }
    // Replaces an existing file of that name and returns its full path. The file is flushed and
    // closed when f goes out of scope, before the caller can start the CLI on it.
    QString Write(const QString &name, const QByteArray &bytes)
    {
        QFile f(Dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return f.fileName();
    }
    // Reads one column straight from the database file, in ID order, so checks don't depend on the
    // CLI's own output. A failed open or query gives an empty list, just as an empty table does.
    QStringList Column(const QString &column)
    {
        QStringList values;
        {
            // The inner scope destroys db and q before removeDatabase, which needs a connection no
            // longer in use. Removing it lets the next call reuse the same name.
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "tst_cli_table");
            db.setDatabaseName(Dir.filePath("DATA/data_NetSet.db"));
            QSqlQuery q(db);
            if (db.open() && q.exec("select " + column + " from AutoSetNet order by ID"))
                while (q.next())
                    values << q.value(0).toString();
        }
        QSqlDatabase::removeDatabase("tst_cli_table");
        return values;
    }
};

struct Result
{
    // Stays -1 when the CLI doesn't start, times out or crashes, so it can't match an expected 0,
    // 1 or 64.
    int Code = -1;
    QString Out;
    QString Err;
};

Result Run(const Folder &home, const QStringList &args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("NETSET_HOME", home.Dir.path());
    p.setProcessEnvironment(env);
    p.start(kCli, args);
    Result r;
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished(2000);
        return r;
    }
    r.Code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.Out = QString::fromUtf8(p.readAllStandardOutput());
    r.Err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

const QByteArray kTable =
    "\xEF\xBB\xBF"
    "IsSet,DevID,MacAddr,IPAddr,Port,SubnetMask,Gateway,ServerIP,ServerPort\r\n"
    "1,11,00-11-22-33-44-01,10.1.0.11,502,255.255.255.0,10.1.0.1,10.1.0.2,6000\r\n"
    "1,12,00-11-22-33-44-02,10.1.0.12,502,255.255.255.0,10.1.0.1,10.1.0.2,6000\r\n";

} // namespace

class TestCliTable : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs usage() once for each row added here.
    void usage_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("no verb") << QStringList{"table"};
        QTest::newRow("unknown verb") << QStringList{"table", "sort"};
        QTest::newRow("import without a file") << QStringList{"table", "import"};
        QTest::newRow("replace and merge")
            << QStringList{"table", "import", "a.csv", "--replace", "--merge"};
        QTest::newRow("export of two files") << QStringList{"table", "export", "a.csv", "b.csv"};
        QTest::newRow("assign without rows")
            << QStringList{"table", "assign", "--from", "10.0.0.1"};
        QTest::newRow("assign with both")
            << QStringList{"table", "assign", "--from", "10.0.0.1", "--all", "--mac-list", "m.txt"};
        QTest::newRow("assign step 0")
            << QStringList{"table", "assign", "--from", "10.0.0.1", "--step", "0", "--all"};
    }

    void usage()
    {
        QFETCH(QStringList, args);
        Folder home("");
        const Result r = Run(home, args);
        // 64 is the conventional EX_USAGE status, distinct from the 1 expected when a well-formed
        // command fails.
        QCOMPARE(r.Code, 64);
        QVERIFY(r.Err.contains("usage") || r.Err.contains("--step"));
    }

    // The steps share one Folder and build on each other: the rows imported early are those that
    // later steps must preserve, export or readdress.
    void importExportAssign()
    {
        Folder home("[APPSet]\r\nBindType=0\r\n");
        const QString table = home.Write("rows.csv", kTable);

        Result r = Run(home, {"table", "import", table, "--dry-run"});
        QCOMPARE(r.Code, 0);
        QVERIFY(r.Out.contains("2 added"));
        QCOMPARE(home.Column("IPAddr"), QStringList{});

        r = Run(home, {"table", "import", table});
        QCOMPARE(r.Code, 0);
        QCOMPARE(home.Column("IPAddr"), (QStringList{"10.1.0.11", "10.1.0.12"}));

        QByteArray bad = kTable;
        bad.replace("10.1.0.12,502", "10.1.0.12,70000");
        r = Run(home, {"table", "import", home.Write("bad.csv", bad), "--replace"});
        QCOMPARE(r.Code, 1);
        QVERIFY2(r.Err.contains("第 3 行：设备端口号 '70000' 不是有效的端口号 (0-65535)"),
                 qPrintable(r.Err));
        QCOMPARE(home.Column("IPAddr"), (QStringList{"10.1.0.11", "10.1.0.12"}));

        QCOMPARE(Run(home, {"table", "import", home.Dir.filePath("missing.csv")}).Code, 1);

        const QString out = home.Dir.filePath("out.xlsx");
        QCOMPARE(Run(home, {"table", "export", out}).Code, 0);
        SheetRows rows;
        QString error;
        QVERIFY2(SheetFile::Read(out, &rows, &error), qPrintable(error));
        // The header and the two imported rows.
        QCOMPARE(rows.size(), 3);
        r = Run(home, {"table", "export", home.Dir.filePath("out.txt")});
        QCOMPARE(r.Code, 1);
        QVERIFY(r.Err.contains(".csv"));

        // The list's order decides the addresses; an address past the range is refused.
        const QString macs =
            home.Write("macs.txt", "# line 3\n00:11:22:33:44:02\n\n00-11-22-33-44-01\n");
        r = Run(home, {"table", "assign", "--from", "10.1.0.100", "--step", "5", "--port", "503",
                       "--mac-list", macs});
        QCOMPARE(r.Code, 0);
        QCOMPARE(home.Column("IPAddr"), (QStringList{"10.1.0.105", "10.1.0.100"}));
        QCOMPARE(home.Column("Port"), (QStringList{"503", "503"}));
        // The first row would fit at .254, but the second would fall past the last host. Neither
        // may be written, so both earlier addresses remain.
        r = Run(home, {"table", "assign", "--from", "10.1.0.254", "--all"});
        QCOMPARE(r.Code, 1);
        QVERIFY2(r.Err.contains("超出网段的最后一个主机 10.1.0.254"), qPrintable(r.Err));
        QCOMPARE(home.Column("IPAddr"), (QStringList{"10.1.0.105", "10.1.0.100"}));
    }

    // The found devices, state included, into a file instead of standard output.
    void searchCsv()
    {
        // Binding port 0 makes the system pick a free port. It is closed again so the CLI can
        // listen there, since the simulator's replies and ListenPort must use the same number.
        QUdpSocket probe;
        probe.bind(QHostAddress::AnyIPv4, 0);
        const QString replyPort = QString::number(probe.localPort());
        probe.close();
        DevsimProcess sim;
        QVERIFY(sim.Start({"--count", "3", "--id-base", "7", "--listen", "127.0.0.1:0",
                           "--reply-port", replyPort}));
        // Written after the simulator starts, because its own port is known only then. The
        // loopback broadcast address keeps the search on this machine.
        Folder home(
            QStringLiteral("[APPSet]\r\nAutoBiud=0\r\n[Network]\r\nBroadcastAddress=127.0.0.1\r\n"
                           "DevicePort=%1\r\nListenPort=%2\r\n")
                .arg(sim.ListenPort())
                .arg(replyPort)
                .toLatin1());
        const QString file = home.Dir.filePath("devices.csv");
        const Result r = Run(home, {"search", "--wait", "500", "--csv", file});
        QCOMPARE(r.Code, 0);
        QCOMPARE(r.Out, QString());
        SheetRows rows;
        QString error;
        QVERIFY2(SheetFile::Read(file, &rows, &error), qPrintable(error));
        // The header and the three simulated devices.
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows[0].Cells.size(), 6); // the list's columns, the card last
        QCOMPARE(rows[0].Cells.last(), QString("网卡"));
        QStringList ids;
        // Starts at 1 to skip the header; cell 3 holds the device ID.
        for (int i = 1; i < rows.size(); ++i)
            ids << rows[i].Cells.value(3);
        // Replies may arrive in any order. This is a text sort, fine for 7 to 9, but "10" would
        // come before "7".
        ids.sort();
        QCOMPARE(ids, (QStringList{"7", "8", "9"}));
    }
};

// Supplies a QCoreApplication, so no display is needed. The moc include below is required because
// the Q_OBJECT class is defined in a .cpp.
QTEST_GUILESS_MAIN(TestCliTable)
#include "tst_cli_table.moc"
