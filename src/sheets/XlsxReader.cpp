/*
 * Reads the first sheet of an xlsx workbook held in memory into numbered rows of text. Read
 * follows the container from the workbook part through its relationships to the sheet, and loads
 * the shared strings before it, because cells refer to them by index. Strings and sheet are each
 * tried with XmlScanner first; when that gives up, its partial result is dropped and
 * QXmlStreamReader starts over from the beginning. Both ways must give the same rows, so a change
 * to how cells are read belongs in LeanSheet and in ReadSheet.
 */
#include "sheets/XlsxReader.h"

#include "ondemand/OnDemandApi.h"
#include "sheets/XmlScanner.h"
#include "workflow/OnDemandLibrary.h"

#include <QFile>
#include <QHash>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <memory>

namespace {

// Excel's own limits; anything beyond them is no workbook of a technician's.
constexpr int kMaxColumns = 16384;
constexpr int kMaxRows = 1048576;
// A part larger than this when unpacked is refused (a zip bomb would exhaust memory).
constexpr qint64 kMaxPartSize = 256LL * 1024 * 1024;

QString Tr(const char *text)
{
    return QString::fromUtf8(text);
}

// The container through libzip, which is loaded with the first workbook read.
class ZipContainer
{
public:
    ZipContainer(const OnDemandApi &api, const QByteArray &bytes)
        : FApi(api), FZip(api.OpenZip(bytes))
    {
    }
    ~ZipContainer()
    {
        if (FZip)
            FApi.CloseZip(FZip);
    }
    // Two copies would close the same handle twice.
    ZipContainer(const ZipContainer &) = delete;
    ZipContainer &operator=(const ZipContainer &) = delete;
    // ReadPart passes the handle on without a check, so this has to be asked first.
    bool IsOpen() const { return FZip; }
    // One part of the container; false when it is absent or unreadable.
    bool ReadPart(const QString &name, QByteArray *bytes) const
    {
        return FApi.ReadZipPart(FZip, name, kMaxPartSize, bytes);
    }

private:
    // A reference only: the api must outlive this object, as the destructor still calls it.
    const OnDemandApi &FApi;
    void *FZip;
};

// Strings keep characters XML cannot carry as _xHHHH_.
QString Unescaped(const QString &text)
{
    if (!text.contains(u'_') || !text.contains(QStringLiteral("_x")))
        return text;
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // An escape is seven characters, so i + 6 is its closing underscore. Example: in
        // "a_x000D_b" the match starts at 1, 000D gives a carriage return, and i moves to the
        // underscore at 7, which the loop then steps past. Four characters that are not
        // hexadecimal leave the text as it is. The output is not scanned again: "_x005F_x000D_"
        // becomes the literal "_x000D_", and a second pass would wrongly turn that into a carriage
        // return.
        if (text.at(i) == u'_' && i + 6 < text.size() && text.at(i + 1) == u'x' &&
            text.at(i + 6) == u'_') {
            bool ok = false;
            const ushort code = text.mid(i + 2, 4).toUShort(&ok, 16);
            if (ok) {
                out += QChar(code);
                i += 6;
                continue;
            }
        }
        out += text.at(i);
    }
    return out;
}

// The text of a string item (<si> or <is>): plain <t>, or the runs of rich text; phonetic
// guides (<rPh>) are not part of the value.
QString StringItem(QXmlStreamReader &xml)
{
    QString text;
    // The reader must stand on the start tag of the item. name() is a view into the reader that
    // does not survive readNext(), hence the copy kept for finding the matching end tag.
    const QStringView end = xml.name();
    const QString endName = end.toString();
    int phonetic = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == u"rPh")
                ++phonetic;
            else if (xml.name() == u"t" && phonetic == 0)
                text += xml.readElementText();
        } else if (xml.isEndElement()) {
            if (xml.name() == u"rPh")
                --phonetic;
            else if (xml.name() == endName)
                break;
        }
    }
    return Unescaped(text);
}

