// Discovery benchmark: simulated devices answer one broadcast search inside a private pair of
// network namespaces; the tool's real receive path (UdpReceiver, NetsetSession, DeviceListModel
// under a shown QTreeView) lists them. Each figure is printed beside its goal, and the listing
// rate beside a plain socket drain of the same burst measured in the same run.

#include "DevsimProcess.h"
#include "FakePrompts.h"
#include "NetSafety.h"
#include "NetnsFixture.h"
#include "PgTestSettings.h"
#include "database/DbSchema.h"
#include "link/TcpLink.h"
#include "link/Unt_NetType.h"
#include "workflow/DeviceListModel.h"
#include "workflow/DeviceListView.h"
#include "workflow/NetsetCore.h"
#include "workflow/Prompts.h"
#include "workflow/UdpTransport.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QLabel>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <malloc.h>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Also passed as the first simulator's port. The simulator runs in the device namespace and the
// tool in its own, so both can hold the same number.
constexpr quint16 kListenPort = 65534;
// The blocked-window scenario uses a second simulator on its own port, so both stay ready.
constexpr quint16 kBlockedSimPort = 65533;
// The plain drain asks for the same size, so both sides have equal room for a burst. Linux limits
// the request to net.core.rmem_max, which the heading of the table prints.
constexpr int kReceiveBufferBytes = 8 * 1024 * 1024; // as the tool's listener asks for

// Set by the signal handler and polled by the waiting loops, which then end early and let the
// functions return in the normal way.
std::atomic<bool> gStop{false};

// Only stores a flag, which is allowed in a signal handler. The program still leaves through its
// returns, so destructors such as the one that stops the PostgreSQL cluster run.
void OnSignal(int)
{
    gStop = true;
}

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// The second field of statm is the number of resident pages; 5,000 pages of 4,096 bytes give
// 20,480,000 bytes. Returns -1 when the file cannot be read.
qint64 RssBytes()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = f.readAll().simplified().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * sysconf(_SC_PAGESIZE) : -1;
}

// The main thread in the tool's namespace, so every socket and the reader thread the tool creates
// live there.
class ToolNamespace : public ThreadInNamespace
{
public:
    // Checked before every send: a broadcast must never leave from the machine's own namespace.
    bool Safe(QString *why) const
    {
        // Two checks of different kinds: whether this object's thread is inside, and what
        // NetSafety says of the place itself. The reason is written to why, so callers must pass a
        // valid pointer.
        if (!Inside()) {
            *why = QStringLiteral("this thread is not in the tool namespace");
            return false;
        }
        return NetSafety::InTestNamespace(why);
    }
};

quint32 DeviceAddress(int i)
{
    return (quint32(10) << 24 | quint32(77) << 16 | quint32(64) << 8 | 1) + quint32(i);
}

// A value of -1 means not measured. Ok tells only that the run could be made: a run that reached
// its deadline with devices missing still has Ok set, a low Rows and TotalMs at -1, so users of
// the times test for values above 0.
struct ToolRun
{
    bool Ok = false;
    int Rows = 0;
    qint64 Lost = -1;              // in the kernel: the socket's receive buffer was full
    qint64 QueueDropped = -1;      // by the listener's own bounded queue
    double ArrivalToListedMs = -1; // last datagram taken off the socket -> last row listed
    double TotalMs = -1;           // search sent -> last row listed
    double AfterUnblockMs = -1;    // end of the blocked stretch -> last row listed
    double MaxStallMs = -1;        // largest gap between ticks of a 5 ms timer
    qint64 RssGrowth = 0;
    qint64 RssRetained = 0; // after freed buffers went back to the system
    int QueuedAtUnblock = 0;
    bool InOrder = false;
    int Enrolled = -1;          // rows in AutoSetNet once every write was done
    double WrittenAfterMs = -1; // last row listed -> last enrolment written
    // A second search of the same devices, once the first one's enrolments are written.
    double SecondMs = -1;      // search sent -> the last device's row updated
    double SecondStallMs = -1; // largest gap between ticks of the 5 ms timer meanwhile
    int SecondEnrolled = -1;   // rows in AutoSetNet after it (still one per device)
};

// How a run is made.
struct ToolOptions
{
    // Zero skips the blocked stretch; the event loop then runs right after the search is sent.
    int BlockMs = 0;
    bool Enrol = true;
    bool SecondSearch = false;
    // The tool's own addresses (its search echoes back from them); the one card's when empty.
    QStringList Self;
    // Filled with the replies of the first search, as they arrived.
    std::vector<ReceivedDatagram> *Capture = nullptr;
    // Enrolment into this PostgreSQL database (its tables made anew) instead of a copy of the
    // shipped SQLite database.
    const DatabaseSettings *Postgres = nullptr;
};

// A throwaway PostgreSQL cluster of the benchmark's own (scripts/pg-test-server), reached through
// its socket folder: a file path, so the tool's namespace reaches it as well.
class PgServer
{
public:
    ~PgServer() { Stop(); }
    // Runs the start script and waits up to 90 seconds. On failure error holds the script's own
    // message, or a fixed text if it printed none, and Started stays false, which makes main leave
    // the PostgreSQL figures out.
    bool Start(QString *error)
    {
        QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/netset-bench-pg-XXXXXX"));
        if (!dir.isValid())
            return *error = QStringLiteral("no temporary folder"), false;
        dir.setAutoRemove(false); // the script's stop removes it
        // Set before the script runs, so that Stop also cleans up after a start that failed
        // halfway.
        FDir = dir.path();
        QProcess p;
        p.start(QStringLiteral("bash"),
                {QStringLiteral(NETSET_SOURCE_DIR "/scripts/pg-test-server"),
                 QStringLiteral("start"), FDir});
        if (!p.waitForFinished(90000) || p.exitStatus() != QProcess::NormalExit ||
            p.exitCode() != 0) {
            *error = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
            if (error->isEmpty())
                *error = QStringLiteral("scripts/pg-test-server did not start a server");
            return false;
        }
        // The script's standard output holds the connection settings. The host is then replaced by
        // the folder, because PostgreSQL's client library takes a host that begins with a slash as
        // the folder of a Unix socket.
        FSettings = PostgresSettings(QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed());
        FSettings.Host = FDir;
        FStarted = true;
        return true;
    }
    // Clearing FDir makes a second call do nothing, so an explicit Stop followed by the destructor
    // is allowed.
    void Stop()
    {
        if (FDir.isEmpty())
            return;
        QProcess::execute(QStringLiteral("bash"),
                          {QStringLiteral(NETSET_SOURCE_DIR "/scripts/pg-test-server"),
                           QStringLiteral("stop"), FDir});
        FDir.clear();
        FStarted = false;
    }
    bool Started() const { return FStarted; }
    const DatabaseSettings &Settings() const { return FSettings; }

private:
    QString FDir;
    DatabaseSettings FSettings;
    bool FStarted = false;
};

// Every run starts from the shipped tables, empty, as a copy of the shipped file does.
bool ResetPostgres(const DatabaseSettings &settings, QString *error)
{
    TDM admin(settings);
    if (!admin.CheckDatabase(error))
        return false;
    QSqlDatabase db = admin.Database();
    QSqlQuery q(db);
    // Silences the notices PostgreSQL sends for each table that "drop table if exists" does not
    // find, as on the first run in a new cluster.
    q.exec(QStringLiteral("set client_min_messages = warning"));
    if (!q.exec(QStringLiteral("drop table if exists AutoSetNet, PrintReport, ConfigLog"))) {
        *error = q.lastError().text();
        return false;
    }
    return CreateSchema(db, error);
}

// Enrolment runs on the database thread: how long after the last listed row its writes are all
// done, and how many rows AutoSetNet then holds.
void MeasureEnrolment(NetsetCore &core, const DatabaseSettings &database, Clock::time_point lastRow,
                      int timeoutMs, ToolRun *result)
{
    // With no store, or when the listing did not complete, the two figures keep their -1.
    if (!core.Store() || lastRow == Clock::time_point{})
        return;
    // Blocks until the writes are done or the time is up. The time is taken right after it, so
    // opening the second connection and reading the rows back below do not count.
    core.Store()->WaitWritten(timeoutMs);
    result->WrittenAfterMs = Ms(Clock::now() - lastRow);
    // The rows are read through a connection of its own, so the count shows what was committed to
    // the database and not what the session holds in memory.
    TDM dm(database);
    QList<QSqlRecord> rows;
    if (dm.OpenAutoSetList(&rows))
        result->Enrolled = int(rows.size());
}

struct DrainRun
{
    bool Ok = false;
    int Received = 0;
    qint64 Lost = -1;
    double TotalMs = -1; // search sent -> last datagram read
};

