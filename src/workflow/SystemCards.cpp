// The one place that asks the system for its network cards.
#include "workflow/NetworkCards.h"

#include <QNetworkInterface>

// Copies what Qt reports into plain InterfaceInfo values without filtering: cards that are down
// and loopback are listed too, and UdpSender narrows the list through UsableCards().
QList<InterfaceInfo> SystemInterfaces()
{
    QList<InterfaceInfo> interfaces;
    for (const QNetworkInterface &i : QNetworkInterface::allInterfaces()) {
        const auto flags = i.flags();
        InterfaceInfo info;
        info.Name = i.name();
        info.HumanName = i.humanReadableName();
        info.Index = i.index();
        info.Up = flags.testFlag(QNetworkInterface::IsUp);
        info.Running = flags.testFlag(QNetworkInterface::IsRunning);
        info.Loopback = flags.testFlag(QNetworkInterface::IsLoopBack);
        info.CanBroadcast = flags.testFlag(QNetworkInterface::CanBroadcast);
        // One card can have several addresses, IPv4 and IPv6; the broadcast address is null for
        // IPv6.
        for (const QNetworkAddressEntry &e : i.addressEntries())
            info.Addresses << InterfaceAddress{e.ip(), e.netmask(), e.broadcast()};
        interfaces << info;
    }
    return interfaces;
}
