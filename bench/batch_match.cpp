// Batch matching and configuration sending, each figure beside a reference measured in the same
// run:
//   RunBatch over N rows and N listed devices (N = 1k ... 16k)  vs  the last-to-first scan of the
//                                                                   list for every row
//   (the rows read from a copy of the shipped database, as the run reads them)
//   1,000 configuration frames through UdpSender on loopback     vs  a plain QUdpSocket loop
// netset_bench_batch_match [--sizes N,N,...] [--runs R] [--no-old-scan] [--no-frames] [--quick]
// Loopback only: the frames go to 127.0.0.1, to a socket of this program.

#include "FakePrompts.h"
#include "FakeTcpClient.h"
#include "ShippedDatabase.h"
#include "database/untDM.h"
#include "link/TcpLink.h"
#include "link/Unt_NetType.h"
#include "workflow/BatchConfig.h"
#include "workflow/BatchDeviceIndex.h"
#include "workflow/DeviceListModel.h"
#include "workflow/UdpTransport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

QString IPText(int i)
{
    return QStringLiteral("10.%1.%2.%3").arg((i >> 16) & 255).arg((i >> 8) & 255).arg(i & 255);
}

DeviceRecord Device(int i)
{
    DeviceRecord d;
    d.DevID = quint32(100000 + i);
    d.DevName = QStringLiteral("DEV%1").arg(i);
    d.MacAddr = QStringLiteral("02-00-00-%1-%2-%3")
                    .arg((i >> 16) & 255, 2, 16, QChar(u'0'))
                    .arg((i >> 8) & 255, 2, 16, QChar(u'0'))
                    .arg(i & 255, 2, 16, QChar(u'0'))
                    .toUpper();
    d.IPAddr = QStringLiteral("192.168.0.7"); // the factory address, shared by all
    d.SubnetMask = QStringLiteral("255.255.255.0");
    d.Gateway = QStringLiteral("192.168.0.1");
    d.ServerIP = QStringLiteral("192.168.0.10");
    d.Port = 502;
    d.ServerPort = 8080;
    d.SysID = DeviceKey(d, 0);
    return d;
}

// N rows in a copy of the shipped database, read back both ways: as records, as the batch run
// read them before, and as the values the run now reads straight from the query; each read timed.
struct Table
{
    QList<QSqlRecord> Records;
    BatchRows Rows;
    double RecordsMs = 0;
    double RowsMs = 0;
};

// Best of runs, in ms.
double BestMs(int runs, const std::function<void()> &run)
{
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        run();
        best = std::min(best, double(t.nsecsElapsed()) / 1e6);
    }
    return best;
}

Table Rows(const QTemporaryDir &dir, int n, int runs)
{
    const QString path = FreshCopy(dir, QStringLiteral("batch-%1.db").arg(n));
    TDM dm(Sqlite(path));
    QSqlQuery q(dm.Database());
    q.exec(QStringLiteral("BEGIN IMMEDIATE"));
    q.prepare(QStringLiteral("insert into AutoSetNet(IsSet,DevName,DevID,IPAddr,SubnetMask,"
                             "Gateway,ServerIP,Port,ServerPort)Values(1,?,?,?,?,?,?,502,6000)"));
    for (int i = 0; i < n; ++i) {
        q.bindValue(0, QStringLiteral("DEV%1").arg(i));
        q.bindValue(1, QString::number(100000 + i));
        q.bindValue(2, IPText(i));
        q.bindValue(3, QStringLiteral("255.0.0.0"));
        q.bindValue(4, QStringLiteral("10.255.255.254"));
        q.bindValue(5, QStringLiteral("10.255.255.253"));
        if (!q.exec())
            qFatal("insert: %s", qPrintable(q.lastError().text()));
    }
    q.exec(QStringLiteral("COMMIT"));
    Table table;
    bool ok = true;
    table.RecordsMs = BestMs(runs, [&] { ok = dm.OpenAutoSetList(&table.Records) && ok; });
    table.RowsMs = BestMs(runs, [&] { ok = dm.OpenBatchRows(&table.Rows) && ok; });
    if (!ok || table.Records.size() != n || table.Rows.Rows.size() != n)
        qFatal("cannot read the batch rows back");
    return table;
}

