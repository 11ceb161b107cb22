// The UDP transport on a tool with two cards, the default route on the office card: searches
// and frames go out on each card as meant, and each reply tells the card it came in on. Runs
// this test's own thread inside the tool's namespace.
#include "NetnsFixture.h"
#include "link/Unt_NetType.h"
#include "workflow/UdpTransport.h"
#include "workflow/untPublicFunction.h"

#include <QNetworkDatagram>
#include <QScopeGuard>
#include <QTest>
#include <QUdpSocket>

#include <arpa/inet.h>
#include <netinet/in.h>

namespace {
constexpr int kOfficeDevices = 3;
constexpr int kCableDevices = 5;
// Where the test's own listeners in the device namespaces wait for frames (not the simulators').
constexpr quint16 kProbePort = 47001;

struct Heard
{
    QString Sender, Card, Local;
};

// A socket in a device namespace that counts what reaches it.
std::unique_ptr<QUdpSocket> ProbeIn(const QString &ns)
{
    const int fd = NetnsFixture::SocketIn(ns, SOCK_DGRAM);
    if (fd < 0)
        return nullptr;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(kProbePort);
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return nullptr;
    }
    auto socket = std::make_unique<QUdpSocket>();
    if (!socket->setSocketDescriptor(fd, QAbstractSocket::BoundState))
        return nullptr;
    return socket;
}

// How many copies of frame reached the socket within ms, and from how many source ports.
int Copies(QUdpSocket &socket, const QByteArray &frame, int ms = 300, int *ports = nullptr)
{
    int copies = 0;
    QSet<int> from;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        while (socket.hasPendingDatagrams()) {
            const QNetworkDatagram d = socket.receiveDatagram();
            if (d.data() == frame) {
                ++copies;
                from << d.senderPort();
            }
        }
        socket.waitForReadyRead(20);
    }
    if (ports)
        *ports = int(from.size());
    return copies;
}

bool SetLink(const QString &ns, const char *card, const char *state)
{
    int code = -1;
    NetnsFixture::Run(ns, QStringLiteral("ip"), {"link", "set", card, state}, &code);
    return code == 0;
}
} // namespace

