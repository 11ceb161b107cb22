/*
 * Turns the system's interface list into the set of cards a search uses, and turns that set back
 * into the setting that names them. The interface list is first filtered to usable cards, and the
 * other functions take that result as input instead of asking the system again. The setting's text
 * is split into names, which are matched against the usable cards; toggling a card goes through
 * the same matching and yields a new name list. The functions keep no state between calls, so a
 * result reflects only the lists passed in.
 */
#include "workflow/NetworkCards.h"

#include "workflow/untRes.h"

#include <QSet>

#include <algorithm>

QList<NetworkCard> UsableCards(const QList<InterfaceInfo> &interfaces)
{
    QList<NetworkCard> cards;
    for (const InterfaceInfo &i : interfaces) {
        if (!i.Up || !i.Running || i.Loopback || !i.CanBroadcast)
            continue;
        NetworkCard card{i.Name, i.HumanName, i.Index, {}};
        for (const InterfaceAddress &a : i.Addresses)
            if (a.Ip.protocol() == QAbstractSocket::IPv4Protocol && !a.Ip.isLoopback())
                card.Addresses << a;
        if (!card.Addresses.isEmpty())
            cards << card;
    }
    return cards;
}

CardChoice ChooseCards(const QList<NetworkCard> &usable, const QStringList &wanted)
{
    CardChoice choice;
    if (wanted.isEmpty()) {
        choice.Cards = usable;
        return choice;
    }
    for (const QString &name : wanted) {
        // The search by Name covers all cards before HumanName is tried, so a card whose HumanName
        // equals another card's Name cannot take its place.
        const NetworkCard *found = nullptr;
        for (const NetworkCard &card : usable)
            if (card.Name == name) {
                found = &card;
                break;
            }
        if (!found)
            for (const NetworkCard &card : usable)
                if (!card.HumanName.isEmpty() && card.HumanName == name) {
                    found = &card;
                    break;
                }
        // One card can be asked for by both its names; it is listed once, at its first mention.
        // Name is compared along with Index because Index is 0 for each card whose index is
        // unknown.
        const bool twice =
            found &&
            std::any_of(choice.Cards.cbegin(), choice.Cards.cend(), [&](const NetworkCard &c) {
                return c.Index == found->Index && c.Name == found->Name;
            });
        if (!found)
            choice.Unavailable << name;
        else if (!twice)
            choice.Cards << *found;
    }
    return choice;
}

QStringList ParseCardNames(const QString &text)
{
    QStringList names;
    QSet<QString> seen;
    for (const QString &part : text.split(u',')) {
        const QString name = part.trimmed();
        if (!name.isEmpty() && !seen.contains(name)) {
            seen.insert(name);
            names << name;
        }
    }
    return names;
}

QStringList CardAddresses(const QList<NetworkCard> &cards)
{
    QStringList addresses;
    for (const NetworkCard &card : cards)
        for (const InterfaceAddress &a : card.Addresses)
            addresses << a.Ip.toString();
    return addresses;
}

QString CardUnavailableText(const QString &name)
{
    return untRes::sCardUnavailable.arg(name);
}

QString NoUsableCardText()
{
    return untRes::sNoUsableCard;
}

std::optional<QStringList> ToggleCard(const QList<NetworkCard> &usable, const QStringList &wanted,
                                      const QString &name, bool on)
{
    const auto isUsable = [&](const QString &n) {
        return std::any_of(usable.cbegin(), usable.cend(), [&](const NetworkCard &c) {
            return c.Name == n || (!c.HumanName.isEmpty() && c.HumanName == n);
        });
    };
    // An empty setting makes ChooseCards return every usable card, so clearing eth0 out of eth0
    // and eth1 leaves eth1 ticked. The set holds Name values, so name must be a Name and not a
    // HumanName.
    QSet<QString> ticked;
    for (const NetworkCard &card : ChooseCards(usable, wanted).Cards)
        ticked.insert(card.Name);
    if (on)
        ticked.insert(name);
    else
        ticked.remove(name);
    QStringList absent; // named but not usable now: kept, they may come back
    for (const QString &n : wanted)
        if (!isUsable(n))
            absent << n;
    // Tested before the absent names are added: they alone do not count as a remaining choice.
    if (ticked.isEmpty())
        return std::nullopt; // an empty setting would mean every card
    QStringList names;
    for (const NetworkCard &card : usable)
        if (ticked.contains(card.Name))
            names << card.Name;
    // With an absent name the list stays explicit even if every usable card is ticked, since an
    // empty setting would forget that name.
    if (absent.isEmpty() && names.size() == usable.size())
        return QStringList();
    return names + absent;
}

QString TcpTargetProblem(const QString &host, const QList<NetworkCard> &cards)
{
    // A host name does not parse as an address, so its protocol is not IPv4 and no problem is
    // reported.
    const QHostAddress address(host.trimmed());
    if (cards.isEmpty() || address.protocol() != QAbstractSocket::IPv4Protocol ||
        address.isLoopback())
        return QString();
    for (const NetworkCard &card : cards)
        for (const InterfaceAddress &a : card.Addresses) {
            // A card without a mask is taken as a subnet of its own address only.
            const quint32 mask = a.Netmask.isNull() ? 0xFFFFFFFFu : a.Netmask.toIPv4Address();
            // With a 24-bit mask, hosts ending in 1.7 and 1.20 share a subnet when their first two
            // bytes agree, while 2.20 falls outside.
            if ((address.toIPv4Address() & mask) == (a.Ip.toIPv4Address() & mask))
                return QString();
        }
    return untRes::sTcpOutsideCards.arg(host.trimmed());
}

QList<NetworkCard> SystemUsableCards()
{
    return UsableCards(SystemInterfaces());
}
