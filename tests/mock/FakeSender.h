#pragma once

#include "workflow/UdpTransport.h"

#include <QList>
#include <QStringList>

#include <functional>

// Records the datagrams instead of sending them, and beside each the card it was meant for
// (empty: every card); Fail makes every send fail.
class FakeSender : public IDatagramSender
{
public:
    bool SendToDevices(const QByteArray &bytes, QString *error) override
    {
        return SendToCard(bytes, QString(), error);
    }
    bool SendToCard(const QByteArray &bytes, const QString &card, QString *error) override
    {
        if (Fail) {
            *error = "Network is unreachable";
            return false;
        }
        Sent << bytes;
        Cards << card;
        if (OnSend)
            OnSend(bytes);
        return true;
    }
    QList<QByteArray> Sent;
    QStringList Cards;
    std::function<void(const QByteArray &)> OnSend;
    bool Fail = false;
};
