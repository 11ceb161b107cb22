// Batch benchmark: a paced broadcast batch against simulated devices that hold only a few frames
// (netset-devsim --rcvbuf 16384), inside a private pair of network namespaces; the tool's side is
// the composition the window runs (NetsetCore, enrolment on, a copy of the shipped database).
// Each run's wall time is printed beside the time a plain socket takes to send the same frames
// back to back; then a batch over TCP with one device at a time beside several at once.

#include "DevsimProcess.h"
#include "FakePrompts.h"
#include "NetSafety.h"
#include "NetnsFixture.h"
#include "workflow/AppSettings.h"
#include "workflow/BatchConfig.h"
#include "workflow/NetsetCore.h"
#include "workflow/UdpTransport.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace {

// The ports differ so that the two simulators, the tool's listener and the reference frames can't
// receive one another's traffic.
constexpr quint16 kUdpSimPort = 65530;
constexpr quint16 kTcpSimPort = 65531;
constexpr quint16 kListenPort = 65534;
constexpr quint16 kNobodyPort = 65529; // the reference's frames go where no one listens

QString LoadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(f.readAll()).section(u' ', 0, 2);
}

// Asked again right before the sends of a search, a broadcast batch and the reference, because a
// broadcast outside the private namespace would reach whatever real devices are on the network.
bool SafeToSend()
{
    QString why;
    if (NetSafety::InTestNamespace(&why))
        return true;
    std::fprintf(stderr, "batch: refusing to send: %s\n", qPrintable(why));
    return false;
}

// Runs the event loop until done() or the time is up; false on the time-out.
bool WaitFor(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    // The condition is tested before the clock, so one that already holds, or that the last pass
    // fulfilled, counts as success even when the time is up.
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        // Replies and timers are handled here, on this thread. The short sleep keeps the loop from
        // using a whole processor, at the cost of about a millisecond of precision in the measured
        // times.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        usleep(1000);
    }
    return true;
}

int CountState(const DeviceListModel &devices, quint8 state)
{
    int n = 0;
    for (int r = 0; r < devices.Count(); ++r)
        n += devices.Row(r).Record.State == state ? 1 : 0;
    return n;
}

// The tool as the window makes it, its database a copy of the shipped one.
struct Tool
{
    // Declared first and therefore destroyed last, so the core and its database are gone before
    // the folder is removed.
    QTemporaryDir Dir;
    DatabaseSettings Database;
    TransportSettings Transport;
    FakePrompts Prompts;
    std::unique_ptr<NetsetCore> Core;

    bool Open(quint16 simPort)
    {
        Database.Path = Dir.filePath(QStringLiteral("data_NetSet.db"));
        // The folder is new for each Tool, so the copy meets no older file, and rows enrolled by
        // one benchmark run don't show up in another.
        if (!QFile::copy(QStringLiteral(NETSET_BUILD_DIR "/DATA/data_NetSet.db"), Database.Path))
            return false;
        Transport.BroadcastAddress = QStringLiteral("255.255.255.255"); // tool namespace only
        Transport.DevicePort = simPort;
        Transport.ListenPort = kListenPort;
        Prompts.OnMessage = [this] {
            std::fprintf(stderr, "batch: message: %s\n",
                         Prompts.Messages.constLast().toUtf8().constData());
        };
        // Default settings, as a fresh installation has them (enrolment on, pacing, retries).
        qputenv("NETSET_HOME", Dir.path().toLocal8Bit());
        // Built after NETSET_HOME points into Dir, so that a look at the program folder from here
        // on finds the temporary one. The variable belongs to the whole process; the next Tool
        // overwrites it.
        Core = std::make_unique<NetsetCore>(Prompts, Transport, Database);
        Core->ApplySettings(AppSettings());
        Core->Session().SetSetOption(1);
        QString error;
        if (!Core->OpenListener(kListenPort, &error)) {
            std::fprintf(stderr, "batch: listener: %s\n", qPrintable(error));
            return false;
        }
        return true;
    }
    NetsetSession &Session() { return Core->Session(); }
    // A fresh search that lists (and enrols) every device.
    bool Search(int devices, int timeoutMs)
    {
        if (!SafeToSend())
            return false;
        // The search goes out with type 0 even when the batch is to run over TCP. The old type is
        // put back as soon as the search is sent, before the wait for the replies.
        const quint8 commType = Session().CommType();
        Session().SetCommType(0);
        // Without this, rows of the previous search would satisfy the count below at once.
        Session().RemoveDevices();
        Session().SendSearch();
        Session().SetCommType(commType);
        const bool listed =
            WaitFor([&] { return Session().Devices().Count() >= devices; }, timeoutMs);
        // The wait for the store comes first, so enrolments already queued are written even when
        // the listing timed out. Sql then works on complete rows.
        return Core->Store()->WaitWritten(timeoutMs) && listed;
    }
    bool Sql(const QString &statement)
    {
        // Uses a connection of its own beside the tool's. The inner block ends the handle and the
        // query before removeDatabase, which Qt requires to drop a connection cleanly.
        bool ok = false;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "bench_batch");
            db.setDatabaseName(Database.Path);
            ok = db.open() && QSqlQuery(db).exec(statement);
        }
        QSqlDatabase::removeDatabase("bench_batch");
        return ok;
    }
};