// Relationship targets are relative to the folder of the part that names them.
QString ResolveTarget(const QString &base, const QString &target)
{
    if (target.startsWith(u'/'))
        return target.mid(1);
    // With base "xl", "worksheets/sheet1.xml" gives "xl/worksheets/sheet1.xml" and
    // "../custom/a.xml" gives "custom/a.xml". A ".." beyond the top folder is dropped.
    QStringList parts = base.split(u'/', Qt::SkipEmptyParts);
    for (const QString &piece : target.split(u'/', Qt::SkipEmptyParts)) {
        if (piece == u"..") {
            if (!parts.isEmpty())
                parts.removeLast();
        } else if (piece != u".") {
            parts << piece;
        }
    }
    return parts.join(u'/');
}

// A document that merely ends too early is not counted as failed; the callers go on with what was
// read up to there.
bool XmlFailed(const QXmlStreamReader &xml)
{
    return xml.hasError() && xml.error() != QXmlStreamReader::PrematureEndOfDocumentError;
}

// Searching the raw bytes is enough: in UTF-8 the byte of an underscore never occurs inside a
// longer sequence.
bool HasUnderscore(const QByteArray &text)
{
    return std::memchr(text.constData(), '_', size_t(text.size())) != nullptr;
}

// The same readings through XmlScanner; false when it leaves the document to QXmlStreamReader
// (anything it does not read, and every fault, which QXmlStreamReader then names).
// *escaped: whether the text held a '_', so that a second unescaping could change it.
bool LeanStringItem(XmlScanner &xml, QString *item, QByteArray &text, bool *escaped)
{
    // Unlike the copy in StringItem this stays a view, so it depends on names from XmlScanner
    // remaining valid across Next().
    const QByteArrayView endName = xml.Name();
    // The caller's buffer is used again for item after item; resize(0) keeps its memory, which
    // clear() would give up.
    text.resize(0);
    int phonetic = 0;
    for (;;) {
        switch (xml.Next()) {
        case XmlScanner::StartElement:
            if (Is(xml.Name(), "rPh"))
                ++phonetic;
            else if (Is(xml.Name(), "t") && phonetic == 0 && !xml.ReadElementText(&text))
                return false;
            break;
        case XmlScanner::EndElement:
            if (Is(xml.Name(), "rPh")) {
                --phonetic;
            } else if (Same(xml.Name(), endName)) {
                *item = QString::fromUtf8(text);
                *escaped = HasUnderscore(text);
                if (*escaped)
                    *item = Unescaped(*item);
                return true;
            }
            break;
        case XmlScanner::Characters:
            break;
        default:
            // A document that ends inside the item lands here too, and the whole part is then read
            // again by QXmlStreamReader.
            return false;
        }
    }
}

bool LeanSharedStrings(const QByteArray &xml, QStringList *strings)
{
    XmlScanner scan(xml);
    QByteArray text;
    for (;;) {
        switch (scan.Next()) {
        case XmlScanner::StartElement:
            // Each item adds exactly one entry, even an empty one, because a cell's index is the
            // position in this list.
            if (Is(scan.Name(), "si")) {
                QString item;
                bool escaped = false;
                if (!LeanStringItem(scan, &item, text, &escaped))
                    return false;
                *strings << item;
            }
            break;
        case XmlScanner::EndDocument:
            return true;
        case XmlScanner::Unsupported:
            return false;
        default:
            break;
        }
    }
}

// A short ASCII attribute as a QStringView without allocating.
struct AttributeText
{
    // View points either into this array or into Long, so the object must not be copied and View
    // must not be kept after it is gone. The callers use it as a temporary within one expression.
    // Texts longer than 32 bytes or with a byte from 0x80 up go through Long.
    char16_t Wide[32];
    QString Long;
    QStringView View;
    explicit AttributeText(QByteArrayView bytes)
    {
        if (bytes.size() <= qsizetype(std::size(Wide))) {
            bool ascii = true;
            for (qsizetype i = 0; i < bytes.size() && ascii; ++i) {
                ascii = uchar(bytes[i]) < 0x80;
                Wide[i] = char16_t(uchar(bytes[i]));
            }
            if (ascii) {
                View = QStringView(Wide, bytes.size());
                return;
            }
        }
        Long = QString::fromUtf8(bytes);
        View = Long;
    }
};

