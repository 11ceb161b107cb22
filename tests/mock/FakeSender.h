#pragma once

#include "workflow/UdpTransport.h"

#include <QList>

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
        return true;
    }
    QList<QByteArray> Sent;
    bool Fail = false;
};