// Ok starts out false, so each early return of RunUdp counts as a failure without further code,
// and the row is still printed with what was measured up to then.
struct UdpRun
{
    bool Ok = false;
    int Devices = 0;
    int Succeeded = 0;
    int TimedOut = 0;
    double WallMs = 0;    // batch started -> no device configuring
    double UnpacedMs = 0; // the same frames through a plain socket, back to back
    QString Load;
};

// Does one broadcast run from start to end: simulator, search, batch, then the same frames through
// a plain socket. The simulator is declared before the tool and so outlives it.
UdpRun RunUdp(const NetnsFixture &net, int devices, int timeoutMs)
{
    UdpRun run;
    run.Devices = devices;
    DevsimProcess sim(net.InDev());
    // The time limit ends a simulator that would otherwise be left over, and grows with the
    // time-out: 2000 devices give a time-out of 40000 ms and so 60 + 120 = 180 seconds.
    if (!sim.Start({"--netns-mode", "--count", QString::number(devices), "--ip-base",
                    NetnsFixture::kLargeRange, "--rcvbuf", "16384", "--listen",
                    QStringLiteral("0.0.0.0:%1").arg(kUdpSimPort), "--time-limit",
                    QString::number(60 + 3 * timeoutMs / 1000)})) {
        std::fprintf(stderr, "batch: the simulator did not start: %s\n",
                     qPrintable(sim.ErrorText()));
        return run;
    }
    Tool tool;
    if (!tool.Open(kUdpSimPort) || !tool.Search(devices, timeoutMs)) {
        std::fprintf(stderr, "batch: %d devices: search did not list them all\n", devices);
        return run;
    }
    // Changes the table directly, so it has to come before the rows are read for the plan.
    if (!tool.Sql(QStringLiteral("update AutoSetNet set ServerPort = 7000")))
        return run;
    NetsetSession &session = tool.Session();
    DeviceListModel &list = session.Devices();

    // The frames of the same plan, for the reference.
    QList<QSqlRecord> rows;
    if (!tool.Core->Store()->OpenAutoSetList(&rows))
        return run;
    QList<QByteArray> frames;
    // Planned from the list as it stands before the batch changes the states. The frames are
    // collected outside both measured stretches.
    const BatchPlan plan = PlanBatch(list, session.BindType(), rows);
    for (const BatchPlanItem *item : plan.Writes())
        frames << item->Frame;

    if (!SafeToSend())
        return run;
    // Read before the clock starts, so that reading the file isn't part of the measured time.
    run.Load = LoadAverage();
    QElapsedTimer clock;
    clock.start();
    session.ConfigureBatch();
    // Both conditions are needed, since a moment without a configuring row isn't the end while
    // BatchWaiting() still holds. The limit allows a full check time-out for the first attempt and
    // for each retry: with 2 retries, three intervals on top of timeoutMs.
    const bool ended =
        WaitFor([&] { return CountState(list, csConfiguring) == 0 && !session.BatchWaiting(); },
                timeoutMs + session.CheckTimeOut().interval() * (1 + session.Pacing().Retries));
    // Taken before the rows are counted and the store is waited for, so neither adds to the wall
    // time.
    run.WallMs = double(clock.nsecsElapsed()) / 1e6;
    run.Succeeded = CountState(list, csSuccess);
    run.TimedOut = CountState(list, csTimeout);
    // Lets the database work finish first, so that it doesn't slow the reference measurement
    // below.
    tool.Core->Store()->WaitWritten(timeoutMs);

    // Bound to the tool's address with port 0, which lets the system pick a free port.
    QUdpSocket plain;
    if (!SafeToSend() || !plain.bind(QHostAddress(NetnsFixture::kToolAddress), 0))
        return run;
    clock.restart();
    // Sends without any pause, which gives the lower bound that the paced time is compared with. A
    // frame not sent whole ends the run with Ok still false.
    for (const QByteArray &f : std::as_const(frames))
        if (plain.writeDatagram(f, QHostAddress::Broadcast, kNobodyPort) != f.size())
            return run;
    run.UnpacedMs = double(clock.nsecsElapsed()) / 1e6;
    // Timed-out devices don't make the run fail; they are a result, shown in the table. What must
    // hold is that the batch ended and that the plan had one frame for each device.
    run.Ok = ended && frames.size() == devices;
    return run;
}

