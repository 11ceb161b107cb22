/*
 * Decides which addresses the simulator may send to, and reads the kernel's count of UDP datagrams
 * lost to full buffers. The send rule trusts the mode flag its caller passes; InTestNamespace is
 * the check that finds out whether the process really sits in a test namespace. Addresses are
 * handled in host byte order, so the network part is in the top bits.
 */
#include "NetSafety.h"

#include <QDir>
#include <QFile>
#include <QList>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/stat.h>

namespace NetSafety {

bool IsLoopbackUnicast(quint32 address)
{
    return (address >> 24) == 127 && address != 0x7FFFFFFFu;
}

bool MaySendTo(quint32 address, bool netnsMode)
{
    return netnsMode || IsLoopbackUnicast(address);
}

namespace {

bool SameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

bool InTestNamespace(QString *why)
{
    struct stat own
    {
    };
    if (stat("/proc/self/ns/net", &own) != 0) {
        *why = QStringLiteral("cannot read this process's network namespace");
        return false;
    }
    // PID 1's namespace is the machine's own; often unreadable in a container, hence the rest.
    struct stat init
    {
    };
    if (stat("/proc/1/ns/net", &init) == 0 && SameFile(own, init)) {
        *why = QStringLiteral("this process shares the network namespace of PID 1");
        return false;
    }
    bool named = false;
    // ip netns add mounts the namespace's file under its name here, so stat gives that entry the
    // same device and inode as /proc/self/ns/net. A missing directory gives an empty list and so a
    // refusal.
    const QStringList names =
        QDir(QStringLiteral("/run/netns")).entryList(QDir::Files | QDir::System);
    for (const QString &name : names) {
        struct stat s
        {
        };
        if (stat(QFile::encodeName(QStringLiteral("/run/netns/") + name).constData(), &s) == 0 &&
            SameFile(own, s))
            named = true;
    }
    if (!named) {
        *why = QStringLiteral("this process is not in a namespace made with ip netns add");
        return false;
    }
    ifaddrs *list = nullptr;
    if (getifaddrs(&list) != 0) {
        *why = QStringLiteral("cannot list the interface addresses");
        return false;
    }
    bool clean = true;
    for (ifaddrs *a = list; a; a = a->ifa_next) {
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET)
            continue;
        const quint32 address =
            ntohl(reinterpret_cast<sockaddr_in *>(a->ifa_addr)->sin_addr.s_addr);
        if ((address >> 24) != 127 && (address >> 16) != 0x0A4D) {
            *why = QStringLiteral("interface %1 has an address outside 10.77.0.0/16")
                       .arg(QString::fromLocal8Bit(a->ifa_name));
            clean = false;
        }
    }
    freeifaddrs(list);
    return clean;
}

qint64 UdpRcvbufErrors(const QByteArray &snmp)
{
    const QList<QByteArray> lines = snmp.split('\n');
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        if (!lines[i].startsWith("Udp:") || !lines[i + 1].startsWith("Udp:"))
            continue;
        const QList<QByteArray> names = lines[i].simplified().split(' ');
        const QList<QByteArray> values = lines[i + 1].simplified().split(' ');
        // Names and values share their columns: with "Udp: InDatagrams RcvbufErrors" above "Udp: 9
        // 4" the index is 2 and the result 4.
        const qsizetype at = names.indexOf("RcvbufErrors");
        return at >= 0 && at < values.size() ? values[at].toLongLong() : -1;
    }
    return -1;
}

qint64 RcvbufErrorsHere()
{
    // Threads can be in different network namespaces, hence thread-self and not self.
    QFile f(QStringLiteral("/proc/thread-self/net/snmp"));
    return f.open(QIODevice::ReadOnly) ? UdpRcvbufErrors(f.readAll()) : -1;
}

} // namespace NetSafety
