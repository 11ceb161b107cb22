// netset-devsim with real 255.255.255.255 broadcast, in a private pair of network namespaces
// (root; skipped otherwise): every device answers from its own address and none is lost.

#include "NetnsFixture.h"
#include "TestSupport.h"

#include <QTcpSocket>
#include <QTest>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>

// Starts simulated devices through the fixture's device side and talks to them from the tool
// namespace, either with the simulator's own probe mode or with sockets opened in that namespace.
// initTestCase() has to bring the namespaces up before a test can run, and cleanupTestCase() takes
// them down and checks that they are gone. The tests share the fixture but start their own
// simulator process, so addresses changed in one test do not carry over to the next.
class TestDevsimNetns : public QObject
{
    Q_OBJECT

private:
    NetnsFixture FNet;

    // Runs the probe in the tool namespace; returns {replies, distinct senders, rcvbuf errors}.
    QList<qint64> Probe(const QString &to, int expect, int waitMs = 3000)
    {
        int code = 0;
        QByteArray err;
        const QByteArray out =
            NetnsFixture::Run(FNet.ToolNs(), DevsimProcess::Path(),
                              {"--netns-mode", "--probe-search", "--to", to, "--wait",
                               QString::number(waitMs), "--expect", QString::number(expect)},
                              &code, 30000, &err);
        // The probe prints three pairs of label and number, so the numbers are words 1, 3 and 5. A
        // failed run or another word count gives an empty list, which cannot equal the three
        // numbers a caller compares with.
        const QList<QByteArray> words = out.trimmed().split(' ');
        if (code != 0 || words.size() != 6) {
            qWarning().noquote() << "probe:" << out << err;
            return {};
        }
        return {words[1].toLongLong(), words[3].toLongLong(), words[5].toLongLong()};
    }

    // A UDP socket of the tool namespace on 0.0.0.0:65534, where devices send their replies.
    bool ToolSocket(QUdpSocket &socket)
    {
        // The socket has to be created inside the tool namespace: one that QUdpSocket opens itself
        // would belong to the namespace of the test process.
        const int fd = NetnsFixture::SocketIn(FNet.ToolNs(), SOCK_DGRAM);
        sockaddr_in any{};
        any.sin_family = AF_INET;
        any.sin_port = htons(kDevicePort);
        // BoundState tells Qt that the descriptor is already bound; from here on the QUdpSocket
        // owns it.
        return fd >= 0 && bind(fd, reinterpret_cast<sockaddr *>(&any), sizeof any) == 0 &&
               socket.setSocketDescriptor(fd, QUdpSocket::BoundState);
    }

private slots:
    void initTestCase()
    {
        if (!FNet.Up()) {
            // A machine that cannot provide namespaces skips the tests; another setup error fails
            // them.
            if (FNet.Unavailable())
                QSKIP(qPrintable(FNet.Error()));
            QFAIL(qPrintable(FNet.Error()));
        }
    }

    void cleanupTestCase()
    {
        // Taken before Down(), so the check below does not depend on what the fixture holds after
        // teardown.
        const QString name = FNet.Name();
        FNet.Down();
        QProcess list;
        list.start("ip", {"netns", "list"});
        QVERIFY(list.waitForFinished(5000));
        QVERIFY2(!list.readAllStandardOutput().contains(name.toLatin1()), "namespaces left behind");
    }