class TestCardsNetns : public QObject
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
            FOffice.Start({"--netns-mode", "--count", QString::number(kOfficeDevices), "--ip-base",
                           NetnsFixture::kSmallRange, "--id-base", "1001", "--time-limit", "120"}),
            qPrintable(FOffice.ErrorText()));
        QVERIFY2(
            FCable.Start({"--netns-mode", "--count", QString::number(kCableDevices), "--ip-base",
                          NetnsFixture::kSmallRange2, "--id-base", "2001", "--time-limit", "120"}),
            qPrintable(FCable.ErrorText()));
        FInside = std::make_unique<ThreadInNamespace>();
        QString error;
        QVERIFY2(FInside->Enter(FNet.ToolNs(), &error), qPrintable(error));
        QVERIFY(FInside->Inside());
        QVERIFY2(FReceiver.Open(kDevicePort, &error), qPrintable(error));
        FReceiver.SetDatagramHandler([this](const ReceivedDatagram &d) {
            // The listener on 0.0.0.0 hears the tool's own broadcasts too.
            if (FrameCommandOf(d.Bytes) != cmdSearchRequest)
                FHeard << Heard{d.Sender, d.Card, d.LocalAddress};
        });
    }
    void cleanupTestCase()
    {
        FReceiver.Close();
        FInside.reset(); // home before the namespaces go
        FOffice.Stop();
        FCable.Stop();
        FNet.Down();
    }
    void init() { FHeard.clear(); }

    // The network reproduces the field fault: a search from 0.0.0.0 leaves by the default route
    // only, and the devices on the cable never hear it.
    void plainBroadcastLeavesByTheDefaultRoute()
    {
        QUdpSocket plain;
        QCOMPARE(plain.writeDatagram(SearchRequest(), QHostAddress::Broadcast, kDevicePort),
                 qint64(kSearchRequestSize));
        QTest::qWait(500);
        QCOMPARE(FHeard.size(), kOfficeDevices);
        for (const Heard &h : FHeard)
            QVERIFY2(h.Sender.startsWith("10.77.3."), qPrintable(h.Sender));
    }

    // Through the transport the search goes out once on each card, every device answers once,
    // and each reply comes with the card it arrived on and this host's address there.
    void searchReachesDevicesBehindBothCards()
    {
        UdpSender sender{TransportSettings()};
        QStringList problems;
        sender.SetProblemHandler([&](const QString &text) { problems << text; });
        QString error;
        QVERIFY2(sender.SendToDevices(SearchRequest(), &error), qPrintable(error));
        QTRY_COMPARE(FHeard.size(), kOfficeDevices + kCableDevices);
        QTest::qWait(300); // a second copy of the request would show as a second reply
        QCOMPARE(FHeard.size(), kOfficeDevices + kCableDevices);
        QSet<QString> senders;
        for (const Heard &h : FHeard) {
            senders << h.Sender;
            if (h.Sender.startsWith("10.77.3.")) {
                QCOMPARE(h.Card, QStringLiteral("eth0"));
                QCOMPARE(h.Local, QString(NetnsFixture::kToolAddress));
            } else {
                QVERIFY2(h.Sender.startsWith("10.77.131."), qPrintable(h.Sender));
                QCOMPARE(h.Card, QStringLiteral("eth1"));
                QCOMPARE(h.Local, QString(NetnsFixture::kToolAddress2));
            }
        }
        QCOMPARE(senders.size(), kOfficeDevices + kCableDevices);
        QCOMPARE(problems, QStringList());
        // 本机 IP offers the same cards the search went out on.
        QCOMPARE(GetLocalIPList(), QStringLiteral("10.77.0.1, 10.77.128.1"));
    }

    // A new device on the cable still has its factory address, here one of the office card's
    // subnet: its reply is marked with the card it came in on, not the card its address routes to.
    void replyFromAnotherSubnetKeepsItsCard()
    {
        const char *stray = "10.77.3.200";
        int code = -1;
        NetnsFixture::Run(FNet.Dev2Ns(), "ip",
                          {"route", "add", "local", QString(stray) + "/32", "dev", "lo"}, &code);
        QCOMPARE(code, 0);
        DevsimProcess device(FNet.InDev2());
        QVERIFY2(device.Start({"--netns-mode", "--count", "1", "--ip-base", stray, "--id-base",
                               "4001", "--listen", "0.0.0.0:47003", "--time-limit", "60"}),
                 qPrintable(device.ErrorText()));
        TransportSettings s;
        s.DevicePort = 47003;
        UdpSender sender(s);
        QString error;
        QVERIFY2(sender.SendToCard(SearchRequest(), "eth1", &error), qPrintable(error));
        QTRY_COMPARE(FHeard.size(), 1);
        QCOMPARE(FHeard[0].Sender, QString(stray));
        QCOMPARE(FHeard[0].Card, QStringLiteral("eth1"));
        QCOMPARE(FHeard[0].Local, QString(NetnsFixture::kToolAddress2));
    }

    // A frame for one card appears on that card only; others as the destination and the
    // choice of cards say.
    void framesGoWhereMeant_data()
    {
        QTest::addColumn<QString>("destination");
        QTest::addColumn<QStringList>("interfaces");
        QTest::addColumn<QString>("card"); // "*": SendToDevices
        QTest::addColumn<int>("office");
        QTest::addColumn<int>("cable");
        const QString limited = QStringLiteral("255.255.255.255");
        QTest::newRow("to the cable card") << limited << QStringList{} << "eth1" << 0 << 1;
        QTest::newRow("to the office card") << limited << QStringList{} << "eth0" << 1 << 0;
        QTest::newRow("card unknown: every card") << limited << QStringList{} << "" << 1 << 1;
        QTest::newRow("to the devices: every card") << limited << QStringList{} << "*" << 1 << 1;
        QTest::newRow("only the chosen card") << limited << QStringList{"eth1"} << "*" << 0 << 1;
        QTest::newRow("a card not chosen, named for its device")
            << limited << QStringList{"eth0"} << "eth1" << 0 << 1;
        QTest::newRow("directed broadcast: once, as addressed")
            << QStringLiteral("10.77.255.255") << QStringList{} << "eth0" << 0 << 1;
        QTest::newRow("unicast: once, as addressed")
            << QString(NetnsFixture::kDevAddress) << QStringList{} << "*" << 1 << 0;
    }
    void framesGoWhereMeant()
    {
        QFETCH(QString, destination);
        QFETCH(QStringList, interfaces);
        QFETCH(QString, card);
        QFETCH(int, office);
        QFETCH(int, cable);
        std::unique_ptr<QUdpSocket> officeProbe = ProbeIn(FNet.DevNs());
        std::unique_ptr<QUdpSocket> cableProbe = ProbeIn(FNet.Dev2Ns());
        QVERIFY(officeProbe && cableProbe);
        TransportSettings s;
        s.BroadcastAddress = destination;
        s.DevicePort = kProbePort;
        s.Interfaces = interfaces;
        UdpSender sender(s);
        const QByteArray frame = QByteArray("frame for ") + QTest::currentDataTag();
        QString error;
        // Twice: the second leaves by the same kept socket as the first.
        for (int i = 0; i < 2; ++i)
            QVERIFY2(card == "*" ? sender.SendToDevices(frame, &error)
                                 : sender.SendToCard(frame, card, &error),
                     qPrintable(error));
        int officePorts = 0, cablePorts = 0;
        QCOMPARE(Copies(*officeProbe, frame, 300, &officePorts), 2 * office);
        QCOMPARE(Copies(*cableProbe, frame, 50, &cablePorts), 2 * cable);
        QCOMPARE(officePorts, office);
        QCOMPARE(cablePorts, cable);
    }

    // A named card that is down or missing is told once; the others still work. With no usable
    // card left the send fails and says why.
    void unavailableCardsTold()
    {
        QVERIFY(SetLink(FNet.ToolNs(), "eth1", "down"));
        const auto restore = qScopeGuard([&] { SetLink(FNet.ToolNs(), "eth1", "up"); });
        TransportSettings s;
        s.Interfaces = {"eth0", "eth1", "eth7"};
        UdpSender sender(s);
        QStringList problems;
        sender.SetProblemHandler([&](const QString &text) { problems << text; });
        QString error;
        QVERIFY2(sender.SendToDevices(SearchRequest(), &error), qPrintable(error));
        QTRY_COMPARE(FHeard.size(), kOfficeDevices);
        sender.RefreshCards();
        QVERIFY2(sender.SendToDevices(SearchRequest(), &error), qPrintable(error));
        QTRY_COMPARE(FHeard.size(), 2 * kOfficeDevices);
        QTest::qWait(300);
        QCOMPARE(FHeard.size(), 2 * kOfficeDevices);
        for (const Heard &h : FHeard)
            QCOMPARE(h.Card, QStringLiteral("eth0"));
        QCOMPARE(problems, QStringList({"网卡 eth1 不可用", "网卡 eth7 不可用"}));

        // A device heard on eth1 gets no frame while eth1 is down, and none goes elsewhere.
        QVERIFY(!sender.SendToCard(SearchRequest(), "eth1", &error));
        QCOMPARE(error, QStringLiteral("网卡 eth1 不可用"));

        problems.clear();
        sender.SetInterfaces({"eth1"});
        QVERIFY(!sender.SendToDevices(SearchRequest(), &error));
        QCOMPARE(error, NoUsableCardText());
        QCOMPARE(problems, QStringList({"网卡 eth1 不可用", NoUsableCardText()}));
        sender.RefreshCards();
        QVERIFY(!sender.SendToDevices(SearchRequest(), &error));
        QCOMPARE(problems.size(), 2);

        // Back up, it works again without a word.
        QVERIFY(SetLink(FNet.ToolNs(), "eth1", "up"));
        QTRY_VERIFY([&] {
            sender.RefreshCards();
            return sender.Cards().size() == 1;
        }());
        FHeard.clear();
        QVERIFY2(sender.SendToDevices(SearchRequest(), &error), qPrintable(error));
        QTRY_COMPARE(FHeard.size(), kCableDevices);
        QCOMPARE(problems.size(), 2);
    }

    // A burst of replies from both sides at once: none lost, each with its card, at about the
    // pace of one card.
    void burstFromBothCardsNoneLost()
    {
#ifdef NETSET_SANITIZED
        constexpr int kEach = 1000;
#else
        constexpr int kEach = 5000;
#endif
        constexpr quint16 kBurstPort = 47002; // the small simulators keep 65534
        const QStringList common{"--netns-mode",
                                 "--count",
                                 QString::number(kEach),
                                 "--listen",
                                 QStringLiteral("0.0.0.0:%1").arg(kBurstPort),
                                 "--time-limit",
                                 "60"};
        DevsimProcess office(FNet.InDev()), cable(FNet.InDev2());
        QVERIFY2(office.Start(common + QStringList{"--ip-base", NetnsFixture::kLargeRange,
                                                   "--id-base", "100000"}),
                 qPrintable(office.ErrorText()));
        QVERIFY2(cable.Start(common + QStringList{"--ip-base", NetnsFixture::kLargeRange2,
                                                  "--id-base", "200000"}),
                 qPrintable(cable.ErrorText()));
        TransportSettings s;
        s.DevicePort = kBurstPort;
        const auto search = [&](const QStringList &cards, int expected, double *perSecond) {
            FHeard.clear();
            s.Interfaces = cards;
            UdpSender sender(s);
            QString error;
            QElapsedTimer clock;
            clock.start();
            QVERIFY2(sender.SendToDevices(SearchRequest(), &error), qPrintable(error));
            QTRY_COMPARE_WITH_TIMEOUT(FHeard.size(), expected, 10000);
            *perSecond = expected * 1000.0 / std::max<qint64>(1, clock.elapsed());
            QTest::qWait(200);
            QCOMPARE(FHeard.size(), expected);
        };
        double one = 0, both = 0;
        search({"eth0"}, kEach, &one);
        search({}, 2 * kEach, &both);
        int onCable = 0;
        for (const Heard &h : FHeard) {
            const bool cableSide =
                QHostAddress(h.Sender).isInSubnet(QHostAddress(NetnsFixture::kToolAddress2), 17);
            QCOMPARE(h.Card, cableSide ? QStringLiteral("eth1") : QStringLiteral("eth0"));
            onCable += cableSide;
        }
        QCOMPARE(onCable, kEach);
        qInfo("replies listed per second: one card %.0f, two cards %.0f (ratio %.2f)", one, both,
              both / one);
    }

private:
    NetnsFixture FNet;
    DevsimProcess FOffice{FNet.InDev()};
    DevsimProcess FCable{FNet.InDev2()};
    std::unique_ptr<ThreadInNamespace> FInside;
    UdpReceiver FReceiver;
    QList<Heard> FHeard;
};

QTEST_GUILESS_MAIN(TestCardsNetns)
#include "tst_cards_netns.moc"