// Goes through the sheet once, with inRow telling whether a row is being collected; a cell is
// consumed up to its end tag by the inner loop. False can leave rows half filled, so ReadSheet
// clears them before it reads the sheet the other way. Faults get no message here, since
// QXmlStreamReader meets them again and names them.
bool LeanSheet(const QByteArray &sheet, const QStringList &shared, SheetRows *rows)
{
    XmlScanner xml(sheet);
    SheetRow row;
    bool inRow = false;
    int lastRow = 0;
    qsizetype width = 0; // of the row before: most rows are as wide
    QByteArrayView attribute;
    QByteArray text;
    for (;;) {
        const XmlScanner::Token token = xml.Next();
        if (token == XmlScanner::EndDocument)
            return true;
        if (token == XmlScanner::Unsupported)
            return false;
        if (token == XmlScanner::EndElement && Is(xml.Name(), "row") && inRow) {
            // Empty cells at the end are cut off, so a row reaches to its last cell with text. A
            // row left with no cells is still appended.
            while (!row.Cells.isEmpty() && row.Cells.last().isEmpty())
                row.Cells.removeLast();
            // Has to come before the move, which leaves nothing dependable in row; the next row
            // tag assigns it anew.
            width = row.Cells.size();
            rows->append(std::move(row));
            inRow = false;
            continue;
        }
        if (token != XmlScanner::StartElement)
            continue;
        if (Is(xml.Name(), "row")) {
            bool ok = false;
            const int number =
                xml.Attribute("r", &attribute) ? AttributeText(attribute).View.toInt(&ok) : 0;
            // Numbers strictly rise: one that is missing, unreadable or not above the last gives
            // way to last + 1. Example: rows marked 1, 5, none, 3 become 1, 5, 6, 7.
            row = SheetRow{ok && number > lastRow ? number : lastRow + 1, {}};
            if (row.Number > kMaxRows)
                return false;
            row.Cells.reserve(width);
            lastRow = row.Number;
            inRow = true;
        } else if (Is(xml.Name(), "c") && inRow) {
            // Without a reference the cell goes right after the one before it.
            int column = int(row.Cells.size()), r = 0;
            if (xml.Attribute("r", &attribute) &&
                !XlsxReader::ParseCellReference(AttributeText(attribute).View, &column, &r))
                return false;
            // Example: after A and C the row holds three cells, so a late B, column 1, is moved to
            // column 3 and overwrites nothing.
            if (column < row.Cells.size())
                column = int(row.Cells.size()); // out of order: keep what came first
            QByteArrayView type;
            xml.Attribute("t", &type);
            // Other keeps the stored text unchanged, as for an error cell of type "e" holding
            // #DIV/0!.
            enum
            {
                Shared,
                Boolean,
                Text,
                Number,
                Other
            } kind = Other;
            if (Is(type, "s"))
                kind = Shared;
            else if (Is(type, "b"))
                kind = Boolean;
            else if (Is(type, "str") || Is(type, "inlineStr"))
                kind = Text;
            else if (type.isEmpty() || Is(type, "n"))
                kind = Number;
            QString value;
            bool haveValue = false, escaped = false;
            for (;;) {
                const XmlScanner::Token inner = xml.Next();
                if (inner == XmlScanner::EndElement && Is(xml.Name(), "c"))
                    break;
                if (inner == XmlScanner::Unsupported || inner == XmlScanner::EndDocument)
                    return false;
                if (inner != XmlScanner::StartElement)
                    continue;
                if (Is(xml.Name(), "v")) {
                    text.resize(0);
                    if (!xml.ReadElementText(&text))
                        return false;
                    value = QString::fromUtf8(text);
                    escaped = HasUnderscore(text);
                    haveValue = true;
                } else if (Is(xml.Name(), "is")) {
                    if (!LeanStringItem(xml, &value, text, &escaped))
                        return false;
                    escaped = false; // unescaped already: once is all
                    // A cell with neither a value nor an inline string leaves haveValue false and
                    // is stored empty, which keeps the cells after it in their columns.
                    haveValue = true;
                } else if (!xml.SkipCurrentElement()) {
                    return false;
                }
            }
            if (haveValue) {
                if (kind == Shared) {
                    bool ok = false;
                    const int index = value.toInt(&ok);
                    // The index comes from the file and must be checked before at(), which
                    // requires a valid one. A shared string was unescaped when it was loaded, so
                    // it is taken as it is.
                    if (!ok || index < 0 || index >= shared.size())
                        return false;
                    value = shared.at(index);
                } else if (kind == Boolean) {
                    value =
                        value.trimmed() == u"1" ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
                } else if (kind == Text && escaped) {
                    value = Unescaped(value);
                } else if (kind == Number) {
                    value = XlsxReader::NumberText(value);
                }
            }
            // Fills the gap to the cell's column: with one cell present and a reference to C,
            // column 2, one empty cell is added and the value lands at index 2.
            while (row.Cells.size() < column)
                row.Cells << QString();
            row.Cells << value;
        }
    }
}

} // namespace

