#pragma once

#include "link/ConfigValues.h"
#include "link/Unt_NetType.h"

#include <QList>
#include <QString>

// After a write the device is searched again; its new report is compared with what was written.
// The device name is not compared: a device may cut or re-encode it.

enum class VerifiedField
{
    IPAddr,
    SubnetMask,
    Gateway,
    ServerIP,
    Port,
    ServerPort,
};

struct FieldDifference
{
    VerifiedField Field;
    QString Caption; // as the editor panel labels the field
    QString Written;
    QString Reported;

    bool operator==(const FieldDifference &) const = default;
};

// The fields whose reported value differs from the written one, in the editor panel's order.
// Addresses compare as the four bytes they stand for when both texts convert ("010.0.0.1" was
// written as 10.0.0.1), else as texts.
QList<FieldDifference> DifferingFields(const ConfigValues &written, const DeviceRecord &reported);

// The tooltip of a row in 验证失败: the fields that differ, or that the device did not report.
QString VerifyFailedToolTip(const QList<FieldDifference> &differences);
QString VerifyNoReportToolTip();
