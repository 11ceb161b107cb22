#pragma once

#include "sheets/SheetTable.h"

#include <QString>

class DeviceListModel;

// The found devices as a table file: the list's captions, then every row with every column the
// list shows (its state text included), in the list's order.
class DeviceListExport
{
public:
    static SheetOutRows Rows(const DeviceListModel &devices);
    // .csv or .xlsx by the extension; the old file stays when it fails.
    static bool ExportFile(const DeviceListModel &devices, const QString &fileName, QString *error);
};