// The tool's side as the window runs it, with the same view settings as RzListView1.
ToolRun RunTool(const ToolNamespace &ns, int expected, quint16 simPort, int timeoutMs,
                const ToolOptions &options)
{
    // One run goes through these stages: check the namespace, make an empty database, build core
    // and window, open the listener, send the search, wait for the last row while a timer and a
    // sampler thread measure, let late work finish, then optionally search again. The figures are
    // collected at the end. Early returns before the search leave Ok false.
    const int blockMs = options.BlockMs;
    ToolRun result;
    QString why;
    // Comes before any socket is made; a refusal leaves Ok false, and main then ends with an
    // error.
    if (!ns.Safe(&why)) {
        std::fprintf(stderr, "discovery: refusing to send: %s\n", qPrintable(why));
        return result;
    }
    malloc_trim(0); // so growth is measured from the same start in every repeat
    TransportSettings transport;
    transport.BroadcastAddress = QStringLiteral("255.255.255.255"); // from the tool namespace only
    transport.DevicePort = simPort;
    transport.ListenPort = kListenPort;
    FakePrompts prompts;
    prompts.OnMessage = [&prompts] {
        std::fprintf(stderr, "discovery: message: %s\n",
                     prompts.Messages.constLast().toUtf8().constData());
    };
    // Enrolment on, as the window runs by default: every report is entered in the database.
    QTemporaryDir dbDir;
    DatabaseSettings database;
    if (options.Postgres) {
        database = *options.Postgres;
        QString error;
        if (!ResetPostgres(database, &error)) {
            std::fprintf(stderr, "discovery: PostgreSQL: %s\n", qPrintable(error));
            return result;
        }
    } else {
        // A fresh copy for each run, so enrolment starts from the shipped content and has an
        // insert to make for each device.
        database.Path = dbDir.filePath(QStringLiteral("data_NetSet.db"));
        if (!dbDir.isValid() ||
            !QFile::copy(QStringLiteral(NETSET_BUILD_DIR "/DATA/data_NetSet.db"), database.Path)) {
            std::fprintf(stderr, "discovery: no database to enrol in\n");
            return result;
        }
    }
    // Declared after the prompts and the temporary folder, so it is destroyed before them and the
    // database file outlives the connections to it.
    NetsetCore core(prompts, transport, database);
    NetsetSession &session = core.Session();
    session.SetAutoEnrol(options.Enrol);
    DeviceListModel &model = session.Devices();

    // Declared after core, so the view and label go before the model they show. The window is
    // shown so that view updates take part in the measured times.
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *view = new QTreeView(&window);
    SetUpDeviceListView(view, model);
    auto *status = new QLabel(NetsetSession::CountText(0), &window);
    layout->addWidget(view, 1);
    layout->addWidget(status);
    QObject::connect(&session, &NetsetSession::CountChanged, status,
                     [status](int count) { status->setText(NetsetSession::CountText(count)); });
    window.resize(1024, 760);
    window.show();

    UdpReceiver &receiver = core.Receiver();
    // Counts each delivered datagram, the tool's own echo included, because the listener's queue
    // holds echoes too and the sampler adds the two numbers. Relaxed order is enough, as only the
    // number itself is read on the other thread.
    std::atomic<int> handled{0};
    std::vector<QString> order; // senders, parsed once the run is over
    order.reserve(size_t(expected) + 16);
    const QStringList self = options.Self.isEmpty()
                                 ? QStringList{QString::fromLatin1(NetnsFixture::kToolAddress)}
                                 : options.Self;
    int replies = 0;
    int secondTarget = -1;
    Clock::time_point secondDone{};
    QEventLoop *secondLoop = nullptr;
    // Runs for each datagram delivered. It keeps the senders for the order check, copies at most
    // expected replies for the later enrolment replay, and notes the moment the second search is
    // complete. It stores addresses as text and leaves parsing until after the run, to add little
    // to the measured time.
    core.SetDatagramObserver([&](const QByteArray &bytes, const QString &from) {
        handled.fetch_add(1, std::memory_order_relaxed);
        // The broadcast comes back to the tool itself. Counted as a reply it would shift the order
        // by one and complete the second search one device early.
        if (self.contains(from))
            return;
        order.push_back(from);
        if (options.Capture && replies < expected)
            options.Capture->push_back(ReceivedDatagram{bytes, from, {}, {}});
        // secondTarget stays -1 during the first search, which the growing count cannot equal. The
        // time is noted at once, while the quit is queued so that the delivery in progress can
        // finish first.
        if (++replies == secondTarget && secondLoop) {
            secondDone = Clock::now();
            QMetaObject::invokeMethod(secondLoop, &QEventLoop::quit, Qt::QueuedConnection);
        }
    });
    QString error;
    if (!core.OpenListener(transport.ListenPort, &error)) {
        std::fprintf(stderr, "discovery: listener: %s\n", qPrintable(error));
        return result;
    }
    // Lets the events from showing the window be handled now, so they do not count as a stall of
    // the listing.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();

    QEventLoop loop;
    Clock::time_point lastRow{};
    // lastRow is set once, when the row count first reaches expected, so later rows cannot move
    // it. Its zero value means "not complete" in the rest of the function.
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, &loop, [&] {
        if (model.rowCount() >= expected && lastRow == Clock::time_point{}) {
            lastRow = Clock::now();
            loop.quit();
        }
    });
    // The timer runs on the window's thread, so a late tick shows how long that thread was busy.
    // Ticks at 100, 105 and 147 ms give a largest gap of 42 ms. The precise type avoids the
    // tolerance Qt allows itself for coarse timers.
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(5);
    Clock::time_point lastTick{};
    Clock::duration maxGap{};
    bool probeDone = false;
    // A pointer, so the second search can switch the probe to its own end time without a new
    // connection.
    const Clock::time_point *probeEnd = &lastRow;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const auto now = Clock::now();
        // The tick that ends the gap spanning the last slice still counts.
        if (lastTick != Clock::time_point{} && !probeDone)
            maxGap = std::max(maxGap, now - lastTick);
        // The first tick only sets the starting point; a zero lastTick keeps it from being
        // compared with the clock's origin.
        lastTick = now;
        probeDone = *probeEnd != Clock::time_point{};
    });
    // Ends the wait within about 50 ms of an interrupt or of the deadline, as long as the event
    // loop is running. The deadline is fixed before the search goes out, so a blocked stretch uses
    // up part of it.
    QTimer guard; // the deadline and the interrupt check
    guard.setInterval(50);
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    QObject::connect(&guard, &QTimer::timeout, &loop, [&] {
        if (gStop || Clock::now() >= deadline)
            loop.quit();
    });

    // Arrival as the reader sees it: the moment the count taken off the socket last grew.
    std::atomic<bool> sampling{true};
    // The clock's raw tick count, since it must fit an atomic integer; it is turned back into a
    // time point at the end.
    std::atomic<Clock::rep> lastArrival{0};
    // Delivered plus queued is what the reader has taken off the socket. Moving a datagram from
    // the queue to the window leaves the sum as it was, so only a new arrival raises it. Sampling
    // about every 200 microseconds sets the resolution of the arrival time.
    std::thread sampler([&] {
        int seen = 0;
        while (sampling) {
            const int arrived = handled.load(std::memory_order_relaxed) + int(receiver.Queued());
            if (arrived > seen) {
                seen = arrived;
                lastArrival = Clock::now().time_since_epoch().count();
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });

    // The kernel's counter runs on from earlier runs, so the loss is the difference between two
    // readings.
    const qint64 lostBefore = NetSafety::RcvbufErrorsHere();
    // Read after the window, database and listener exist, so the growth covers the listing and not
    // the setup.
    const qint64 rssBefore = RssBytes();
    probe.start();
    guard.start();
    const auto sent = Clock::now();
    session.SendSearch();
    // Without a blocked stretch this stays the time of sending, and AfterUnblockMs then equals
    // TotalMs.
    auto unblocked = sent;
    if (blockMs > 0) {
        // As during a TCP wait or a print job: the window's thread does nothing else.
        std::this_thread::sleep_for(std::chrono::milliseconds(blockMs));
        unblocked = Clock::now();
        // Read before the event loop runs again, so it shows how much the reader thread gathered
        // while the window's thread slept.
        result.QueuedAtUnblock = int(receiver.Queued());
    }
    // A quit made before exec has no effect, so entering the loop with the list already complete
    // would wait for the deadline.
    if (lastRow == Clock::time_point{})
        loop.exec();
    // Lets the probe tick once more after the last row, and late or duplicate replies arrive.
    QEventLoop settle;
    QTimer::singleShot(100, &settle, &QEventLoop::quit);
    settle.exec();
    probe.stop();
    // The thread reads locals of this function and must end before they do. A std::thread
    // destroyed without a join ends the program, so no return may be placed between its start and
    // this join.
    sampling = false;
    sampler.join();
    // Bounded too: a slow composition may still hold most of a large burst at the deadline.
    const auto drainDeadline = std::max(deadline, Clock::now()) + std::chrono::seconds(5);
    while (Clock::now() < drainDeadline && receiver.DeliverPending(50) > 0) {
    }
    // Comes after the queue has been emptied, so enrolments caused by late datagrams are waited
    // for too.
    MeasureEnrolment(core, database, lastRow, timeoutMs, &result);
    result.Rows = model.rowCount();
    bool inOrder = int(order.size()) == expected && model.Count() == expected;
    for (int i = 0; inOrder && i < expected; ++i)
        inOrder = QHostAddress(order[size_t(i)]).toIPv4Address() == DeviceAddress(i) &&
                  QHostAddress(model.Row(i).Record.IPAddr).toIPv4Address() == DeviceAddress(i);
    result.InOrder = inOrder;
    result.MaxStallMs = Ms(maxGap);

    if (options.SecondSearch && lastRow != Clock::time_point{} && !gStop) {
        // As a technician searching again: the rows stay and every device answers anew.
        QEventLoop again;
        secondLoop = &again;
        // Replies are counted because the rows exist already and a repeated device inserts none.
        // After 10,000 replies the target is 20,000.
        secondTarget = replies + expected;
        // The probe's state is cleared before it starts again; otherwise the pause between the two
        // searches would count as a stall.
        maxGap = {};
        lastTick = {};
        probeDone = false;
        probeEnd = &secondDone;
        probe.start();
        const auto secondSent = Clock::now();
        session.SendSearch();
        // Bounds the second wait. If it ends this way, secondDone stays zero and the second
        // search's times stay at -1.
        QTimer::singleShot(timeoutMs, &again, &QEventLoop::quit);
        if (secondDone == Clock::time_point{})
            again.exec();
        QEventLoop settleAgain;
        QTimer::singleShot(100, &settleAgain, &QEventLoop::quit);
        settleAgain.exec();
        probe.stop();
        // Cleared while the loop still exists, so a reply delivered after this block cannot call
        // into a destroyed one.
        secondLoop = nullptr;
        if (secondDone != Clock::time_point{}) {
            result.SecondMs = Ms(secondDone - secondSent);
            result.SecondStallMs = Ms(maxGap);
        }
        // A scratch result, so the first search's enrolment figures are kept. The current time is
        // passed only because a zero time would make MeasureEnrolment return at once; the delay it
        // yields is dropped.
        ToolRun written;
        MeasureEnrolment(core, database, Clock::now(), timeoutMs, &written);
        result.SecondEnrolled = written.Enrolled;
    }
    result.Lost = lostBefore < 0 ? -1 : NetSafety::RcvbufErrorsHere() - lostBefore;
    result.QueueDropped = receiver.Dropped();
    // Read before malloc_trim, then once more after it. Growth of 12 MiB with 8 MiB retained means
    // that 4 MiB were freed buffers the allocator still held.
    result.RssGrowth = RssBytes() - rssBefore;
    malloc_trim(0);
    result.RssRetained = RssBytes() - rssBefore;
    // The observer refers to locals declared after core, which are destroyed before it. Closing
    // the receiver here ends reception while they still exist.
    receiver.Close();

    // Only a complete listing has these times; otherwise they keep their -1 and drop out of the
    // ratios.
    if (lastRow != Clock::time_point{}) {
        const Clock::time_point arrival{Clock::duration(lastArrival.load())};
        result.ArrivalToListedMs = Ms(lastRow - arrival);
        result.TotalMs = Ms(lastRow - sent);
        result.AfterUnblockMs = Ms(lastRow - unblocked);
    }
    result.Ok = true;
    return result;
}

// The reference: the same burst read by a bare recvfrom loop on the same port and buffer size.
// With cards (their addresses), the search goes out once from a socket bound to each of them.
DrainRun RunDrain(const ToolNamespace &ns, int expected, quint16 simPort, int timeoutMs,
                  const QStringList &cards = {})
{
    // One socket listens and one per source address sends. After the search the loop reads until
    // expected replies have come, the deadline passes or an interrupt arrives. No decoding, list
    // or database is involved, so its time is what the tool's own work is held against.
    DrainRun result;
    QString why;
    if (!ns.Safe(&why)) {
        std::fprintf(stderr, "discovery: refusing to send: %s\n", qPrintable(why));
        return result;
    }
    const QStringList sources =
        cards.isEmpty() ? QStringList{QString::fromLatin1(NetnsFixture::kToolAddress)} : cards;
    const int rx = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    std::vector<int> tx;
    // Used on each way out once sockets may exist. A descriptor can be -1 after a failed call,
    // hence the tests.
    auto closeAll = [&] {
        if (rx >= 0)
            close(rx);
        for (int fd : tx)
            if (fd >= 0)
                close(fd);
    };
    int size = kReceiveBufferBytes, on = 1;
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_port = htons(kListenPort);
    any.sin_addr.s_addr = htonl(INADDR_ANY);
    // The calls are chained, so the first failure skips the rest and errno still belongs to it.
    bool ok = rx >= 0 && setsockopt(rx, SOL_SOCKET, SO_RCVBUF, &size, sizeof size) == 0 &&
              bind(rx, reinterpret_cast<sockaddr *>(&any), sizeof any) == 0;
    std::vector<in_addr_t> self;
    for (const QString &source : sources) {
        // inet_addr gives network byte order, the same as sin_addr in a received datagram, so the
        // two compare directly below.
        self.push_back(inet_addr(source.toLatin1().constData()));
        if (!ok)
            break;
        const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        tx.push_back(fd);
        sockaddr_in from{};
        from.sin_family = AF_INET;
        from.sin_addr.s_addr = self.back();
        // Without SO_BROADCAST the kernel refuses a send to the broadcast address. The bind fixes
        // only the sender's address and leaves the port, 0, to the kernel, so it does not collide
        // with rx, where the replies are read.
        ok = fd >= 0 && setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) == 0 &&
             (cards.isEmpty() || bind(fd, reinterpret_cast<sockaddr *>(&from), sizeof from) == 0);
    }
    if (!ok) {
        // Printed before closeAll, because the close calls could change errno.
        std::fprintf(stderr, "discovery: drain socket: %s\n", strerror(errno));
        closeAll();
        return result;
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(simPort);
    to.sin_addr.s_addr = htonl(INADDR_BROADCAST);
    const QByteArray request = SearchRequest();

    const qint64 lostBefore = NetSafety::RcvbufErrorsHere();
    const auto sent = Clock::now();
    for (int fd : tx) {
        // A UDP datagram is sent whole or not at all, so any other length means the search did not
        // go out and the run is given up.
        if (sendto(fd, request.constData(), size_t(request.size()), 0,
                   reinterpret_cast<sockaddr *>(&to), sizeof to) != request.size()) {
            std::fprintf(stderr, "discovery: drain send: %s\n", strerror(errno));
            closeAll();
            return result;
        }
    }
    const auto deadline = sent + std::chrono::milliseconds(timeoutMs);
    auto last = sent;
    // As large as the buffer size of the tool's own receive path.
    char buffer[kUdpReceiveBufferSize];
    while (result.Received < expected && !gStop && Clock::now() < deadline) {
        pollfd p{rx, POLLIN, 0};
        // Waits 50 ms at most, so the stop flag and the deadline are looked at regularly. A signal
        // makes poll return -1, which leads to the same check.
        if (poll(&p, 1, 50) <= 0)
            continue;
        // Reads on until nothing is waiting, so one poll serves many datagrams. The count is
        // tested only in the outer loop, so duplicates can take Received above expected.
        for (;;) {
            sockaddr_in from{};
            socklen_t len = sizeof from;
            const ssize_t n = recvfrom(rx, buffer, sizeof buffer, MSG_DONTWAIT,
                                       reinterpret_cast<sockaddr *>(&from), &len);
            if (n < 0)
                break;
            if (std::find(self.begin(), self.end(), from.sin_addr.s_addr) != self.end())
                continue; // our own broadcast
            ++result.Received;
            // Moves only with a reply, so TotalMs ends at the last one and not when the loop gave
            // up waiting. With no reply it stays 0, which the ratios leave out.
            last = Clock::now();
        }
    }
    result.Lost = lostBefore < 0 ? -1 : NetSafety::RcvbufErrorsHere() - lostBefore;
    result.TotalMs = Ms(last - sent);
    result.Ok = true;
    closeAll();
    return result;
}

// Both times stay at -1 when their side did not finish, and the table then shows a ratio of 0.
struct EnrolRun
{
    double ShippedMs = -1; // first slice handed over -> every enrolment written
    double OneTransactionMs = -1;
    int Rows = -1;    // rows in AutoSetNet after the shipped enrolment
    int RefRows = -1; // after the reference
};

bool CopyShippedDatabase(const QTemporaryDir &dir, DatabaseSettings *database)
{
    // The path is filled in even if the copy fails, so it is usable only when the result is true.
    database->Path = dir.filePath(QStringLiteral("data_NetSet.db"));
    return dir.isValid() &&
           QFile::copy(QStringLiteral(NETSET_BUILD_DIR "/DATA/data_NetSet.db"), database->Path);
}

// The enrolment of the replies one search received: through the shipped session and store, in
// slices of the given size as the listener hands them over, and as the reference the same
// look-up and insert statements for every device in one transaction on a copy of the same
// database, prepared once. On PostgreSQL when postgres is given, each from empty tables.
EnrolRun RunEnrolment(const std::vector<ReceivedDatagram> &replies, int slice,
                      const DatabaseSettings *postgres = nullptr)
{
    EnrolRun run;
    // Called once for each side, so both start with empty tables. On PostgreSQL the two sides
    // share one database, and the second call drops the rows the first one wrote.
    const auto prepare = [postgres](const QTemporaryDir &dir, DatabaseSettings *database) {
        if (!postgres)
            return CopyShippedDatabase(dir, database);
        *database = *postgres;
        QString error;
        if (ResetPostgres(*database, &error))
            return true;
        std::fprintf(stderr, "discovery: PostgreSQL: %s\n", qPrintable(error));
        return false;
    };
    {
        // The block ends the session, its store and its connections before the reference prepares
        // its tables, so nothing of the first side is open when they are dropped. The row count
        // must be read in here for the same reason.
        QTemporaryDir dir;
        DatabaseSettings database;
        if (!prepare(dir, &database))
            return run;
        FakePrompts prompts;
        TransportSettings transport;
        transport.BroadcastAddress = QStringLiteral("127.0.0.1"); // nothing is sent
        NetsetCore core(prompts, transport, database);
        NetsetSession &session = core.Session();
        session.SetAutoEnrol(true);
        const auto start = Clock::now();
        // With 250 replies and a slice of 100 the slices are 0-99, 100-199 and 200-249; min cuts
        // the last one short. The begin and end calls frame each slice, and pending events are
        // handled between slices, as in a running window.
        for (size_t i = 0; i < replies.size(); i += size_t(slice)) {
            session.BeginReplies();
            for (size_t j = i; j < std::min(replies.size(), i + size_t(slice)); ++j)
                session.ProcessReply(replies[j].Bytes, replies[j].Sender);
            session.EndReplies();
            QCoreApplication::processEvents();
        }
        // Writing goes on after the last slice is handed over, so the time is taken only when the
        // store reports it done. After 60 seconds the run is given up with ShippedMs at -1.
        if (!core.Store()->WaitWritten(60000))
            return run;
        run.ShippedMs = Ms(Clock::now() - start);
        TDM dm(database);
        QList<QSqlRecord> rows;
        if (dm.OpenAutoSetList(&rows))
            run.Rows = int(rows.size());
    }
    QTemporaryDir dir;
    DatabaseSettings database;
    if (!prepare(dir, &database))
        return run;
    // Decoded before the clock starts, so the reference time holds only the statements and the
    // commit.
    std::vector<DeviceRecord> records;
    for (const ReceivedDatagram &d : replies)
        records.push_back(DecodeReport(d.Bytes, 0));
    const QString name = QStringLiteral("discovery-reference");
    {
        // The connection and its queries live in this block alone, because Qt wants them gone
        // before the connection name is removed.
        QSqlDatabase db = QSqlDatabase::addDatabase(database.Driver, name);
        if (postgres) {
            db.setHostName(database.Host);
            db.setPort(database.Port);
            db.setDatabaseName(database.Name);
            db.setUserName(database.User);
        } else {
            db.setDatabaseName(database.Path);
        }
        QSqlQuery find(db), insert(db), control(db);
        bool ok = db.open();
        const auto start = Clock::now();
        // The transaction is opened by hand on SQLite to take the write lock at once; PostgreSQL
        // uses the driver's call. Preparing both statements is part of the measured time. The
        // chain stops at the first failure.
        ok = ok &&
             (postgres ? db.transaction() : control.exec(QStringLiteral("BEGIN IMMEDIATE"))) &&
             find.prepare(
                 QStringLiteral("select ID from AutoSetNet where DevID = :Key order by ID")) &&
             insert.prepare(QStringLiteral(
                 "insert into AutoSetNet(IsSet,DevName,DevNo,MacAddr,IPAddr,Port,SubnetMask,"
                 "Gateway,ServerIP,ServerPort,SysID,DevID)Values(:IsSet,:DevName,:DevNo,:MacAddr,"
                 ":IPAddr,:Port,:SubnetMask,:Gateway,:ServerIP,:ServerPort,:SysID,:DevID)"));
        for (const DeviceRecord &r : records) {
            if (!ok)
                break;
            const QString devId = QString::number(r.DevID);
            find.bindValue(0, devId);
            ok = find.exec();
            const bool found = ok && find.next();
            // Frees the look-up's result before the insert and before the statement runs for the
            // next device.
            find.finish();
            if (found)
                continue; // the same device twice
            // Bound by position although the placeholders have names, so the twelve values must
            // stay in the order of the statement: IsSet first, DevID last. A column added to one
            // must be added to the other at the same place.
            const QVariantList values{true,       r.DevName,    r.DevNO,      r.MacAddr,
                                      r.IPAddr,   r.Port,       r.SubnetMask, r.Gateway,
                                      r.ServerIP, r.ServerPort, r.SysID,      devId};
            for (int k = 0; k < values.size(); ++k)
                insert.bindValue(k, values[k]);
            ok = insert.exec();
        }
        // The commit belongs inside the timing, since that is when the database makes the rows
        // durable.
        ok = ok && (postgres ? db.commit() : control.exec(QStringLiteral("COMMIT")));
        if (ok)
            run.OneTransactionMs = Ms(Clock::now() - start);
        QSqlQuery count(db);
        if (count.exec(QStringLiteral("select count(*) from AutoSetNet")) && count.next())
            run.RefRows = count.value(0).toInt();
    }
    // Must come after the block above: Qt warns that a connection is still in use while a handle
    // or query on it exists.
    QSqlDatabase::removeDatabase(name);
    return run;
}

struct CliRun
{
    double Ms = -1;
    int Rows = -1;
    int Code = -1;
};

// netset-cli search as a technician runs it, inside the tool namespace, in a program folder of
// its own with a fresh copy of the shipped database; enrolment on or off in its NetSet.ini.
CliRun RunCliSearch(const NetnsFixture &net, bool enrol, int waitMs)
{
    CliRun run;
    QTemporaryDir home;
    // Made first, because QFile::copy does not create missing folders.
    QDir(home.path()).mkpath(QStringLiteral("DATA"));
    if (!home.isValid() || !QFile::copy(QStringLiteral(NETSET_BUILD_DIR "/DATA/data_NetSet.db"),
                                        home.filePath(QStringLiteral("DATA/data_NetSet.db"))))
        return run;
    QFile ini(home.filePath(QStringLiteral("NetSet.ini")));
    if (!ini.open(QIODevice::WriteOnly) ||
        ini.write(enrol ? "[APPSet]\r\nAutoBiud=1\r\n" : "[APPSet]\r\nAutoBiud=0\r\n") < 0)
        return run;
    // Closing writes the buffered text to disk before the child process reads it.
    ini.close();
    QProcess cli;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Points the program at the temporary folder, so the run uses this database and this ini file
    // and leaves an installed copy alone.
    env.insert(QStringLiteral("NETSET_HOME"), home.path());
    cli.setProcessEnvironment(env);
    NetnsFixture::Prepare(
        cli, net.ToolNs(), QStringLiteral(NETSET_BUILD_DIR "/netset-cli"),
        {QStringLiteral("search"), QStringLiteral("--wait"), QString::number(waitMs)});
    const auto start = Clock::now();
    cli.start();
    // Allows a minute beyond the search's own wait. After a kill the process is waited for
    // briefly, so it is gone before its folder is removed; the run then keeps its -1 values.
    if (!cli.waitForFinished(waitMs + 60000)) {
        cli.kill();
        cli.waitForFinished(2000);
        return run;
    }
    // Covers the start of the process, the search with its wait, and the exit. The wait is in both
    // the on and the off figure, so their ratio is nearer to 1 than the enrolment cost alone would
    // make it.
    run.Ms = Ms(Clock::now() - start);
    run.Code = cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -1;
    // Each line of standard output counts as one listed device.
    run.Rows = int(cli.readAllStandardOutput().count('\n'));
    return run;
}

// Takes a copy because it sorts. {3, 1, 2} gives 2, {4, 1, 3, 2} gives 2.5, and an empty list
// gives -1.
double Median(std::vector<double> v)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Turns one field of each run into doubles for Median and the worst-count helper. The row and
// datagram counts here are far below the limit up to which a double holds whole numbers exactly.
template <class T, class F> std::vector<double> Pick(const std::vector<T> &runs, F f)
{
    std::vector<double> out;
    for (const T &r : runs)
        out.push_back(double(f(r)));
    return out;
}

// The fixed widths keep the columns aligned under the heading, which is printed through the same
// function.
void Row(const char *figure, const QString &measured, const QString &goal, const QString &ratio)
{
    std::printf("%-44s %14s %10s %8s\n", figure, qPrintable(measured), qPrintable(goal),
                qPrintable(ratio));
}

QString Num(double v, int decimals = 1)
{
    return QString::number(v, 'f', decimals);
}

QString ReadSysctl(const char *path)
{
    QFile f(QString::fromLatin1(path));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll().trimmed())
                                       : QStringLiteral("?");
}

