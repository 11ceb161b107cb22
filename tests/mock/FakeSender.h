#pragma once

#include "workflow/UdpTransport.h"

#include <QList>

#include <functional>

// Records the datagrams instead of sending them; Fail makes every send fail.
class FakeSender : public IDatagramSender
{
public:
    bool SendToDevices(const QByteArray &bytes, QString *error) override
    {
        if (Fail) {
            *error = "Network is unreachable";
            return false;
        }
        Sent << bytes;
        if (OnSend)
            OnSend(bytes);
        return true;
    }
    QList<QByteArray> Sent;
    std::function<void(const QByteArray &)> OnSend;
    bool Fail = false;
};
