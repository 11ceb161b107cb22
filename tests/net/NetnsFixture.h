#pragma once

#include "DevsimProcess.h"
#include "NetSafety.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef NETSET_NETNS_SCRIPT
#error "NETSET_NETNS_SCRIPT must name tests/net/netns.sh"
#endif

// A private two-namespace network for broadcast tests (tests/net/netns.sh), removed again when
// the fixture goes: NAME-tool holds the tool at 10.77.0.1, NAME-dev the devices; in NAME-dev the
// ranges 10.77.3.0/24 and 10.77.64.0/18 are local. Names carry this process's PID.
//
//   NetnsFixture net;
//   if (!net.Up())
//       net.Unavailable() ? QSKIP(qPrintable(net.Error())) : QFAIL(qPrintable(net.Error()));
//   DevsimProcess sim(net.InDev());
//   sim.Start({"--netns-mode", "--count", "100"});
//   QProcess cli; net.Prepare(cli, net.ToolNs(), NETSET_BUILD_DIR "/netset-cli", {"search"});
//
// Up(NetnsFixture::TwoCards) gives the tool two cards, each on a bridge of its own in NAME-sw and
// each on one half of the test network: eth0 (office, default route, 10.77.0.1/17) towards
// NAME-dev as above, eth1 (10.77.128.1/17) towards NAME-dev2 (10.77.128.2; 10.77.131.0/24 and
// 10.77.192.0/18 local).
//
// Up(NetnsFixture::FourCards) gives the tool four cards eth0..eth3 on the four quarters of the
// test network (10.77.Q.1/18 for Q = 0, 64, 128, 192; default route on eth0), each joined to a
// device namespace of its own (DevNs(0..3)) in which 10.77.Q+16.0/20 is local.
class NetnsFixture
{
public:
    static constexpr const char *kToolAddress = "10.77.0.1";
    static constexpr const char *kDevAddress = "10.77.0.2";
    static constexpr const char *kSmallRange = "10.77.3.1";  // first of 254 device addresses
    static constexpr const char *kLargeRange = "10.77.64.1"; // first of 16382 device addresses
    // Two cards: the tool's second card and the devices behind it.
    static constexpr const char *kToolAddress2 = "10.77.128.1";
    static constexpr const char *kDev2Address = "10.77.128.2";
    static constexpr const char *kSmallRange2 = "10.77.131.1"; // first of 254 device addresses
    static constexpr const char *kLargeRange2 = "10.77.192.1"; // first of 16382 device addresses

    enum Layout
    {
        OneCard,
        TwoCards,
        FourCards,
    };
    // Four cards: card k's address and the first of its 4094 device addresses.
    static QString FourCardAddress(int card) { return QStringLiteral("10.77.%1.1").arg(card * 64); }
    static QString FourCardRange(int card)
    {
        return QStringLiteral("10.77.%1.1").arg(card * 64 + 16);
    }
    static constexpr int kFourCardRangeSize = 4094;

    NetnsFixture()
    {
        static int counter = 0;
        FName =
            QStringLiteral("netset%1x%2").arg(QCoreApplication::applicationPid()).arg(++counter);
    }
    ~NetnsFixture() { Down(); }
    NetnsFixture(const NetnsFixture &) = delete;
    NetnsFixture &operator=(const NetnsFixture &) = delete;

    // Creates the namespaces; on false, Unavailable() tells a skip (no root, no ip netns) from
    // a failure, and Error() says why.
    bool Up(Layout layout = OneCard)
    {
        QProcess p;
        p.start(QStringLiteral("bash"), {QStringLiteral(NETSET_NETNS_SCRIPT),
                                         layout == TwoCards    ? QStringLiteral("up2")
                                         : layout == FourCards ? QStringLiteral("up4")
                                                               : QStringLiteral("up"),
                                         FName});
        const bool finished = p.waitForFinished(30000);
        FError = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
        FUnavailable = finished && p.exitCode() == 3;
        FUp = finished && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        if (!finished)
            FError = QStringLiteral("netns.sh up timed out");
        return FUp;
    }

    // Deletes the namespaces (after ending what still runs in them); safe to call twice.
    void Down()
    {
        if (!FUp)
            return;
        QProcess p;
        p.start(QStringLiteral("bash"),
                {QStringLiteral(NETSET_NETNS_SCRIPT), QStringLiteral("down"), FName});
        p.waitForFinished(30000);
        FUp = false;
    }

