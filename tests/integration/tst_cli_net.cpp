// netset-cli against netset-devsim with real sockets: broadcast inside a private pair of network
// namespaces, TCP on loopback.
#include "../FullDisk.h"
#include "../net/NetnsFixture.h"
#include "CliTestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

#include <optional>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kCli = QStringLiteral(NETSET_BUILD_DIR "/netset-cli");

// The path is absolute, taken from the build settings, so the tests can be started from any
// folder.
QString Fixture(const char *name)
{
    return QStringLiteral(NETSET_FIXTURES "/integration/") + name;
}

// A folder made read-only for the length of a test: a read-only bind mount as root (who may
// write anything else), the permission bits otherwise.
class ReadOnlyFolder
{
public:
    explicit ReadOnlyFolder(const QString &path) : FPath(QFile::encodeName(path))
    {
        // Permission bits do not stop root, so they are used only for other users; root gets the
        // mount below.
        if (geteuid() != 0) {
            FChmod = ::chmod(FPath.constData(), 0555) == 0;
            return;
        }
        // A bind mount takes its read-only flag only when it is remounted. The folder is therefore
        // first bound onto itself and then remounted read-only, which leaves the rest of the file
        // system writable.
        if (::mount(FPath.constData(), FPath.constData(), nullptr, MS_BIND, nullptr) != 0)
            return;
        FMounted = true;
        FReadOnly = ::mount(nullptr, FPath.constData(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY,
                            nullptr) == 0;
    }
    ~ReadOnlyFolder()
    {
        // Undone even when only the first mount worked, which is why FMounted is kept apart from
        // FReadOnly. MNT_DETACH takes the mount away at once, even if a file in it is still open.
        if (FMounted)
            ::umount2(FPath.constData(), MNT_DETACH);
        if (FChmod)
            ::chmod(FPath.constData(), 0755);
    }
    // A copy would undo the same mount or mode a second time.
    ReadOnlyFolder(const ReadOnlyFolder &) = delete;
    ReadOnlyFolder &operator=(const ReadOnlyFolder &) = delete;
    // False when neither way worked, for instance as root without the right to mount; the test
    // then skips.
    bool IsReady() const { return FReadOnly || FChmod; }

private:
    QByteArray FPath;
    bool FMounted = false, FReadOnly = false, FChmod = false;
};

// The defaults are also the answer for a run that timed out: code -1, no output and 0 ms.
struct Result
{
    int Code = -1;
    QByteArray Out;
    QByteArray Err;
    qint64 Ms = 0;
};

// Runs the tool to its end and collects what it printed. An empty ns starts it directly, which is
// enough for loopback; otherwise the fixture wraps the command so that it starts inside that
// namespace.
Result RunCli(const ProgramFolder &home, const QStringList &args, const QString &ns = QString(),
              int timeoutMs = 30000)
{
    QProcess p;
    p.setProcessEnvironment(home.Env());
    if (ns.isEmpty()) {
        p.setProgram(kCli);
        p.setArguments(args);
    } else {
        NetnsFixture::Prepare(p, ns, kCli, args);
    }
    QElapsedTimer clock;
    // Started before the process, so Ms holds the start-up time as well and upper limits in the
    // tests need room for it.
    clock.start();
    p.start();
    Result r;
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        // The second wait collects the killed process, so that p is not destroyed while its child
        // still runs.
        p.waitForFinished(2000);
        return r;
    }
    r.Ms = clock.elapsed();
    // A crash becomes -1, which no expected exit code equals, so it cannot pass for a reported
    // failure.
    r.Code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.Out = p.readAllStandardOutput();
    r.Err = p.readAllStandardError();
    return r;
}

// A port nothing listens on right now, for the tool's listener.
quint16 FreeUdpPort()
{
    QUdpSocket probe;
    // Port 0 lets the system choose. The probe closes on return and gives the port up, so the
    // number is free at that moment but not reserved.
    probe.bind(QHostAddress::AnyIPv4, 0);
    return probe.localPort();
}

// Simulated devices on loopback (IDs from 5) and the NetSet.ini that makes netset-cli search
// them there, enrolment off.
struct LoopbackDevices
{
    // Chosen when the object is made because both sides need the same number: the simulator
    // replies to it and the tool listens on it.
    QString ReplyPort = QString::number(FreeUdpPort());
    DevsimProcess Sim;
    bool Start(int count)
    {
        // The simulator picks its own listening port here as well. IDs count up from 5, so four
        // devices are 5, 6, 7 and 8.
        return Sim.Start({"--count", QString::number(count), "--id-base", "5", "--listen",
                          "127.0.0.1:0", "--reply-port", ReplyPort});
    }
    // Call this after Start: the simulator's port, written as DevicePort, is not known earlier.
    QByteArray Ini() const
    {
        return QStringLiteral(
                   "[APPSet]\r\nAutoBiud=0\r\n[Network]\r\nBroadcastAddress=127.0.0.1\r\n"
                   "DevicePort=%1\r\nListenPort=%2\r\n")
            .arg(Sim.ListenPort())
            .arg(ReplyPort)
            .toLatin1();
    }
};

QJsonArray Devices(const Result &r)
{
    // Output that is not a JSON array, such as an error run's empty output, gives an empty list.
    return QJsonDocument::fromJson(r.Out).array();
}

