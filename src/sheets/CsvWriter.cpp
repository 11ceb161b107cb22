#include "sheets/CsvWriter.h"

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
            if (!row[c].isNull())
                text += Field(row[c].toString(), separator);
        }
        text += QStringLiteral("\r\n");
    }
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}
