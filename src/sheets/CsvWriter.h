#pragma once

#include "sheets/SheetTable.h"

#include <QByteArray>
#include <QChar>

// CSV as Excel opens it on a double click: UTF-8 with a BOM (without one Excel reads the local
// ANSI code page), CRLF after every record, fields quoted only when they must be. Device names
// come off the network: a cell Excel would run as a formula (=, +, -, @) gets a leading
// apostrophe, which Excel shows as text and CsvReader takes off again.
class CsvWriter
{
public:
    static bool LooksLikeFormula(const QString &text);
    static QString Field(const QString &text, QChar separator = u',');
    static QByteArray Write(const SheetOutRows &rows, QChar separator = u',');
};