// One field of each row as text, in the order listed. Numbers and strings come out alike, and a
// row without the key gives an empty string, so the length is the number of rows.
QStringList Column(const QJsonArray &list, const char *key)
{
    QStringList out;
    for (const QJsonValue &v : list)
        out << v.toObject().value(QLatin1String(key)).toVariant().toString();
    return out;
}

// A devices file for netset-devsim --config: name, address and ID of each; the MAC follows the
// address (02-00-00-00-03-NN for 10.77.3.NN).
QString DevicesFile(const QTemporaryDir &dir, const QList<int> &hosts)
{
    // Hosts need two digits, since the number is put into the last MAC group as it stands. Host 31
    // becomes D31 with ID 331.
    QJsonArray list;
    for (int h : hosts)
        list.append(QJsonObject{{"name", QStringLiteral("D%1").arg(h)},
                                {"ip", QStringLiteral("10.77.3.%1").arg(h)},
                                {"mac", QStringLiteral("02-00-00-00-03-%1").arg(h)},
                                {"devId", 300 + h}});
    const QString path = dir.filePath("devices.json");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(QJsonDocument(QJsonObject{{"devices", list}}).toJson());
    return path;
}

// What the simulator wrote on exit (--dump-state): each device's final values by MAC.
QHash<QString, QJsonObject> DumpedDevices(const QString &path)
{
    QHash<QString, QJsonObject> out;
    QFile f(path);
    // A missing dump gives an empty result, which Applied would turn into "no frames". Tests that
    // expect no frames therefore compare the number of devices first.
    if (!f.open(QIODevice::ReadOnly))
        return out;
    for (const QJsonValue &d : QJsonDocument::fromJson(f.readAll())["devices"].toArray())
        out.insert(d["mac"].toString(), d.toObject());
    return out;
}

// The devices that applied a configuration frame, with how many.
QMap<QString, int> Applied(const QHash<QString, QJsonObject> &devices)
{
    // Devices without a frame are left out, so a run that sent nothing compares equal to an empty
    // map. The map is ordered by MAC, and the order of the dump plays no part.
    QMap<QString, int> out;
    for (auto it = devices.cbegin(); it != devices.cend(); ++it)
        if (const int n = it.value()["configsApplied"].toInt(); n > 0)
            out.insert(it.key(), n);
    return out;
}

} // namespace

// Each case makes its own program folder, so no case depends on what another left behind. The exit
// codes expected here are 0 for success, 1 for a run that failed in whole or in part, 2 for a
// listening port already taken, 3 for refused values or a refused plan, 4 for no TCP connection
// and 5 for a connection without a usable reply.
class TestCliNet : public QObject
{
    Q_OBJECT
private slots:
    // One broadcast search with garbage mixed in: every answering device is listed once, and
    // nothing that is not a report or an announce makes a row.
    void searchInNamespaces()
    {
        NetnsFixture net;
        NETNS_OR_SKIP(net);
        DevsimProcess sim(net.InDev());
        QVERIFY(sim.Start({"--netns-mode", "--config", Fixture("netns-devices.json")}));
        ProgramFolder home("[APPSet]\r\nAutoBiud=0\r\n");

        // Started by hand and not through RunCli, which would block until the tool ends: the
        // garbage has to arrive while the search is still listening.
        QProcess cli;
        cli.setProcessEnvironment(home.Env());
        NetnsFixture::Prepare(cli, net.ToolNs(), kCli, {"search", "--wait", "1500", "--json"});
        cli.start();
        QVERIFY(cli.waitForStarted());
        // Leaves the tool time to open its listener, yet falls well inside the 1500 ms the search
        // lasts.
        QTest::qWait(400);
        // The test's own thread stays outside the namespaces, so the socket is made inside the
        // device side and handed to QUdpSocket, which then owns and closes it.
        const int fd = NetnsFixture::SocketIn(net.DevNs(), SOCK_DGRAM);
        QVERIFY(fd >= 0);
        QUdpSocket garbage;
        QVERIFY(garbage.setSocketDescriptor(fd, QAbstractSocket::UnconnectedState));
        auto *rng = QRandomGenerator::global();
        // The lengths run from an empty datagram upwards and sit closely around 33 and 2048, one
        // below, equal and one above, where an error of one in a bounds check would show.
        for (int len : {0, 1, 20, 32, 33, 34, 60, 213, 2047, 2048, 2049, 4000}) {
            QByteArray d(len, '\0');
            for (char &c : d)
                c = char(rng->bounded(256));
            // Index 32 exists only from length 33 on. One of six chosen values replaces the random
            // byte there, so each comes up about once in 6 datagrams and not once in 256.
            if (len > 32)
                d[32] = char(QList<int>{0, 2, 4, 5, 6, 200}.at(rng->bounded(6)));
            garbage.writeDatagram(d, QHostAddress(NetnsFixture::kToolAddress), 65534);
        }
        QVERIFY(cli.waitForFinished(15000));
        QCOMPARE(cli.exitCode(), 0);
        const QJsonArray list = QJsonDocument::fromJson(cli.readAllStandardOutput()).array();
        // The announce is keyed by MAC, the report by ID: a device that sends both has two rows.
        QCOMPARE(Column(list, "SysID"),
                 (QStringList{"301", "02-00-00-00-03-02", "02-00-00-00-03-03", "303",
                              "02-00-00-00-03-04"}));
        QCOMPARE(Column(list, "DevName"),
                 (QStringList{"REPORT", "ANNOUNCE", "BOTH", "BOTH", "SHORT"}));
        QCOMPARE(Column(list, "DevID").last(), QString("0")); // cut off at 100 bytes
    }