    void broadcastReachesEveryDevice_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("1 device") << 1;
        QTest::newRow("1000 devices") << 1000;
        QTest::newRow("10000 devices, one burst") << 10000;
    }

    void broadcastReachesEveryDevice()
    {
        QFETCH(int, count);
        DevsimProcess sim(FNet.InDev());
        QVERIFY2(
            sim.Start({"--netns-mode", "--count", QString::number(count), "--time-limit", "60"}),
            qPrintable(sim.ErrorText()));
        const QList<qint64> got = Probe("255.255.255.255:65534", count);
        // Replies and distinct senders must both equal the count: a lost reply lowers both, and
        // two devices answering from one address lower the second. The 0 says that no receive
        // buffer overflowed.
        QCOMPARE(got, (QList<qint64>{count, count, 0}));
        QCOMPARE(sim.Stop(), 0);
    }

    void unicastReachesOneDevice()
    {
        DevsimProcess sim(FNet.InDev());
        QVERIFY2(sim.Start({"--netns-mode", "--count", "100", "--time-limit", "60"}),
                 qPrintable(sim.ErrorText()));
        // One reply from one sender: the other 99 devices have to stay silent.
        QCOMPARE(Probe("10.77.64.5:65534", 0, 300), (QList<qint64>{1, 1, 0}));
    }

    // From the tool's side itself: a broadcast ConfigCommand, the reply from the old or new
    // address, and a TCP exchange with a device address (which needs ARP for the local range).
    void configAndTcpFromToolSide()
    {
        DevsimProcess sim(FNet.InDev());
        QVERIFY2(sim.Start({"--netns-mode", "--config", NETSET_FIXTURES "/devsim/netns.json",
                            "--tcp", "--time-limit", "60"}),
                 qPrintable(sim.ErrorText()));
        QUdpSocket tool;
        QVERIFY(ToolSocket(tool));

        const QList<std::pair<QString, QString>> moves = {{"02-00-00-00-00-01", "10.77.3.101"},
                                                          {"02-00-00-00-00-02", "10.77.3.102"}};
        for (const auto &[mac, ip] : moves) {
            ConfigCommandFields f;
            f.Name = QStringLiteral("MOVED");
            f.NameLen = 5;
            f.Mac = mac;
            f.IP = ip;
            f.Mask = QStringLiteral("255.255.0.0");
            f.Gateway = f.ServerIP = QStringLiteral("10.77.0.1");
            f.DevicePort = 502;
            // Sent as a broadcast, since the device is picked by the MAC address in the command,
            // not by its IP address.
            QVERIFY(tool.writeDatagram(*BuildConfigCommand(f), QHostAddress::Broadcast,
                                       kDevicePort) > 0);
        }
        QList<Reply> replies = Collect(tool, 2);
        QCOMPARE(replies.size(), 2);
        // The replies are compared by index, so they must arrive in the order of moves.
        QCOMPARE(replies[0].From.toString(), QStringLiteral("10.77.3.1"));   // replyFrom old
        QCOMPARE(replies[1].From.toString(), QStringLiteral("10.77.3.102")); // replyFrom new
        QCOMPARE(DecodeConfigReply(replies[1].Data).Key, QStringLiteral("302"));

        QVERIFY(tool.writeDatagram(SearchRequest(), QHostAddress::Broadcast, kDevicePort) > 0);
        replies = Collect(tool, 2);
        QCOMPARE(replies.size(), 2);
        for (int i = 0; i < 2; ++i) {
            // The new address must show both as the sender of the datagram and inside the report.
            QCOMPARE(replies[i].From.toString(), moves[i].second);
            QCOMPARE(DecodeReport(replies[i].Data, 0).IPAddr, moves[i].second);
        }

        // The TCP listener has moved with the device: the old address refuses.
        auto connectTo = [&](const char *ip) {
            const int fd = NetnsFixture::SocketIn(FNet.ToolNs(), SOCK_STREAM);
            sockaddr_in device{};
            device.sin_family = AF_INET;
            device.sin_port = htons(502);
            device.sin_addr.s_addr = htonl(QHostAddress(QLatin1String(ip)).toIPv4Address());
            // The :: is needed because a plain connect would find QObject::connect in this class.
            if (fd >= 0 &&
                ::connect(fd, reinterpret_cast<sockaddr *>(&device), sizeof device) != 0) {
                close(fd);
                return -1;
            }
            return fd;
        };
        QCOMPARE(connectTo("10.77.3.1"), -1);
        QTcpSocket tcp;
        const int fd = connectTo("10.77.3.101");
        QVERIFY2(fd >= 0, strerror(errno));
        QVERIFY(tcp.setSocketDescriptor(fd));
        tcp.write(SearchRequest());
        QByteArray report;
        // TCP may deliver the report in pieces, so they are gathered until it is complete or 2
        // seconds pass without data.
        while (report.size() < kReportImageSize && tcp.waitForReadyRead(2000))
            report += tcp.readAll();
        QCOMPARE(DecodeReport(report, 0).DevName, QStringLiteral("MOVED"));
    }
};

QTEST_GUILESS_MAIN(TestDevsimNetns)
#include "tst_devsim_netns.moc"
