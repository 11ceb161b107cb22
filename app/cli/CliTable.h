#pragma once

#include <QString>
#include <QStringList>

class DeviceListModel;

// netset-cli table import|export|assign ...: args are the words after "table". Exit codes: 0
// done, 1 problems in the table or a failed write (messages on standard error), 64 usage.
int RunTable(QStringList args);

// search --csv FILE: the found devices into a .csv or .xlsx file; 0, or 1 when it fails.
int SaveDeviceList(const DeviceListModel &devices, const QString &fileName);
