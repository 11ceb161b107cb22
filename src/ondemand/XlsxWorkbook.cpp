/*
 * Turns rows of values into the bytes of a one-sheet workbook by way of a temporary file. Cells
 * are written row by row until the first error, then the workbook is closed, which completes the
 * file, and the file is read back into memory. The temporary directory goes away on return, on
 * failure as well, and bytes is assigned only on success.
 */
#include "ondemand/XlsxWorkbook.h"

#include <QFile>
#include <QTemporaryDir>

#include <xlsxwriter.h>

namespace {

// Decides by stored type, not by content: a text "007" stays text and keeps its zeros, while a
// bool counts as a number and true is written as 1.
bool IsNumber(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

} // namespace

bool XlsxWorkbook(const SheetOutRows &rows, const QString &sheetName, QByteArray *bytes,
                  QString *error)
{
    auto fail = [&](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    // libxlsxwriter writes only to a named file; the caller saves the bytes where they belong.
    QTemporaryDir dir;
    if (!dir.isValid())
        return fail(dir.errorString());
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("sheet.xlsx")));
    const QByteArray tmp = QFile::encodeName(dir.path());
    lxw_workbook_options options{};
    // Rows are written in order, so memory stays flat however long the table.
    options.constant_memory = LXW_TRUE;
    // Puts the library's own temporary files in the same directory, so they are removed with it.
    // The option holds just the pointer, so tmp has to live until the workbook is closed.
    options.tmpdir = const_cast<char *>(tmp.constData());
    lxw_workbook *workbook = workbook_new_opt(path.constData(), &options);
    if (!workbook)
        return fail(QStringLiteral("libxlsxwriter: cannot create the workbook"));
    const QByteArray name = sheetName.toUtf8();
    // With a null name libxlsxwriter picks its default sheet name.
    lxw_worksheet *sheet =
        workbook_add_worksheet(workbook, name.isEmpty() ? nullptr : name.constData());
    lxw_format *bold = workbook_add_format(workbook);
    // A missing sheet or format starts as an error, so the loops are skipped and the shared
    // failure path closes the workbook.
    lxw_error result = sheet && bold ? LXW_NO_ERROR : LXW_ERROR_MEMORY_MALLOC_FAILED;
    if (bold)
        format_set_bold(bold);
    for (qsizetype r = 0; r < rows.size() && result == LXW_NO_ERROR; ++r) {
        const QVariantList &row = rows[r];
        for (qsizetype c = 0; c < row.size() && result == LXW_NO_ERROR; ++c) {
            const QVariant &value = row[c];
            // A skipped cell keeps its column: "a", null, "b" fill columns A and C.
            if (value.isNull())
                continue;
            lxw_format *format = r == 0 ? bold : nullptr;
            if (IsNumber(value)) {
                result = worksheet_write_number(sheet, lxw_row_t(r), lxw_col_t(c), value.toDouble(),
                                                format);
            } else {
                const QByteArray text = value.toString().toUtf8();
                if (text.isEmpty())
                    continue;
                result = worksheet_write_string(sheet, lxw_row_t(r), lxw_col_t(c), text.constData(),
                                                format);
            }
        }
    }
    if (result != LXW_NO_ERROR) {
        // Closing is also what frees the workbook; its own result is dropped so that the first
        // error is the one reported.
        workbook_close(workbook);
        return fail(
            QStringLiteral("libxlsxwriter: %1").arg(QString::fromUtf8(lxw_strerror(result))));
    }
    result = workbook_close(workbook);
    if (result != LXW_NO_ERROR)
        return fail(
            QStringLiteral("libxlsxwriter: %1").arg(QString::fromUtf8(lxw_strerror(result))));
    QFile file(dir.filePath(QStringLiteral("sheet.xlsx")));
    if (!file.open(QIODevice::ReadOnly))
        return fail(file.errorString());
    *bytes = file.readAll();
    return true;
}
