// A batch over TCP with several devices at once, against connections scripted per address.

#include "FakeDeviceStore.h"
#include "FakePrompts.h"
#include "FakeSender.h"
#include "FakeTcpConnections.h"
#include "SampleDevice.h"
#include "workflow/AppSettings.h"
#include "workflow/NetsetSession.h"

#include <QFile>
#include <QSqlField>
#include <QTemporaryDir>
#include <QTest>

namespace {

QSqlRecord Row(const QString &devId, const QString &ip)
{
    QSqlRecord r;
    auto add = [&r](const char *name, const QVariant &value) {
        QSqlField f(QString::fromLatin1(name), value.metaType());
        f.setValue(value);
        r.append(f);
    };
    add("IsSet", true);
    add("DevID", devId);
    add("MacAddr", QString());
    add("IPAddr", ip);
    add("SubnetMask", "255.255.255.0");
    add("Gateway", "192.168.1.1");
    add("ServerIP", "192.168.1.10");
    add("Port", 502);
    add("ServerPort", 8080);
    return r;
}

QString Ip(int i)
{
    return QStringLiteral("10.0.0.%1").arg(i);
}

// Devices 1..n listed at 10.0.0.i, a row for each giving it 10.0.1.i, in that order.
struct Fixture
{
    FakeTcpConnections net;
    std::unique_ptr<ITcpClient> single = net.Factory()();
    FakePrompts prompts;
    FakeSender sender;
    NetsetSession session{prompts, sender, *single};
    FakeDeviceStore store;

    Fixture(int parallel, int n)
    {
        session.SetSetOption(1);
        session.SetStore(&store);
        session.SetCommType(1);
        session.SetTcpParallel(parallel);
        session.SetTcpClientFactory(net.Factory());
        for (int i = 1; i <= n; ++i) {
            DeviceRecord d = SampleDevice(
                {.DevID = quint32(i),
                 .MacAddr = QStringLiteral("00-00-00-00-00-%1").arg(i, 2, 10, QChar('0')),
                 .IPAddr = Ip(i)});
            d.SysID = DeviceKey(d, session.BindType());
            session.Devices().UpsertDevice(d);
            store.Rows << Row(QString::number(i), QStringLiteral("10.0.1.%1").arg(i));
        }
    }
    QStringList States()
    {
        QStringList out;
        for (int r = 0; r < session.Devices().Count(); ++r)
            out << StateText(session.Devices().Row(r).Record.State);
        return out;
    }
    QStringList HistoryIds()
    {
        QStringList out;
        for (const ConfigLogEntry &e : store.History)
            out << QString::number(e.DevID);
        return out;
    }
};

} // namespace

