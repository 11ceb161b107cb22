#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The network cards a search goes out on. The rules work on a plain description of the
// system's interfaces, so they can be checked over made-up lists; SystemCards.cpp alone asks
// the system.

struct InterfaceAddress
{
    QHostAddress Ip;
    QHostAddress Netmask;
    QHostAddress Broadcast;
};

struct InterfaceInfo
{
    QString Name;      // "eth0"
    QString HumanName; // what the system shows the user, may equal Name
    int Index = 0;     // the system's interface index, 0 when unknown
    bool Up = false;
    bool Running = false;
    bool Loopback = false;
    bool CanBroadcast = false;
    QList<InterfaceAddress> Addresses;
};

// A card fit for a broadcast search: up, running, broadcast capable, not loopback, with at
// least one IPv4 address. Its IPv4 addresses in the system's order; the first one sends.
struct NetworkCard
{
    QString Name;
    QString HumanName;
    int Index = 0;
    QList<InterfaceAddress> Addresses;

    QHostAddress Address() const { return Addresses.isEmpty() ? QHostAddress() : Addresses[0].Ip; }
};

// The usable cards among interfaces, in the system's order.
QList<NetworkCard> UsableCards(const QList<InterfaceInfo> &interfaces);

struct CardChoice
{
    QList<NetworkCard> Cards; // the cards to use, in the order asked for
    QStringList Unavailable;  // names asked for that are missing or not usable
};

// wanted empty: every usable card. Otherwise the usable cards named in wanted (by Name, or by
// HumanName as the system shows it); a name matching none of them is unavailable.
CardChoice ChooseCards(const QList<NetworkCard> &usable, const QStringList &wanted);

// "eth0, eth1" → {"eth0", "eth1"}: comma-separated, blanks around names ignored, empty items
// and repeats dropped.
QStringList ParseCardNames(const QString &text);

// The IPv4 addresses of the cards as text, in order.
QStringList CardAddresses(const QList<NetworkCard> &cards);

QString CardUnavailableText(const QString &name); // "网卡 X 不可用"
QString NoUsableCardText();

// The Interfaces setting after a card was ticked (on) or cleared in the window's menu, from the
// setting wanted: empty when every usable card is ticked; names of cards not usable now stay
// named. Nothing when it would clear the last card (an empty setting means every card).
std::optional<QStringList> ToggleCard(const QList<NetworkCard> &usable, const QStringList &wanted,
                                      const QString &name, bool on);

// Why TCP to host cannot work from this machine: an IPv4 address outside the subnet of every one
// of the cards (a device still on its factory address, heard by broadcast). Empty when it lies
// on a card's subnet, is loopback or a name, or when no card is known.
QString TcpTargetProblem(const QString &host, const QList<NetworkCard> &cards);

// The system's interfaces, as the system reports them now (SystemCards.cpp).
QList<InterfaceInfo> SystemInterfaces();

// UsableCards(SystemInterfaces()).
QList<NetworkCard> SystemUsableCards();