// The large list: more devices than one /18 holds. The device namespace gets the rest of the
// test network up to 10.77.250.x as local addresses, for a simulator on a port of its own.
constexpr quint16 kLargeSimPort = 65532;
constexpr const char *kLargeListBase = "10.77.16.1";
constexpr int kLargeListMax = 60000;

bool AddLargeListAddresses(const NetnsFixture &net, QString *error)
{
    // The local routes make the kernel accept whole ranges as its own without adding each address
    // to a card. The last range must reach the end of the large list, so raising kLargeListMax may
    // need another one here.
    for (const char *range : {"10.77.16.0/20", "10.77.32.0/19", "10.77.128.0/18", "10.77.192.0/19",
                              "10.77.224.0/20", "10.77.240.0/21", "10.77.248.0/22"}) {
        // Starts at -1, so a command that could not be run at all counts as failed.
        int code = -1;
        QByteArray stderrText;
        NetnsFixture::Run(net.DevNs(), QStringLiteral("ip"),
                          {"route", "add", "local", QString::fromLatin1(range), "dev", "lo"}, &code,
                          10000, &stderrText);
        if (code != 0) {
            *error = QStringLiteral("ip route add local %1: %2")
                         .arg(QString::fromLatin1(range), QString::fromLocal8Bit(stderrText));
            return false;
        }
    }
    return true;
}

