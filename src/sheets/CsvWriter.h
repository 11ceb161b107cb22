#pragma once

#include "sheets/SheetTable.h"

#include <QByteArray>
#include <QChar>

// CSV as Excel opens it on a double click: UTF-8 with a BOM (without one Excel reads the local
// ANSI code page), CRLF after every record, fields quoted only when they must be.
class CsvWriter
{
public:
    static QString Field(const QString &text, QChar separator = u',');
    static QByteArray Write(const SheetOutRows &rows, QChar separator = u',');
};