    // Single device over UDP: it takes the parameters, answers, and reports them on the next
    // search.
    void setInNamespaces()
    {
        NetnsFixture net;
        NETNS_OR_SKIP(net);
        DevsimProcess sim(net.InDev());
        QVERIFY(sim.Start({"--netns-mode", "--config", Fixture("netns-devices.json")}));
        ProgramFolder home("[APPSet]\r\nAutoBiud=0\r\n");
        Result r = RunCli(home,
                          {"set", "--mac", "02-00-00-00-03-01", "--ip", "10.77.3.99",
                           "--server-port", "9000", "--search-wait", "800"},
                          net.ToolNs());
        QCOMPARE(r.Code, 0);
        QVERIFY(r.Out.contains("已验证"));
        // A new process asks the device again, so the values come from the device and not from
        // what the first run remembered.
        r = RunCli(home, {"search", "--wait", "800", "--json"}, net.ToolNs());
        const QJsonObject first = Devices(r).first().toObject();
        QCOMPARE(first.value("IPAddr").toString(), QString("10.77.3.99"));
        QCOMPARE(first.value("ServerPort").toInt(), 9000);
        // 300 does not fit in one part of an IPv4 address, so the value is refused and the run
        // ends with code 3.
        r = RunCli(
            home,
            {"set", "--mac", "02-00-00-00-03-01", "--ip", "10.77.3.300", "--search-wait", "500"},
            net.ToolNs());
        QCOMPARE(r.Code, 3);
        QVERIFY(r.Err.contains("数据格式错误,请检查"));
    }

    // The whole batch path: found devices enrolled, rows edited, paced frames, replies as they
    // come; the device that never answers ends after the first wait and both retries.
    void batchInNamespaces()
    {
        NetnsFixture net;
        NETNS_OR_SKIP(net);
        DevsimProcess sim(net.InDev());
        QVERIFY(sim.Start({"--netns-mode", "--config", Fixture("netns-batch.json")}));
        // Without AutoBiud=0 the search also enters the devices it finds into AutoSetNet, the
        // table the batch works from.
        ProgramFolder home;
        Result r = RunCli(home, {"search", "--wait", "800"}, net.ToolNs());
        QCOMPARE(r.Code, 0);
        // Device 314 keeps its row as found, so nothing differs and the batch must leave it alone;
        // the other rows now need a write.
        QVERIFY(home.Sql("update AutoSetNet set ServerPort = 7000 where DevID <> '314'"));
        r = RunCli(home, {"batch", "--wait", "800", "--json"}, net.ToolNs());
        // Refusals and time-outs fail the run as a whole, although one device was configured and
        // checked.
        QCOMPARE(r.Code, 1);
        const QJsonArray list = Devices(r);
        QCOMPARE(Column(list, "DevName"), (QStringList{"OK", "REFUSES", "MUTE", "SAME"}));
        QCOMPARE(Column(list, "StateText"),
                 (QStringList{"已验证", "失败", "超时", "参数相同,无需配置"}));
        // The lower limit shows that the silent device got its first wait and both retries in
        // full. The upper one shows that the other devices do not add waits of their own.
        QVERIFY2(r.Ms >= 15000 && r.Ms < 22000, QByteArray::number(r.Ms));
    }

    // Devices behind a receive buffer of about 25 frames all follow a paced batch, and none is
    // sent its frame again once it answered.
    void pacedBatchSmallBuffers()
    {
        NetnsFixture net;
        NETNS_OR_SKIP(net);
        QTemporaryDir dir;
        const QString state = dir.filePath("state.json");
        {
            // The inner block ends the simulator before the dump is read, since the file is
            // written on exit.
            DevsimProcess sim(net.InDev());
            // With room for about 25 frames, 2000 frames fill a buffer 80 times over, so a batch
            // sent in one go would lose most of them.
            QVERIFY(sim.Start(
                {"--netns-mode", "--count", "2000", "--rcvbuf", "16384", "--dump-state", state}));
            ProgramFolder home;
            // Enrolling 2,000 devices takes its time on a loaded machine.
            Result r = RunCli(home, {"search", "--wait", "2000"}, net.ToolNs(), 180000);
            QCOMPARE(r.Code, 0);
            // Every row now differs, so every device must be sent a frame.
            QVERIFY(home.Sql("update AutoSetNet set ServerPort = 7000"));
            r = RunCli(home, {"batch", "--wait", "2000", "--json"}, net.ToolNs(), 180000);
            QCOMPARE(r.Code, 0);
            const QStringList states = Column(Devices(r), "StateText");
            QCOMPARE(states.size(), 2000);
            QCOMPARE(states.count("已验证"), 2000);
        }
        QFile f(state);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QJsonArray devices = QJsonDocument::fromJson(f.readAll())["devices"].toArray();
        // Checked before the loop, which would pass without a single comparison on an empty list.
        QCOMPARE(devices.size(), 2000);
        for (const QJsonValue &d : devices)
            QCOMPARE(d["configsApplied"].toInt(), 1);
    }

