/*
 * Turns the bytes of a CSV file into numbered rows of text cells. Read runs the steps in a fixed
 * order, each needing the result of the one before: find the encoding, decode, find the separator
 * in the decoded text, split into records, then take off the guarding apostrophes. The functions
 * share no state between calls. Rows are cleared only when splitting starts, so bytes that do not
 * decode leave the caller's rows as they were.
 */
#include "sheets/CsvReader.h"

#include "sheets/CsvWriter.h"

#include <QStringDecoder>

CsvReader::Encoding CsvReader::DetectEncoding(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return Encoding::Utf8Bom;
    if (bytes.startsWith("\xFF\xFE"))
        return Encoding::Utf16Le;
    if (bytes.startsWith("\xFE\xFF"))
        return Encoding::Utf16Be;
    // The byte order marks have to be tested first: FF and FE never occur in UTF-8, so a UTF-16
    // file would end up as GBK here. Example: D6 D0 is one GBK character, but in UTF-8 D6 needs a
    // byte from 80 to BF after it, so the trial fails and the answer is Gbk. Empty input has no
    // error and counts as UTF-8.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() returns a lazy object; storing it as a QString runs the conversion, and hasError()
    // has nothing to report before that.
    const QString text = utf8.decode(bytes);
    return utf8.hasError() ? Encoding::Gbk : Encoding::Utf8;
}

bool CsvReader::Decode(const QByteArray &bytes, Encoding encoding, QString *text)
{
    QByteArray body = bytes;
    QStringDecoder decoder;
    switch (encoding) {
    case Encoding::Utf8Bom:
        // Cut without looking, so the encoding passed in must be the one detected for these same
        // bytes.
        body = body.mid(3);
        decoder = QStringDecoder(QStringDecoder::Utf8);
        break;
    case Encoding::Utf8:
        decoder = QStringDecoder(QStringDecoder::Utf8);
        break;
    case Encoding::Utf16Le:
        body = body.mid(2);
        decoder = QStringDecoder(QStringDecoder::Utf16LE);
        break;
    case Encoding::Utf16Be:
        body = body.mid(2);
        decoder = QStringDecoder(QStringDecoder::Utf16BE);
        break;
    case Encoding::Gbk:
        // Asked for by name because it is not one of Qt's built-in encodings; a Qt build without
        // it gives an invalid decoder, which the check below turns into false.
        decoder = QStringDecoder("GBK");
        break;
    }
    if (!decoder.isValid())
        return false;
    // The decoder would keep a BOM of its own; the one we detected is already cut off.
    QString decoded = decoder.decode(body);
    if (decoder.hasError())
        return false;
    *text = decoded;
    return true;
}

QChar CsvReader::DetectSeparator(const QString &text)
{
    int comma = 0, semicolon = 0, tab = 0;
    bool quoted = false;
    for (const QChar c : text) {
        if (c == u'"') {
            // A doubled quote flips this twice and so leaves it unchanged.
            quoted = !quoted;
        } else if (!quoted) {
            if (c == u'\r' || c == u'\n')
                break;
            if (c == u',')
                ++comma;
            else if (c == u';')
                ++semicolon;
            else if (c == u'\t')
                ++tab;
        }
    }
    // Ties go to comma first, then to tab over semicolon. Example: "a;b,c;d" counts two semicolons
    // and one comma, giving a semicolon.
    if (tab > comma && tab >= semicolon)
        return u'\t';
    if (semicolon > comma)
        return u';';
    return u',';
}

bool CsvReader::Parse(const QString &text, QChar separator, SheetRows *rows, QString *error)
{
    rows->clear();
    SheetRow row;
    row.Number = 1;
    QString field;
    bool quoted = false;     // inside a quoted field
    bool fieldStart = true;  // nothing of this field read yet
    bool recordOpen = false; // the current record has begun
    int quoteRecord = 0;
    const qsizetype n = text.size();
    auto endRecord = [&] {
        row.Cells << field;
        field.clear();
        rows->append(row);
        row = SheetRow{row.Number + 1, {}};
        fieldStart = true;
        recordOpen = false;
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < n && text.at(i + 1) == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
            continue;
        }
        if (c == u'"' && fieldStart) {
            quoted = true;
            fieldStart = false;
            recordOpen = true;
            quoteRecord = row.Number;
        } else if (c == separator) {
            row.Cells << field;
            field.clear();
            fieldStart = true;
            recordOpen = true;
        } else if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
                ++i;
            // An empty line still gives a row with one empty cell, and line breaks inside quotes
            // add none, so Number counts records, not lines of text.
            endRecord();
        } else {
            // A quote inside an unquoted field, or after a closing quote, is taken as it is.
            field += c;
            fieldStart = false;
            recordOpen = true;
        }
    }
    if (quoted) {
        if (error)
            *error = QStringLiteral("第 %1 行：引号没有结束").arg(quoteRecord);
        return false;
    }
    // The line break after the last record starts no new one.
    if (recordOpen)
        endRecord();
    return true;
}

bool CsvReader::Read(const QByteArray &bytes, SheetRows *rows, QString *error)
{
    QString text;
    const Encoding encoding = DetectEncoding(bytes);
    if (!Decode(bytes, encoding, &text)) {
        if (error)
            *error = QStringLiteral("文件既不是 UTF-8 也不是 GBK 编码");
        return false;
    }
    if (!Parse(text, DetectSeparator(text), rows, error))
        return false;
    // Only an apostrophe with a formula behind it goes: '=A1 becomes =A1, while 'abc stays.
    for (SheetRow &row : *rows)
        for (QString &cell : row.Cells)
            if (cell.startsWith(u'\'') && CsvWriter::LooksLikeFormula(cell.mid(1)))
                cell.remove(0, 1);
    return true;
}
