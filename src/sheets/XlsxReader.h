#pragma once

#include "sheets/SheetTable.h"

#include <QByteArray>
#include <QString>

// The first sheet of an Excel workbook (.xlsx): the zip container through libzip, the workbook
// and its relationships through QXmlStreamReader, the shared strings and the sheet through the
// leaner XmlScanner (QXmlStreamReader for what it leaves). Cells come as
// the text a spreadsheet shows for them unformatted: shared and inline strings as they are,
// whole numbers without a fraction or exponent, booleans TRUE/FALSE; a gap in the cell
// references is an empty cell.
class XlsxReader
{
public:
    // Lean: XmlScanner, and QXmlStreamReader for what it leaves; LeanOnly fails there instead;
    // Qt: QXmlStreamReader alone.
    enum class SheetParser
    {
        Lean,
        LeanOnly,
        Qt,
    };

    static bool ReadFile(const QString &fileName, SheetRows *rows, QString *error);
    static bool Read(const QByteArray &bytes, SheetRows *rows, QString *error,
                     SheetParser parser = SheetParser::Lean);

    // The parts of the workbook that hold its cells.
    static bool ReadSharedStrings(const QByteArray &xml, QStringList *strings, QString *error,
                                  SheetParser parser = SheetParser::Lean);
    static bool ReadSheet(const QByteArray &sheet, const QStringList &shared, SheetRows *rows,
                          QString *error, SheetParser parser = SheetParser::Lean);

    // "B12" -> column 1 (from 0), row 12; false when it is no cell reference.
    static bool ParseCellReference(QStringView reference, int *column, int *row);
    // A number as the sheet stores it, shown as a whole number where it is one.
    static QString NumberText(const QString &stored);
};
