// The window's batch run against netset-devsim inside a private pair of network namespaces: the
// plan its preview shows is exactly what the devices receive, and 取消 sends nothing.
#include "../net/NetnsFixture.h"
#include "FakePrompts.h"
#include "database/QueuedDeviceStore.h"
#include "database/untDM.h"
#include "link/TcpLink.h"
#include "workflow/BatchConfig.h"
#include "workflow/UdpTransport.h"
#include "workflow/Unt_Netset.h"
#include "workflow/WriterMode.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// The window as the program makes it, with its data module and database thread, answering its
// prompts itself.
struct Station
{
    QTemporaryDir Dir;
    FakePrompts prompts;
    std::unique_ptr<UdpSender> sender;
    QtTcpClient tcp;
    SystemClock clock;
    std::unique_ptr<TDM> dm;
    std::unique_ptr<QueuedDeviceStore> store;
    std::unique_ptr<Tfrm_NetsetMain> w;

    Station()
    {
        // Set before the settings are read and the window is made, so that they find this folder
        // and not the user's own.
        qputenv("NETSET_HOME", Dir.path().toLocal8Bit());
        QDir(Dir.path()).mkpath("DATA");
        QFile::copy(NETSET_BUILD_DIR "/DATA/data_NetSet.db", Dir.filePath("DATA/data_NetSet.db"));
        sender = std::make_unique<UdpSender>(TransportSettings::Read());
        dm = std::make_unique<TDM>(ReadDatabaseSettings());
        store = std::make_unique<QueuedDeviceStore>(ReadDatabaseSettings());
        // The window gets references and bare pointers only; this struct keeps ownership of every
        // service.
        w = std::make_unique<Tfrm_NetsetMain>(NetsetServices{.Prompts = prompts,
                                                             .Sender = *sender,
                                                             .TcpClient = tcp,
                                                             .Clock = clock,
                                                             .DM = dm.get(),
                                                             .Store = store.get()});
        w->show();
    }
    ~Station()
    {
        // The window goes first because it still holds pointers to the store and the data module;
        // these follow in the reverse of the order they were made. The variable is cleared last,
        // so that nothing later in the process looks for the deleted folder.
        w.reset();
        store.reset();
        dm.reset();
        qunsetenv("NETSET_HOME");
    }
    template <typename T> T *Get(const char *name)
    {
        // Null when no child has both this name and this type.
        return w->findChild<T *>(QLatin1String(name));
    }
    const DeviceListModel &Devices() { return w->Session().Devices(); }
    bool Sql(const QString &statement) { return QSqlQuery(dm->Database()).exec(statement); }
    // 批量 → 设置.
    void RunBatch()
    {
        Get<QAbstractButton>("rgSetOptionsItem1")->click();
        Get<QPushButton>("btnSetDevice")->click();
    }
};

QString DevicesFile(const QTemporaryDir &dir)
{
    QJsonArray list;
    for (int h : {21, 22, 23})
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

// The devices that applied a configuration frame (netset-devsim --dump-state), with how many,
// and their final server ports.
QMap<QString, QString> Applied(const QString &path)
{
    QMap<QString, QString> out;
    QFile f(path);
    // An unreadable dump gives a made-up entry, not an empty map, since an empty map is just what
    // the cancelled run expects and would pass by mistake.
    if (!f.open(QIODevice::ReadOnly))
        return {{"no state", path}};
    for (const QJsonValue &d : QJsonDocument::fromJson(f.readAll())["devices"].toArray())
        if (const int n = d["configsApplied"].toInt(); n > 0)
            out.insert(d["mac"].toString(),
                       QStringLiteral("%1x %2").arg(n).arg(d["serverPort"].toInt()));
    return out;
}

} // namespace

