/*
 * Turns the stored batch rows into sheet rows and hands them to the sheet writer. The rows are
 * built completely in memory first, so a closed database or a failed read ends the export before
 * the writer is called.
 */
#include "database/AutoSetExport.h"

#include "database/AutoSetColumns.h"
#include "database/untDM.h"
#include "sheets/SheetFile.h"

namespace C = AutoSetColumns;

bool AutoSetExport::Rows(TDM &dm, SheetOutRows *rows, QString *error)
{
    rows->clear();
    QSqlDatabase db = dm.Database();
    if (!db.isOpen()) {
        // Called for the error text; the export fails here whatever it returns.
        dm.CheckDatabase(error);
        return false;
    }
    QList<C::StoredRow> stored;
    if (!C::ReadRows(db, true, &stored, error))
        return false;
    QVariantList header;
    for (int c = 0; c < C::Count; ++c)
        header << C::Caption(c);
    rows->reserve(stored.size() + 1);
    rows->append(header);
    for (const C::StoredRow &row : stored) {
        QVariantList cells;
        cells.reserve(C::Count);
        for (int c = 0; c < C::Count; ++c) {
            // A null flag stays an empty cell instead of becoming 0.
            const QVariant &v = row.V[c];
            // IsSet as 1/0: a spreadsheet shows it, and it reads back on every backend.
            cells << (c == C::IsSet && v.isValid() ? QVariant(v.toBool() ? 1 : 0) : v);
        }
        rows->append(cells);
    }
    return true;
}

bool AutoSetExport::ExportFile(TDM &dm, const QString &fileName, QString *error)
{
    SheetOutRows rows;
    // Tested before the database is read; rows is still empty here and the call serves only to set
    // the error.
    if (SheetFile::FormatOf(fileName) == SheetFile::Format::Unknown)
        return SheetFile::Write(fileName, rows, error); // says which formats there are
    if (!Rows(dm, &rows, error))
        return false;
    return SheetFile::Write(fileName, rows, error);
}