struct TcpRun
{
    bool Ok = false;
    int Parallel = 1;
    int Succeeded = 0;
    double WallMs = 0;
    QString Load;
};

// delayMs: how long each device takes to answer its frame.
std::vector<TcpRun> RunTcp(const NetnsFixture &net, int devices, int delayMs,
                           const QList<int> &parallels, int timeoutMs)
{
    // Stays empty when the simulator or the tool can't start, which main treats as a failure. A
    // failed search instead adds a run with Ok false.
    std::vector<TcpRun> runs;
    DevsimProcess sim(net.InDev());
    // Milliseconds become microseconds here, so 20 turns into 20000. The limit covers all runs
    // together: two runs with a time-out of 100000 ms give 60 + 400 = 460 seconds.
    if (!sim.Start({"--netns-mode", "--tcp", "--count", QString::number(devices), "--ip-base",
                    NetnsFixture::kLargeRange, "--frame-delay-us", QString::number(delayMs * 1000),
                    "--listen", QStringLiteral("0.0.0.0:%1").arg(kTcpSimPort), "--time-limit",
                    QString::number(60 + parallels.size() * 2 * timeoutMs / 1000)})) {
        std::fprintf(stderr, "batch: the TCP simulator did not start: %s\n",
                     qPrintable(sim.ErrorText()));
        return runs;
    }
    Tool tool;
    if (!tool.Open(kTcpSimPort))
        return runs;
    NetsetSession &session = tool.Session();
    // Holds for all runs of this call, because Search puts the type back after its own sends.
    session.SetCommType(1);
    int serverPort = 7000;
    // One simulator and one tool serve all the runs, so the devices keep what the previous run
    // wrote. That is why serverPort goes up: 7000 in the first run, 7001 in the second.
    for (int parallel : parallels) {
        TcpRun run;
        run.Parallel = parallel;
        // Listed afresh, with new values each run, so that every device is written.
        if (!tool.Search(devices, timeoutMs) ||
            !tool.Sql(QStringLiteral("update AutoSetNet set ServerPort = %1").arg(serverPort++))) {
            std::fprintf(stderr, "batch: TCP: search did not list every device\n");
            runs.push_back(run);
            return runs;
        }
        session.SetTcpParallel(parallel);
        run.Load = LoadAverage();
        QElapsedTimer clock;
        clock.start();
        // Over TCP the call returns when the batch is over, so the clock is read straight after
        // it, with no wait as in RunUdp.
        run.Ok = session.ConfigureBatch();
        run.WallMs = double(clock.nsecsElapsed()) / 1e6;
        run.Succeeded = CountState(session.Devices(), csSuccess);
        // The next run clears the list and updates the table, so this run's writes have to be
        // finished first.
        tool.Core->Store()->WaitWritten(timeoutMs);
        runs.push_back(run);
    }
    return runs;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Batch benchmark: paced broadcast batches against small-buffer devices and a batch over "
        "TCP, inside a private pair of network namespaces (needs root).");
    parser.addHelpOption();
    parser.addOptions({
        {"devices", "Broadcast runs, comma-separated device counts (2000,10000).", "N,..."},
        {"tcp-devices", "Devices of the TCP runs (1000; 0 leaves them out).", "N"},
        {"tcp-parallel", "TcpParallel of the second TCP run (16).", "N"},
        {"tcp-delay-ms", "How long each device over TCP takes to answer, second series (20).",
         "MS"},
        {"quick", "Small counts that finish in a few seconds."},
    });
    parser.process(app);
    // Changes only the defaults; a count given by its own option still wins.
    const bool quick = parser.isSet("quick");
    QList<int> counts;
    // Each count is limited to 1 to 16000, and text that is no number becomes 0 and then 1.
    for (const QString &c :
         (parser.isSet("devices") ? parser.value("devices") : QString(quick ? "200" : "2000,10000"))
             .split(u','))
        counts << std::clamp(c.toInt(), 1, 16000);
    const int tcpDevices = std::clamp(
        parser.isSet("tcp-devices") ? parser.value("tcp-devices").toInt() : (quick ? 100 : 1000), 0,
        4000);
    const int tcpDelayMs = std::clamp(
        parser.isSet("tcp-delay-ms") ? parser.value("tcp-delay-ms").toInt() : 20, 0, 1000);
    const int parallel =
        std::clamp(parser.isSet("tcp-parallel") ? parser.value("tcp-parallel").toInt() : 16, 2, 16);

    // Ends with 0, as do unavailable namespaces below, so a machine that can't run the benchmark
    // reports a skip instead of a failure.
    if (geteuid() != 0) {
        std::printf("skipped: the benchmark needs root for its network namespaces\n");
        return 0;
    }
    NetnsFixture net;
    if (!net.Up()) {
        if (net.Unavailable()) {
            std::printf("skipped: %s\n", qPrintable(net.Error()));
            return 0;
        }
        std::fprintf(stderr, "batch: %s\n", qPrintable(net.Error()));
        return 1;
    }
    // A socket belongs to the namespace its thread is in when it is created, so this comes before
    // any Tool is opened. Declared after net, it is destroyed before the namespaces are.
    ThreadInNamespace inTool;
    QString error;
    if (!inTool.Enter(net.ToolNs(), &error)) {
        std::fprintf(stderr, "batch: %s\n", qPrintable(error));
        return 1;
    }

    // Collects the result over all runs; a failed one doesn't keep the later ones from running.
    bool ok = true;
    std::printf("paced broadcast batch, devices behind a 16 KiB receive buffer\n");
    std::printf("| devices | 成功 | 超时 | success | wall | unpaced send | ratio | load |\n");
    std::printf("| --- | --- | --- | --- | --- | --- | --- | --- |\n");
    for (int n : counts) {
        const UdpRun r = RunUdp(net, n, 30000 + 5 * n);
        ok = ok && r.Ok;
        std::printf("| %d | %d | %d | %.1f %% | %.0f ms | %.1f ms | %.0f | %s |\n", n, r.Succeeded,
                    r.TimedOut, 100.0 * r.Succeeded / std::max(1, n), r.WallMs, r.UnpacedMs,
                    r.UnpacedMs > 0 ? r.WallMs / r.UnpacedMs : 0.0, qPrintable(r.Load));
        // Shows each row as soon as its run ends, even when the output goes to a pipe or a file.
        std::fflush(stdout);
    }
    if (tcpDevices > 0) {
        std::printf("\nbatch over TCP, %d devices\n", tcpDevices);
        std::printf("| device answers after | TcpParallel | 成功 | wall | 1 / this | load |\n"
                    "| --- | --- | --- | --- | --- | --- |\n");
        // The first series has devices that answer at once, the second ones that take their time,
        // where handling several together can gain more.
        for (int delayMs : {0, tcpDelayMs}) {
            const std::vector<TcpRun> runs = RunTcp(net, tcpDevices, delayMs, {1, parallel},
                                                    60000 + (delayMs + 20) * tcpDevices);
            if (runs.empty())
                ok = false;
            for (const TcpRun &r : runs) {
                // Stricter than the broadcast runs: here each device has to succeed.
                ok = ok && r.Ok && r.Succeeded == tcpDevices;
                // The fifth column divides the time of the first run by that of this one, so the
                // run with one device at a time must stay first in the list: 1000 ms against 250
                // ms prints 4.00.
                std::printf("| %d ms | %d | %d | %.0f ms | %.2f | %s |\n", delayMs, r.Parallel,
                            r.Succeeded, r.WallMs, runs.front().WallMs / std::max(1.0, r.WallMs),
                            qPrintable(r.Load));
            }
            std::fflush(stdout);
        }
    }
    return ok ? 0 : 1;
}
