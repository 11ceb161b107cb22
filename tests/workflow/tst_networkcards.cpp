// Which network cards a search goes out on, over made-up interface lists, and the setting that
// names them.
#include "workflow/NetworkCards.h"
#include "workflow/UdpTransport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Bits for describing a made-up card in one argument; Card() spreads them over the separate
// fields. Usable is the set a card needs to be searched on, and leaving one bit out gives a card
// that fails for that reason alone.
enum Flag
{
    Up = 1,
    Running = 2,
    Loopback = 4,
    Broadcast = 8,
    Usable = Up | Running | Broadcast,
};

// Builds an interface as the system might report it. Without a human name the plain name serves
// for both. Netmask and broadcast address stay null, so a test that needs subnets has to add its
// addresses itself, as tcpTarget() does.
InterfaceInfo Card(const QString &name, int flags, const QStringList &addresses, int index = 0,
                   const QString &human = QString())
{
    // Numbers the cards that get no index of their own, starting at 2. It runs on across tests, so
    // an index says which card is which but has no fixed value to compare against.
    static int next = 1;
    InterfaceInfo i;
    i.Name = name;
    i.HumanName = human.isEmpty() ? name : human;
    i.Index = index ? index : ++next;
    i.Up = flags & Up;
    i.Running = flags & Running;
    i.Loopback = flags & Loopback;
    i.CanBroadcast = flags & Broadcast;
    for (const QString &a : addresses)
        i.Addresses << InterfaceAddress{QHostAddress(a), QHostAddress(), QHostAddress()};
    return i;
}

// Keeps the order of the cards, so comparing the names checks the order as well.
QStringList Names(const QList<NetworkCard> &cards)
{
    QStringList names;
    for (const NetworkCard &c : cards)
        names << c.Name;
    return names;
}
} // namespace

using InterfaceList = QList<InterfaceInfo>;

class TestNetworkCards : public QObject
{
    Q_OBJECT
private slots:
    // A card is kept when it is up, running, able to broadcast, not loopback, and has at least one
    // IPv4 address outside the loopback range. The rows for rejected cards break these conditions
    // in turn.
    void usableCards_data()
    {
        QTest::addColumn<InterfaceList>("interfaces");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("addresses");

        const InterfaceInfo lo = Card("lo", Up | Running | Loopback, {"127.0.0.1", "::1"});
        const InterfaceInfo wifi = Card("wlan0", Usable, {"192.168.1.20"});
        const InterfaceInfo cable = Card("eth0", Usable, {"10.0.0.5"});
        QTest::newRow("none") << InterfaceList{} << QStringList{} << QStringList{};
        // Loopback drops out and the other two keep the order of the interface list.
        QTest::newRow("laptop: loopback, office and device cards")
            << InterfaceList{lo, wifi, cable} << QStringList{"wlan0", "eth0"}
            << QStringList{"192.168.1.20", "10.0.0.5"};
        QTest::newRow("down") << InterfaceList{Card("eth1", Running | Broadcast, {"10.1.0.1"})}
                              << QStringList{} << QStringList{};
        QTest::newRow("up but no carrier")
            << InterfaceList{Card("eth1", Up | Broadcast, {"10.1.0.1"})} << QStringList{}
            << QStringList{};
        QTest::newRow("no broadcast (point-to-point tunnel)")
            << InterfaceList{Card("tun0", Up | Running, {"10.8.0.2"})} << QStringList{}
            << QStringList{};
        // Carries all the usable bits, so being loopback is what must keep it out.
        QTest::newRow("loopback flagged as broadcast")
            << InterfaceList{Card("lo", Usable | Loopback, {"127.0.0.1"})} << QStringList{}
            << QStringList{};
        QTest::newRow("IPv6 only")
            << InterfaceList{Card("eth2", Usable, {"fe80::1", "2001:db8::5"})} << QStringList{}
            << QStringList{};
        QTest::newRow("no address")
            << InterfaceList{Card("eth3", Usable, {})} << QStringList{} << QStringList{};
        QTest::newRow("IPv6 first, then IPv4: the IPv4 address sends")
            << InterfaceList{Card("eth4", Usable, {"fe80::2", "172.16.0.9"})} << QStringList{"eth4"}
            << QStringList{"172.16.0.9"};
        // Names and addresses are separate columns because their lengths can differ: one card here
        // yields two addresses.
        QTest::newRow("two IPv4 addresses: one card, both listed")
            << InterfaceList{Card("eth5", Usable, {"10.2.0.1", "192.168.0.100"})}
            << QStringList{"eth5"} << QStringList{"10.2.0.1", "192.168.0.100"};
        QTest::newRow("a loopback address on an ordinary card is not one of its own")
            << InterfaceList{Card("eth6", Usable, {"127.0.0.2"})} << QStringList{} << QStringList{};
    }
    void usableCards()
    {
        QFETCH(InterfaceList, interfaces);
        QFETCH(QStringList, names);
        QFETCH(QStringList, addresses);
        const QList<NetworkCard> cards = UsableCards(interfaces);
        QCOMPARE(Names(cards), names);
        QCOMPARE(CardAddresses(cards), addresses);
        // Address() is what a search sends from, so it must be IPv4 even where the system lists an
        // IPv6 address first, as for eth4.
        for (const NetworkCard &c : cards)
            QCOMPARE(c.Address().protocol(), QAbstractSocket::IPv4Protocol);
    }

