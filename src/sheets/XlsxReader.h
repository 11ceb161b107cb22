#pragma once

#include "sheets/SheetTable.h"

#include <QByteArray>
#include <QString>

// The first sheet of an Excel workbook (.xlsx): the zip container through libzip, the workbook,
// its relationships, the shared strings and the sheet through QXmlStreamReader. Cells come as
// the text a spreadsheet shows for them unformatted: shared and inline strings as they are,
// whole numbers without a fraction or exponent, booleans TRUE/FALSE; a gap in the cell
// references is an empty cell.
class XlsxReader
{
public:
    static bool ReadFile(const QString &fileName, SheetRows *rows, QString *error);
    static bool Read(const QByteArray &bytes, SheetRows *rows, QString *error);

    // "B12" -> column 1 (from 0), row 12; false when it is no cell reference.
    static bool ParseCellReference(QStringView reference, int *column, int *row);
    // A number as the sheet stores it, shown as a whole number where it is one.
    static QString NumberText(const QString &stored);
};
