#pragma once

#include "sheets/SheetTable.h"

#include <QByteArray>
#include <QString>

// The bytes of a workbook of one sheet, as XlsxWriter::Write makes them, by libxlsxwriter.
bool XlsxWorkbook(const SheetOutRows &rows, const QString &sheetName, QByteArray *bytes,
                  QString *error);