    void chooseCards_data()
    {
        QTest::addColumn<QStringList>("wanted");
        QTest::addColumn<QStringList>("chosen");
        QTest::addColumn<QStringList>("unavailable");
        // An empty list stands for every usable card, not for none.
        QTest::newRow("none named: all")
            << QStringList{} << QStringList{"wlan0", "eth0", "eth1"} << QStringList{};
        QTest::newRow("one") << QStringList{"eth1"} << QStringList{"eth1"} << QStringList{};
        QTest::newRow("in the order named")
            << QStringList{"eth1", "wlan0"} << QStringList{"eth1", "wlan0"} << QStringList{};
        QTest::newRow("missing one, the other still used")
            << QStringList{"eth7", "eth0"} << QStringList{"eth0"} << QStringList{"eth7"};
        // eth2 exists but is not up, so it is reported just like eth7, which does not exist at
        // all.
        QTest::newRow("down card named")
            << QStringList{"eth2"} << QStringList{} << QStringList{"eth2"};
        // A card may be named by its human name, but the result carries the system name.
        QTest::newRow("by the name the system shows")
            << QStringList{"Ethernet 2"} << QStringList{"eth1"} << QStringList{};
        QTest::newRow("names are exact")
            << QStringList{"ETH0"} << QStringList{} << QStringList{"ETH0"};
        // Both names lead to the same card, which must not be searched on twice.
        QTest::newRow("the same card by both names once")
            << QStringList{"eth1", "Ethernet 2"} << QStringList{"eth1"} << QStringList{};
    }
    void chooseCards()
    {
        QFETCH(QStringList, wanted);
        QFETCH(QStringList, chosen);
        QFETCH(QStringList, unavailable);
        // Goes through UsableCards() so that eth2, which lacks the Up bit, is filtered out the way
        // a real card would be before any choice is made.
        const QList<NetworkCard> usable = UsableCards(
            {Card("wlan0", Usable, {"192.168.1.20"}), Card("eth0", Usable, {"10.0.0.5"}),
             Card("eth1", Usable, {"10.1.0.5"}, 0, "Ethernet 2"),
             Card("eth2", Running | Broadcast, {"10.2.0.5"})});
        const CardChoice choice = ChooseCards(usable, wanted);
        QCOMPARE(Names(choice.Cards), chosen);
        QCOMPARE(choice.Unavailable, unavailable);
    }

    // The menu's boxes as the Interfaces setting: empty while every card is ticked.
    void toggleCard_data()
    {
        QTest::addColumn<QStringList>("wanted");
        QTest::addColumn<QString>("card");
        QTest::addColumn<bool>("on");
        QTest::addColumn<QStringList>("setting");
        QTest::addColumn<bool>("refused");
        // Nothing is named, so all three cards count as ticked; clearing eth0 has to write out the
        // two that remain.
        QTest::newRow("clear one of all")
            << QStringList{} << "eth0" << false << QStringList{"wlan0", "eth1"} << false;
        // With eth0 back, all three are ticked and the list collapses to empty, so a card plugged
        // in later is used as well.
        QTest::newRow("tick the last: all again")
            << QStringList{"wlan0", "eth1"} << "eth0" << true << QStringList{} << false;
        // Taking eth1 away would leave an empty list, which means all cards, the opposite of what
        // was asked. The change is refused instead.
        QTest::newRow("clear the only one")
            << QStringList{"eth1"} << "eth1" << false << QStringList{} << true;
        // Present cards come first in system order and the absent eth7 follows, so its choice
        // survives until it is back.
        QTest::newRow("a named card that is away stays named")
            << QStringList{"eth1", "eth7"} << "eth0" << true << QStringList{"eth0", "eth1", "eth7"}
            << false;
        // The human name is rewritten as eth1, and wlan0 goes before it because the system lists
        // it first. eth0 is still off, so the list does not collapse.
        QTest::newRow("system order, own name") << QStringList{"Ethernet 2"} << "wlan0" << true
                                                << QStringList{"wlan0", "eth1"} << false;
    }
    void toggleCard()
    {
        QFETCH(QStringList, wanted);
        QFETCH(QString, card);
        QFETCH(bool, on);
        QFETCH(QStringList, setting);
        QFETCH(bool, refused);
        const QList<NetworkCard> usable = UsableCards(
            {Card("wlan0", Usable, {"192.168.1.20"}), Card("eth0", Usable, {"10.0.0.5"}),
             Card("eth1", Usable, {"10.1.0.5"}, 0, "Ethernet 2")});
        // No value means refused, while an empty list is a valid setting meaning all cards. The
        // two must be told apart before the list is compared.
        const std::optional<QStringList> next = ToggleCard(usable, wanted, card, on);
        QCOMPARE(!next.has_value(), refused);
        if (next)
            QCOMPARE(*next, setting);
    }

