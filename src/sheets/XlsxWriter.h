#pragma once

#include "sheets/SheetTable.h"

#include <QByteArray>
#include <QString>

// An Excel workbook of one sheet, written by libxlsxwriter. The first row is bold, as a header.
// Numbers become number cells, everything else string cells (never formulas).
class XlsxWriter
{
public:
    // The workbook's bytes; false (error set) when libxlsxwriter fails.
    static bool Write(const SheetOutRows &rows, const QString &sheetName, QByteArray *bytes,
                      QString *error);
};
