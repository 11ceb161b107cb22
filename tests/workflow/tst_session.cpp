#include "SessionFakes.h"
#include "workflow/NetsetSession.h"

#include <QSignalSpy>
#include <QTest>

namespace {
DeviceRecord Sample(quint32 id, const QString &ip, const QString &mac = "00-1A-2B-3C-4D-5E")
{
    DeviceRecord r;
    r.DevName = "ABC";
    r.MacAddr = mac;
    r.IPAddr = ip;
    r.SubnetMask = "255.255.255.0";
    r.Gateway = "192.168.1.1";
    r.ServerIP = "192.168.1.10";
    r.Port = 502;
    r.ServerPort = 8080;
    r.Flags = 0x55;
    r.BaudIndex = 3;
    r.DevID = id;
    return r;
}

QByteArray Report(quint32 id, const QString &ip, const QString &mac = "00-1A-2B-3C-4D-5E",
                  const QByteArray &name = "ABC")
{
    return EncodeReport(Sample(id, ip, mac), name);
}

struct Fixture
{
    FakePrompts prompts;
    FakeSender sender;
    FakeTcpClient tcp;
    NetsetSession session{prompts, sender, tcp};
};
} // namespace

class TestSession : public QObject
{
    Q_OBJECT
private slots:
    void reportsAndAnnouncesMakeRows()
    {
        Fixture f;
        QSignalSpy counts(&f.session, &NetsetSession::CountChanged);
        QSignalSpy added(&f.session, &NetsetSession::DeviceAdded);
        f.session.ProcessReply(Report(12345, "10.0.0.1"), "10.0.0.1");
        f.session.ProcessReply(Report(12345, "10.0.0.1"), "10.0.0.1");
        QByteArray announce = EncodeAnnounce(Sample(0, "10.0.0.1"), "ABC");
        f.session.ProcessReply(announce, "10.0.0.1");
        QCOMPARE(f.session.Devices().Count(), 2); // ID key and MAC key
        QCOMPARE(added.count(), 2);
        f.session.ProcessReply(QByteArray(20, '\x03'), "10.0.0.9"); // too short to carry a code
        f.session.ProcessReply(SearchRequest(), "10.0.0.9");        // our own broadcast
        QCOMPARE(f.session.Devices().Count(), 2);
        QCOMPARE(counts.count(), 5);
        QCOMPARE(counts.last().first().toInt(), 2);
        QCOMPARE(NetsetSession::CountText(2), QString("共2台"));
    }

    void writerFilter_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("kept");
        QTest::newRow("exact") << QByteArray("tolvenexwrite") << true;
        QTest::newRow("capitals") << QByteArray("TOLVENEXWRITE") << true;
        QTest::newRow("longer") << QByteArray("tolvenexwrites") << false;
        QTest::newRow("other") << QByteArray("ABC") << false;
    }
    void writerFilter()
    {
        QFETCH(QByteArray, name);
        QFETCH(bool, kept);
        Fixture f;
        f.session.FWriterMode = true;
        f.session.FAutoEnrol = true;
        int enrolled = 0;
        f.session.EnrolHook = [&](const DeviceRecord &, quint8) { ++enrolled; };
        QSignalSpy counts(&f.session, &NetsetSession::CountChanged);
        f.session.ProcessReply(Report(1, "10.0.0.1", "00-00-00-00-00-01", name), "10.0.0.1");
        QCOMPARE(f.session.Devices().Count(), kept ? 1 : 0);
        QCOMPARE(enrolled, kept ? 1 : 0);
        QCOMPARE(counts.count(), kept ? 1 : 0);
    }

    void batchReplyMarksRowBySender()
    {
        Fixture f;
        f.session.FSetOption = 1;
        f.session.ProcessReply(Report(1, "10.0.0.1", "00-00-00-00-00-01"), "10.0.0.1");
        f.session.ProcessReply(Report(2, "10.0.0.2", "00-00-00-00-00-02"), "10.0.0.2");
        f.session.ProcessReply(EncodeConfigReply("1", 1), "10.0.0.2");
        f.session.ProcessReply(EncodeConfigReply("1", 0), "10.0.0.77");
        QCOMPARE(f.session.Devices().Row(0).Record.State, quint8(csPending));
        QCOMPARE(f.session.Devices().Row(1).Record.State, quint8(csFailed));
    }

    void searchOverUdp()
    {
        Fixture f;
        QSignalSpy busy(&f.session, &NetsetSession::SearchBusyChanged);
        QVERIFY(f.session.SendSearch());
        QCOMPARE(f.sender.Sent, QList<QByteArray>{SearchRequest()});
        QCOMPARE(busy.count(), 2);
        QCOMPARE(busy.last().first().toBool(), false);
        f.sender.Fail = true;
        f.session.SendSearch();
        QCOMPARE(f.prompts.Messages, QStringList{"Network is unreachable"});
        QVERIFY(!f.session.SearchBusy());
    }

    // The TCP search: what the technician sees for each way the device behaves.
    void searchOverTcp_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QList<QByteArray>>("arrivals");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<int>("rows");
        const QByteArray report = Report(4294967295u, "192.168.0.160");
        QTest::newRow("cancelled") << false << true << QList<QByteArray>{} << QStringList{} << 0;
        QTest::newRow("refused") << true << false << QList<QByteArray>{}
                                 << QStringList{"连接失败,请检查IP及端口设置！"} << 0;
        QTest::newRow("silent") << true << true << QList<QByteArray>{} << QStringList{"通讯失败"}
                                << 0;
        QTest::newRow("answers") << true << true << QList<QByteArray>{report} << QStringList{} << 1;
        QTest::newRow("two segments")
            << true << true << QList<QByteArray>{report.left(100), report.mid(100)} << QStringList{}
            << 1;
    }
    void searchOverTcp()
    {
        QFETCH(bool, confirm);
        QFETCH(bool, accept);
        QFETCH(QList<QByteArray>, arrivals);
        QFETCH(QStringList, messages);
        QFETCH(int, rows);
        Fixture f;
        f.session.FCommType = 1;
        f.session.ProcessReply(Report(7, "10.0.0.7"), "10.0.0.7"); // emptied by the TCP search
        f.prompts.Confirm = confirm;
        f.tcp.Accept = accept;
        f.tcp.Arrivals = arrivals;
        f.session.SendSearch();
        QCOMPARE(f.prompts.Messages, messages);
        QCOMPARE(f.session.Devices().Count(), rows);
        if (rows) {
            // The whole record, also when the network split the frame.
            QCOMPARE(f.session.Devices().Row(0).Record.SysID, QString("4294967295"));
            QCOMPARE(f.tcp.Written, QList<QByteArray>{SearchRequest()});
        }
        if (messages.contains("连接失败,请检查IP及端口设置！"))
            QCOMPARE(f.prompts.Titles.first(), QString("网络参数配置工具"));
        QVERIFY(f.sender.Sent.isEmpty());
    }

    void tcpExchangesStartClean()
    {
        Fixture f;
        f.session.FCommType = 1;
        f.tcp.Arrivals = {Report(1, "192.168.0.160")};
        f.session.SendSearch();
        f.session.SendSearch();
        QCOMPARE(f.tcp.Connects.size(), 2);
        QVERIFY(f.tcp.Disconnects >= 1); // the first connection closed before the second
        QCOMPARE(f.prompts.Messages, QStringList{"通讯失败"});
    }
};

QTEST_GUILESS_MAIN(TestSession)
#include "tst_session.moc"