// Splits a reference such as "AB12" into a column counted from 0 and a row counted from 1. Both
// outputs are written only on success, so a caller's defaults survive a false result.
bool XlsxReader::ParseCellReference(QStringView reference, int *column, int *row)
{
    qsizetype i = 0;
    int c = 0;
    while (i < reference.size() && reference[i].isLetter() && reference[i].unicode() < 128) {
        // Letters are digits from 1 to 26 in base 26: "AB" is 1 * 26 + 2 = 28, column 27 counted
        // from 0. "XFD" is 16384, the last one allowed. Testing the limit after each letter also
        // keeps a long run of letters from overflowing.
        c = c * 26 + (reference[i].toUpper().unicode() - u'A' + 1);
        if (c > kMaxColumns)
            return false;
        ++i;
    }
    // Letters alone or digits alone are no cell reference.
    if (i == 0 || i == reference.size())
        return false;
    bool ok = false;
    int r = 0;
    const QStringView digits = reference.mid(i);
    // Seven digits are enough for the highest row and cannot overflow an int. Longer or unusual
    // text goes to toInt(), which reports failure through ok.
    if (digits.size() <= 7 &&
        std::all_of(digits.begin(), digits.end(), [](QChar d) { return d >= u'0' && d <= u'9'; })) {
        for (QChar d : digits)
            r = r * 10 + (d.unicode() - u'0');
        ok = true;
    } else {
        r = digits.toInt(&ok);
    }
    if (!ok || r < 1 || r > kMaxRows)
        return false;
    *column = c - 1;
    *row = r;
    return true;
}

