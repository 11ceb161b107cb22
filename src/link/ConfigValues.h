#pragma once

#include "link/Unt_NetType.h"

#include <QString>

// The values a configuration sets in a device: what a device reported before a write, and what
// the frame carried. Plain data; copying copies everything.
struct ConfigValues
{
    QString DevName;
    QString IPAddr;
    QString SubnetMask;
    QString Gateway;
    QString ServerIP;
    int Port = 0;
    int ServerPort = 0;

    bool operator==(const ConfigValues &) const = default;

    static ConfigValues FromRecord(const DeviceRecord &record)
    {
        return {record.DevName,  record.IPAddr, record.SubnetMask, record.Gateway,
                record.ServerIP, record.Port,   record.ServerPort};
    }
    static ConfigValues FromCommand(const ConfigCommandFields &fields)
    {
        return {fields.Name,     fields.IP,         fields.Mask,      fields.Gateway,
                fields.ServerIP, fields.DevicePort, fields.ServerPort};
    }
};
