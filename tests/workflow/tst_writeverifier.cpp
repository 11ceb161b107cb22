// The check after a write inside a batch run over UDP: the search goes out on the written
// device's card only, and the reports it brings decide the written devices without undoing the
// outcome of the others.
#include "FakeDeviceStore.h"
#include "FakePrompts.h"
#include "FakeSender.h"
#include "FakeTcpClient.h"
#include "SampleDevice.h"
#include "workflow/NetsetSession.h"

#include <QSqlField>
#include <QTest>

namespace {

DeviceRecord Device(quint32 id, const QString &ip)
{
    return SampleDevice({.DevID = id,
                         .MacAddr = QStringLiteral("00-00-00-00-00-%1").arg(id, 2, 10, QChar('0')),
                         .IPAddr = ip});
}

// The batch row that gives the device a new address.
QSqlRecord Row(const DeviceRecord &d, const QString &newIP)
{
    QSqlRecord r;
    auto add = [&r](const char *name, const QVariant &value) {
        QSqlField f(QString::fromLatin1(name), value.metaType());
        f.setValue(value);
        r.append(f);
    };
    add("IsSet", true);
    add("DevID", QString::number(d.DevID));
    add("MacAddr", d.MacAddr);
    add("IPAddr", newIP);
    add("SubnetMask", d.SubnetMask);
    add("Gateway", d.Gateway);
    add("ServerIP", d.ServerIP);
    add("Port", d.Port);
    add("ServerPort", d.ServerPort);
    return r;
}

struct Fixture
{
    FakePrompts prompts;
    FakeSender sender;
    FakeTcpClient tcp;
    NetsetSession session{prompts, sender, tcp};
    FakeDeviceStore store;

    Fixture()
    {
        session.SetSetOption(1);
        session.SetStore(&store);
        session.SetBatchPreview(false);
        session.SetVerifyAfterWrite(true);
        session.Verifier().SetTimeOutMs(1500);
        session.Verifier().SetSearchDelays(0, 100);
    }
    void Report(const DeviceRecord &d, const QString &card)
    {
        session.ProcessReply(EncodeReport(d, "ABC"), d.IPAddr, card);
    }
    quint8 State(int row) { return session.Devices().Row(row).Record.State; }
    QStringList SearchCards() const
    {
        QStringList cards;
        for (qsizetype i = 0; i < sender.Sent.size(); ++i)
            if (sender.Sent.at(i) == SearchRequest())
                cards << sender.Cards.at(i);
        return cards;
    }
    QStringList Outcomes() const
    {
        QStringList out;
        for (const ConfigLogEntry &e : store.History)
            out << e.SysID + u' ' + e.State;
        return out;
    }
};

} // namespace

class TestWriteVerifier : public QObject
{
    Q_OBJECT
private slots:
    void batchOverUdp()
    {
        Fixture f;
        const DeviceRecord a = Device(1, "10.0.0.1"), b = Device(2, "10.0.0.2"),
                           c = Device(3, "10.0.0.3");
        f.Report(a, "eth1");
        f.Report(b, "eth1");
        f.Report(c, "eth2");
        f.store.Rows = {Row(a, "10.0.0.11"), Row(b, "10.0.0.12"), Row(c, "10.0.0.13")};
        QVERIFY(f.session.ConfigureBatch());
        QVERIFY(QTest::qWaitFor([&] { return f.sender.Sent.size() == 3; }, 2000));
        f.session.ProcessReply(EncodeConfigReply("", 0), "10.0.0.1");
        f.session.ProcessReply(EncodeConfigReply("", 1), "10.0.0.3");
        QCOMPARE(f.State(0), quint8(csSuccess));
        QCOMPARE(f.State(2), quint8(csFailed));

        // Only the card of the device that answered with success is searched.
        QVERIFY(QTest::qWaitFor([&] { return !f.SearchCards().isEmpty(); }, 1000));
        QCOMPARE(f.SearchCards().first(), QString("eth1"));
        QVERIFY(!f.SearchCards().contains("eth2"));

        // A device may answer before it has taken the values: its old ones are not the end.
        f.Report(a, "eth1");
        QCOMPARE(f.State(0), quint8(csSuccess));
        DeviceRecord moved = a;
        moved.IPAddr = "10.0.0.11";
        f.Report(moved, "eth1");
        QCOMPARE(f.State(0), quint8(csVerified));
        QCOMPARE(f.session.Devices().Row(0).Record.IPAddr, QString("10.0.0.11"));
        // The others answer the same search: one still awaited, one failed; both keep their
        // states, although no device is checked any more.
        f.Report(b, "eth1");
        f.Report(c, "eth2");
        QCOMPARE(f.State(1), quint8(csConfiguring));
        QCOMPARE(f.State(2), quint8(csFailed));

        // The device still awaited answers late and reports a value it was not given.
        f.session.ProcessReply(EncodeConfigReply("", 0), "10.0.0.2");
        QCOMPARE(f.State(1), quint8(csSuccess));
        DeviceRecord wrong = b;
        wrong.IPAddr = "10.0.0.12";
        wrong.Gateway = "10.0.0.9";
        f.Report(wrong, "eth1");
        QCOMPARE(f.State(1), quint8(csSuccess));
        QVERIFY(QTest::qWaitFor([&] { return f.State(1) != csSuccess; }, 3000));
        QCOMPARE(f.State(1), quint8(csVerifyFailed));
        const QModelIndex name = f.session.Devices().index(1, DeviceListModel::colName);
        QCOMPARE(name.data(Qt::ToolTipRole).toString(),
                 QString("验证失败：默认网关 写入 192.168.1.1，设备报告 10.0.0.9"));
        QVERIFY(name.data(DeviceListModel::FailedRole).toBool());
        QCOMPARE(f.Outcomes(), (QStringList{"1 已验证", "2 验证失败", "3 失败"}));
        QVERIFY(!f.session.Verifier().Busy());
    }

