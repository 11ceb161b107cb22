/*
 * Keeps a menu of network cards in step with the sender. Rebuild makes the items afresh from the
 * sender's cards each time the menu is about to show; Toggle works out the new list of interfaces,
 * gives it to the sender and stores it. The sender holds the choice, and the menu keeps no copy
 * beyond its ticks.
 */
#include "workflow/CardMenu.h"

#include "workflow/NetworkCards.h"
#include "workflow/UdpTransport.h"
#include "workflow/untPublicFunction.h"

#include <QAction>
#include <QMenu>

#include <algorithm>

CardMenu::CardMenu(QMenu *menu, UdpSender &sender, QObject *parent)
    : QObject(parent), FMenu(menu), FSender(sender)
{
    connect(FMenu, &QMenu::aboutToShow, this, &CardMenu::Rebuild);
}

void CardMenu::Rebuild()
{
    FMenu->clear();
    FSender.RefreshCards();
    const QList<NetworkCard> chosen = FSender.Cards();
    for (const NetworkCard &card : FSender.UsableCardsNow()) {
        QStringList addresses;
        for (const InterfaceAddress &a : card.Addresses)
            addresses << a.Ip.toString();
        QAction *item =
            FMenu->addAction(QStringLiteral("%1 (%2)").arg(card.Name, addresses.join(u", ")));
        item->setObjectName(QStringLiteral("mniCard_") + card.Name);
        item->setCheckable(true);
        // The tick is set before toggled is connected; the other way round, filling the menu would
        // call Toggle for each chosen card.
        item->setChecked(std::any_of(chosen.cbegin(), chosen.cend(),
                                     [&](const NetworkCard &c) { return c.Name == card.Name; }));
        const QString name = card.Name;
        connect(item, &QAction::toggled, this, [this, name](bool on) { Toggle(name, on); });
    }
    FMenu->setEnabled(!FMenu->isEmpty());
}

void CardMenu::Toggle(const QString &name, bool on)
{
    const std::optional<QStringList> next =
        ToggleCard(FSender.UsableCardsNow(), FSender.Interfaces(), name, on);
    if (!next) {
        // Searching on no card at all is no choice; the box stays ticked.
        if (QAction *item = FMenu->findChild<QAction *>(QStringLiteral("mniCard_") + name))
            item->setChecked(true);
        return;
    }
    // Ticking the box again above emits toggled and so enters Toggle a second time; an unchanged
    // list ends here without a write.
    if (*next == FSender.Interfaces())
        return;
    FSender.SetInterfaces(*next);
    WriteSetting(QStringLiteral("Interfaces"), next->join(QStringLiteral(", ")),
                 QStringLiteral("Network"));
}