// Gives a stored number the form a person would expect for whole values: "3.0" becomes "3", "1E3"
// becomes "1000" and "007" becomes "7". Fractions such as "0.1" and text that is no number come
// back unchanged, so no digits are lost through the double.
QString XlsxReader::NumberText(const QString &stored)
{
    // Most cells: a whole number already as it would be shown.
    if (!stored.isEmpty() && stored.size() <= 15 &&
        (stored.front() != u'0' || stored.size() == 1) &&
        std::all_of(stored.begin(), stored.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return stored;
    bool ok = false;
    const double value = stored.toDouble(&ok);
    // Below 2^53 a whole double is exact; beyond it the stored text is all there is.
    if (ok && std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 9.0e15)
        return QString::number(qint64(value));
    return stored;
}

bool XlsxReader::ReadFile(const QString &fileName, SheetRows *rows, QString *error)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return Read(file.readAll(), rows, error);
}

bool XlsxReader::Read(const QByteArray &bytes, SheetRows *rows, QString *error, SheetParser parser)
{
    rows->clear();
    auto fail = [&](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    // Api gets error itself, so no message is added when it returns null.
    const OnDemandApi *api = OnDemandLibrary::Api(error);
    if (!api)
        return false;
    const ZipContainer zip(*api, bytes);
    if (!zip.IsOpen())
        return fail(Tr("不是 Excel 工作簿 (.xlsx)"));

    // The first sheet is the first <sheet> of the workbook, found through its relationship.
    QByteArray part;
    if (!zip.ReadPart(QStringLiteral("xl/workbook.xml"), &part))
        return fail(Tr("不是 Excel 工作簿 (.xlsx)：缺少 xl/workbook.xml"));
    QString sheetId;
    {
        QXmlStreamReader xml(part);
        // Stops at the first sheet that has an id; one without is passed over. name() leaves out
        // the prefix, so "r:id" matches, while the "sheetId" attribute next to it does not.
        while (!xml.atEnd() && sheetId.isEmpty()) {
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"sheet") {
                for (const QXmlStreamAttribute &a : xml.attributes())
                    if (a.name() == u"id")
                        sheetId = a.value().toString();
            }
        }
        if (XmlFailed(xml))
            return fail(Tr("工作簿内容损坏：") + xml.errorString());
    }
    if (sheetId.isEmpty())
        return fail(Tr("工作簿中没有工作表"));

    QString sheetPath, stringsPath = QStringLiteral("xl/sharedStrings.xml");
    if (!zip.ReadPart(QStringLiteral("xl/_rels/workbook.xml.rels"), &part))
        return fail(Tr("工作簿内容损坏：缺少 xl/_rels/workbook.xml.rels"));
    {
        QXmlStreamReader xml(part);
        // Runs to the end without stopping at the sheet, as the relationships can stand in any
        // order and the shared strings may come after it. Only the end of their Type is compared,
        // so the namespace before it does not matter.
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != u"Relationship")
                continue;
            const QXmlStreamAttributes a = xml.attributes();
            const QString target =
                ResolveTarget(QStringLiteral("xl"), a.value(QLatin1String("Target")).toString());
            if (a.value(QLatin1String("Id")) == sheetId)
                sheetPath = target;
            else if (a.value(QLatin1String("Type")).endsWith(u"/sharedStrings"))
                stringsPath = target;
        }
        if (XmlFailed(xml))
            return fail(Tr("工作簿内容损坏：") + xml.errorString());
    }
    if (sheetPath.isEmpty())
        return fail(Tr("工作簿内容损坏：找不到第一个工作表"));

    QStringList shared;
    // A workbook without this part is accepted, since it may hold no shared text at all. The list
    // then stays empty, and a cell that does refer to a shared string fails the range check in
    // ReadSheet. A part that exists but cannot be parsed ends the read.
    if (zip.ReadPart(stringsPath, &part) && !ReadSharedStrings(part, &shared, error, parser))
        return false;
    if (!zip.ReadPart(sheetPath, &part))
        return fail(Tr("工作簿内容损坏：缺少 ") + sheetPath);
    return ReadSheet(part, shared, rows, error, parser);
}

bool XlsxReader::ReadSharedStrings(const QByteArray &xml, QStringList *strings, QString *error,
                                   SheetParser parser)
{
    strings->clear();
    // Qt skips the lean attempt, LeanOnly allows nothing else, and any other value tries lean
    // first and falls back. The list is cleared after a failed attempt because the items read
    // before it stopped would shift every index.
    if (parser != SheetParser::Qt) {
        if (LeanSharedStrings(xml, strings))
            return true;
        strings->clear();
        if (parser == SheetParser::LeanOnly) {
            if (error)
                *error = QStringLiteral("left to QXmlStreamReader");
            return false;
        }
    }
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == u"si")
            *strings << StringItem(reader);
    }
    if (XmlFailed(reader)) {
        if (error)
            *error = Tr("工作簿内容损坏：") + reader.errorString();
        return false;
    }
    return true;
}

