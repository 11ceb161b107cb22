#pragma once

#include "link/Unt_NetType.h"

#include <QJsonObject>

// A device as JSON: every record field under its own name, the state also as text.
QJsonObject DeviceJson(const DeviceRecord &device);
