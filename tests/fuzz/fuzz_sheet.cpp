// Arbitrary sheet and shared-strings XML: the lean scanner (with QXmlStreamReader for what it
// leaves) gives exactly what QXmlStreamReader alone gives, rows and messages, and whatever the
// scanner reads by itself QXmlStreamReader reads the same.
#include "sheets/XlsxReader.h"

#include <cstdint>
#include <cstdlib>

namespace {

using Parser = XlsxReader::SheetParser;

struct Reading
{
    bool Ok = false;
    SheetRows Rows;
    QStringList Strings;
    QString Error;
};

bool Same(const Reading &a, const Reading &b)
{
    if (a.Ok != b.Ok || a.Strings != b.Strings || a.Rows.size() != b.Rows.size())
        return false;
    for (qsizetype i = 0; i < a.Rows.size(); ++i)
        if (a.Rows[i].Number != b.Rows[i].Number || a.Rows[i].Cells != b.Rows[i].Cells)
            return false;
    return true;
}

Reading Sheet(const QByteArray &xml, Parser parser)
{
    Reading r;
    r.Ok = XlsxReader::ReadSheet(xml, {QStringLiteral("a"), QStringLiteral("b")}, &r.Rows, &r.Error,
                                 parser);
    return r;
}

Reading Strings(const QByteArray &xml, Parser parser)
{
    Reading r;
    r.Ok = XlsxReader::ReadSharedStrings(xml, &r.Strings, &r.Error, parser);
    return r;
}

void Check(const Reading &lean, const Reading &qt, const Reading &leanOnly)
{
    if (!Same(lean, qt) || lean.Error != qt.Error)
        std::abort();
    if (leanOnly.Ok && !Same(leanOnly, qt))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray xml(reinterpret_cast<const char *>(data), qsizetype(size));
    Check(Sheet(xml, Parser::Lean), Sheet(xml, Parser::Qt), Sheet(xml, Parser::LeanOnly));
    Check(Strings(xml, Parser::Lean), Strings(xml, Parser::Qt), Strings(xml, Parser::LeanOnly));
    return 0;
}
