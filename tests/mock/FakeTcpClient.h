/*
 * Plays a TCP connection from a script, with no socket and no waiting. Each wait moves at most one
 * scripted arrival into a buffer, and reads take bytes from its front. Connection attempts, writes
 * and disconnects are recorded for the test to check.
 */
#pragma once

#include "link/TcpLink.h"

#include <QList>
#include <QStringList>

#include <functional>

// A scripted connection: each entry of Arrivals is one arrival of bytes.
class FakeTcpClient : public ITcpClient
{
public:
    void SetHost(const QString &host) override { FHost = host; }
    void SetPort(int port) override { FPort = port; }
    QString Host() const override { return FHost; }
    bool Connected() const override { return FConnected; }
    void Disconnect() override
    {
        FConnected = false;
        ++Disconnects;
    }
    bool Connect(int, QString *error) override
    {
        if (OnConnect)
            OnConnect();
        // Logged before Accept is looked at, so refused attempts are listed too.
        Connects << QString("%1:%2").arg(FHost).arg(FPort);
        FBuffer.clear();
        if (!Accept) {
            *error = "refused";
            return false;
        }
        FConnected = true;
        return true;
    }
    bool Write(const QByteArray &bytes, QString *error) override
    {
        if (FailWrite) {
            *error = "broken";
            return false;
        }
        Written << bytes;
        return true;
    }
    int WaitAndReceive(int) override
    {
        // Unread bytes are reported again before the next arrival is taken. With arrivals of 3 and
        // 2 bytes, a wait returns 3; after reading 1 byte the next wait returns 2, and the second
        // arrival comes only once the buffer is empty.
        if (!FBuffer.isEmpty())
            return int(FBuffer.size());
        // With the script used up, -2 reports a closed connection and -1 reports that nothing
        // came.
        if (Arrivals.isEmpty())
            return CloseWhenDone ? -2 : -1;
        FBuffer += Arrivals.takeFirst();
        return int(FBuffer.size());
    }
    QByteArray Read(int count) override
    {
        QByteArray out = FBuffer.left(count);
        FBuffer.remove(0, count);
        return out;
    }

    std::function<void()> OnConnect;
    bool Accept = true;
    bool FailWrite = false;
    bool CloseWhenDone = false;
    QList<QByteArray> Arrivals;
    QStringList Connects;
    QList<QByteArray> Written;
    int Disconnects = 0;

private:
    QString FHost;
    int FPort = 0;
    bool FConnected = false;
    QByteArray FBuffer;
};