struct LargeListRuns
{
    std::vector<DrainRun> Drained;
    std::vector<ToolRun> Enrolled; // as shipped
    std::vector<ToolRun> Plain;    // enrolment off: the list's own cost
};

bool RunLargeList(const ToolNamespace &ns, int devices, int repeat, LargeListRuns *runs)
{
    // One millisecond per device on top of ten seconds: 70 seconds for 60,000 devices.
    const int timeoutMs = 10000 + devices;
    for (int k = 0; k < repeat && !gStop; ++k) {
        // The three kinds of run follow one another in each round and add one entry to each list,
        // so equal indexes belong to the same round. PrintLargeList relies on that when it pairs
        // them.
        runs->Drained.push_back(RunDrain(ns, devices, kLargeSimPort, timeoutMs));
        ToolOptions plain;
        plain.Enrol = false;
        runs->Enrolled.push_back(RunTool(ns, devices, kLargeSimPort, timeoutMs, {}));
        runs->Plain.push_back(RunTool(ns, devices, kLargeSimPort, timeoutMs, plain));
        if (!runs->Drained.back().Ok || !runs->Enrolled.back().Ok || !runs->Plain.back().Ok)
            return false;
        std::fprintf(stderr,
                     "large run %d: drain %.1f ms; enrolment on: %.1f ms, %d rows, stall %.1f ms, "
                     "lost %lld in the kernel, %lld in the queue; enrolment off: %.1f ms, %d "
                     "rows, stall %.1f ms, lost %lld in the kernel, %lld in the queue\n",
                     k + 1, runs->Drained.back().TotalMs, runs->Enrolled.back().TotalMs,
                     runs->Enrolled.back().Rows, runs->Enrolled.back().MaxStallMs,
                     runs->Enrolled.back().Lost, runs->Enrolled.back().QueueDropped,
                     runs->Plain.back().TotalMs, runs->Plain.back().Rows,
                     runs->Plain.back().MaxStallMs, runs->Plain.back().Lost,
                     runs->Plain.back().QueueDropped);
    }
    // An interrupt counts as failure, so main ends without printing figures from a part of the
    // runs.
    return !gStop;
}

