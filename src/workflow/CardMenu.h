#pragma once

#include <QObject>
#include <QString>

class QMenu;
class UdpSender;

// 系统 → 网卡: the usable cards with their addresses as check boxes, all ticked while
// Interfaces is empty. A change applies to the sender at once and is written to Interfaces in
// section Network of NetSet.ini.
class CardMenu : public QObject
{
    Q_OBJECT
public:
    CardMenu(QMenu *menu, UdpSender &sender, QObject *parent = nullptr);

    // Fills the menu with the cards as they are now (each time before it shows).
    void Rebuild();
    // A card's box was ticked or cleared; the last ticked card stays ticked.
    void Toggle(const QString &name, bool on);

private:
    QMenu *FMenu;
    UdpSender &FSender;
};
