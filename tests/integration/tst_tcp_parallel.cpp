// A batch over TCP with several devices at once, against netset-devsim on loopback: real
// connections, each with its own time-outs.
#include "../net/DevsimProcess.h"
#include "FakeDeviceStore.h"
#include "FakePrompts.h"
#include "FakeSender.h"
#include "SampleDevice.h"
#include "workflow/NetsetSession.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlField>
#include <QTest>

namespace {

constexpr int kDevices = 20;

QString Ip(int i)
{
    return QStringLiteral("127.0.10.%1").arg(i);
}
QString Mac(int i)
{
    return QStringLiteral("02-00-00-00-0A-%1").arg(i, 2, 16, QChar('0')).toUpper();
}
// Every second device takes the connection and never answers.
bool Silent(int i)
{
    return i % 2 == 0;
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
    add("DevID", QString::number(1000 + i));
    add("MacAddr", QString());
    add("IPAddr", Ip(i)); // unchanged, so the simulator keeps its address for a rerun
    add("SubnetMask", "255.255.255.0");
    add("Gateway", "127.0.10.254");
    add("ServerIP", "127.0.10.253");
    add("Port", 15300 + i);
    add("ServerPort", 7000);
    return r;
}

struct Station
{
    QTemporaryDir Dir;
    DevsimProcess Sim;
    FakePrompts prompts;
    FakeSender sender;
    QtTcpClient tcp;
    NetsetSession session{prompts, sender, tcp};
    FakeDeviceStore store;

    bool Start()
    {
        QJsonArray devices;
        for (int i = 1; i <= kDevices; ++i) {
            QJsonObject d{{"name", QStringLiteral("D%1").arg(i)},
                          {"ip", Ip(i)},
                          {"mac", Mac(i)},
                          {"devId", 1000 + i},
                          {"port", 15300 + i}};
            if (Silent(i))
                d["tcp"] = "silent";
            devices.append(d);
        }
        QFile f(Dir.filePath("devices.json"));
        if (!f.open(QIODevice::WriteOnly))
            return false;
        f.write(QJsonDocument(QJsonObject{{"devices", devices}}).toJson());
        f.close();
        if (!Sim.Start({"--config", f.fileName(), "--tcp", "--listen", "127.0.0.1:0",
                        "--dump-state", Dir.filePath("state.json")}))
            return false;
        session.SetSetOption(1);
        session.SetStore(&store);
        session.SetCommType(1);
        for (int i = 1; i <= kDevices; ++i) {
            DeviceRecord d = SampleDevice({.DevID = quint32(1000 + i),
                                           .DevName = QStringLiteral("D%1").arg(i),
                                           .MacAddr = Mac(i),
                                           .IPAddr = Ip(i),
                                           .Port = 15300 + i});
            d.SysID = DeviceKey(d, session.BindType());
            session.Devices().UpsertDevice(d);
            store.Rows << Row(i);
        }
        return true;
    }
    QStringList States()
    {
        QStringList out;
        for (int r = 0; r < session.Devices().Count(); ++r)
            out << StateText(session.Devices().Row(r).Record.State);
        return out;
    }
    // configsApplied of each simulated device, read from the state it writes on exit.
    QList<int> Applied()
    {
        Sim.Stop();
        QFile f(Dir.filePath("state.json"));
        QList<int> out;
        if (!f.open(QIODevice::ReadOnly))
            return out;
        for (const QJsonValue &d : QJsonDocument::fromJson(f.readAll())["devices"].toArray())
            out << d["configsApplied"].toInt();
        return out;
    }
};

} // namespace

class TestTcpParallel : public QObject
{
    Q_OBJECT
private slots:
    // Eight at once: the ten silent devices cost two reply time-outs, not ten; every device ends
    // as it does one at a time.
    void silentDevicesOverlap()
    {
        Station s;
        QVERIFY(s.Start());
        s.session.SetTcpParallel(8);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(s.session.ConfigureBatch());
        const qint64 ms = clock.elapsed();
        QStringList expected;
        for (int i = 1; i <= kDevices; ++i)
            expected << (Silent(i) ? "通讯失败" : "成功");
        QCOMPARE(s.States(), expected);
        QVERIFY2(ms >= 2 * kTcpReplyTimeoutMs - 200 && ms < 2 * kTcpReplyTimeoutMs + 3000,
                 QByteArray::number(ms));
        QCOMPARE(s.store.History.size(), kDevices);
        QCOMPARE(s.Applied(), QList<int>(kDevices, 1));
    }

    // 取消 after the first finished devices: those under way end with their outcome, and the
    // devices not yet started are left as they were and sent nothing.
    void cancelLeavesUnstartedDevices()
    {
        Station s;
        QVERIFY(s.Start());
        s.session.SetTcpParallel(4);
        s.prompts.CancelAtStep = 3;
        s.session.ConfigureBatch();
        const QStringList states = s.States();
        const QList<int> applied = s.Applied();
        QCOMPARE(applied.size(), kDevices);
        const int started = int(states.size() - states.count("待配置"));
        QVERIFY2(started >= 4 && started < kDevices, qPrintable(states.join(',')));
        for (int i = 1; i <= kDevices; ++i) {
            const bool ran = i <= started;
            QCOMPARE(states.at(i - 1), QString(!ran ? "待配置" : Silent(i) ? "通讯失败" : "成功"));
            QCOMPARE(applied.at(i - 1), ran ? 1 : 0);
        }
        QCOMPARE(s.store.History.size(), started);
    }
};

QTEST_GUILESS_MAIN(TestTcpParallel)
#include "tst_tcp_parallel.moc"
