/*
 * Turns a device record into a flat JSON object; the overload for a listed row builds on the one
 * for a record and adds what only the list knows.
 */
#include "workflow/DeviceJson.h"

#include "workflow/DeviceListModel.h"

QJsonObject DeviceJson(const DeviceRecord &device)
{
    QJsonObject o;
    o["SysID"] = device.SysID;
    o["DevName"] = device.DevName;
    o["DevNO"] = device.DevNO;
    o["IPMode"] = device.IPMode;
    o["MacAddr"] = device.MacAddr;
    o["IPAddr"] = device.IPAddr;
    o["Flags"] = device.Flags;
    o["SubnetMask"] = device.SubnetMask;
    o["Gateway"] = device.Gateway;
    o["ServerIP"] = device.ServerIP;
    o["Port"] = device.Port;
    o["ServerPort"] = device.ServerPort;
    o["BaudIndex"] = device.BaudIndex;
    o["DevID"] = qint64(device.DevID);
    // Seven raw bytes become 14 lowercase hex digits, two per byte with leading zeros kept: 0x0A
    // gives "0a".
    o["TailBytes"] = QString::fromLatin1(
        QByteArray(reinterpret_cast<const char *>(device.TailBytes.data()), 7).toHex());
    o["State"] = device.State;
    o["StateText"] = StateText(device.State);
    o["Printed"] = device.Printed;
    o["Interface"] = device.Interface;
    o["LocalIP"] = device.LocalIP;
    return o;
}

// The row must exist, from 0 to Count() - 1, since Row does not check it for the caller.
QJsonObject DeviceJson(const DeviceListModel &devices, int row)
{
    QJsonObject o = DeviceJson(devices.Row(row).Record);
    o["IPConflict"] = devices.IsConflicting(row);
    return o;
}
