/*
 * Builds a table of texts from the device list, captions first, and hands it to SheetFile to be
 * written; the model is only read.
 */
#include "workflow/DeviceListExport.h"

#include "sheets/SheetFile.h"
#include "workflow/DeviceListModel.h"

SheetOutRows DeviceListExport::Rows(const DeviceListModel &devices)
{
    SheetOutRows rows;
    QVariantList header;
    for (int c = 0; c < DeviceListModel::ColumnCount; ++c)
        header << devices.headerData(c, Qt::Horizontal).toString();
    rows.reserve(devices.Count() + 1);
    rows << header;
    // Count, not rowCount: rows of an open bulk bracket are listed too.
    for (int r = 0; r < devices.Count(); ++r) {
        QVariantList cells;
        // The same function feeds the view's display role, so file and screen agree; numbers such
        // as the device ID go out as text.
        for (int c = 0; c < DeviceListModel::ColumnCount; ++c)
            cells << DeviceListModel::ColumnText(devices.Row(r), c);
        rows << cells;
    }
    return rows;
}

bool DeviceListExport::ExportFile(const DeviceListModel &devices, const QString &fileName,
                                  QString *error)
{
    return SheetFile::Write(fileName, Rows(devices), error);
}
