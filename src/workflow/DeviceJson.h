#pragma once

#include "link/Unt_NetType.h"

#include <QJsonObject>

// A device as JSON: every record field under its own name, the state also as text.
QJsonObject DeviceJson(const DeviceRecord &device);

class DeviceListModel;
// A listed row: its record as above, and IPConflict, true when another listed device shows its
// IP address.
QJsonObject DeviceJson(const DeviceListModel &devices, int row);
