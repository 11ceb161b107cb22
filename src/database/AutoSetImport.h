#pragma once

#include "sheets/SheetTable.h"

#include <QString>
#include <QStringList>

class TDM;

// A table of batch rows into AutoSetNet. The first row names the columns (field names or the
// grid's captions, any order, any subset). Every row is checked first; when any is wrong,
// nothing is written and every problem is listed ("第 N 行：…", N as the spreadsheet numbers
// the rows). Otherwise all rows go in in one transaction.
class AutoSetImport
{
public:
    enum class Mode
    {
        Merge,   // a row whose key is in the table updates that row (its first); others are added
        Replace, // the table holds the file's rows only
    };

    struct Outcome
    {
        bool Ok = false;
        QStringList Problems; // per row, in row order
        QString Error;        // the file or the database failed
        int Added = 0;
        int Updated = 0;
        int Removed = 0;
    };

    // bindType decides the key of a row, as the batch run binds rows: 0 device ID (MAC when it
    // has none), 1 MAC address. dryRun checks and counts but writes nothing.
    static Outcome ImportFile(TDM &dm, const QString &fileName, Mode mode, quint8 bindType,
                              bool dryRun = false);
    static Outcome ImportRows(TDM &dm, const SheetRows &rows, Mode mode, quint8 bindType,
                              bool dryRun = false);

    // The MAC text as devices report it (00-1A-2B-3C-4D-5E) from six hex pairs separated by
    // "-" or ":" in either case; empty when it is not one.
    static QString NormalMac(const QString &text);
};
