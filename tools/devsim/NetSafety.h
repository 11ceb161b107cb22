#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// The safety interlock: this machine sits on a shared network, so outside a network namespace
// made for a test the simulator talks to loopback unicast addresses only.
namespace NetSafety {

// 127.0.0.0/8 except its broadcast address 127.255.255.255.
bool IsLoopbackUnicast(quint32 address);

// Whether a datagram to `address` may leave: anything inside a test namespace, else only
// loopback unicast.
bool MaySendTo(quint32 address, bool netnsMode);

// True only inside a namespace made with `ip netns add` (listed in /run/netns), not shared with
// PID 1 where that can be read, and whose IPv4 addresses all lie in 127.0.0.0/8 or the test
// network 10.77.0.0/16. Otherwise false, with the reason.
bool InTestNamespace(QString *why);

// Udp RcvbufErrors (datagrams dropped for a full receive buffer) from the text of
// /proc/net/snmp; -1 when it is not there.
qint64 UdpRcvbufErrors(const QByteArray &snmp);
// The same for the network namespace of the calling thread.
qint64 RcvbufErrorsHere();

} // namespace NetSafety