    // A device that answered and never reports: searched again until the time-out, then failed.
    void noReportWithinTheTimeOut()
    {
        Fixture f;
        f.session.Verifier().SetTimeOutMs(500);
        const DeviceRecord a = Device(1, "10.0.0.1");
        f.Report(a, "eth1");
        f.store.Rows = {Row(a, "10.0.0.11")};
        QVERIFY(f.session.ConfigureBatch());
        QVERIFY(QTest::qWaitFor([&] { return f.sender.Sent.size() == 1; }, 2000));
        f.session.ProcessReply(EncodeConfigReply("", 0), "10.0.0.1");
        QVERIFY(QTest::qWaitFor([&] { return f.State(0) != csSuccess; }, 3000));
        QCOMPARE(f.State(0), quint8(csVerifyFailed));
        QCOMPARE(f.session.Devices().index(0, 0).data(Qt::ToolTipRole).toString(),
                 QString("验证失败：设备在时限内未报告"));
        QVERIFY(f.SearchCards().size() >= 3);
        QCOMPARE(f.Outcomes(), QStringList{"1 验证失败"});
    }

    // Over TCP the check is a connection of its own to the new address and port, made once the
    // exchange that brought the answer has ended.
    void singleOverTcp()
    {
        Fixture f;
        f.session.SetSetOption(0);
        f.session.SetCommType(1);
        const DeviceRecord a = Device(1, "10.0.0.1");
        f.session.ProcessReply(EncodeReport(a, "ABC"), "10.0.0.1");
        EditorFields e = f.session.FillEditor(0);
        e.IP = "10.0.0.11";
        e.DevicePort = "5021";
        DeviceRecord moved = a;
        moved.IPAddr = "10.0.0.11";
        moved.Port = 5021;
        f.tcp.OnConnect = [&] {
            if (f.tcp.Connects.size() == 1) // the check's connection
                f.tcp.Arrivals << EncodeReport(moved, "ABC");
        };
        f.tcp.Arrivals << EncodeConfigReply("", 0);
        f.session.ConfigureSelected(0, e);
        QCOMPARE(f.State(0), quint8(csSuccess));
        QVERIFY(QTest::qWaitFor([&] { return f.State(0) != csSuccess; }, 3000));
        QCOMPARE(f.State(0), quint8(csVerified));
        QCOMPARE(f.tcp.Connects, (QStringList{"10.0.0.1:502", "10.0.0.11:5021"}));
        QCOMPARE(f.tcp.Written.last(), SearchRequest());
        QCOMPARE(f.Outcomes(), QStringList{"1 已验证"});
    }
};

QTEST_GUILESS_MAIN(TestWriteVerifier)
#include "tst_writeverifier.moc"