// Follows the same choice of parser as ReadSharedStrings. The shared strings must be complete
// already, as their values are copied into the cells here.
bool XlsxReader::ReadSheet(const QByteArray &sheet, const QStringList &shared, SheetRows *rows,
                           QString *error, SheetParser parser)
{
    rows->clear();
    if (parser != SheetParser::Qt) {
        if (LeanSheet(sheet, shared, rows))
            return true;
        rows->clear();
        if (parser == SheetParser::LeanOnly) {
            if (error)
                *error = QStringLiteral("left to QXmlStreamReader");
            return false;
        }
    }
    auto fail = [&](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    QXmlStreamReader xml(sheet);
    SheetRow row;
    bool inRow = false;
    int lastRow = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement() && xml.name() == u"row" && inRow) {
            while (!row.Cells.isEmpty() && row.Cells.last().isEmpty())
                row.Cells.removeLast();
            rows->append(row);
            inRow = false;
            continue;
        }
        if (!xml.isStartElement())
            continue;
        if (xml.name() == u"row") {
            bool ok = false;
            const int number = xml.attributes().value(QLatin1String("r")).toInt(&ok);
            // Same numbering as in LeanSheet. A missing attribute gives an empty view, for which
            // toInt() reports failure, so the row follows the last one.
            row = SheetRow{ok && number > lastRow ? number : lastRow + 1, {}};
            if (row.Number > kMaxRows)
                return fail(Tr("工作表的行数超出范围"));
            lastRow = row.Number;
            inRow = true;
        } else if (xml.name() == u"c" && inRow) {
            const QXmlStreamAttributes a = xml.attributes();
            int column = int(row.Cells.size()), r = 0;
            if (a.hasAttribute(QLatin1String("r")) &&
                !ParseCellReference(a.value(QLatin1String("r")), &column, &r))
                return fail(Tr("工作表中的单元格引用不对：") +
                            a.value(QLatin1String("r")).toString());
            if (column < row.Cells.size())
                column = int(row.Cells.size()); // out of order: keep what came first
            const QStringView type = a.value(QLatin1String("t"));
            QString value;
            bool haveValue = false, unescaped = false; // a string item is unescaped already
            while (!xml.atEnd()) {
                xml.readNext();
                if (xml.isEndElement() && xml.name() == u"c")
                    break;
                if (!xml.isStartElement())
                    continue;
                if (xml.name() == u"v") {
                    value = xml.readElementText();
                    haveValue = true;
                    // Set with each value read, so the flag belongs to the value that is kept when
                    // a cell holds both kinds.
                    unescaped = false;
                } else if (xml.name() == u"is") {
                    value = StringItem(xml);
                    haveValue = true;
                    unescaped = true;
                } else {
                    // Skipped as a whole, so nothing nested in it can be taken for the cell's
                    // value.
                    xml.skipCurrentElement(); // the formula, extensions
                }
            }
            if (haveValue) {
                if (type == u"s") {
                    bool ok = false;
                    const int index = value.toInt(&ok);
                    if (!ok || index < 0 || index >= shared.size())
                        return fail(Tr("工作表引用了不存在的共享字符串"));
                    value = shared.at(index);
                } else if (type == u"b") {
                    value =
                        value.trimmed() == u"1" ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
                } else if ((type == u"str" || type == u"inlineStr") && !unescaped) {
                    value = Unescaped(value);
                } else if (type.isEmpty() || type == u"n") {
                    value = NumberText(value);
                }
            }
            while (row.Cells.size() < column)
                row.Cells << QString();
            row.Cells << value;
        }
    }
    // A fault in the XML makes atEnd() true and ends the loops, so it shows only here; the rows
    // read before it remain in rows although the result is false.
    if (XmlFailed(xml))
        return fail(Tr("工作表内容损坏：") + xml.errorString());
    return true;
}