class TestBatchPreviewNet : public QObject
{
    Q_OBJECT
private slots:
    // One window runs the batch twice over the same rows, first refused and then confirmed. The
    // simulator is stopped after each run because its dump is what shows which frames really
    // arrived.
    void cancelSendsNothingConfirmSendsThePlan()
    {
        NetnsFixture net;
        if (!net.Up()) {
            if (net.Unavailable())
                QSKIP(qPrintable(net.Error()));
            QFAIL(qPrintable(net.Error()));
        }
        QTemporaryDir dir;
        const QString state = dir.filePath("state.json");
        const QStringList args{"--netns-mode", "--config", DevicesFile(dir), "--dump-state", state};
        DevsimProcess sim(net.InDev());
        QVERIFY(sim.Start(args));
        ThreadInNamespace inTool;
        QString error;
        // Entered before the station is made: a socket belongs to the network namespace of the
        // thread that creates it.
        QVERIFY2(inTool.Enter(net.ToolNs(), &error), qPrintable(error));
        Station s;
        s.Get<QPushButton>("btnDevQry")->click();
        QVERIFY(QTest::qWaitFor([&] { return s.Devices().rowCount() == 3; }, 5000));
        // The found devices are stored by way of a queue. The update below would succeed without
        // matching a row if it ran before the queue was empty.
        QVERIFY(QTest::qWaitFor([&] { return s.store->Outstanding() == 0; }, 5000));
        // Two of the three rows now differ from their devices, so the plan must hold two writes
        // and leave 322 out.
        QVERIFY(s.Sql("update AutoSetNet set ServerPort = 7000 where DevID in ('321', '323')"));

        s.prompts.PlanOk = false;
        s.RunBatch();
        QCOMPARE(s.prompts.Plans.size(), 1);
        QCOMPARE(s.prompts.Plans.first().Writes().size(), 2);
        // A frame sent in spite of the refusal gets a second to arrive before the simulator stops.
        QTest::qWait(1000);
        QCOMPARE(sim.Stop(), 0);
        QCOMPARE(Applied(state), (QMap<QString, QString>{}));
        // A refused plan must leave the rows as they were, still waiting, so that the same batch
        // can be run again.
        for (int r = 0; r < 3; ++r)
            QCOMPARE(s.Devices().Row(r).Record.State, quint8(csPending));

        // The same arguments start the devices again from their file, with no frame applied yet,
        // and the new dump replaces the old one.
        QVERIFY(sim.Start(args));
        s.prompts.PlanOk = true;
        s.RunBatch();
        // Plans keeps the earlier plan too, so the new one is the last of two.
        QCOMPARE(s.prompts.Plans.size(), 2);
        QMap<QString, QString> planned;
        // Written in the form Applied gives, so the two maps can be compared whole: "1x 7000"
        // stands for one frame and a final server port of 7000.
        for (const BatchPlanItem *item : s.prompts.Plans.last().Writes())
            planned.insert(item->Device.MacAddr, "1x " + item->Values.ServerPort);
        QCOMPARE(planned, (QMap<QString, QString>{{"02-00-00-00-03-21", "1x 7000"},
                                                  {"02-00-00-00-03-23", "1x 7000"}}));
        QVERIFY(QTest::qWaitFor(
            [&] {
                // Answered: 成功, or what a check after the write makes of it.
                int done = 0;
                for (int r = 0; r < 3; ++r) {
                    const DeviceRecord &d = s.Devices().Row(r).Record;
                    done += planned.contains(d.MacAddr) && d.State != csPending &&
                                    d.State != csConfiguring
                                ? 1
                                : 0;
                }
                // Only the planned devices count, so 322, which gets no frame, cannot end the wait
                // early.
                return done == 2;
            },
            5000));
        QCOMPARE(sim.Stop(), 0);
        // Equal maps mean no device missed, none added, none sent its frame twice, and the planned
        // port in each.
        QCOMPARE(Applied(state), planned);
        QVERIFY(s.prompts.Messages.isEmpty());
    }
};

// The window needs a widget application, which this macro makes; the guiless one would not do.
QTEST_MAIN(TestBatchPreviewNet)
#include "tst_batch_preview_net.moc"
