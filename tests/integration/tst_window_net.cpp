// The real window with real sockets against netset-devsim: broadcast from inside a private
// network namespace, unicast and TCP on loopback.
#include "../net/NetnsFixture.h"
#include "FakePrompts.h"
#include "FakeSender.h"
#include "FakeTcpClient.h"
#include "link/TcpLink.h"
#include "workflow/UdpTransport.h"
#include "workflow/Unt_Netset.h"
#include "workflow/WriterMode.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <memory>

namespace {

QString Fixture(const char *name)
{
    return QStringLiteral(NETSET_FIXTURES "/integration/") + name;
}

// A window as the program makes it, but answering its prompts itself.
struct Station
{
    QTemporaryDir Dir;
    FakePrompts prompts;
    // A pointer because it can only be made in the constructor body, after the settings file it
    // depends on has been written.
    std::unique_ptr<UdpSender> sender;
    QtTcpClient tcp;
    SystemClock clock;
    std::unique_ptr<Tfrm_NetsetMain> w;

    // The order matters: the folder is named in the environment and NetSet.ini written and closed
    // before the settings are read, and the sender exists before the window that refers to it.
    explicit Station(const QByteArray &ini)
    {
        qputenv("NETSET_HOME", Dir.path().toLocal8Bit());
        QFile f(Dir.filePath("NetSet.ini"));
        f.open(QIODevice::WriteOnly);
        // ini follows directly after the [APPSet] section, so it has to begin with a section
        // header of its own; otherwise its keys would count as part of [APPSet].
        f.write("[APPSet]\r\nAutoBiud=0\r\n" + ini);
        f.close();
        sender = std::make_unique<UdpSender>(TransportSettings::Read());
        w = std::make_unique<Tfrm_NetsetMain>(NetsetServices{
            .Prompts = prompts, .Sender = *sender, .TcpClient = tcp, .Clock = clock});
        w->show();
    }
    ~Station()
    {
        // The window goes first, while the prompts, sender, client and clock it was given still
        // exist and NETSET_HOME is still set.
        w.reset();
        qunsetenv("NETSET_HOME");
    }
    // Finds a widget by its object name and gives null if there is none of type T, so both have to
    // match the form.
    template <typename T> T *Get(const char *name)
    {
        return w->findChild<T *>(QLatin1String(name));
    }
    const DeviceListModel &Devices() { return w->Session().Devices(); }
    // Processes events while it waits, which lets answers from the sockets arrive. More than n
    // rows also satisfy it; a test that needs an exact number compares it afterwards.
    bool WaitForRows(int n, int ms = 5000)
    {
        return QTest::qWaitFor([&] { return Devices().rowCount() >= n; }, ms);
    }
    // A real click, so the window reacts as it would for a user. visualRect() is in viewport
    // coordinates, which is why the viewport gets the click and not the list.
    void Select(int row)
    {
        QTreeView *list = Get<QTreeView>("RzListView1");
        const QRect r = list->visualRect(list->model()->index(row, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
    }
    QString State(int row) { return StateText(Devices().Row(row).Record.State); }
};

} // namespace

class TestWindowNet : public QObject
{
    Q_OBJECT
private slots:
    // Search and configure through the buttons, the broadcast sent from inside the tool's
    // namespace (this thread is moved there while the window lives).
    void broadcastInNamespaces()
    {
        NetnsFixture net;
        // A machine that cannot provide namespaces skips the test; any other error in setting them
        // up is a failure.
        if (!net.Up()) {
            if (net.Unavailable())
                QSKIP(qPrintable(net.Error()));
            QFAIL(qPrintable(net.Error()));
        }
        DevsimProcess sim(net.InDev());
        QVERIFY(sim.Start({"--netns-mode", "--config", Fixture("netns-batch.json")}));
        // Entered before the window is made, because a socket belongs to the namespace its thread
        // is in when it is opened.
        ThreadInNamespace inTool;
        QString error;
        QVERIFY2(inTool.Enter(net.ToolNs(), &error), qPrintable(error));
        {
            // The block ends the window and its sockets while the thread is still in the tool's
            // namespace.
            Station s({});
            s.Get<QPushButton>("btnDevQry")->click();
            QVERIFY(s.WaitForRows(4));
            QCOMPARE(s.Get<QLabel>("RzFieldStatus1")->text(), QString("共4台"));
            s.Select(0);
            QCOMPARE(s.Get<QLineEdit>("Edit7")->text(), QString("10.77.3.11"));
            s.Get<QLineEdit>("Edit7")->setText("10.77.3.21");
            s.Get<QPushButton>("btnSetDevice")->click();
            // The click only sends the values; the state changes once the events in the waits
            // below are handled, first to the device's answer and then to the result of the check.
            QCOMPARE(s.State(0), QString("待配置"));
            QVERIFY(QTest::qWaitFor([&] { return s.State(0) == "成功"; }, 3000));
            QCOMPARE(s.Devices().index(0, DeviceListModel::colIP).data().toString(),
                     QString("10.77.3.21"));
            // Searched again, the device reports what it was given.
            QVERIFY(QTest::qWaitFor([&] { return s.State(0) == "已验证"; }, 8000));
            QCOMPARE(s.Devices().Row(0).Record.IPAddr, QString("10.77.3.21"));
            s.Select(1); // this device answers with a failure
            s.Get<QPushButton>("btnSetDevice")->click();
            QVERIFY(QTest::qWaitFor([&] { return s.State(1) == "失败"; }, 3000));
            s.Get<QPushButton>("btnDevQry")->click();
            QVERIFY(QTest::qWaitFor(
                [&] { return s.Devices().Row(0).Record.IPAddr == "10.77.3.21"; }, 3000));
            QCOMPARE(s.Devices().rowCount(), 4);
            QVERIFY(s.prompts.Messages.isEmpty());
        }
    }

    // Over TCP the search lists exactly the device at the address given, also when asked twice.
    void tcpOnLoopback()
    {
        DevsimProcess sim;
        QVERIFY(sim.Start(
            {"--config", Fixture("loopback-tcp.json"), "--tcp", "--listen", "127.0.0.1:0"}));
        Station s("[Network]\r\nBroadcastAddress=127.0.0.1\r\nListenPort=0\r\n");
        s.w->Session().SetCommType(1);
        s.prompts.Host = "127.0.9.4";
        s.prompts.Port = 15104; // answers in two segments
        for (int i = 0; i < 2; ++i) {
            s.Get<QPushButton>("btnDevQry")->click();
            // No wait is needed here: unlike the broadcast, a search over TCP is finished when
            // click() returns.
            QCOMPARE(s.Devices().rowCount(), 1);
            // The largest unsigned 32-bit number, which would show up as -1 if the ID passed
            // through a signed int.
            QCOMPARE(s.Devices().Row(0).Record.DevID, 4294967295u);
        }
        s.prompts.Host = "127.0.9.2"; // accepts and never answers
        s.prompts.Port = 15102;
        QElapsedTimer clock;
        clock.start();
        s.Get<QPushButton>("btnDevQry")->click();
        // Shows that the wait for a reply really ran; a refused connection would have come back at
        // once.
        QVERIFY(clock.elapsed() >= 2900);
        QCOMPARE(s.prompts.Messages, QStringList{"通讯失败"});
        // The device found before is gone: a failed search leaves an empty list, not the old
        // result.
        QCOMPARE(s.Devices().rowCount(), 0);
        QVERIFY(s.Get<QPushButton>("btnDevQry")->isEnabled());
    }
};

// The window lives in this process, so a full QApplication is needed.
QTEST_MAIN(TestWindowNet)
#include "tst_window_net.moc"
