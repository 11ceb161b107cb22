// The check after a write, end to end: netset-cli against netset-devsim devices that take the
// values, answer but keep their old ones, or go silent after answering; over UDP broadcast and
// over TCP, inside a private pair of network namespaces.
#include "../net/NetnsFixture.h"
#include "CliTestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {

// NETSET_BUILD_DIR has to be defined as a quoted string, as the path is joined by literal
// concatenation at compile time.
const QString kCli = QStringLiteral(NETSET_BUILD_DIR "/netset-cli");
const QString kDevices = QStringLiteral(NETSET_FIXTURES "/integration/netns-verify.json");

// The defaults describe a run that never finished: Code -1 matches none of the exit codes the
// tests expect, so a hung or unstartable program fails the comparison.
struct Result
{
    int Code = -1;
    QByteArray Out;
    QString Err;
    qint64 Ms = 0;
};

// Runs the program once to its end and collects what it left. start() is called without arguments,
// so Prepare has to put program, arguments and namespace on p first. Runs given the same home
// share its folder, which is how batch() lets a search, a batch and a history query build on each
// other.
Result RunCli(const ProgramFolder &home, const QStringList &args, const QString &ns)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("NETSET_HOME", home.Dir.path());
    p.setProcessEnvironment(env);
    NetnsFixture::Prepare(p, ns, kCli, args);
    QElapsedTimer clock;
    clock.start();
    p.start();
    Result r;
    // Also false when the program could not be started. The second wait reaps the killed process,
    // so that p is not destroyed while it still runs.
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished(2000);
        return r;
    }
    // Counted from before start(), so the start of the process is included; the upper limits in
    // set() leave room for it.
    r.Ms = clock.elapsed();
    // exitCode() means nothing after a crash, hence -1.
    r.Code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.Out = p.readAllStandardOutput();
    r.Err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// One field of every entry, as text. Going through QVariant turns numbers into strings too, so a
// port given as 5031 compares equal to "5031". An entry without the key adds an empty string,
// which keeps the result as long as the list.
QStringList Column(const QJsonArray &list, const char *key)
{
    QStringList out;
    for (const QJsonValue &v : list)
        out << v.toObject().value(QLatin1String(key)).toVariant().toString();
    return out;
}

// The devices of the fixture by the behaviour their names say.
const QString kApplies = QStringLiteral("02-00-00-00-03-01");
const QString kKeeps = QStringLiteral("02-00-00-00-03-02");
const QString kSilent = QStringLiteral("02-00-00-00-03-03");

// Expected for a device that is silent and also for one that is looked for at an address it never
// took.
const QString kNoReport = QStringLiteral("验证失败：设备在时限内未报告");

} // namespace

class TestCliVerify : public QObject
{
    Q_OBJECT
private slots:
    // One device, configured over UDP or over TCP (then checked at its new address and port).
    void set_data()
    {
        // Each row below streams its values in the order of these columns, with the same types.
        QTest::addColumn<QString>("mac");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("error"); // on standard error
        QTest::addColumn<int>("minMs");     // the check's time-out has to pass first

        // Two fields change, so the failure text has to list both differences, not just the first.
        const QStringList newValues = {"--ip", "10.77.3.51", "--server-port", "9000"};
        QTest::newRow("udp: takes the values") << kApplies << newValues << 0 << "已验证"
                                               << "" << 0;
        // Its old values may still be on their way out: only the time-out ends the wait.
        QTest::newRow("udp: keeps its old values")
            << kKeeps << newValues << 1 << "验证失败"
            << "验证失败：IP 地址 写入 10.77.3.51，设备报告 10.77.3.2；服务器端口号 写入 9000，"
               "设备报告 8080"
            << 5000;
        QTest::newRow("udp: silent after answering")
            << kSilent << newValues << 1 << "验证失败" << kNoReport << 5000;
        // The same device as in the failing row above: without the check its answer alone decides,
        // giving exit 0 and no error.
        QTest::newRow("udp: keeps, not verified")
            << kKeeps << newValues + QStringList{"--no-verify"} << 0 << "成功"
            << "" << 0;
        QTest::newRow("udp: silent, not verified")
            << kSilent << newValues + QStringList{"--no-verify"} << 0 << "成功"
            << "" << 0;

        const QStringList tcpMoves = {"--ip", "10.77.3.61", "--port", "5021"};
        QTest::newRow("tcp: found at the new address and port")
            << kApplies << QStringList{"--tcp", "10.77.3.1:5020"} + tcpMoves << 0 << "已验证"
            << "" << 0;
        // Address and port stay as they were, so the check reaches the device and reads the old
        // 8080 back. A report over TCP settles it, so no minimum time is asked for.
        QTest::newRow("tcp: keeps its old values")
            << kKeeps << QStringList{"--tcp", "10.77.3.2:5020", "--server-port", "9000"} << 1
            << "验证失败"
            << "验证失败：服务器端口号 写入 9000，设备报告 8080" << 0;
        QTest::newRow("tcp: keeps, so not at the new address")
            << kKeeps << QStringList{"--tcp", "10.77.3.2:5020"} + tcpMoves << 1 << "验证失败"
            << kNoReport << 4500;
        QTest::newRow("tcp: silent after answering")
            << kSilent << QStringList{"--tcp", "10.77.3.3:5020", "--server-port", "9000"} << 1
            << "验证失败" << kNoReport << 2500;
        QTest::newRow("tcp: keeps, not verified")
            << kKeeps
            << QStringList{"--tcp", "10.77.3.2:5020", "--server-port", "9000", "--no-verify"} << 0
            << "成功"
            << "" << 0;
    }
    // Every row gets new namespaces, a new simulator and a new program folder, because a device
    // that took its values in one row would start the next one with them.
    void set()
    {
        QFETCH(QString, mac);
        QFETCH(QStringList, options);
        QFETCH(int, code);
        QFETCH(QString, state);
        QFETCH(QString, error);
        QFETCH(int, minMs);
        NetnsFixture net;
        NETNS_OR_SKIP(net);
        // Declared after net and so destroyed before it: the simulator is gone when the namespaces
        // are taken down.
        DevsimProcess sim(net.InDev());
        QVERIFY(sim.Start({"--netns-mode", "--tcp", "--config", kDevices}));
        ProgramFolder home("[APPSet]\r\nAutoBiud=0\r\n");
        const Result r = RunCli(
            home, QStringList{"set", "--mac", mac, "--search-wait", "800"} + options, net.ToolNs());
        // Prints standard error with the code, which a plain QCOMPARE of the two numbers would not
        // show.
        QVERIFY2(r.Code == code, qPrintable(QString("%1: %2").arg(r.Code).arg(r.Err)));
        QCOMPARE(QString::fromUtf8(r.Out).trimmed(), mac + u'\t' + state);
        QCOMPARE(r.Err.trimmed(), error);
        // The lower limit proves that the time-out was waited for, the upper one that nothing
        // hung: a row with 5000 must take from 5000 to 16999 ms.
        QVERIFY2(r.Ms >= minMs && r.Ms < minMs + 12000, QByteArray::number(r.Ms));
    }

