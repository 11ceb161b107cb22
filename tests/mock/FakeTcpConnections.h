/*
 * Hands out scripted connections that share one record of what happened across threads. Each
 * connection looks up its host's script when it connects and registers as open until it
 * disconnects or is destroyed. One mutex guards the shared record, while a connection's own buffer
 * and flags have no lock, so a single connection belongs to one thread at a time.
 */
#pragma once

#include "link/TcpLink.h"

#include <QHash>
#include <QStringList>
#include <QThread>

#include <memory>
#include <mutex>

// Connections of their own for each device, made on any thread: what each address does is
// scripted, and every connection is recorded.
class FakeTcpConnections
{
public:
    struct Script
    {
        bool Accept = true;
        QByteArray Reply = {}; // empty: never answers
        int DelayMs = 0;       // before the reply (or the silence) comes
    };

    void Set(const QString &host, const Script &script)
    {
        std::lock_guard lock(FMutex);
        FScripts[host] = script;
    }
    // The factory and its connections keep a reference to this object, so it must outlive them
    // all.
    std::function<std::unique_ptr<ITcpClient>()> Factory()
    {
        return [this] { return std::make_unique<Connection>(*this); };
    }

    QStringList Connects() const
    {
        std::lock_guard lock(FMutex);
        return FConnects;
    }
    // Connects made while the given host's connection was open.
    QStringList ConnectsDuring(const QString &host) const
    {
        std::lock_guard lock(FMutex);
        return FDuring.value(host);
    }
    int MostAtOnce() const
    {
        std::lock_guard lock(FMutex);
        return FMost;
    }
    int Open() const
    {
        std::lock_guard lock(FMutex);
        return FOpen;
    }
    QList<QByteArray> Written() const
    {
        std::lock_guard lock(FMutex);
        return FWritten;
    }

private:
    class Connection : public ITcpClient
    {
    public:
        explicit Connection(FakeTcpConnections &net) : FNet(net) {}
        ~Connection() override { Disconnect(); }
        void SetHost(const QString &host) override { FHost = host; }
        void SetPort(int) override {}
        QString Host() const override { return FHost; }
        bool Connected() const override { return FConnected; }
        void Disconnect() override
        {
            // The destructor also comes through here, so this check keeps a connection that was
            // already closed, or was refused, from lowering the open count again.
            if (!FConnected)
                return;
            FConnected = false;
            std::lock_guard lock(FNet.FMutex);
            --FNet.FOpen;
            FNet.FOpenHosts.removeOne(FHost);
        }
        bool Connect(int, QString *error) override
        {
            FDone = false;
            FBuffer.clear();
            std::lock_guard lock(FNet.FMutex);
            // A copy is taken, so a script changed by Set applies from the next Connect. A host
            // with no script gets the defaults: it accepts and never answers.
            FScript = FNet.FScripts.value(FHost);
            FNet.FConnects << FHost;
            if (!FScript.Accept) {
                *error = "refused";
                return false;
            }
            // Runs before this host joins the open list, so a connection does not count itself. If
            // A is open when B connects, B is noted under A and nothing is noted under B.
            for (const QString &h : std::as_const(FNet.FOpenHosts))
                FNet.FDuring[h] << FHost;
            FNet.FOpenHosts << FHost;
            // The count is raised first and then compared, so the peak includes this connection.
            FNet.FMost = std::max(FNet.FMost, ++FNet.FOpen);
            FConnected = true;
            return true;
        }
        bool Write(const QByteArray &bytes, QString *) override
        {
            std::lock_guard lock(FNet.FMutex);
            FNet.FWritten << bytes;
            return true;
        }
        int WaitAndReceive(int timeoutMs) override
        {
            if (!FBuffer.isEmpty())
                return int(FBuffer.size());
            // A connection answers once per Connect: after the reply is read, or after the
            // silence, further waits return -1 at once, even if more was written.
            if (FDone)
                return -1;
            FDone = true;
            // Sleeps for the shorter of the delay and the timeout, without holding the mutex, so
            // other connections can proceed meanwhile and overlaps really occur.
            QThread::msleep(std::min(FScript.DelayMs, timeoutMs));
            FBuffer = FScript.Reply;
            return FBuffer.isEmpty() ? -1 : int(FBuffer.size());
        }
        QByteArray Read(int count) override
        {
            QByteArray out = FBuffer.left(count);
            FBuffer.remove(0, count);
            return out;
        }

    private:
        FakeTcpConnections &FNet;
        QString FHost;
        Script FScript;
        bool FConnected = false;
        bool FDone = false;
        QByteArray FBuffer;
    };

    mutable std::mutex FMutex;
    QHash<QString, Script> FScripts;
    QStringList FConnects;
    QStringList FOpenHosts;
    QHash<QString, QStringList> FDuring;
    QList<QByteArray> FWritten;
    int FOpen = 0;
    int FMost = 0;
};
