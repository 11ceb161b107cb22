#include "workflow/NetworkCards.h"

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
    return QStringLiteral("网卡 %1 不可用").arg(name);
}

QString NoUsableCardText()
{
    return QStringLiteral("没有可用的网卡（需要已连接、支持广播的 IPv4 网卡）");
}

QList<NetworkCard> SystemUsableCards()
{
    return UsableCards(SystemInterfaces());
}
