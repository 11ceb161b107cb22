#pragma once

#include "sheets/SheetTable.h"

#include <QString>

class TDM;

// AutoSetNet as a table file: a header of the grid's captions, then every row in the grid's
// order (descending IP address text) with every column the grid shows, SysID last.
class AutoSetExport
{
public:
    static bool Rows(TDM &dm, SheetOutRows *rows, QString *error);
    // .csv (UTF-8 with BOM, CRLF) or .xlsx by the extension; the old file stays when it fails.
    static bool ExportFile(TDM &dm, const QString &fileName, QString *error);
};
