#pragma once

#include "sheets/SheetTable.h"

#include <QByteArray>
#include <QString>

// Comma-separated text as RFC 4180 has it: quoted fields with doubled quotes, separators and
// line breaks inside quotes, CRLF, LF or CR between records. The encoding and the separator are
// detected, since technicians bring files from Excel in any of its CSV flavours.
class CsvReader
{
public:
    enum class Encoding
    {
        Utf8Bom,
        Utf8,
        Utf16Le,
        Utf16Be,
        Gbk,
    };

    // UTF-8 (with or without BOM) or UTF-16 with its BOM; bytes that are no UTF-8 are GBK.
    static Encoding DetectEncoding(const QByteArray &bytes);
    // The text of the bytes in that encoding, without the BOM; false when it does not decode.
    static bool Decode(const QByteArray &bytes, Encoding encoding, QString *text);
    // Comma, semicolon or tab: the one found most often outside quotes in the first record;
    // comma when there is none.
    static QChar DetectSeparator(const QString &text);
    // The records of the text; false (error names the record) when a quote is left open.
    static bool Parse(const QString &text, QChar separator, SheetRows *rows, QString *error);

    // All of it: detection, decoding and parsing; the apostrophe CsvWriter puts before a
    // formula-like cell is taken off.
    static bool Read(const QByteArray &bytes, SheetRows *rows, QString *error);
};