void PrintLargeList(int devices, const LargeListRuns &runs)
{
    std::printf("\nlarge list: %d devices, %d run(s), each against its own plain drain\n", devices,
                int(runs.Drained.size()));
    Row("figure", "measured", "goal", "ratio");
    const auto section = [&](const char *label, const std::vector<ToolRun> &listed) {
        // The worst run decides: the fewest rows and the highest loss, not an average that could
        // hide one bad run.
        int rows = devices;
        qint64 lost = 0;
        for (const ToolRun &r : listed) {
            rows = std::min(rows, r.Rows);
            lost = std::max(lost, r.Lost);
        }
        // Each tool run is set against the drain of its own round: 800 ms drained and 1,000 ms
        // listed give 0.8. Incomplete runs have a time of -1 and are left out.
        std::vector<double> pairs;
        for (size_t k = 0; k < listed.size(); ++k)
            if (listed[k].TotalMs > 0 && runs.Drained[k].TotalMs > 0)
                pairs.push_back(runs.Drained[k].TotalMs / listed[k].TotalMs);
        const double ratio = pairs.empty() ? 0 : Median(pairs);
        const double stall = Median(Pick(listed, [](const ToolRun &r) { return r.MaxStallMs; }));
        const double arrival =
            Median(Pick(listed, [](const ToolRun &r) { return r.ArrivalToListedMs; }));
        const QString prefix = QString::fromLatin1(label);
        Row(qPrintable(prefix + QStringLiteral(" rows listed")), QString::number(rows),
            QString::number(devices), Num(double(rows) / devices, 3));
        Row(qPrintable(prefix + QStringLiteral(" datagrams lost")), QString::number(lost), "0",
            "-");
        // The last column is the measured value divided by the goal. For a ">=" goal 1 or more
        // meets it (0.8 against 0.5 gives 1.6); for a "<=" goal it is 1 or less.
        Row(qPrintable(prefix + QStringLiteral(" tool / plain drain")), Num(ratio, 3), ">= 0.5",
            Num(ratio / 0.5, 3));
        Row(qPrintable(prefix + QStringLiteral(" largest stall, ms")), Num(stall), "<= 50",
            Num(stall / 50, 3));
        Row(qPrintable(prefix + QStringLiteral(" last datagram -> row, ms")), Num(arrival), "-",
            "-");
    };
    section("11 enrolment on:", runs.Enrolled);
    section("12 enrolment off:", runs.Plain);
    const double drainMs = Median(Pick(runs.Drained, [](const DrainRun &r) { return r.TotalMs; }));
    Row("11 plain socket drain: datagrams per second",
        Num(drainMs > 0 ? devices * 1000.0 / drainMs : 0, 0), "-", "-");
}

// A tool with four cards, the devices spread over them (netns.sh up4): each card's simulator
// answers the one search that goes out on every card.
struct FourCardRuns
{
    std::vector<DrainRun> Drained; // a plain drain, the search sent from each card's address
    std::vector<ToolRun> Listed;
};

bool RunFourCards(int devices, int repeat, FourCardRuns *runs)
{
    NetnsFixture net;
    if (!net.Up(NetnsFixture::FourCards)) {
        std::fprintf(stderr, "discovery: four cards: %s\n", qPrintable(net.Error()));
        return false;
    }
    // Five seconds plus one millisecond per device. The simulators' limit below allows for a drain
    // and a tool run of this length in each repeat: 10,000 devices and one repeat give 30 + 32 =
    // 62 seconds.
    const int timeoutMs = 5000 + devices;
    const QString simTime = QString::number(30 + repeat * (2 * timeoutMs + 2000) / 1000);
    std::vector<std::unique_ptr<DevsimProcess>> sims;
    QStringList cards;
    for (int k = 0; k < 4; ++k) {
        // The remainder goes to the first cards, one each: 10 devices are split 3, 3, 2, 2, so the
        // sum is exactly the number the runs wait for.
        const int count = devices / 4 + (k < devices % 4 ? 1 : 0);
        cards << NetnsFixture::FourCardAddress(k);
        // Held by pointer, so a growing vector does not move a simulator that is already running.
        sims.push_back(std::make_unique<DevsimProcess>(NetnsFixture::In(net.DevNs(k))));
        // Device IDs of their own per card: every device is a row of its own.
        if (!sims.back()->Start({"--netns-mode", "--count", QString::number(count), "--ip-base",
                                 NetnsFixture::FourCardRange(k), "--id-base",
                                 QString::number(1001 + k * 100000), "--time-limit", simTime})) {
            std::fprintf(stderr, "discovery: four cards: the simulator did not start: %s\n",
                         qPrintable(sims.back()->ErrorText()));
            return false;
        }
    }
    ToolNamespace ns;
    QString error;
    if (!ns.Enter(net.ToolNs(), &error)) {
        std::fprintf(stderr, "discovery: %s\n", qPrintable(error));
        return false;
    }
    ToolOptions options;
    // The search's echoes come from any of the four addresses. With the default of one address,
    // echoes from the other cards would be taken for replies.
    options.Self = cards;
    for (int k = 0; k < repeat && !gStop; ++k) {
        runs->Drained.push_back(RunDrain(ns, devices, kListenPort, timeoutMs, cards));
        runs->Listed.push_back(RunTool(ns, devices, kListenPort, timeoutMs, options));
        if (!runs->Drained.back().Ok || !runs->Listed.back().Ok)
            return false;
        std::fprintf(stderr,
                     "four cards run %d: drain %.1f ms, tool %.1f ms (%d rows, stall %.1f ms, lost "
                     "%lld in the kernel, %lld in the queue)\n",
                     k + 1, runs->Drained.back().TotalMs, runs->Listed.back().TotalMs,
                     runs->Listed.back().Rows, runs->Listed.back().MaxStallMs,
                     runs->Listed.back().Lost, runs->Listed.back().QueueDropped);
    }
    // Reached only after complete or interrupted rounds; the early returns leave the simulators to
    // their destructors and their time limit.
    for (auto &sim : sims)
        sim->Stop();
    return !gStop;
}

} // namespace