    bool Unavailable() const { return FUnavailable; }
    QString Error() const { return FError; }
    QString Name() const { return FName; }
    QString ToolNs() const { return FName + QStringLiteral("-tool"); }
    QString DevNs() const { return FName + QStringLiteral("-dev"); }
    QString Dev2Ns() const { return FName + QStringLiteral("-dev2"); }
    // The device namespace behind card k of the four-card layout.
    QString DevNs(int card) const
    {
        return card == 0 ? DevNs() : FName + QStringLiteral("-dev%1").arg(card + 1);
    }

    // Command prefix that runs a program inside a namespace.
    static QStringList In(const QString &ns) { return {"ip", "netns", "exec", ns}; }
    QStringList InTool() const { return In(ToolNs()); }
    QStringList InDev() const { return In(DevNs()); }
    QStringList InDev2() const { return In(Dev2Ns()); }

    // Sets up `process` to run `program` inside `ns` (environment inherited, e.g. NETSET_HOME).
    static void Prepare(QProcess &process, const QString &ns, const QString &program,
                        const QStringList &args)
    {
        const QStringList command = In(ns) + QStringList{program} + args;
        process.setProgram(command.first());
        process.setArguments(command.mid(1));
    }

    // Runs a program inside `ns` to its end; returns its standard output, exit code in *exitCode
    // (-1 when it did not finish).
    static QByteArray Run(const QString &ns, const QString &program, const QStringList &args,
                          int *exitCode, int timeoutMs = 30000, QByteArray *standardError = nullptr)
    {
        QProcess p;
        Prepare(p, ns, program, args);
        p.start();
        const bool finished = p.waitForFinished(timeoutMs);
        if (!finished) {
            p.kill();
            p.waitForFinished(2000);
        }
        *exitCode = finished && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        if (standardError)
            *standardError = p.readAllStandardError();
        return p.readAllStandardOutput();
    }

    // Udp RcvbufErrors of a namespace (datagrams dropped for a full receive buffer); -1 unknown.
    static qint64 RcvbufErrors(const QString &ns)
    {
        int code = 0;
        return NetSafety::UdpRcvbufErrors(
            Run(ns, QStringLiteral("cat"), {QStringLiteral("/proc/net/snmp")}, &code));
    }

    // A socket created inside `ns` (the calling thread enters it and returns at once), so a
    // test can talk from the tool's side itself: wrap it with QUdpSocket/QTcpSocket
    // ::setSocketDescriptor. Returns -1 on failure.
    static int SocketIn(const QString &ns, int type)
    {
        const int target = open(QFile::encodeName(QStringLiteral("/run/netns/") + ns).constData(),
                                O_RDONLY | O_CLOEXEC);
        const int home = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
        int fd = -1;
        if (target >= 0 && home >= 0 && setns(target, CLONE_NEWNET) == 0) {
            fd = socket(AF_INET, type | SOCK_CLOEXEC, 0);
            if (setns(home, CLONE_NEWNET) != 0)
                qFatal("cannot return to the test's own network namespace");
        }
        for (int f : {target, home})
            if (f >= 0)
                close(f);
        return fd;
    }

private:
    QString FName;
    QString FError;
    bool FUp = false;
    bool FUnavailable = false;
};

// Moves the calling thread into a namespace for its lifetime, so every socket it creates (and
// every thread it starts) lives there; returns the thread home on destruction.
class ThreadInNamespace
{
public:
    ThreadInNamespace() = default;
    ~ThreadInNamespace()
    {
        if (FHome < 0)
            return;
        if (setns(FHome, CLONE_NEWNET) != 0)
            qFatal("cannot return to the machine's own network namespace");
        close(FHome);
    }
    ThreadInNamespace(const ThreadInNamespace &) = delete;
    ThreadInNamespace &operator=(const ThreadInNamespace &) = delete;

    bool Enter(const QString &ns, QString *error)
    {
        FPath = QStringLiteral("/run/netns/") + ns;
        const int target = open(QFile::encodeName(FPath).constData(), O_RDONLY | O_CLOEXEC);
        FHome = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
        const bool ok = target >= 0 && FHome >= 0 && setns(target, CLONE_NEWNET) == 0;
        if (target >= 0)
            close(target);
        if (!ok) {
            *error = QStringLiteral("cannot enter %1: %2")
                         .arg(ns, QString::fromLocal8Bit(strerror(errno)));
            if (FHome >= 0)
                close(FHome);
            FHome = -1;
        }
        return ok;
    }

    // Whether the calling thread is in that namespace now.
    bool Inside() const
    {
        struct stat here
        {
        }, there{};
        return FHome >= 0 && stat("/proc/thread-self/ns/net", &here) == 0 &&
               stat(QFile::encodeName(FPath).constData(), &there) == 0 &&
               here.st_dev == there.st_dev && here.st_ino == there.st_ino;
    }

private:
    int FHome = -1;
    QString FPath;
};
