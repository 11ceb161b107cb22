#pragma once

#include "sheets/SheetTable.h"

#include <QString>

// A table file as the technician names it: the format follows the extension (.csv or .xlsx).
class SheetFile
{
public:
    enum class Format
    {
        Unknown,
        Csv,
        Xlsx,
    };
    static Format FormatOf(const QString &fileName);
    // For a file dialog: both formats, then each on its own.
    static QString FileFilter();

    // The rows of the file (of its first sheet); false with a message naming the file.
    static bool Read(const QString &fileName, SheetRows *rows, QString *error);
    // Replaces the file only once all of it is written: a failed save leaves the old file.
    static bool Write(const QString &fileName, const SheetOutRows &rows, QString *error);
};
