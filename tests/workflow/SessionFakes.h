#pragma once

#include "link/TcpLink.h"
#include "workflow/Prompts.h"
#include "workflow/UdpTransport.h"

#include <QList>
#include <QStringList>

#include <functional>

class FakePrompts : public IPrompts
{
public:
    void ShowMessage(const QString &text, const QString &title = QString()) override
    {
        Messages << text;
        Titles << title;
        // Runs after the text is recorded, so the hook already finds this message at the end of
        // Messages.
        if (OnMessage)
            OnMessage();
    }
    bool AskTcpTarget(QString *host, int *port) override
    {
        ++Asked;
        if (!Confirm)
            return false;
        *host = Host;
        *port = Port;
        return true;
    }
    bool ShowProgress(int n, int m, const QString &text) override
    {
        Progress << QString("%1/%2 %3").arg(n).arg(m).arg(text);
        // Only the exact step is refused: with CancelAtStep 3, step 3 returns false but step 4
        // would return true again.
        return n != CancelAtStep;
    }
    void EndProgress() override { ++ProgressEnded; }
    QStringList Messages;
    QStringList Titles;
    // Runs while a message is "open", as a real box would run the event loop.
    std::function<void()> OnMessage;
    QStringList Progress;
    int CancelAtStep = 0;
    int ProgressEnded = 0;
    bool Confirm = true;
    QString Host = "192.168.0.160";
    int Port = 502;
    int Asked = 0;
};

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
        // Runs before Accept is read and the target is recorded, so the hook can still change the
        // outcome of this attempt. Refused attempts are listed in Connects too.
        if (OnConnect)
            OnConnect();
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
        // The next arrival is taken only once the buffer is empty. With arrivals of 4 and 2 bytes,
        // the first wait returns 4; after Read(3) the next returns 1, not 3.
        if (!FBuffer.isEmpty())
            return int(FBuffer.size());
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