    // TCP to an address outside every card's subnet is said at once.
    void tcpTarget_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("problem");
        QTest::newRow("on the device card") << "10.77.128.9" << false;
        QTest::newRow("on the office card") << "192.168.1.200" << false;
        QTest::newRow("factory address elsewhere") << "192.168.0.160" << true;
        QTest::newRow("typed with blanks") << " 172.16.0.1 " << true;
        QTest::newRow("loopback") << "127.0.0.1" << false;
        // A name has no address to hold against a subnet until it is resolved, so nothing is
        // claimed about it.
        QTest::newRow("a name") << "device.local" << false;
    }
    void tcpTarget()
    {
        QFETCH(QString, host);
        QFETCH(bool, problem);
        // Starts without addresses because Card() leaves the netmask null, and the subnet test
        // needs a real one.
        InterfaceInfo office = Card("wlan0", Usable, {});
        office.Addresses << InterfaceAddress{QHostAddress("192.168.1.20"),
                                             QHostAddress("255.255.255.0"), QHostAddress()};
        InterfaceInfo cable = Card("eth1", Usable, {});
        cable.Addresses << InterfaceAddress{QHostAddress("10.77.128.1"),
                                            QHostAddress("255.255.192.0"), QHostAddress()};
        const QList<NetworkCard> cards = UsableCards({office, cable});
        const QString text = TcpTargetProblem(host, cards);
        QCOMPARE(!text.isEmpty(), problem);
        // The message opens with the address as understood, without the blanks typed around it.
        if (problem)
            QVERIFY(text.startsWith(host.trimmed()));
        QVERIFY(TcpTargetProblem(host, {}).isEmpty()); // no card known: no claim
    }

    void interfacesSetting_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("absent") << QByteArray() << QStringList{};
        QTest::newRow("empty") << QByteArray("Interfaces=") << QStringList{};
        QTest::newRow("one") << QByteArray("Interfaces=eth1") << QStringList{"eth1"};
        QTest::newRow("two, blanks around")
            << QByteArray("Interfaces= eth0 , wlan0 ") << QStringList{"eth0", "wlan0"};
        // Empty items, blank ones and repeats all vanish, which leaves one eth0 from six items.
        QTest::newRow("empty items and repeats")
            << QByteArray("Interfaces=,eth0,,eth0, ,") << QStringList{"eth0"};
        // Commas alone separate names. Blanks are trimmed at the ends but kept inside, since names
        // shown by the system can contain them.
        QTest::newRow("a name with a blank inside")
            << QByteArray("Interfaces=Ethernet 2,eth0") << QStringList{"Ethernet 2", "eth0"};
        QTest::newRow("only commas") << QByteArray("Interfaces=, ,") << QStringList{};
    }
    void interfacesSetting()
    {
        QFETCH(QByteArray, line);
        QFETCH(QStringList, names);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        qputenv("NETSET_HOME", dir.path().toLocal8Bit());
        QFile ini(dir.filePath("NetSet.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        // The same key also sits in another section with a wrong value, so the "absent" row proves
        // that only [Network] is consulted. DevicePort shows that the file was found and read even
        // when no names are expected.
        ini.write("[APPSet]\r\nInterfaces=wrong section\r\n[Network]\r\nDevicePort=4000\r\n" +
                  line + "\r\n");
        // Closing flushes the buffered text to disk before Read() opens the file by its path.
        ini.close();
        const TransportSettings s = TransportSettings::Read();
        QCOMPARE(s.Interfaces, names);
        QCOMPARE(s.DevicePort, quint16(4000));
        qunsetenv("NETSET_HOME");
    }

    void limitedBroadcast_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("limited");
        // Taken from a fresh settings object, so the row keeps checking whatever the default is:
        // it must remain a limited broadcast.
        QTest::newRow("default") << TransportSettings().BroadcastAddress << true;
        // Ends in 255 like a broadcast but is addressed to one network, so it must not be treated
        // as the limited kind.
        QTest::newRow("directed broadcast") << "10.77.255.255" << false;
        QTest::newRow("loopback demo") << "127.0.0.1" << false;
    }
    void limitedBroadcast()
    {
        QFETCH(QString, address);
        QFETCH(bool, limited);
        TransportSettings s;
        s.BroadcastAddress = address;
        QCOMPARE(s.IsLimitedBroadcast(), limited);
    }
};

QTEST_GUILESS_MAIN(TestNetworkCards)
#include "tst_networkcards.moc"