// The matching as it was: the whole list walked last-to-first for every row.
int OldScan(const DeviceListModel &devices, const QList<QSqlRecord> &rows)
{
    int matched = 0;
    for (const QSqlRecord &record : rows) {
        BatchRowValues row;
        QString missing;
        ReadBatchRow(record, &row, &missing);
        const QString key = BatchRowKey(row, 0);
        int match = -1;
        for (int i = devices.Count() - 1; i >= 0 && match < 0; --i) {
            const DeviceRecord &d = devices.Row(i).Record;
            if (d.State != csSuccess && DeviceKey(d, 0) == key)
                match = i;
        }
        matched += match >= 0;
    }
    return matched;
}

void Matching(const QList<int> &sizes, int runs, bool oldScan)
{
    QTemporaryDir dir;
    std::printf("RunBatch, N rows over N listed devices at one address (goal: 16,000 in 100 ms), "
                "best of %d\n",
                runs);
    std::printf("  RunBatch: over the rows as read; from records: over the records the run read "
                "before;\n  read: the table read as records / as the run reads it\n");
    std::printf("%7s %9s %7s %9s %7s %8s %8s %8s %8s %9s %7s\n", "N", "RunBatch", "growth",
                "records", "growth", "lookup", "read rec", "read", "old scan", "read+run",
                "before");
    double lastNew = 0, lastRecords = 0, firstNew = 0, firstOld = 0, lastOld = 0;
    for (int n : sizes) {
        DeviceListModel devices;
        devices.BeginBulk();
        for (int i = 0; i < n; ++i)
            // As the listener lists a device: decoded from its report.
            devices.UpsertDevice(
                DecodeReport(EncodeReport(Device(i), Device(i).DevName.toLatin1()), 0));
        devices.EndBulk();
        // In address order, descending: the old walk goes half the list on average.
        const Table table = Rows(dir, n, runs);
        FakePrompts prompts;
        FakeTcpClient client;
        TcpLink tcp(client, [](const QString &) {});
        int sent = 0;
        const BatchContext context{
            .Devices = devices,
            .BindType = 0,
            .OverTcp = false,
            .Prompts = prompts,
            .Tcp = tcp,
            .SendUdp =
                [&](const QByteArray &, const DeviceRecord &) {
                    ++sent;
                    return true;
                },
            .HandleReply = [](const QByteArray &, const QString &) {},
        };
        // The devices only become 配置中: every run finds the same rows.
        BatchOutcome out, fromRecords;
        int sentFromRecords = 0;
        const double newMs = BestMs(runs, [&] {
            sent = 0;
            out = RunBatch(context, table.Rows);
        });
        const int sentNew = sent;
        const double recordsMs = BestMs(runs, [&] {
            sent = 0;
            fromRecords = RunBatch(context, table.Records);
            sentFromRecords = sent;
        });
        // The lookup alone, as RunBatch does it: the index made once, one find per row.
        int found = 0;
        const double lookupMs = BestMs(runs, [&] {
            found = 0;
            BatchDeviceIndex index(devices, 0);
            for (const BatchRowValues &row : table.Rows.Rows)
                found += index.Find(BatchRowKey(row, 0)) >= 0;
        });
        int oldMatched = n;
        const double oldMs =
            oldScan ? BestMs(1, [&] { oldMatched = OldScan(devices, table.Records); }) : 0;
        if (out.Matched != n || sentNew != n || fromRecords.Matched != n || sentFromRecords != n ||
            oldMatched != n || found != n)
            std::printf("  (unexpected: %d matched, %d sent, from records %d/%d, old %d)\n",
                        out.Matched, sentNew, fromRecords.Matched, sentFromRecords, oldMatched);
        auto growth = [](double now, double before) {
            return before > 0 ? QString::number(now / before, 'f', 2) : QStringLiteral("-");
        };
        // read+run: the table read and the run, as a batch does it now / did before.
        std::printf("%7d %9.1f %7s %9.1f %7s %8.1f %8.1f %8.1f %8.1f %9.1f %7.1f\n", n, newMs,
                    qPrintable(growth(newMs, lastNew)), recordsMs,
                    qPrintable(growth(recordsMs, lastRecords)), lookupMs, table.RecordsMs,
                    table.RowsMs, oldMs, table.RowsMs + newMs, table.RecordsMs + recordsMs);
        if (firstNew == 0) {
            firstNew = newMs;
            firstOld = oldMs;
        }
        lastNew = newMs;
        lastRecords = recordsMs;
        lastOld = oldMs;
    }
    if (sizes.size() > 1) {
        const double k = double(sizes.last()) / sizes.first();
        std::printf("growth %d -> %d rows (x%.0f): RunBatch x%.1f (linear: x%.0f)", sizes.first(),
                    sizes.last(), k, lastNew / firstNew, k);
        if (oldScan)
            std::printf(", old scan x%.0f (quadratic: x%.0f)", lastOld / firstOld, k * k);
        std::printf("\n");
    }
}

