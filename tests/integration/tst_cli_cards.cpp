// netset-cli on a tool with two cards, the default route on the office card (eth0), devices
// behind both: each device is listed with its card and configured through it, and the cards
// used can be chosen.
#include "../net/DevsimProcess.h"
#include "../net/NetnsFixture.h"
#include "CliTestSupport.h"

#include <QDir>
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
const QString kCli = QStringLiteral(NETSET_BUILD_DIR "/netset-cli");
constexpr int kOffice = 3;
constexpr int kCable = 5;

struct Result
{
    int Code = -1;
    QByteArray Out;
    QByteArray Err;
    QJsonArray List;
};

Result RunCli(const ProgramFolder &home, const QString &ns, const QStringList &args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("NETSET_HOME", home.Dir.path());
    p.setProcessEnvironment(env);
    NetnsFixture::Prepare(p, ns, kCli, args);
    p.start();
    Result r;
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished(2000);
        return r;
    }
    r.Code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.Out = p.readAllStandardOutput();
    r.Err = p.readAllStandardError();
    r.List = QJsonDocument::fromJson(r.Out).array();
    return r;
}

// "card address" of each listed device, sorted.
QStringList Cards(const QJsonArray &list)
{
    QStringList cards;
    for (const QJsonValue &v : list) {
        const QJsonObject o = v.toObject();
        cards << o.value("Interface").toString() + ' ' + o.value("LocalIP").toString() + ' ' +
                     o.value("IPAddr").toString().section('.', 0, 2);
    }
    cards.sort();
    return cards;
}

QStringList Expected(int office, int cable)
{
    QStringList cards;
    for (int i = 0; i < office; ++i)
        cards << "eth0 10.77.0.1 10.77.3";
    for (int i = 0; i < cable; ++i)
        cards << "eth1 10.77.128.1 10.77.131";
    return cards;
}
} // namespace

class TestCliCards : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (!FNet.Up(NetnsFixture::TwoCards)) {
            if (FNet.Unavailable())
                QSKIP(qPrintable(FNet.Error()));
            QFAIL(qPrintable(FNet.Error()));
        }
        QVERIFY2(
            FOffice.Start({"--netns-mode", "--count", QString::number(kOffice), "--ip-base",
                           NetnsFixture::kSmallRange, "--id-base", "1001", "--time-limit", "200"}),
            qPrintable(FOffice.ErrorText()));
        QVERIFY2(
            FCable.Start({"--netns-mode", "--count", QString::number(kCable), "--ip-base",
                          NetnsFixture::kSmallRange2, "--id-base", "2001", "--time-limit", "200"}),
            qPrintable(FCable.ErrorText()));
    }
    void cleanupTestCase()
    {
        FOffice.Stop();
        FCable.Stop();
        FNet.Down();
    }

    // Which cards a search uses: all by default, the setting, the command line over it.
    void searchOnChosenCards_data()
    {
        QTest::addColumn<QByteArray>("interfaces");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("every card") << QByteArray() << QStringList{} << Expected(kOffice, kCable);
        QTest::newRow("setting") << QByteArray("eth1") << QStringList{} << Expected(0, kCable);
        QTest::newRow("option over setting")
            << QByteArray("eth1") << QStringList{"--interface", "eth0"} << Expected(kOffice, 0);
        QTest::newRow("option repeated")
            << QByteArray("eth0") << QStringList{"--interface", "eth0", "--interface=eth1"}
            << Expected(kOffice, kCable);
    }
    void searchOnChosenCards()
    {
        QFETCH(QByteArray, interfaces);
        QFETCH(QStringList, args);
        QFETCH(QStringList, listed);
        ProgramFolder home("[APPSet]\r\nAutoBiud=0\r\n[Network]\r\nInterfaces=" + interfaces +
                           "\r\n");
        const Result r =
            RunCli(home, FNet.ToolNs(), QStringList{"search", "--wait", "800", "--json"} + args);
        QCOMPARE(r.Code, 0);
        QCOMPARE(Cards(r.List), listed);
        QVERIFY2(r.Err.isEmpty(), r.Err.constData());
    }

    // A named card that is down is said once; the other one still works.
    void downCardReported()
    {
        int code = -1;
        NetnsFixture::Run(FNet.ToolNs(), "ip", {"link", "set", "eth1", "down"}, &code);
        QCOMPARE(code, 0);
        ProgramFolder home("[APPSet]\r\nAutoBiud=0\r\n[Network]\r\nInterfaces=eth0,eth1\r\n");
        const Result r = RunCli(home, FNet.ToolNs(), {"search", "--wait", "800", "--json"});
        NetnsFixture::Run(FNet.ToolNs(), "ip", {"link", "set", "eth1", "up"}, &code);
        QCOMPARE(r.Code, 0);
        QCOMPARE(Cards(r.List), Expected(kOffice, 0));
        QCOMPARE(QString::fromUtf8(r.Err).count("网卡 eth1 不可用"), 1);
        QTest::qWait(1500); // the link back up before the next case
    }

    // Configuration of a device behind the cable card reaches it through that card; a batch over
    // devices on both cards configures each.
    void configureThroughTheDevicesCard()
    {
        ProgramFolder home("[APPSet]\r\nAutoBiud=1\r\n");
        Result r = RunCli(
            home, FNet.ToolNs(),
            {"set", "--mac", "02-00-00-00-00-05", "--server-port", "9100", "--search-wait", "800"});
        QVERIFY2(r.Code == 0, r.Out + r.Err);
        // Only the cable has a fifth device: reached, and checked again, through eth1.
        QVERIFY(r.Out.contains("已验证"));
        QVERIFY(home.Sql("update AutoSetNet set ServerPort = 7100"));
        r = RunCli(home, FNet.ToolNs(), {"batch", "--wait", "800", "--json"});
        QVERIFY2(r.Code == 0, r.Out + r.Err);
        QCOMPARE(r.List.size(), kOffice + kCable);
        for (const QJsonValue &v : r.List)
            QCOMPARE(v.toObject().value("StateText").toString(), QString("已验证"));
    }

private:
    NetnsFixture FNet;
    DevsimProcess FOffice{FNet.InDev()};
    DevsimProcess FCable{FNet.InDev2()};
};

QTEST_GUILESS_MAIN(TestCliCards)
#include "tst_cli_cards.moc"
