#pragma once

#include <QList>
#include <QStringList>
#include <QVariant>

// One row of a sheet as read: its number as the spreadsheet shows it (1 = the first row) and its
// cells as text, left to right. Numbers keep the row numbers of the file when rows are missing.
struct SheetRow
{
    int Number = 0;
    QStringList Cells;
};
using SheetRows = QList<SheetRow>;

// Rows to write: a cell is a string, a number (written as a number where the format has
// numbers) or null (an empty cell).
using SheetOutRows = QList<QVariantList>;
