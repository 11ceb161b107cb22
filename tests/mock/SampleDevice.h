/*
 * Builds a device record from a set of default values, of which a test names just the ones it
 * cares about. The fields are copied one by one into the record, so a field added to the defaults
 * has no effect until it is copied as well.
 */
#pragma once

#include "link/Unt_NetType.h"

// A device record for tests: every field a report carries, with values a test overrides where
// it looks (SampleDevice({.DevID = 5, .IPAddr = "10.0.0.5"})).
struct SampleFields
{
    // Designated initialisers must follow declaration order, so reordering these fields breaks
    // callers that name several.
    quint32 DevID = 0;
    QString DevName = QStringLiteral("ABC");
    QString MacAddr = QStringLiteral("00-1A-2B-3C-4D-5E");
    QString IPAddr = QStringLiteral("192.168.0.160");
    QString SubnetMask = QStringLiteral("255.255.255.0");
    QString Gateway = QStringLiteral("192.168.1.1");
    QString ServerIP = QStringLiteral("192.168.1.10");
    qint32 Port = 502;
    qint32 ServerPort = 8080;
    quint8 Flags = 0x55;
    qint32 BaudIndex = 3;
    QString SysID = QString();
    bool Printed = false;
};

inline DeviceRecord SampleDevice(const SampleFields &f = {})
{
    DeviceRecord r;
    r.DevID = f.DevID;
    r.DevName = f.DevName;
    r.MacAddr = f.MacAddr;
    r.IPAddr = f.IPAddr;
    r.SubnetMask = f.SubnetMask;
    r.Gateway = f.Gateway;
    r.ServerIP = f.ServerIP;
    r.Port = f.Port;
    r.ServerPort = f.ServerPort;
    r.Flags = f.Flags;
    r.BaudIndex = f.BaudIndex;
    r.SysID = f.SysID;
    r.Printed = f.Printed;
    return r;
}