    // --dry-run prints the plan, as text or JSON, and sends no configuration.
    void batchDryRunSendsNothing_data()
    {
        QTest::addColumn<bool>("json");
        QTest::newRow("text") << false;
        QTest::newRow("json") << true;
    }
    void batchDryRunSendsNothing()
    {
        QFETCH(bool, json);
        NetnsFixture net;
        NETNS_OR_SKIP(net);
        QTemporaryDir dir;
        const QString state = dir.filePath("state.json");
        ProgramFolder home;
        Result r;
        {
            DevsimProcess sim(net.InDev());
            QVERIFY(sim.Start({"--netns-mode", "--config", DevicesFile(dir, {31, 32, 33}),
                               "--dump-state", state}));
            r = RunCli(home, {"search", "--wait", "800"}, net.ToolNs());
            QCOMPARE(r.Code, 0);
            // One row for each outcome: 331 is changed, 332 stays as found, and 333 below is both
            // changed and switched off.
            QVERIFY(home.Sql("update AutoSetNet set ServerPort = 7000 where DevID = '331'"));
            // The changed port makes sure that 333 is skipped for being switched off and not for
            // having nothing to write.
            QVERIFY(home.Sql("update AutoSetNet set IsSet = 0, Port = 600 where DevID = '333'"));
            QStringList args{"batch", "--wait", "800", "--dry-run"};
            if (json)
                args << "--json";
            r = RunCli(home, args, net.ToolNs());
            // Stopped by hand, so that a bad exit is noticed and the dump is complete before it is
            // read.
            QCOMPARE(sim.Stop(), 0);
        }
        QCOMPARE(r.Code, 0);
        QVERIFY2(r.Err.isEmpty(), r.Err.constData());
        if (json) {
            const QJsonObject plan = QJsonDocument::fromJson(r.Out).object();
            // Each row is cut down to its key and one word: the new server port if it would be
            // written, the reason if it is skipped.
            QStringList rows;
            for (const QJsonValue &v : plan["Rows"].toArray())
                rows << v["Key"].toString() + u' ' +
                            (v["Write"].toBool() ? v["New"]["ServerPort"].toString()
                                                 : v["Skipped"].toString());
            // Sorted because the order of the plan is not what this case checks.
            rows.sort();
            // Rows are keyed by device ID (bind type 0).
            QCOMPARE(rows, (QStringList{"331 7000", "332 参数不变", "333 未启用"}));
            QCOMPARE(plan["Conflicts"].toArray().size(), 0);
        } else {
            // The text form has one line per row, so three lines with one match for each outcome
            // cover all three devices.
            const QStringList lines = QString::fromUtf8(r.Out).split(u'\n', Qt::SkipEmptyParts);
            QCOMPARE(lines.size(), 3);
            QCOMPARE(lines.filter("8080 -> 7000").size(), 1);
            QCOMPARE(lines.filter("参数不变").size(), 1);
            QCOMPARE(lines.filter("未启用").size(), 1);
        }
        const QHash<QString, QJsonObject> devices = DumpedDevices(state);
        QCOMPARE(devices.size(), 3);
        QCOMPARE(Applied(devices), (QMap<QString, int>{}));
    }

    // Two rows giving one address: batch refuses the plan (exit 3, the conflict on standard
    // error) and sends nothing; --force runs it.
    void batchRefusesConflicts()
    {
        NetnsFixture net;
        NETNS_OR_SKIP(net);
        QTemporaryDir dir;
        const QString state = dir.filePath("state.json");
        ProgramFolder home;
        Result refused, forced;
        QHash<QString, QJsonObject> afterRefusal;
        {
            DevsimProcess sim(net.InDev());
            // Kept in a variable because the simulator starts twice with them: the second start
            // puts the devices back to their file values with nothing applied.
            const QStringList args{"--netns-mode", "--config", DevicesFile(dir, {31, 32, 33}),
                                   "--dump-state", state};
            QVERIFY(sim.Start(args));
            QCOMPARE(RunCli(home, {"search", "--wait", "800"}, net.ToolNs()).Code, 0);
            // Only 331 and 332 change, both to the same address; 333 stays as found and must not
            // get a frame even in the forced run.
            QVERIFY(home.Sql("update AutoSetNet set IPAddr = '10.77.3.50' where DevID in "
                             "('331', '332')"));
            refused = RunCli(home, {"batch", "--wait", "800", "--json"}, net.ToolNs());
            QCOMPARE(sim.Stop(), 0);
            // Read before the second start, whose dump goes to the same file.
            afterRefusal = DumpedDevices(state);
            QVERIFY(sim.Start(args));
            forced = RunCli(home, {"batch", "--wait", "800", "--json", "--force"}, net.ToolNs());
        }
        QCOMPARE(refused.Code, 3);
        QVERIFY(refused.Out.isEmpty());
        const QStringList problems =
            QString::fromUtf8(refused.Err).split(u'\n', Qt::SkipEmptyParts);
        // The pair makes one message that names both devices, not one message for each.
        QCOMPARE(problems.size(), 1);
        QVERIFY2(problems.first().contains("将被设置为同一 IP 地址 10.77.3.50"),
                 refused.Err.constData());
        QCOMPARE(problems.first(), QString("D31 与 D32 将被设置为同一 IP 地址 10.77.3.50"));
        QCOMPARE(afterRefusal.size(), 3);
        QCOMPARE(Applied(afterRefusal), (QMap<QString, int>{}));

        QCOMPARE(forced.Code, 0);
        const QHash<QString, QJsonObject> devices = DumpedDevices(state);
        QCOMPARE(Applied(devices),
                 (QMap<QString, int>{{"02-00-00-00-03-31", 1}, {"02-00-00-00-03-32", 1}}));
        // The second of the two really holds the shared address now: --force sends both frames and
        // does not stop after the first.
        QCOMPARE(devices["02-00-00-00-03-32"]["ip"].toString(), QString("10.77.3.50"));
    }

