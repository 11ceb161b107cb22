/*
 * Drives NetsetSession without a network or windows, through fakes for the prompts, the UDP
 * sender, the TCP client and the device store. A test feeds encoded frames to ProcessReply, or
 * queues them as TCP arrivals, then starts a search or a configuration and checks the rows, the
 * frames sent, the messages and the signals. Rows have to be reported before they can be
 * configured, and ConfigureSelected takes the fields that FillEditor returned for a row. Many
 * tests are table-driven, with the expected row states given as the Chinese texts the user sees.
 */
#include "FakeDeviceStore.h"
#include "FakePrompts.h"
#include "FakeSender.h"
#include "FakeTcpClient.h"
#include "SampleDevice.h"
#include "workflow/NetsetSession.h"

#include <QSignalSpy>
#include <QTest>

namespace {
// The default MAC is the same for every call, so tests that need separate devices pass their own;
// otherwise the ID is what tells two samples apart.
DeviceRecord Sample(quint32 id, const QString &ip, const QString &mac = "00-1A-2B-3C-4D-5E")
{
    return SampleDevice({.DevID = id, .MacAddr = mac, .IPAddr = ip});
}

QByteArray Report(quint32 id, const QString &ip, const QString &mac = "00-1A-2B-3C-4D-5E",
                  const QByteArray &name = "ABC")
{
    return EncodeReport(Sample(id, ip, mac), name);
}

// The session holds on to the three fakes, so it is declared last: members are built in order and
// destroyed in reverse, which keeps the fakes alive for as long as the session. Each test or data
// row makes a new one, so no state carries over.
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
        // With ID 0 the announce is keyed by its MAC, so it makes a second row although its MAC
        // and address equal those of the reported device.
        QByteArray announce = EncodeAnnounce(Sample(0, "10.0.0.1"), "ABC");
        f.session.ProcessReply(announce, "10.0.0.1");
        QCOMPARE(f.session.Devices().Count(), 2); // ID key and MAC key
        QCOMPARE(added.count(), 2);
        f.session.ProcessReply(QByteArray(20, '\x03'), "10.0.0.9"); // too short to carry a code
        f.session.ProcessReply(SearchRequest(), "10.0.0.9");        // our own broadcast
        QCOMPARE(f.session.Devices().Count(), 2);
        // One signal for each of the five frames above, including the repeated report and the two
        // frames that add no row.
        QCOMPARE(counts.count(), 5);
        QCOMPARE(counts.last().first().toInt(), 2);
        QCOMPARE(NetsetSession::CountText(2), QString("共2台"));
        f.session.RemoveDevices(); // 清空, and switching the communication type
        QCOMPARE(counts.count(), 6);
        QCOMPARE(counts.last().first().toInt(), 0);
    }

    // The whole name has to match, in any letter case. The "longer" row guards against a mere
    // prefix match.
    void writerFilter_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("kept");
        QTest::newRow("exact") << QByteArray("tolvenexwrite") << true;
        QTest::newRow("capitals") << QByteArray("TOLVENEXWRITE") << true;
        QTest::newRow("longer") << QByteArray("tolvenexwrites") << false;
        QTest::newRow("other") << QByteArray("ABC") << false;
    }
    // A name that fails the filter must leave no trace: no row, no enrolment in the store and no
    // count signal. Automatic enrolment is switched on so that a device slipping past the filter
    // would show up in the store as well.
    void writerFilter()
    {
        QFETCH(QByteArray, name);
        QFETCH(bool, kept);
        Fixture f;
        f.session.SetWriterMode(true);
        f.session.SetAutoEnrol(true);
        FakeDeviceStore store;
        f.session.SetStore(&store);
        const auto &enrolled = store.Enrolled;
        QSignalSpy counts(&f.session, &NetsetSession::CountChanged);
        f.session.ProcessReply(Report(1, "10.0.0.1", "00-00-00-00-00-01", name), "10.0.0.1");
        QCOMPARE(f.session.Devices().Count(), kept ? 1 : 0);
        QCOMPARE(enrolled.size(), kept ? 1 : 0);
        QCOMPARE(counts.count(), kept ? 1 : 0);
    }

    // A device heard on two cards keeps one row, with the card of its latest reply, and a single
    // configuration leaves by that card only.
    void rowKeepsCardOfLatestReply()
    {
        Fixture f;
        f.session.ProcessReply(Report(7, "192.168.1.7"), "192.168.1.7", "eth0", "192.168.1.10");
        f.session.ProcessReply(Report(7, "192.168.1.7"), "192.168.1.7", "eth1", "10.77.128.1");
        // Both reports carry ID 7, so the second updates the row instead of adding one, and its
        // card and local address replace eth0 and 192.168.1.10.
        QCOMPARE(f.session.Devices().Count(), 1);
        const DeviceRow &row = f.session.Devices().Row(0);
        QCOMPARE(row.Record.Interface, QString("eth1"));
        QCOMPARE(row.Record.LocalIP, QString("10.77.128.1"));
        QCOMPARE(DeviceListModel::ColumnText(row, DeviceListModel::colCard), QString("eth1"));
        f.session.SetSetOption(0);
        f.session.ConfigureSelected(0, f.session.FillEditor(0));
        // The whole list is compared, so a second copy of the frame sent by eth0 would fail here.
        QCOMPARE(f.sender.Cards, QStringList{"eth1"});
        QCOMPARE(f.sender.Sent.last().size(), kConfigCommandSize);
        f.session.SendSearch();
        QCOMPARE(f.sender.Cards.last(), QString()); // a search goes out on every card
    }

    // Only a result of 0 is a success.
    void batchReplyMarksRowBySender_data()
    {
        // The result travels as one byte, so 255 is the largest value it can hold; it must not be
        // taken for a success or a negative number.
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("state");
        QTest::newRow("0") << 0 << "成功";
        QTest::newRow("1") << 1 << "失败";
        QTest::newRow("2") << 2 << "失败";
        QTest::newRow("255") << 255 << "失败";
    }
    void batchReplyMarksRowBySender()
    {
        QFETCH(int, result);
        QFETCH(QString, state);
        Fixture f;
        f.session.SetSetOption(1);
        f.session.ProcessReply(Report(1, "10.0.0.1", "00-00-00-00-00-01"), "10.0.0.1");
        f.session.ProcessReply(Report(2, "10.0.0.2", "00-00-00-00-00-02"), "10.0.0.2");
        // The reply is encoded with "1", which is also the ID of row 0, yet it has to mark row 1,
        // because the sender's address decides.
        f.session.ProcessReply(EncodeConfigReply("1", quint8(result)), "10.0.0.2");
        // A success from an address that no row has must change nothing: row 0 stays pending and
        // row 1 keeps the result it just got.
        f.session.ProcessReply(EncodeConfigReply("1", 0), "10.0.0.77");
        QCOMPARE(f.session.Devices().Row(0).Record.State, quint8(csPending));
        QCOMPARE(StateText(f.session.Devices().Row(1).Record.State), state);
    }

    void searchOverUdp()
    {
        Fixture f;
        QSignalSpy busy(&f.session, &NetsetSession::SearchBusyChanged);
        QVERIFY(f.session.SendSearch());
        QCOMPARE(f.sender.Sent, QList<QByteArray>{SearchRequest()});
        // Busy goes on and off again within the one SendSearch call, which makes two signals, the
        // last of them false.
        QCOMPARE(busy.count(), 2);
        QCOMPARE(busy.last().first().toBool(), false);
        // A failed send has to show its reason and still end the busy state, or the search would
        // stay blocked.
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
        // The largest 32-bit ID. Held as a signed number it would read back as -1 instead of the
        // text checked in searchOverTcp.
        const QByteArray report = Report(4294967295u, "192.168.0.160");
        // The client would accept here, so it is the declined prompt alone that stops the
        // exchange.
        QTest::newRow("cancelled") << false << true << QList<QByteArray>{} << QStringList{} << 0;
        QTest::newRow("refused") << true << false << QList<QByteArray>{}
                                 << QStringList{"连接失败,请检查IP及端口设置！"} << 0;
        // The connection succeeds but no bytes arrive, which gives a different message from a
        // refused connection.
        QTest::newRow("silent") << true << true << QList<QByteArray>{} << QStringList{"通讯失败"}
                                << 0;
        QTest::newRow("answers") << true << true << QList<QByteArray>{report} << QStringList{} << 1;
        // Split by the network: before the command byte, just after it, and well after it.
        for (int at : {20, 32, 33, 100})
            QTest::addRow("split after byte %d", at)
                << true << true << QList<QByteArray>{report.left(at), report.mid(at)}
                << QStringList{} << 1;
    }
    void searchOverTcp()
    {
        QFETCH(bool, confirm);
        QFETCH(bool, accept);
        QFETCH(QList<QByteArray>, arrivals);
        QFETCH(QStringList, messages);
        QFETCH(int, rows);
        Fixture f;
        f.session.SetCommType(1);
        f.session.ProcessReply(Report(7, "10.0.0.7"), "10.0.0.7"); // emptied by the TCP search
        f.prompts.Confirm = confirm;
        f.tcp.Accept = accept;
        f.tcp.Arrivals = arrivals;
        f.session.SendSearch();
        QCOMPARE(f.prompts.Messages, messages);
        // The cancelled and refused rows expect 0 too, so the device listed above is dropped even
        // when no exchange takes place.
        QCOMPARE(f.session.Devices().Count(), rows);
        if (rows) {
            // The whole record, also when the network split the frame.
            QCOMPARE(f.session.Devices().Row(0).Record.SysID, QString("4294967295"));
            // One request is written however many pieces the answer comes in.
            QCOMPARE(f.tcp.Written, QList<QByteArray>{SearchRequest()});
        }
        if (messages.contains("连接失败,请检查IP及端口设置！"))
            QCOMPARE(f.prompts.Titles.first(), QString("网络参数配置工具"));
        // A TCP search must not also go out over UDP.
        QVERIFY(f.sender.Sent.isEmpty());
    }

    // A reply answers the device its frame was sent to, whatever row is selected by then.
    void singleReplies_data()
    {
        QTest::addColumn<QString>("sender");
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("states");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("ips");
        QTest::newRow("success from old address")
            << "10.0.0.1" << 0 << QStringList{"成功", "待配置"} << QStringList{"NEW", "ABC"}
            << QStringList{"10.0.0.51 ", "10.0.0.2"};
        QTest::newRow("success from new address")
            << "10.0.0.51" << 0 << QStringList{"成功", "待配置"} << QStringList{"NEW", "ABC"}
            << QStringList{"10.0.0.51 ", "10.0.0.2"};
        // After a failure the row shows the values the device still has, not those that were sent.
        for (int result : {1, 2, 255})
            QTest::addRow("failure %d", result)
                << "10.0.0.1" << result << QStringList{"失败", "待配置"}
                << QStringList{"ABC", "ABC"} << QStringList{"10.0.0.1", "10.0.0.2"};
        // No reply within the wait (the same as the batch's).
        QTest::newRow("no reply") << "" << 0 << QStringList{"超时", "待配置"}
                                  << QStringList{"ABC", "ABC"}
                                  << QStringList{"10.0.0.1", "10.0.0.2"};
        // The reply comes from the other listed device, which was sent nothing. It must neither
        // settle row 0, which times out, nor change row 1, which stays pending.
        QTest::newRow("someone else")
            << "10.0.0.2" << 0 << QStringList{"超时", "待配置"} << QStringList{"ABC", "ABC"}
            << QStringList{"10.0.0.1", "10.0.0.2"};
    }
    // Sends a changed name and address to row 0, selects row 1, delivers the reply if there is one
    // and then ends the wait. Both rows are checked, so an answer that followed the selection
    // instead of the frame would show up on row 1.
    void singleReplies()
    {
        QFETCH(QString, sender);
        QFETCH(int, result);
        QFETCH(QStringList, states);
        QFETCH(QStringList, names);
        QFETCH(QStringList, ips);
        Fixture f;
        f.session.ProcessReply(Report(1, "10.0.0.1", "00-00-00-00-00-01"), "10.0.0.1");
        f.session.ProcessReply(Report(2, "10.0.0.2", "00-00-00-00-00-02"), "10.0.0.2");
        EditorFields e = f.session.FillEditor(0);
        e.Name = "NEW";
        e.IP = "10.0.0.51 ";
        f.session.ConfigureSelected(0, e);
        QCOMPARE(f.sender.Sent.size(), 1);
        QVERIFY(f.session.SingleTimeOut().isActive());
        QCOMPARE(f.session.SingleTimeOut().interval(), 5000);
        // The technician selects the other device before the reply arrives.
        f.session.FillEditor(1);
        if (!sender.isEmpty())
            f.session.ProcessReply(EncodeConfigReply("", quint8(result)), sender);
        // An answered device keeps its answer when the wait ends.
        f.session.tmrSingleTimeOutTimer();
        const DeviceListModel &m = f.session.Devices();
        for (int r = 0; r < 2; ++r) {
            QCOMPARE(StateText(m.Row(r).Record.State), states[r]);
            QCOMPARE(m.ColumnText(m.Row(r), DeviceListModel::colName), names[r]);
            QCOMPARE(m.ColumnText(m.Row(r), DeviceListModel::colIP), ips[r]);
        }
        QCOMPARE(m.Row(0).Record.IPAddr, QString("10.0.0.1")); // until the device reports again
    }

    // A new IP another listed device shows is asked about first; 否 (the default) sends nothing.
    void takenAddressAsks_data()
    {
        QTest::addColumn<QString>("newIP");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QString>("question");
        QTest::addColumn<int>("sent");
        const QString taken = "IP 地址 10.0.0.2 已被设备 ABC 使用，仍要设置吗？";
        QTest::newRow("taken, no") << "10.0.0.2" << false << taken << 0;
        // The spaces around the address must not hide the clash, and the question shows the
        // address without them.
        QTest::newRow("taken, yes") << " 10.0.0.2 " << true << taken << 1;
        // The answer is set to no in this row and the next, yet the frame goes out, which shows
        // that no question was asked.
        QTest::newRow("free") << "10.0.0.9" << false << QString() << 1;
        QTest::newRow("its own address") << "10.0.0.1" << false << QString() << 1;
    }
    void takenAddressAsks()
    {
        QFETCH(QString, newIP);
        QFETCH(bool, yes);
        QFETCH(QString, question);
        QFETCH(int, sent);
        Fixture f;
        f.prompts.Yes = yes;
        f.session.ProcessReply(Report(1, "10.0.0.1", "00-00-00-00-00-01"), "10.0.0.1");
        f.session.ProcessReply(Report(2, "10.0.0.2", "00-00-00-00-00-02"), "10.0.0.2");
        // A newly reported row is pending, the same state a sent frame leaves. Starting from
        // success lets the state check tell a declined write from a sent one.
        f.session.Devices().SetRowState(0, csSuccess);
        EditorFields e = f.session.FillEditor(0);
        e.IP = newIP;
        f.session.ConfigureSelected(0, e);
        QCOMPARE(f.prompts.Questions, question.isEmpty() ? QStringList() : QStringList{question});
        QCOMPARE(f.sender.Sent.size(), sent);
        // Declining must leave nothing waiting for a reply, or a later frame from that address
        // could be taken as an answer.
        QCOMPARE(f.session.PendingSingleCount(), sent);
        // Declined: the row keeps what it showed.
        QCOMPARE(f.session.Devices().Row(0).Record.State, quint8(sent ? csPending : csSuccess));
        QVERIFY(f.prompts.Messages.isEmpty());
    }

    // A single write leaves one entry with the values before and sent; the reply decides it.
    void historyOfASingleWrite_data()
    {
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("state");
        QTest::newRow("success") << 0 << "成功";
        QTest::newRow("failure") << 1 << "失败";
    }
    void historyOfASingleWrite()
    {
        QFETCH(int, result);
        QFETCH(QString, state);
        Fixture f;
        FakeDeviceStore store;
        f.session.SetStore(&store);
        f.session.ProcessReply(Report(7, "10.0.0.1"), "10.0.0.1");
        EditorFields e = f.session.FillEditor(0);
        e.IP = "10.0.0.51";
        f.session.ConfigureSelected(0, e);
        // The entry is made when the frame is sent, before any reply, and so starts as 待配置.
        QCOMPARE(store.History.size(), 1);
        const ConfigLogEntry &h = store.History.first();
        QCOMPARE(h.Mode, QString("单个"));
        QCOMPARE(h.DevID, 7u);
        QCOMPARE(h.Before.IPAddr, QString("10.0.0.1"));
        QCOMPARE(h.Sent.IPAddr, QString("10.0.0.51"));
        QCOMPARE(h.State, QString("待配置"));
        f.session.ProcessReply(EncodeConfigReply("", quint8(result)), "10.0.0.1");
        QCOMPARE(store.History.first().State, state);
        // The reply updates the existing entry once and adds no second one.
        QCOMPARE(store.OutcomeCalls, 1);
        // A frame that could not be sent is not recorded.
        f.sender.Fail = true;
        f.session.ConfigureSelected(0, e);
        QCOMPARE(store.History.size(), 1);
    }

    // With option -1 the frame is still sent, but no wait is recorded. The reply then finds its
    // row by the sender's address and marks it as a success.
    void noOptionLeavesNothingWaiting()
    {
        Fixture f;
        f.session.SetSetOption(-1);
        f.session.ProcessReply(Report(1, "10.0.0.1"), "10.0.0.1");
        f.session.ConfigureSelected(0, f.session.FillEditor(0));
        QCOMPARE(f.sender.Sent.size(), 1);
        QCOMPARE(f.session.PendingSingleCount(), 0);
        f.session.ProcessReply(EncodeConfigReply("", 0), "10.0.0.1"); // handled by address
        QCOMPARE(f.session.Devices().Row(0).Record.State, quint8(csSuccess));
    }

    // The replies come in the opposite order to the frames and with different results. Matching
    // them by order of sending would swap the two states; matching by address gives row 0 the
    // failure and row 1 the success.
    void twoPendingDevices()
    {
        Fixture f;
        f.session.ProcessReply(Report(1, "10.0.0.1", "00-00-00-00-00-01"), "10.0.0.1");
        f.session.ProcessReply(Report(2, "10.0.0.2", "00-00-00-00-00-02"), "10.0.0.2");
        f.session.ConfigureSelected(0, f.session.FillEditor(0));
        f.session.ConfigureSelected(1, f.session.FillEditor(1));
        QCOMPARE(f.session.PendingSingleCount(), 2);
        f.session.ProcessReply(EncodeConfigReply("", 0), "10.0.0.2");
        f.session.ProcessReply(EncodeConfigReply("", 1), "10.0.0.1");
        QCOMPARE(f.session.Devices().Row(0).Record.State, quint8(csFailed));
        QCOMPARE(f.session.Devices().Row(1).Record.State, quint8(csSuccess));
        QCOMPARE(f.session.PendingSingleCount(), 0);
    }

    // Over TCP the frame goes to the address the device reported; a silent or broken exchange
    // is shown on the row.
    void singleOverTcp_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QList<QByteArray>>("arrivals");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("answers") << true << QList<QByteArray>{EncodeConfigReply("1", 0)} << "成功"
                                 << QStringList{};
        // Silence after connecting is shown on the row without a message. A refused connection
        // does the reverse: the row stays pending and a message appears.
        QTest::newRow("silent") << true << QList<QByteArray>{} << "通讯失败" << QStringList{};
        QTest::newRow("refused") << false << QList<QByteArray>{} << "待配置"
                                 << QStringList{"连接失败,请检查IP及端口设置！"};
        // A refusal split by the network: the result byte is the last one.
        const QByteArray refusal = EncodeConfigReply("1", 1);
        for (int at : {20, 32, 33, 100}) {
            QList<QByteArray> pieces{refusal.left(at)};
            // When the frame is no longer than the split point, left() already holds all of it,
            // and the second piece would be empty.
            if (at < refusal.size())
                pieces << refusal.mid(at);
            QTest::addRow("refusal split after byte %d", at)
                << true << pieces << "失败" << QStringList{};
        }
    }
    void singleOverTcp()
    {
        QFETCH(bool, accept);
        QFETCH(QList<QByteArray>, arrivals);
        QFETCH(QString, state);
        QFETCH(QStringList, messages);
        Fixture f;
        // The device is listed before the switch to TCP and must still be row 0 afterwards, since
        // ConfigureSelected takes its address from there.
        f.session.ProcessReply(Report(1, "10.0.0.1"), "10.0.0.1");
        f.session.SetCommType(1);
        f.tcp.Accept = accept;
        f.tcp.Arrivals = arrivals;
        f.session.ConfigureSelected(0, f.session.FillEditor(0));
        QCOMPARE(StateText(f.session.Devices().Row(0).Record.State), state);
        QCOMPARE(f.prompts.Messages, messages);
        // One connection, to the address the device reported, written as host:port.
        QCOMPARE(f.tcp.Connects, QStringList{"10.0.0.1:502"});
        QVERIFY(f.sender.Sent.isEmpty());
        QVERIFY(!f.session.SingleTimeOut().isActive()); // the exchange itself has ended
    }

    // One report is queued for two searches. The first search uses it up and the second finds
    // nothing, so 通讯失败 appears exactly once; an answer left over from the first connection would
    // hide that message.
    void tcpExchangesStartClean()
    {
        Fixture f;
        f.session.SetCommType(1);
        f.tcp.Arrivals = {Report(1, "192.168.0.160")};
        f.session.SendSearch();
        f.session.SendSearch();
        QCOMPARE(f.tcp.Connects.size(), 2);
        // A lower bound, because the number of closes beyond the first is not part of the rule.
        QVERIFY(f.tcp.Disconnects >= 1); // the first connection closed before the second
        QCOMPARE(f.prompts.Messages, QStringList{"通讯失败"});
    }
};

QTEST_GUILESS_MAIN(TestSession)
#include "tst_session.moc"