void Sending()
{
    constexpr int kFrames = 1000;
    QUdpSocket sink;
    if (!sink.bind(QHostAddress::LocalHost, 0)) {
        std::printf("no loopback socket: %s\n", qPrintable(sink.errorString()));
        return;
    }
    sink.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4 * 1024 * 1024);
    auto drain = [&] {
        while (sink.hasPendingDatagrams())
            sink.receiveDatagram();
    };
    const QByteArray frame = *BuildBatchCommand(Device(1), [] {
        BatchRowValues v;
        v.IPAddr = IPText(1);
        v.SubnetMask = QStringLiteral("255.0.0.0");
        v.Gateway = QStringLiteral("10.255.255.254");
        v.ServerIP = QStringLiteral("10.255.255.253");
        v.Port = QStringLiteral("502");
        v.ServerPort = QStringLiteral("6000");
        return v;
    }());

    TransportSettings settings;
    settings.BroadcastAddress = QStringLiteral("127.0.0.1");
    settings.DevicePort = sink.localPort();
    UdpSender sender(settings);
    QString error;
    sender.SendToDevices(frame, &error); // the kept socket is made here, not in the loop
    drain();
    QElapsedTimer t;
    t.start();
    int ok = 0;
    for (int i = 0; i < kFrames; ++i)
        ok += sender.SendToDevices(frame, &error);
    const double shippedMs = double(t.nsecsElapsed()) / 1e6;
    drain();

    QUdpSocket plain;
    plain.writeDatagram(frame, QHostAddress::LocalHost, sink.localPort());
    drain();
    t.restart();
    int plainOk = 0;
    for (int i = 0; i < kFrames; ++i)
        plainOk +=
            plain.writeDatagram(frame, QHostAddress::LocalHost, sink.localPort()) == frame.size();
    const double plainMs = double(t.nsecsElapsed()) / 1e6;
    drain();
    std::printf("\n%d configuration frames on loopback (goal: 20 ms)\n", kFrames);
    std::printf("  UdpSender           %8.2f ms (%d sent%s%s)\n", shippedMs, ok,
                error.isEmpty() ? "" : ", ", qPrintable(error));
    std::printf("  plain QUdpSocket    %8.2f ms (%d sent)   ratio %.2f\n", plainMs, plainOk,
                shippedMs / plainMs);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const bool quick = args.contains(QStringLiteral("--quick"));
    QList<int> sizes;
    for (int n = 1000; n <= (quick ? 2000 : 16000); n *= 2)
        sizes << n;
    if (const qsizetype at = args.indexOf(QStringLiteral("--sizes"));
        at >= 0 && at + 1 < args.size()) {
        sizes.clear();
        for (const QString &n : args[at + 1].split(u','))
            if (n.toInt() > 0)
                sizes << n.toInt();
    }
    int runs = quick ? 1 : 5;
    if (const qsizetype at = args.indexOf(QStringLiteral("--runs"));
        at >= 0 && at + 1 < args.size())
        runs = std::max(1, args[at + 1].toInt());
    Matching(sizes, runs, !args.contains(QStringLiteral("--no-old-scan")));
    if (!args.contains(QStringLiteral("--no-frames")))
        Sending();
    return 0;
}