class TestParallelTcpBatch : public QObject
{
    Q_OBJECT
private slots:
    // [APPSet] TcpParallel: 1 to 16; anything else falls back to the nearest sound value.
    void setting_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("parallel");
        QTest::newRow("missing") << QByteArray() << 1;
        QTest::newRow("8") << QByteArray("TcpParallel=8") << 8;
        QTest::newRow("16") << QByteArray("TcpParallel=16") << 16;
        QTest::newRow("too many") << QByteArray("TcpParallel=40") << 16;
        QTest::newRow("0") << QByteArray("TcpParallel=0") << 1;
        QTest::newRow("not a number") << QByteArray("TcpParallel=many") << 1;
    }
    void setting()
    {
        QFETCH(QByteArray, line);
        QFETCH(int, parallel);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        qputenv("NETSET_HOME", dir.path().toLocal8Bit());
        QFile ini(dir.filePath("NetSet.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[APPSet]\r\n" + line + "\r\n");
        ini.close();
        QCOMPARE(AppSettings::Read().TcpParallel, parallel);
        qunsetenv("NETSET_HOME");
    }

    // Every outcome of one exchange ends the same whether the devices go one after the other or
    // several at once; the history keeps the run's order.
    void statesAsOneAtATime_data()
    {
        QTest::addColumn<int>("parallel");
        QTest::newRow("1") << 1;
        QTest::newRow("2") << 2;
        QTest::newRow("8") << 8;
        QTest::newRow("16") << 16;
    }
    void statesAsOneAtATime()
    {
        QFETCH(int, parallel);
        Fixture f(parallel, 7);
        f.net.Set(Ip(1), {.Reply = EncodeConfigReply("1", 0), .DelayMs = 100});
        f.net.Set(Ip(2), {.Reply = EncodeConfigReply("2", 1)});
        f.net.Set(Ip(3), {.Accept = false});
        f.net.Set(Ip(4), {.DelayMs = 200});                  // never answers
        f.net.Set(Ip(5), {.Reply = QByteArray(40, '\x09')}); // an answer, but no config reply
        f.net.Set(Ip(6), {.Reply = EncodeConfigReply("6", 0), .DelayMs = 50});
        // Device 7 already has its row's values.
        f.store.Rows.last() = Row("7", Ip(7));
        QVERIFY(f.session.ConfigureBatch());
        QCOMPARE(f.States(), (QStringList{"成功", "失败", "通讯失败", "通讯失败", "通讯失败",
                                          "成功", "参数相同,无需配置"}));
        QCOMPARE(f.HistoryIds(), (QStringList{"1", "2", "4", "5", "6"}));
        QCOMPARE(f.net.Written().size(), 5);
        QCOMPARE(f.net.Connects().size(), 6);
        QVERIFY(f.net.MostAtOnce() <= parallel);
        if (parallel > 1)
            QVERIFY(f.net.MostAtOnce() >= 2);
        QCOMPARE(f.net.Open(), parallel == 1 ? 1 : 0); // the session's own stays open
        QVERIFY(f.prompts.Messages.isEmpty());
        QVERIFY(f.prompts.ProgressEnded > 0);
        if (parallel > 1)
            QVERIFY2(f.prompts.Progress.last().startsWith("6/6 "),
                     qPrintable(f.prompts.Progress.last()));
    }

    // A connection that frees starts the next device at once: a slow device does not hold the
    // others back, and no more than the given number are ever open.
    void freedConnectionStartsTheNext()
    {
        Fixture f(2, 6);
        f.net.Set(Ip(1), {.Reply = EncodeConfigReply("1", 0), .DelayMs = 800});
        for (int i = 2; i <= 6; ++i)
            f.net.Set(Ip(i),
                      {.Reply = EncodeConfigReply(QByteArray::number(i), 0), .DelayMs = 100});
        QVERIFY(f.session.ConfigureBatch());
        QCOMPARE(f.States(), QStringList(6, "成功"));
        QCOMPARE(f.net.MostAtOnce(), 2);
        // Devices 1 and 2 start together, in either order; the rest one by one, in the run's.
        QCOMPARE(f.net.ConnectsDuring(Ip(1)).mid(f.net.ConnectsDuring(Ip(1)).indexOf(Ip(3))),
                 (QStringList{Ip(3), Ip(4), Ip(5), Ip(6)}));
        QCOMPARE(f.net.Connects().mid(2), (QStringList{Ip(3), Ip(4), Ip(5), Ip(6)}));
    }

    // 取消 starts no further device and waits for those under way: they end with their own
    // outcome, the rest are left as they were.
    void cancelWaitsForThoseUnderWay()
    {
        Fixture f(2, 8);
        for (int i = 1; i <= 8; ++i)
            f.net.Set(Ip(i),
                      {.Reply = EncodeConfigReply(QByteArray::number(i), 0), .DelayMs = 150});
        f.session.Devices().SetRowState(7, csFailed); // a state from before the run
        f.prompts.CancelAtStep = 2;                   // two devices finished
        int startedAtCancel = -1;
        f.prompts.OnCancel = [&] {
            if (startedAtCancel < 0)
                startedAtCancel = 8 - int(f.States().count("待配置")) - 1;
        };
        f.session.ConfigureBatch();
        QStringList connects = f.net.Connects();
        connects.sort(); // those started together connect in either order
        const int started = int(connects.size());
        QVERIFY2(started >= 2 && started <= 4, qPrintable(connects.join(',')));
        QCOMPARE(started, startedAtCancel); // none after the cancel
        QStringList expected;
        for (int i = 1; i <= 8; ++i)
            expected << (i <= started ? "成功" : i == 8 ? "失败" : "待配置");
        QCOMPARE(f.States(), expected);
        QCOMPARE(connects, (QStringList{Ip(1), Ip(2), Ip(3), Ip(4)}.mid(0, started)));
        QCOMPARE(f.store.History.size(), started);
        QCOMPARE(f.net.Open(), 0);
        QVERIFY(!f.session.ConfigureBusy());
    }
};

QTEST_GUILESS_MAIN(TestParallelTcpBatch)
#include "tst_paralleltcpbatch.moc"
