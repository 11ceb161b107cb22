// Batch matching and configuration sending, each figure beside a reference measured in the same
// run:
//   RunBatch over N rows and N listed devices (N = 1k ... 16k)  vs  the last-to-first scan of the
//                                                                   list for every row
//   1,000 configuration frames through UdpSender on loopback     vs  a plain QUdpSocket loop
// netset_bench_batch_match [--quick]
// Loopback only: the frames go to 127.0.0.1, to a socket of this program.

#include "FakePrompts.h"
#include "FakeTcpClient.h"
#include "link/TcpLink.h"
#include "link/Unt_NetType.h"
#include "workflow/BatchConfig.h"
#include "workflow/BatchDeviceIndex.h"
#include "workflow/DeviceListModel.h"
#include "workflow/UdpTransport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QSqlField>
#include <QSqlRecord>
#include <QUdpSocket>

#include <cstdio>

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

QSqlRecord Row(int i)
{
    QSqlRecord r;
    auto add = [&r](const char *name, const QVariant &value) {
        QSqlField f(QString::fromLatin1(name), value.metaType());
        f.setValue(value);
        r.append(f);
    };
    add("IsSet", true);
    add("DevID", QString::number(100000 + i));
    add("MacAddr", QString());
    add("IPAddr", IPText(i));
    add("SubnetMask", QStringLiteral("255.0.0.0"));
    add("Gateway", QStringLiteral("10.255.255.254"));
    add("ServerIP", QStringLiteral("10.255.255.253"));
    add("Port", 502);
    add("ServerPort", 6000);
    return r;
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

void Matching(bool quick)
{
    std::printf("RunBatch, N rows over N listed devices at one address (goal: 16,000 in 100 ms)\n");
    std::printf("%8s %12s %8s %10s %8s %14s %8s %8s\n", "N", "RunBatch ms", "growth", "lookup ms",
                "growth", "old scan ms", "growth", "ratio");
    double lastNew = 0, lastOld = 0, lastLookup = 0;
    for (int n = 1000; n <= (quick ? 2000 : 16000); n *= 2) {
        DeviceListModel devices;
        devices.BeginBulk();
        for (int i = 0; i < n; ++i)
            devices.UpsertDevice(Device(i));
        devices.EndBulk();
        // Rows in list order: the old walk goes half the list on average.
        QList<QSqlRecord> rows;
        for (int i = 0; i < n; ++i)
            rows << Row(i);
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
        QElapsedTimer t;
        t.start();
        const BatchOutcome out = RunBatch(context, rows);
        const double newMs = double(t.nsecsElapsed()) / 1e6;
        // The lookup alone, as RunBatch does it: the index made once, one find per row.
        t.restart();
        int found = 0;
        {
            BatchDeviceIndex index(devices, 0);
            for (const QSqlRecord &record : rows) {
                BatchRowValues row;
                QString missing;
                ReadBatchRow(record, &row, &missing);
                found += index.Find(BatchRowKey(row, 0)) >= 0;
            }
        }
        const double lookupMs = double(t.nsecsElapsed()) / 1e6;
        t.restart();
        const int oldMatched = OldScan(devices, rows);
        const double oldMs = double(t.nsecsElapsed()) / 1e6;
        if (out.Matched != n || sent != n || oldMatched != n || found != n)
            std::printf("  (unexpected: %d matched, %d sent, old %d)\n", out.Matched, sent,
                        oldMatched);
        auto growth = [](double now, double before) {
            return before > 0 ? QString::number(now / before, 'f', 2) : QStringLiteral("-");
        };
        // The ratio: the old scan against the new lookup, each the lookup alone.
        std::printf("%8d %12.1f %8s %10.1f %8s %14.1f %8s %7.0fx\n", n, newMs,
                    qPrintable(growth(newMs, lastNew)), lookupMs,
                    qPrintable(growth(lookupMs, lastLookup)), oldMs,
                    qPrintable(growth(oldMs, lastOld)), oldMs / lookupMs);
        lastLookup = lookupMs;
        lastNew = newMs;
        lastOld = oldMs;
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
    const bool quick = app.arguments().contains(QStringLiteral("--quick"));
    Matching(quick);
    Sending();
    return 0;
}
