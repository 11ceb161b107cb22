#pragma once

#include <QByteArray>
#include <QString>

#include <netinet/in.h>
#include <sys/resource.h>

// Socket helpers of the simulator and its probe.

sockaddr_in SockAddr(quint32 address, quint16 port);
QString Endpoint(quint32 address, quint16 port); // "a.b.c.d:port"
QString Errno();                                 // the text of errno
void Log(const QString &line);                   // one line on stderr

// Whether the address belongs to this namespace: a datagram can only leave from a local address.
bool IsLocalAddress(quint32 address);
// Raises the open-file limit to at least need (root may raise the hard limit too).
void RaiseFileLimit(rlim_t need);
void SetReceiveBuffer(int fd, int bytes);

struct Datagram
{
    QByteArray Data;
    quint32 From = 0;
    quint16 FromPort = 0;
    quint32 To = 0; // header destination, from IP_PKTINFO
};

// Reads one datagram; false when none is waiting.
bool ReceiveDatagram(int fd, Datagram *out);
