#include "sheets/XlsxReader.h"

#include "ondemand/OnDemandApi.h"
#include "workflow/OnDemandLibrary.h"

#include <QFile>
#include <QHash>
#include <QXmlStreamReader>

#include <cmath>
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
    ZipContainer(const ZipContainer &) = delete;
    ZipContainer &operator=(const ZipContainer &) = delete;
    bool IsOpen() const { return FZip; }
    // One part of the container; false when it is absent or unreadable.
    bool ReadPart(const QString &name, QByteArray *bytes) const
    {
        return FApi.ReadZipPart(FZip, name, kMaxPartSize, bytes);
    }

private:
    const OnDemandApi &FApi;
    void *FZip;
};

// Strings keep characters XML cannot carry as _xHHHH_.
QString Unescaped(const QString &text)
{
    if (!text.contains(QStringLiteral("_x")))
        return text;
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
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

bool XmlFailed(const QXmlStreamReader &xml)
{
    return xml.hasError() && xml.error() != QXmlStreamReader::PrematureEndOfDocumentError;
}

} // namespace

bool XlsxReader::ParseCellReference(QStringView reference, int *column, int *row)
{
    qsizetype i = 0;
    int c = 0;
    while (i < reference.size() && reference[i].isLetter() && reference[i].unicode() < 128) {
        c = c * 26 + (reference[i].toUpper().unicode() - u'A' + 1);
        if (c > kMaxColumns)
            return false;
        ++i;
    }
    if (i == 0 || i == reference.size())
        return false;
    bool ok = false;
    const int r = reference.mid(i).toInt(&ok);
    if (!ok || r < 1 || r > kMaxRows)
        return false;
    *column = c - 1;
    *row = r;
    return true;
}

QString XlsxReader::NumberText(const QString &stored)
{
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

bool XlsxReader::Read(const QByteArray &bytes, SheetRows *rows, QString *error)
{
    rows->clear();
    auto fail = [&](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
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
    if (zip.ReadPart(stringsPath, &part)) {
        QXmlStreamReader xml(part);
        while (!xml.atEnd()) {
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"si")
                shared << StringItem(xml);
        }
        if (XmlFailed(xml))
            return fail(Tr("工作簿内容损坏：") + xml.errorString());
    }

    if (!zip.ReadPart(sheetPath, &part))
        return fail(Tr("工作簿内容损坏：缺少 ") + sheetPath);
    QXmlStreamReader xml(part);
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
            bool haveValue = false;
            while (!xml.atEnd()) {
                xml.readNext();
                if (xml.isEndElement() && xml.name() == u"c")
                    break;
                if (!xml.isStartElement())
                    continue;
                if (xml.name() == u"v") {
                    value = xml.readElementText();
                    haveValue = true;
                } else if (xml.name() == u"is") {
                    value = StringItem(xml);
                    haveValue = true;
                } else {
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
                } else if (type == u"str" || type == u"inlineStr") {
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
    if (XmlFailed(xml))
        return fail(Tr("工作表内容损坏：") + xml.errorString());
    return true;
}