int main(int argc, char *argv[])
{
    // The offscreen platform's notice about size hints would break up the table.
    static const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext &context, const QString &text) {
            // The handler must be a plain function pointer, so the lambda cannot capture anything;
            // previous is static for that reason. Other messages go on to the handler that was
            // installed before.
            if (!text.contains(QLatin1String("propagateSizeHints")))
                previous(type, context, text);
        });
    // Must be set before QApplication is made, which picks the platform plugin then. A platform
    // chosen in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Discovery benchmark: simulated devices answer one search inside a private pair of "
        "network namespaces (needs root).");
    parser.addHelpOption();
    parser.addOptions({
        {"devices", "Devices answering the search (10000); half as many while blocked.", "N"},
        {"repeat", "Runs; times are the median, counts the worst (1).", "K"},
        {"block-ms", "How long the window's thread is blocked in the second scenario (2000).",
         "MS"},
        {"quick", "Small counts that finish in a few seconds."},
        {"large",
         "Devices of the large-list scenario, run with enrolment on and off (60000; 0 "
         "leaves it out).",
         "N"},
        {"cards",
         "Devices spread over the four cards of the four-card case (as --devices; 0 "
         "leaves it out).",
         "N"},
        {"cli-wait",
         "--wait of the netset-cli searches with enrolment on and off (1000; 0 leaves them out).",
         "MS"},
        {"pg", "Also lists and enrols with a PostgreSQL database: a throwaway cluster of its own "
               "(scripts/pg-test-server; left out, saying why, when none can start)."},
    });
    parser.process(app);
    const bool quick = parser.isSet("quick");
    // The lower limit of 2 leaves at least one device for the blocked scenario, which gets half,
    // and avoids a division by zero in the table. The upper limit fits within the 16,384 addresses
    // of a /18. Text that is no number reads as 0 and becomes 2.
    const int devices = std::clamp(parser.isSet("devices") ? parser.value("devices").toInt()
                                                           : (quick ? 500 : 10000),
                                   2, 16000);
    const int repeat =
        std::clamp(parser.isSet("repeat") ? parser.value("repeat").toInt() : 1, 1, 15);
    const int blockMs = std::clamp(parser.isSet("block-ms") ? parser.value("block-ms").toInt()
                                                            : (quick ? 300 : 2000),
                                   0, 10000);
    const int blockedDevices = devices / 2;
    // Zero is allowed here, as it is for --cards and --cli-wait, and leaves the scenario out. The
    // code below tests for it before dividing by the count.
    const int largeDevices = std::clamp(parser.isSet("large") ? parser.value("large").toInt()
                                                              : (quick ? 500 : kLargeListMax),
                                        0, kLargeListMax);
    // Every wait is bounded: generous for the slowest machine, far below the simulators' limit.
    const int timeoutMs = 5000 + devices;
    const int cardDevices =
        std::clamp(parser.isSet("cards") ? parser.value("cards").toInt() : devices, 0,
                   4 * NetnsFixture::kFourCardRangeSize);
    const int cliWait = std::clamp(parser.isSet("cli-wait") ? parser.value("cli-wait").toInt()
                                                            : (quick ? 300 : 1000),
                                   0, 10000);
    // Replays the first search's replies in slices of about what the listener hands over in
    // one slice during such a burst (fewer than that, so more transactions, is the harder case).
    constexpr int kEnrolSlice = 100;
    // Adds up the longest case of the runs. With the defaults the first part is 60 + (75,000 +
    // 2,000 + 22,000) / 1,000 = 159 seconds and the large list adds 210. A scenario added to the
    // loops below needs its share here, or the simulators may stop before it ends.
    const int simLimitSec = 60 + repeat * (5 * timeoutMs + blockMs + 2 * (cliWait + 10000)) / 1000 +
                            (largeDevices > 0 ? repeat * (3 * (10000 + largeDevices)) / 1000 : 0);

    struct sigaction sa
    {
    };
    // The structure is zeroed, so SA_RESTART is not set and a signal interrupts waits such as poll
    // rather than having the kernel resume them.
    sa.sa_handler = OnSignal;
    for (int s : {SIGINT, SIGTERM, SIGHUP})
        sigaction(s, &sa, nullptr);

    // Ends with 0, since being unable to run here is no failed measurement. The same holds for a
    // fixture that reports itself unavailable; another fixture error ends with 1.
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
        std::fprintf(stderr, "discovery: %s\n", qPrintable(net.Error()));
        return 1;
    }
    const QString simTime = QString::number(simLimitSec);
    // Two simulators in the device namespace use the same address range. Only their ports differ,
    // so a search reaches the one whose port it is sent to.
    DevsimProcess burst(net.InDev()), blocked(net.InDev());
    if (!burst.Start({"--netns-mode", "--count", QString::number(devices), "--ip-base",
                      NetnsFixture::kLargeRange, "--time-limit", simTime}) ||
        !blocked.Start({"--netns-mode", "--count", QString::number(blockedDevices), "--ip-base",
                        NetnsFixture::kLargeRange, "--listen",
                        QStringLiteral("0.0.0.0:%1").arg(kBlockedSimPort), "--time-limit",
                        simTime})) {
        std::fprintf(stderr, "discovery: the simulator did not start: %s%s\n",
                     qPrintable(burst.ErrorText()), qPrintable(blocked.ErrorText()));
        return 1;
    }
    // Declared outside the condition so that the process lives until the end of main, long after
    // the block that starts it.
    DevsimProcess large(net.InDev());
    if (largeDevices > 0) {
        QString error;
        const int largeLimitSec = 30 + repeat * (3 * (10000 + largeDevices) + 2000) / 1000;
        if (!AddLargeListAddresses(net, &error) ||
            !large.Start({"--netns-mode", "--count", QString::number(largeDevices), "--ip-base",
                          kLargeListBase, "--listen",
                          QStringLiteral("0.0.0.0:%1").arg(kLargeSimPort), "--time-limit",
                          QString::number(largeLimitSec)})) {
            std::fprintf(stderr, "discovery: the large-list simulator did not start: %s%s\n",
                         qPrintable(error), qPrintable(large.ErrorText()));
            return 1;
        }
    }

    // Its destructor stops the cluster on each later return. A failed start is only reported:
    // Started stays false and the PostgreSQL runs are skipped.
    PgServer pg;
    if (parser.isSet("pg")) {
        QString error;
        if (!pg.Start(&error))
            std::fprintf(stderr, "discovery: PostgreSQL left out: %s\n", qPrintable(error));
    }
    std::vector<ToolRun> pgListed;

    LargeListRuns largeRuns;
    std::vector<ToolRun> listed, held;
    std::vector<DrainRun> drained;
    std::vector<ReceivedDatagram> captured;
    {
        // This block limits the life of ns. The enrolment replay, the netset-cli runs and the
        // four-card case come after its end.
        ToolNamespace ns;
        QString error;
        if (!ns.Enter(net.ToolNs(), &error)) {
            std::fprintf(stderr, "discovery: %s\n", qPrintable(error));
            return 1;
        }
        for (int k = 0; k < repeat && !gStop; ++k) {
            // Each round measures the plain drain first and then the tool, adding one entry to
            // each list, so entry k of one belongs with entry k of the other.
            drained.push_back(RunDrain(ns, devices, kListenPort, timeoutMs));
            ToolOptions shipped, blocking;
            shipped.SecondSearch = true;
            // Only the first round is kept, so the replay below enrols the replies of one search
            // and not the same devices several times.
            shipped.Capture = k == 0 ? &captured : nullptr;
            blocking.BlockMs = blockMs;
            listed.push_back(RunTool(ns, devices, kListenPort, timeoutMs, shipped));
            held.push_back(RunTool(ns, blockedDevices, kBlockedSimPort, timeoutMs, blocking));
            // Made in the same round as the SQLite runs, so it can be compared with the same
            // drain.
            if (pg.Started()) {
                ToolOptions onPostgres;
                onPostgres.SecondSearch = true;
                onPostgres.Postgres = &pg.Settings();
                pgListed.push_back(RunTool(ns, devices, kListenPort, timeoutMs, onPostgres));
                if (!pgListed.back().Ok)
                    return 1;
            }
            if (!drained.back().Ok || !listed.back().Ok || !held.back().Ok)
                return 1;
            std::fprintf(stderr,
                         "run %d: drain %.1f ms, tool %.1f ms (%d rows, stall %.1f ms, last "
                         "datagram->row %.1f ms), blocked: %d rows, %.1f ms after unblock\n",
                         k + 1, drained.back().TotalMs, listed.back().TotalMs, listed.back().Rows,
                         listed.back().MaxStallMs, listed.back().ArrivalToListedMs,
                         held.back().Rows, held.back().AfterUnblockMs);
        }
        if (largeDevices > 0 && !gStop && !RunLargeList(ns, largeDevices, repeat, &largeRuns))
            return 1;
    }
    EnrolRun enrolment, pgEnrolment;
    // With no captured replies there is nothing to replay, and the default -1 values remain.
    if (!captured.empty() && !gStop)
        enrolment = RunEnrolment(captured, kEnrolSlice);
    if (!captured.empty() && !gStop && pg.Started())
        pgEnrolment = RunEnrolment(captured, kEnrolSlice, &pg.Settings());
    std::vector<CliRun> cliOn, cliOff;
    // At least two runs of each kind, even with one repeat. A --wait of 0 skips the loop and
    // leaves both lists empty, which the table tests for.
    for (int k = 0; cliWait > 0 && k < std::max(repeat, 2) && !gStop; ++k) {
        // Alternately, so a drifting machine weighs on both alike.
        cliOff.push_back(RunCliSearch(net, false, cliWait));
        cliOn.push_back(RunCliSearch(net, true, cliWait));
        std::fprintf(
            stderr, "netset-cli run %d: enrolment off %.1f ms (%d rows), on %.1f ms (%d rows)\n",
            k + 1, cliOff.back().Ms, cliOff.back().Rows, cliOn.back().Ms, cliOn.back().Rows);
    }
    FourCardRuns four;
    if (cardDevices > 0 && !gStop && !RunFourCards(cardDevices, repeat, &four))
        return 1;
    // Past this point at least one full round exists, since repeat is 1 or more and failed runs
    // have returned. The helpers below depend on it.
    if (gStop) {
        std::fprintf(stderr, "discovery: interrupted\n");
        return 1;
    }

    const double toolMs = Median(Pick(listed, [](const ToolRun &r) { return r.TotalMs; }));
    const double drainMs = Median(Pick(drained, [](const DrainRun &r) { return r.TotalMs; }));
    // 10,000 devices in 500 ms are 20,000 per second. The test avoids a meaningless rate when the
    // median is -1 because the listing did not complete.
    const double toolRate = toolMs > 0 ? devices * 1000.0 / toolMs : 0;
    const double drainRate = drainMs > 0 ? devices * 1000.0 / drainMs : 0;
    // Returns the smallest value for row counts, where fewer is worse, and the largest for losses.
    // It reads through the iterator without a test, so the list must not be empty.
    const auto worstInt = [](auto v, bool least) {
        return least ? *std::min_element(v.begin(), v.end())
                     : *std::max_element(v.begin(), v.end());
    };
    const int rows = int(worstInt(Pick(listed, [](const ToolRun &r) { return r.Rows; }), true));
    const qint64 lost =
        qint64(worstInt(Pick(listed, [](const ToolRun &r) { return r.Lost; }), false));
    const int heldRows = int(worstInt(Pick(held, [](const ToolRun &r) { return r.Rows; }), true));
    const qint64 heldLost =
        qint64(worstInt(Pick(held, [](const ToolRun &r) { return r.Lost; }), false));
    // One blocked run out of order is enough for "no".
    const bool inOrder =
        std::all_of(held.begin(), held.end(), [](const ToolRun &r) { return r.InOrder; });
    const int drainRows =
        int(worstInt(Pick(drained, [](const DrainRun &r) { return r.Received; }), true));
    const double arrival =
        Median(Pick(listed, [](const ToolRun &r) { return r.ArrivalToListedMs; }));
    const double stall = Median(Pick(listed, [](const ToolRun &r) { return r.MaxStallMs; }));
    const double unblock = Median(Pick(held, [](const ToolRun &r) { return r.AfterUnblockMs; }));
    const double queued = Median(Pick(held, [](const ToolRun &r) { return r.QueuedAtUnblock; }));
    const double rss = Median(Pick(listed, [](const ToolRun &r) { return r.RssGrowth; }));
    const double retained = Median(Pick(listed, [](const ToolRun &r) { return r.RssRetained; }));

    std::printf("discovery: %d devices (%d while blocked %d ms), %d run(s): times median, counts "
                "worst; %d cores, net.core.rmem_max %s\n",
                devices, blockedDevices, blockMs, repeat, int(std::thread::hardware_concurrency()),
                qPrintable(ReadSysctl("/proc/sys/net/core/rmem_max")));
    Row("figure", "measured", "goal", "ratio");
    Row("1 rows listed", QString::number(rows), QString::number(devices),
        Num(double(rows) / devices, 3));
    Row("1 datagrams lost (Udp RcvbufErrors)", QString::number(lost), "0", "-");
    // Median time against the goal of 1,000 ms, so 250 ms shows 0.250. Time the network and the
    // simulator need before the last datagram is not part of it.
    Row("1 last datagram read -> last row listed, ms", Num(arrival), "< 1000",
        Num(arrival / 1000, 3));
    Row("1 search sent -> last row listed, ms", Num(toolMs), "-", "-");
    Row("2 rows listed after the block", QString::number(heldRows), QString::number(blockedDevices),
        Num(double(heldRows) / blockedDevices, 3));
    Row("2 datagrams lost (Udp RcvbufErrors)", QString::number(heldLost), "0", "-");
    Row("2 queued when the block ended", Num(queued, 0), "-", "-");
    Row("2 listed in device order", inOrder ? "yes" : "no", "yes", "-");
    Row("2 block ended -> last row listed, ms", Num(unblock), "-", "-");
    Row("3 largest event-loop stall while listing, ms", Num(stall), "<= 50", Num(stall / 50, 3));
    Row("4 tool: rows listed per second", Num(toolRate, 0), "-", "-");
    Row("4 plain socket drain: datagrams per second", Num(drainRate, 0), "-", "-");
    // Run by run, so a machine whose speed drifts between runs still compares like with like.
    std::vector<double> pairs;
    // 400 ms for the drain and 500 ms for the tool in the same round give 0.8. Dividing times this
    // way equals dividing the rates, as both handled the same number of devices.
    for (size_t k = 0; k < listed.size(); ++k)
        if (listed[k].TotalMs > 0 && drained[k].TotalMs > 0)
            pairs.push_back(drained[k].TotalMs / listed[k].TotalMs);
    const double ratio = pairs.empty() ? 0 : Median(pairs);
    Row("4 tool / plain drain (run by run)", Num(ratio, 3), ">= 0.5", Num(ratio / 0.5, 3));
    Row("4 plain drain datagrams received", QString::number(drainRows), QString::number(devices),
        Num(double(drainRows) / devices, 3));
    Row(qPrintable(QStringLiteral("5 memory growth for %1 rows, KiB").arg(devices)),
        Num(rss / 1024, 0), "-", "-");
    // The growth of the whole process divided by the devices, so it also holds buffers and the
    // enrolment's memory, not the list's rows alone.
    Row("5 memory per row, bytes", Num(rss / devices, 0), "-", "-");
    Row("5 retained once freed memory is returned, KiB", Num(retained / 1024, 0), "-", "-");
    // The lowest count of the runs. A run whose rows could not be read back shows as -1.
    const int enrolled =
        int(worstInt(Pick(listed, [](const ToolRun &r) { return r.Enrolled; }), true));
    const double written = Median(Pick(listed, [](const ToolRun &r) { return r.WrittenAfterMs; }));
    Row("6 rows in AutoSetNet after the search", QString::number(enrolled),
        QString::number(devices), Num(double(enrolled) / devices, 3));
    Row("6 last row listed -> enrolment written, ms", Num(written), "-", "-");

    const double second = Median(Pick(listed, [](const ToolRun &r) { return r.SecondMs; }));
    const double secondStall =
        Median(Pick(listed, [](const ToolRun &r) { return r.SecondStallMs; }));
    const int secondEnrolled =
        int(worstInt(Pick(listed, [](const ToolRun &r) { return r.SecondEnrolled; }), true));
    Row("7 second search: sent -> last row updated, ms", Num(second), "-", "-");
    // Compares the medians of the two searches. At most 1 means that updating existing rows takes
    // no longer than inserting them did.
    Row("7 second search / first search (time)", Num(toolMs > 0 ? second / toolMs : 0, 3), "<= 1",
        "-");
    Row("7 second search / plain drain (rate)", Num(second > 0 ? drainMs / second : 0, 3), ">= 0.5",
        Num(second > 0 ? drainMs / second / 0.5 : 0, 3));
    Row("7 second search: largest stall, ms", Num(secondStall), "<= 50", Num(secondStall / 50, 3));
    // Should equal the count after the first search: more rows would mean that a device already
    // enrolled was entered again.
    Row("7 rows in AutoSetNet after the second search", QString::number(secondEnrolled),
        QString::number(devices), Num(double(secondEnrolled) / devices, 3));

    // Stays 0 when either side did not finish, so a missing time of -1 does not turn into a ratio.
    const double enrolRatio = enrolment.OneTransactionMs > 0 && enrolment.ShippedMs > 0
                                  ? enrolment.ShippedMs / enrolment.OneTransactionMs
                                  : 0;
    Row(qPrintable(QStringLiteral("8 enrolment of %1 replies, slices of %2, ms")
                       .arg(captured.size())
                       .arg(kEnrolSlice)),
        Num(enrolment.ShippedMs), "-", "-");
    Row("8 the same statements in one transaction, ms", Num(enrolment.OneTransactionMs), "-", "-");
    // Twice the time of the single transaction is the limit: 300 ms against 200 ms gives 1.5,
    // shown as 0.750 of the goal.
    Row("8 enrolment / one transaction", Num(enrolRatio, 3), "<= 2", Num(enrolRatio / 2, 3));
    Row("8 rows in AutoSetNet: enrolled, reference",
        QStringLiteral("%1, %2").arg(enrolment.Rows).arg(enrolment.RefRows),
        QString::number(captured.size()), "-");

    if (!cliOn.empty()) {
        const double on = Median(Pick(cliOn, [](const CliRun &r) { return r.Ms; }));
        const double off = Median(Pick(cliOff, [](const CliRun &r) { return r.Ms; }));
        const int onRows = int(worstInt(Pick(cliOn, [](const CliRun &r) { return r.Rows; }), true));
        const int offRows =
            int(worstInt(Pick(cliOff, [](const CliRun &r) { return r.Rows; }), true));
        const QString wait = QString::number(cliWait);
        Row(qPrintable(QStringLiteral("9 netset-cli search --wait %1, enrolment on, ms").arg(wait)),
            Num(on), "-", "-");
        Row(qPrintable(
                QStringLiteral("9 netset-cli search --wait %1, enrolment off, ms").arg(wait)),
            Num(off), "-", "-");
        // With 1,250 ms on and 1,000 ms off the ratio is 1.25, exactly at the goal, and the last
        // column shows 1.
        Row("9 netset-cli search: on / off", Num(off > 0 ? on / off : 0, 3), "<= 1.25",
            Num(off > 0 ? on / off / 1.25 : 0, 3));
        Row("9 netset-cli rows listed: on, off", QStringLiteral("%1, %2").arg(onRows).arg(offRows),
            QString::number(devices), "-");
    }

    if (!four.Listed.empty()) {
        const int fourRows =
            int(worstInt(Pick(four.Listed, [](const ToolRun &r) { return r.Rows; }), true));
        const qint64 fourLost =
            qint64(worstInt(Pick(four.Listed, [](const ToolRun &r) { return r.Lost; }), false));
        const double fourMs = Median(Pick(four.Listed, [](const ToolRun &r) { return r.TotalMs; }));
        const double fourDrainMs =
            Median(Pick(four.Drained, [](const DrainRun &r) { return r.TotalMs; }));
        const double fourRate = fourMs > 0 ? cardDevices * 1000.0 / fourMs : 0;
        const double fourStall =
            Median(Pick(four.Listed, [](const ToolRun &r) { return r.MaxStallMs; }));
        std::vector<double> fourPairs;
        for (size_t k = 0; k < four.Listed.size(); ++k)
            if (four.Listed[k].TotalMs > 0 && four.Drained[k].TotalMs > 0)
                fourPairs.push_back(four.Drained[k].TotalMs / four.Listed[k].TotalMs);
        const double fourRatio = fourPairs.empty() ? 0 : Median(fourPairs);
        Row(qPrintable(QStringLiteral("10 four cards, %1 devices: rows listed").arg(cardDevices)),
            QString::number(fourRows), QString::number(cardDevices),
            Num(double(fourRows) / cardDevices, 3));
        Row("10 four cards: datagrams lost", QString::number(fourLost), "0", "-");
        Row("10 four cards: search sent -> last row listed, ms", Num(fourMs), "-", "-");
        Row("10 four cards: rows listed per second", Num(fourRate, 0), "-", "-");
        // Rates are compared rather than times, because --cards can differ from --devices.
        Row("10 four cards / one card (rows per second)",
            Num(toolRate > 0 ? fourRate / toolRate : 0, 3), "1 (same)", "-");
        Row("10 four cards: tool / plain drain on four cards", Num(fourRatio, 3), ">= 0.5",
            Num(fourRatio / 0.5, 3));
        Row("10 four cards: plain drain, ms", Num(fourDrainMs), "-", "-");
        Row("10 four cards: largest stall, ms", Num(fourStall), "<= 50", Num(fourStall / 50, 3));
    }
    if (largeDevices > 0)
        PrintLargeList(largeDevices, largeRuns);
    // Empty without --pg and also when the cluster did not start, so the section then does not
    // appear.
    if (!pgListed.empty()) {
        std::printf("\nPostgreSQL: %d devices, %zu run(s), the first and second search and the "
                    "enrolment as above\n",
                    devices, pgListed.size());
        Row("figure", "measured", "goal", "ratio");
        const int pgRows =
            int(worstInt(Pick(pgListed, [](const ToolRun &r) { return r.Rows; }), true));
        const qint64 pgLost =
            qint64(worstInt(Pick(pgListed, [](const ToolRun &r) { return r.Lost; }), false));
        const double pgMs = Median(Pick(pgListed, [](const ToolRun &r) { return r.TotalMs; }));
        const double pgArrival =
            Median(Pick(pgListed, [](const ToolRun &r) { return r.ArrivalToListedMs; }));
        const double pgStall =
            Median(Pick(pgListed, [](const ToolRun &r) { return r.MaxStallMs; }));
        std::vector<double> pgPairs;
        // The drains are those of the SQLite rounds; no separate one is made for PostgreSQL. The
        // second bound keeps the index inside both lists.
        for (size_t k = 0; k < pgListed.size() && k < drained.size(); ++k)
            if (pgListed[k].TotalMs > 0 && drained[k].TotalMs > 0)
                pgPairs.push_back(drained[k].TotalMs / pgListed[k].TotalMs);
        const double pgRatio = pgPairs.empty() ? 0 : Median(pgPairs);
        const int pgEnrolled =
            int(worstInt(Pick(pgListed, [](const ToolRun &r) { return r.Enrolled; }), true));
        const double pgSecond = Median(Pick(pgListed, [](const ToolRun &r) { return r.SecondMs; }));
        const int pgSecondEnrolled =
            int(worstInt(Pick(pgListed, [](const ToolRun &r) { return r.SecondEnrolled; }), true));
        // Here both sides ran on the same cluster, so its commit cost is in both times.
        const double pgEnrolRatio = pgEnrolment.OneTransactionMs > 0 && pgEnrolment.ShippedMs > 0
                                        ? pgEnrolment.ShippedMs / pgEnrolment.OneTransactionMs
                                        : 0;
        Row("13 PostgreSQL: rows listed", QString::number(pgRows), QString::number(devices),
            Num(double(pgRows) / devices, 3));
        Row("13 PostgreSQL: datagrams lost", QString::number(pgLost), "0", "-");
        Row("13 PostgreSQL: last datagram read -> last row listed, ms", Num(pgArrival), "< 1000",
            Num(pgArrival / 1000, 3));
        Row("13 PostgreSQL: largest stall, ms", Num(pgStall), "<= 50", Num(pgStall / 50, 3));
        Row("13 PostgreSQL: tool / plain drain (run by run)", Num(pgRatio, 3), ">= 0.5",
            Num(pgRatio / 0.5, 3));
        Row("13 PostgreSQL: rows in AutoSetNet after the search", QString::number(pgEnrolled),
            QString::number(devices), Num(double(pgEnrolled) / devices, 3));
        Row("13 PostgreSQL: second search / first search (time)",
            Num(pgMs > 0 ? pgSecond / pgMs : 0, 3), "<= 1", "-");
        Row("13 PostgreSQL: rows in AutoSetNet after the second search",
            QString::number(pgSecondEnrolled), QString::number(devices),
            Num(double(pgSecondEnrolled) / devices, 3));
        Row("13 PostgreSQL: enrolment (slices), ms", Num(pgEnrolment.ShippedMs), "-", "-");
        Row("13 PostgreSQL: the same statements in one transaction, ms",
            Num(pgEnrolment.OneTransactionMs), "-", "-");
        Row("13 PostgreSQL: enrolment / one transaction", Num(pgEnrolRatio, 3), "<= 2",
            Num(pgEnrolRatio / 2, 3));
        // Both numbers should equal the number of captured replies in the next column, provided
        // that each reply came from a different device.
        Row("13 PostgreSQL: rows in AutoSetNet: enrolled, reference",
            QStringLiteral("%1, %2").arg(pgEnrolment.Rows).arg(pgEnrolment.RefRows),
            QString::number(captured.size()), "-");
    }
    return 0;
}