    // A batch over UDP: each device's final state, the differing fields on standard error, and
    // the outcome the change history keeps.
    void batch_data()
    {
        QTest::addColumn<bool>("verify");
        QTest::newRow("verified") << true;
        QTest::newRow("--no-verify") << false;
    }
    void batch()
    {
        QFETCH(bool, verify);
        NetnsFixture net;
        NETNS_OR_SKIP(net);
        DevsimProcess sim(net.InDev());
        QVERIFY(sim.Start({"--netns-mode", "--config", kDevices}));
        ProgramFolder home;
        QCOMPARE(RunCli(home, {"search", "--wait", "800"}, net.ToolNs()).Code, 0); // enrols
        // Every enrolled device is to get 7000. KEEPS goes on reporting 8080, which is the
        // difference expected below.
        QVERIFY(home.Sql("update AutoSetNet set ServerPort = 7000"));
        QStringList args = {"batch", "--wait", "800", "--json"};
        if (!verify)
            args << "--no-verify";
        const Result r = RunCli(home, args, net.ToolNs());
        const QJsonArray list = QJsonDocument::fromJson(r.Out).array();
        QCOMPARE(Column(list, "DevName"), (QStringList{"APPLIES", "KEEPS", "SILENT"}));
        const QStringList states = verify ? QStringList{"已验证", "验证失败", "验证失败"}
                                          : QStringList{"成功", "成功", "成功"};
        QCOMPARE(Column(list, "StateText"), states);
        // One failed check is enough for exit 1; here two of the three devices fail.
        QCOMPARE(r.Code, verify ? 1 : 0);
        // One line for each failed device, its SysID and the reason separated by a tab. 301 took
        // its values and has no line.
        QCOMPARE(r.Err.trimmed(),
                 verify ? QString("302\t验证失败：服务器端口号 写入 7000，设备报告 8080\n303\t") +
                              kNoReport
                        : QString());

        // The change history keeps the check's outcome for each frame.
        const Result h =
            RunCli(home, {"history", "--from", "2000-01-01", "--to", "2999-12-31", "--json"},
                   net.ToolNs());
        QCOMPARE(h.Code, 0);
        QStringList outcomes;
        for (const QJsonValue &e : QJsonDocument::fromJson(h.Out).array())
            outcomes << e["SysID"].toString() + u' ' + e["State"].toString();
        // Makes the comparison independent of the order of the history. Each text starts with its
        // SysID, so sorting gives 301, 302, 303, the order of states.
        outcomes.sort();
        QCOMPARE(outcomes, (QStringList{"301 " + states.at(0), "302 " + states.at(1),
                                        "303 " + states.at(2)}));
    }

    // Over TCP each written device is checked on a connection to its new address and port.
    void tcpBatchToTheNewAddress()
    {
        NetnsFixture net;
        NETNS_OR_SKIP(net);
        DevsimProcess sim(net.InDev());
        QVERIFY(sim.Start({"--netns-mode", "--tcp", "--config", kDevices}));
        ProgramFolder home;
        const QStringList target = {"--tcp", "10.77.3.1:5020"};
        QCOMPARE(RunCli(home, QStringList{"search"} + target, net.ToolNs()).Code, 0);
        // No condition is needed, as the search over TCP enrolled just the one device at target.
        // The batch still gets the old address in target, since the device is there until it is
        // written.
        QVERIFY(home.Sql("update AutoSetNet set IPAddr = '10.77.3.71', Port = 5031"));
        const Result r = RunCli(home, QStringList{"batch", "--json"} + target, net.ToolNs());
        QVERIFY2(r.Code == 0, qPrintable(r.Err));
        const QJsonArray list = QJsonDocument::fromJson(r.Out).array();
        QCOMPARE(Column(list, "StateText"), QStringList{"已验证"});
        QCOMPARE(Column(list, "IPAddr"), QStringList{"10.77.3.71"});
        QCOMPARE(Column(list, "Port"), QStringList{"5031"});
    }
};

QTEST_GUILESS_MAIN(TestCliVerify)
#include "tst_cli_verify.moc"