    // For a table of rows and devices, the plan (--dry-run) lists exactly the frames the run
    // then sends: the devices that received a frame are the planned ones, once each, and each
    // now holds the planned values.
    void planMatchesRun_data()
    {
        // Each row gives the SQL that edits the enrolled table and the number of devices the plan
        // must then write.
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<int>("writes");
        // 331 and 334 are written. 332 is unchanged and 333 is switched off although its port
        // differs, which leaves 2.
        QTest::newRow("changed, unchanged, disabled")
            << QStringList{"update AutoSetNet set ServerPort = 7000 where DevID = '331'",
                           "update AutoSetNet set IsSet = 0, ServerPort = 7000 where DevID = "
                           "'333'",
                           "update AutoSetNet set Port = 503, Gateway = '10.77.3.254' where "
                           "DevID = '334'"}
            << 2;
        // 331 and 332 are written. The row for 399 has no device behind it and must show up
        // neither in the plan's writes nor in the history, so the number is again 2.
        QTest::newRow("new addresses, a row without a device")
            << QStringList{"update AutoSetNet set IPAddr = '10.77.3.41' where DevID = '331'",
                           "update AutoSetNet set IPAddr = '10.77.3.42', SubnetMask = "
                           "'255.255.0.0' where DevID = '332'",
                           "insert into AutoSetNet(IsSet,DevID,MacAddr,IPAddr,SubnetMask,Gateway,"
                           "ServerIP,Port,ServerPort)Values(1,'399','02-00-00-00-03-99',"
                           "'10.77.3.43','255.255.255.0','10.77.3.1','10.77.3.1',502,8080)"}
            << 2;
        QTest::newRow("every field of every device")
            << QStringList{"update AutoSetNet set IPAddr = '10.77.3.1' || substr(DevID, 3), "
                           "SubnetMask = '255.255.254.0', Gateway = '10.77.3.250', ServerIP = "
                           "'10.77.3.251', Port = 600 + DevID, ServerPort = 7100 + DevID"}
            << 4;
        // One row is switched off and the others match their devices. An empty plan still counts
        // as success, so both runs must exit with 0.
        QTest::newRow("nothing to do")
            << QStringList{"update AutoSetNet set IsSet = 0 where DevID = '331'"} << 0;
    }
    void planMatchesRun()
    {
        QFETCH(QStringList, statements);
        QFETCH(int, writes);
        NetnsFixture net;
        NETNS_OR_SKIP(net);
        QTemporaryDir dir;
        const QString state = dir.filePath("state.json");
        ProgramFolder home;
        Result plan, run;
        {
            DevsimProcess sim(net.InDev());
            QVERIFY(sim.Start({"--netns-mode", "--config", DevicesFile(dir, {31, 32, 33, 34}),
                               "--dump-state", state}));
            // This search fills the table; the statements below need its rows.
            QCOMPARE(RunCli(home, {"search", "--wait", "800"}, net.ToolNs()).Code, 0);
            for (const QString &statement : statements)
                QVERIFY2(home.Sql(statement), qPrintable(statement));
            // The dry run comes first, on the same table and devices as the real one. If it
            // changed either, the real run would no longer match its plan.
            plan = RunCli(home, {"batch", "--wait", "800", "--dry-run", "--json"}, net.ToolNs());
            run = RunCli(home, {"batch", "--wait", "800", "--json"}, net.ToolNs());
            QCOMPARE(sim.Stop(), 0);
        }
        // The change history has one row per frame, with its outcome.
        const Result history =
            RunCli(home, {"history", "--from", "2000-01-01", "--to", "2999-12-31", "--json"});
        // The history comes from the program folder alone, so the command needs no namespace and
        // works after the simulator has stopped.
        QCOMPARE(history.Code, 0);
        QMap<QString, int> recorded;
        for (const QJsonValue &e : QJsonDocument::fromJson(history.Out).array()) {
            // Counted, not just noted: a second history row for a device gives 2 and no longer
            // equals the plan.
            recorded[e["MacAddr"].toString()] += 1;
            QCOMPARE(e["Mode"].toString(), QString("批量"));
            // Both are good ends: the device accepted the frame, or a check afterwards confirmed
            // the values too.
            QVERIFY2(QStringList({"成功", "已验证"}).contains(e["State"].toString()),
                     qPrintable(e["State"].toString()));
        }
        QCOMPARE(plan.Code, 0);
        QCOMPARE(run.Code, 0);
        QMap<QString, int> planned;
        QHash<QString, QJsonObject> values;
        for (const QJsonValue &row : QJsonDocument::fromJson(plan.Out)["Rows"].toArray())
            if (row["Write"].toBool()) {
                // The 1 is the expected number of frames, so one comparison with Applied checks
                // both which devices were written and that each was written once.
                planned.insert(row["MacAddr"].toString(), 1);
                values.insert(row["MacAddr"].toString(), row["New"].toObject());
            }
        // Compared with the table's number first, since a plan and a run that were both wrongly
        // empty would agree with each other.
        QCOMPARE(planned.size(), writes);
        const QHash<QString, QJsonObject> devices = DumpedDevices(state);
        QCOMPARE(devices.size(), 4);
        QCOMPARE(Applied(devices), planned);
        QCOMPARE(recorded, planned);
        // Only planned devices are looked at here; that the rest got no frame follows from the
        // comparison of the maps above. The plan gives ports as text, so the device's numbers are
        // turned into text.
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            const QJsonObject &d = devices[it.key()];
            const QJsonObject &v = it.value();
            QCOMPARE(d["ip"].toString(), v["IPAddr"].toString());
            QCOMPARE(d["mask"].toString(), v["SubnetMask"].toString());
            QCOMPARE(d["gateway"].toString(), v["Gateway"].toString());
            QCOMPARE(d["serverIp"].toString(), v["ServerIP"].toString());
            QCOMPARE(QString::number(d["port"].toInt()), v["Port"].toString());
            QCOMPARE(QString::number(d["serverPort"].toInt()), v["ServerPort"].toString());
        }
    }

    // Devices fresh from the factory share one address: each reply's key tells whose it is.
    void batchSharedAddressInNamespaces()
    {
        NetnsFixture net;
        NETNS_OR_SKIP(net);
        DevsimProcess sim(net.InDev());
        QVERIFY(sim.Start({"--netns-mode", "--config", Fixture("netns-shared.json")}));
        ProgramFolder home;
        Result r = RunCli(home, {"search", "--wait", "800"}, net.ToolNs());
        QCOMPARE(r.Code, 0);
        // Only the server port changes and the address stays shared, so a reply's sender address
        // cannot tell the devices apart.
        QVERIFY(home.Sql("update AutoSetNet set ServerPort = 7000"));
        // Both rows keep the shared address, a conflict the plan refuses without --force.
        r = RunCli(home, {"batch", "--wait", "800", "--json"}, net.ToolNs());
        QCOMPARE(r.Code, 3);
        r = RunCli(home, {"batch", "--wait", "800", "--json", "--force"}, net.ToolNs());
        QCOMPARE(r.Code, 0);
        const QJsonArray list = Devices(r);
        QCOMPARE(Column(list, "StateText"), (QStringList{"已验证", "已验证", "已验证"}));
        // Asks the devices once more, to see the new port in their own reports.
        r = RunCli(home, {"search", "--wait", "800", "--json"}, net.ToolNs());
        for (const QJsonValue &d : Devices(r))
            QCOMPARE(d.toObject().value("ServerPort").toInt(), 7000);
    }

    // A run that stops at its message before any row configures nothing: it has failed.
    void batchTableLacksColumn()
    {
        ProgramFolder home("[Network]\r\nBroadcastAddress=127.0.0.1\r\nListenPort=0\r\n");
        // An enabled row gives the batch something to do, so the failure cannot be put down to an
        // empty table.
        QVERIFY(home.Sql("insert into AutoSetNet (IsSet, DevID, IPAddr) values (1, '5', "
                         "'127.0.0.5')"));
        QVERIFY(home.Sql("alter table AutoSetNet drop column ServerIP"));
        const Result r = RunCli(home, {"batch", "--wait", "0"});
        QCOMPARE(r.Code, 1);
        QVERIFY2(r.Err.contains("批量数据表缺少字段 \"ServerIP\""), r.Err.constData());
    }

    // Each row pairs a target with its exit code, the exact text on standard error, the ID listed
    // and the time the run may take.
    void tcpSearch_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("sysId");
        QTest::addColumn<int>("minMs");
        QTest::addColumn<int>("maxMs");
        QTest::newRow("answers") << "127.0.9.1:15101" << 0 << ""
                                 << "901" << 0 << 2000;
        // The ID is the largest unsigned 32-bit number. Read as a signed one it would show as -1,
        // so this row checks the number as well as the joining of the two parts.
        QTest::newRow("split in two") << "127.0.9.4:15104" << 0 << ""
                                      << "4294967295" << 0 << 2000;
        // The lower limit shows that a silent device is given its full wait before the tool gives
        // up.
        QTest::newRow("never answers") << "127.0.9.2:15102" << 5 << "通讯失败"
                                       << "" << 2900 << 5000;
        QTest::newRow("closes") << "127.0.9.3:15103" << 5 << "通讯失败"
                                << "" << 0 << 3000;
        // Nothing listens on this port, so the connection itself fails. That has its own code and
        // message, apart from a device that connects and does not answer.
        QTest::newRow("no listener") << "127.0.9.1:15109" << 4 << "连接失败,请检查IP及端口设置！"
                                     << "" << 0 << 2500;
    }
    void tcpSearch()
    {
        QFETCH(QString, target);
        QFETCH(int, code);
        QFETCH(QString, message);
        QFETCH(QString, sysId);
        QFETCH(int, minMs);
        QFETCH(int, maxMs);
        DevsimProcess sim;
        QVERIFY(sim.Start(
            {"--config", Fixture("loopback-tcp.json"), "--tcp", "--listen", "127.0.0.1:0"}));
        ProgramFolder home(
            QStringLiteral("[APPSet]\r\nAutoBiud=0\r\n[Network]\r\nBroadcastAddress=127.0.0.1\r\n"
                           "DevicePort=%1\r\nListenPort=0\r\n")
                .arg(sim.ListenPort())
                .toLatin1());
        const Result r = RunCli(home, {"search", "--tcp", target, "--json"});
        QCOMPARE(r.Code, code);
        QCOMPARE(QString::fromUtf8(r.Err).trimmed(), message);
        // An empty ID in the table means that no device may be listed at all.
        QCOMPARE(Column(Devices(r), "SysID"), sysId.isEmpty() ? QStringList{} : QStringList{sysId});
        QVERIFY2(r.Ms >= minMs && r.Ms <= maxMs, QByteArray::number(r.Ms));
    }

    // Labels of the found devices into a PDF, then the log of exactly those labels.
    void printAndRecords()
    {
        LoopbackDevices devices;
        QVERIFY(devices.Start(4));
        ProgramFolder home(devices.Ini());
        const QString pdf = home.Dir.filePath("labels.pdf");
        Result r = RunCli(home, {"print", "--wait", "500", "--pdf", pdf});
        QCOMPARE(r.Code, 0);
        // Four labels do not fit in one job; the three in printFailures do.
        QCOMPARE(r.Out.trimmed(), QByteArray("4 labels in 2 jobs"));
        QProcess text;
        text.start("pdftotext", {"-layout", pdf, "-"});
        // If pdftotext is not installed, or fails, the text of the PDF is not looked at and the
        // test goes on.
        if (text.waitForFinished(10000) && text.exitCode() == 0) {
            const QByteArray t = text.readAllStandardOutput();
            for (const char *digits : {"05", "06", "07", "08"})
                QVERIFY2(t.contains(digits), t.constData());
        }
        r = RunCli(home, {"records", "--json"});
        QCOMPARE(Column(Devices(r), "DevID"), (QStringList{"5", "6", "7", "8"}));
        // No label has been printed a second time, so the list of reprints is empty.
        r = RunCli(home, {"records", "--reprint", "--json"});
        QVERIFY(Devices(r).isEmpty());
        // The capital extension must be recognised as it is, without a second one being added to
        // the name.
        r = RunCli(home, {"records", "--export", home.Dir.filePath("log.XLS")});
        QCOMPARE(r.Code, 0);
        QVERIFY(QFile::exists(home.Dir.filePath("log.XLS")));
        QVERIFY(!QFile::exists(home.Dir.filePath("log.XLS.xls")));
    }

    // An export that cannot be written exits 1 and says why; on a full disk the old file stays.
    void recordsExportFailures()
    {
        ProgramFolder home;
        // The folder does not exist and the export must not create it; the message has to name the
        // path.
        Result r = RunCli(home, {"records", "--export", home.Dir.filePath("no/such/log.xls")});
        QCOMPARE(r.Code, 1);
        QVERIFY2(r.Err.contains("no/such/log.xls"), r.Err.constData());
        QVERIFY(!QFile::exists(home.Dir.filePath("no/such/log.xls")));

        FullDisk disk;
        if (!disk.IsReady())
            QSKIP(qPrintable(disk.Reason()));
        const QString file = disk.FilePath("log.xls");
        // A first export while there is still room makes the old file that the second one must
        // leave alone.
        QCOMPARE(RunCli(home, {"records", "--export", file}).Code, 0);
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray before = f.readAll();
        f.close();
        // Two empty files would be equal too, and the comparison at the end would prove nothing.
        QVERIFY(!before.isEmpty());
        QVERIFY(disk.Fill());
        r = RunCli(home, {"records", "--export", file});
        QCOMPARE(r.Code, 1);
        // Both the file and the system's reason, "No space left on device", have to be named.
        QVERIFY2(r.Err.contains("log.xls") && r.Err.contains("space"), r.Err.constData());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
    }

    // Labels whose log cannot be written, or that never came out, fail the run with the reason:
    // no database, one that is no database, a read-only one, log rows refused, a PDF that cannot
    // be written (then nothing is logged either).
    void printFailures_data()
    {
        // The database column picks how the database is spoiled below. The last column says
        // whether the labels still come out: trouble with the log does not stop the print, but the
        // run fails all the same.
        QTest::addColumn<QString>("database");
        QTest::addColumn<bool>("fullPdf");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("pdfWritten");
        QTest::newRow("no database file") << "missing" << false << "无法打开数据库：" << true;
        QTest::newRow("no database in the file")
            << "garbage" << false << "无法打开数据库：" << true;
        QTest::newRow("read-only database") << "read-only" << false << "数据库只读：" << true;
        QTest::newRow("log rows refused") << "refusing" << false << "print log not written" << true;
        QTest::newRow("PDF on a full device")
            << "intact" << true << "No space left on device" << false;
    }
    void printFailures()
    {
        QFETCH(QString, database);
        QFETCH(bool, fullPdf);
        QFETCH(QString, message);
        QFETCH(bool, pdfWritten);
        LoopbackDevices devices;
        QVERIFY(devices.Start(3));
        ProgramFolder home(devices.Ini());
        const QString db = home.Dir.filePath("DATA/data_NetSet.db");
        if (database == u"missing") {
            QVERIFY(QFile::remove(db));
        } else if (database == u"garbage") {
            QFile f(db);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // 1500 bytes of text, longer than SQLite's 100-byte file header. An empty file would
            // not do, since SQLite takes that for a new database.
            f.write(QByteArray("not a database\n").repeated(100));
        } else if (database == u"refusing") {
            // The database opens and can be read, and only inserts into PrintReport fail, so the
            // fault appears when the log rows are written.
            QVERIFY(home.Sql("create trigger refuse before insert on PrintReport begin "
                             "select raise(abort,'refused'); end"));
        }
        // Optional because only one case needs the guard, and so that it can be lifted before the
        // test ends.
        std::optional<ReadOnlyFolder> readOnly;
        if (database == u"read-only") {
            // The folder and not just the file, because SQLite has to create its journal beside
            // the database before it can change anything.
            readOnly.emplace(home.Dir.filePath("DATA"));
            if (!readOnly->IsReady())
                QSKIP("cannot make the database folder read-only");
        }
        // On Linux every write to /dev/full fails for lack of space, which needs no disk to be
        // filled.
        const QString pdf = fullPdf ? QStringLiteral("/dev/full") : home.Dir.filePath("labels.pdf");
        const Result r = RunCli(home, {"print", "--wait", "500", "--pdf", pdf});
        // Writable again before the checks, so that Count opens the database in the normal way and
        // the folder can be deleted.
        readOnly.reset();
        QCOMPARE(r.Code, 1);
        QVERIFY2(QString::fromUtf8(r.Err).contains(message), r.Err.constData());
        QCOMPARE(r.Out.trimmed(), pdfWritten ? QByteArray("3 labels in 1 jobs") : QByteArray());
        if (!fullPdf)
            QVERIFY(QFileInfo(pdf).size() > 0);
        if (database == u"missing")
            QVERIFY(!QFile::exists(db)); // never made by a print
        // The missing and garbage cases are left out: there is no table to count in them, and
        // opening a missing SQLite file would create it.
        if (database == u"intact" || database == u"read-only" || database == u"refusing")
            QCOMPARE(home.Count("PrintReport"), 0);
    }

    // A template nested far too deeply is not loadable: print says so instead of crashing.
    void printWithNestedTemplate()
    {
        ProgramFolder home;
        QFile t(home.Dir.filePath("report/print.fr3"));
        QVERIFY(t.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // All 30000 tags are closed again, so the XML is well formed and its depth is the only
        // thing to refuse.
        t.write("<TfrxReport>" + QByteArray("<TfrxBand>").repeated(30000) +
                QByteArray("</TfrxBand>").repeated(30000) + "</TfrxReport>");
        t.close();
        const Result r = RunCli(home, {"print", "--pdf", home.Dir.filePath("x.pdf")});
        QCOMPARE(r.Code, 1);
        QVERIFY2(r.Err.contains("print.fr3") && r.Err.contains("nested"), r.Err.constData());
    }

    // Over TCP the batch writes to the address and port the device reported; one it cannot reach
    // there shows "通讯失败", with no message, within the connect time-out.
    void tcpBatchUnreachable()
    {
        DevsimProcess sim;
        QVERIFY(sim.Start(
            {"--config", Fixture("loopback-tcp.json"), "--tcp", "--listen", "127.0.0.1:0"}));
        ProgramFolder home("[Network]\r\nBroadcastAddress=127.0.0.1\r\nListenPort=0\r\n");
        const QStringList target = {"--tcp", "127.0.9.1:15101"};
        QCOMPARE(RunCli(home, QStringList{"search"} + target).Code, 0); // enrols it
        // The simulated device now reports port 15199 but keeps listening where it was, so it
        // cannot be verified there either.
        QCOMPARE(RunCli(home, QStringList{"set", "--mac", "02-00-00-00-09-01", "--port", "15199",
                                          "--no-verify"} +
                                  target)
                     .Code,
                 0);
        // The search still reaches the device on 15101, but its report now names 15199. The batch
        // goes by the report, so its connection fails.
        const Result r = RunCli(home, QStringList{"batch", "--json"} + target);
        QCOMPARE(r.Code, 1);
        QCOMPARE(Column(Devices(r), "StateText"), QStringList{"通讯失败"});
        QVERIFY(r.Err.isEmpty());
        // The same limit as for the target without a listener in tcpSearch: one failed connection
        // and no waiting for replies.
        QVERIFY2(r.Ms < 2500, QByteArray::number(r.Ms));
    }

    // A second tool (or anything else) on the port: said plainly, and no replies are shared.
    void listenerPortTaken()
    {
        QUdpSocket holder;
        // DontShareAddress keeps the port to this socket alone. The socket has to stay open until
        // the tool has run.
        QVERIFY(holder.bind(QHostAddress::AnyIPv4, 0, QAbstractSocket::DontShareAddress));
        ProgramFolder home(
            QStringLiteral("[Network]\r\nBroadcastAddress=127.0.0.1\r\nListenPort=%1\r\n")
                .arg(holder.localPort())
                .toLatin1());
        // A wait of 0 is enough, as the run has to end at the taken port before any search.
        const Result r = RunCli(home, {"search", "--wait", "0"});
        QCOMPARE(r.Code, 2);
        QCOMPARE(QString::fromUtf8(r.Err).trimmed(), QString("端口被占用，初始化失败"));
    }

    void tcpSet()
    {
        DevsimProcess sim;
        QVERIFY(sim.Start(
            {"--config", Fixture("loopback-tcp.json"), "--tcp", "--listen", "127.0.0.1:0"}));
        ProgramFolder home("[APPSet]\r\nAutoBiud=0\r\n[Network]\r\nBroadcastAddress=127.0.0."
                           "1\r\nListenPort=0\r\n");
        // The MAC names the device even though the address already leads to it; the device file
        // gives both.
        Result r = RunCli(home, {"set", "--tcp", "127.0.9.1:15101", "--mac", "02-00-00-00-09-01",
                                 "--server-port", "6001"});
        QCOMPARE(r.Code, 0);
        // A second connection from a new process shows that the device kept the port.
        r = RunCli(home, {"search", "--tcp", "127.0.9.1:15101", "--json"});
        QCOMPARE(Devices(r).first().toObject().value("ServerPort").toInt(), 6001);
    }
};

// These tests only start processes and use sockets, so an application without a display is enough.
QTEST_GUILESS_MAIN(TestCliNet)
#include "tst_cli_net.moc"
