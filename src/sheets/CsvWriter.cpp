/*
 * Builds the bytes of a CSV file from rows of values. Write puts the apostrophe before a
 * formula-like cell first and quotes the result afterwards, so the apostrophe lands inside the
 * quotes. CsvReader uses the same LooksLikeFormula to decide what to take off, so a change to that
 * test changes both directions.
 */
#include "sheets/CsvWriter.h"

bool CsvWriter::LooksLikeFormula(const QString &text)
{
    if (text.isEmpty())
        return false;
    const QChar c = text.front();
    // Guarded already: guarded once more, so that reading takes off only ours.
    if (c == u'\'')
        return LooksLikeFormula(text.mid(1));
    if (c != u'=' && c != u'+' && c != u'-' && c != u'@')
        return false;
    // A signed number is a number to Excel, not a formula.
    bool number = false;
    // "-5" and "+1.5" convert and stay as they are; "-5+A1" and a lone "-" do not and count as
    // formulas.
    text.toDouble(&number);
    return !number;
}

QString CsvWriter::Field(const QString &text, QChar separator)
{
    bool quote = false;
    for (const QChar c : text) {
        if (c == separator || c == u'"' || c == u'\r' || c == u'\n') {
            quote = true;
            break;
        }
    }
    if (!quote)
        return text;
    QString out = text;
    out.replace(u'"', QStringLiteral("\"\""));
    return u'"' + out + u'"';
}

QByteArray CsvWriter::Write(const SheetOutRows &rows, QChar separator)
{
    QString text;
    for (const QVariantList &row : rows) {
        for (qsizetype c = 0; c < row.size(); ++c) {
            if (c > 0)
                text += separator;
            if (row[c].isNull())
                continue;
            const QString cell = row[c].toString();
            text += Field(LooksLikeFormula(cell) ? u'\'' + cell : cell, separator);
        }
        text += QStringLiteral("\r\n");
    }
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}
