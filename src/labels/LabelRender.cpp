/*
 * Turns a template into plain drawing items and draws them with a painter, on screen or on another
 * device. PrepareTemplate reads the objects once and stores texts, fonts, bar patterns and
 * positions, so RenderPreparedPage works from this copy without the template. Stored positions and
 * module widths are in units of 1/96 inch, and the single factor dotsPerUnit scales boxes, gaps,
 * modules and fonts to the device. Font substitution is a separate setup step that decides which
 * fonts stand in for absent ones.
 */
#include "labels/LabelRender.h"

#include "labels/Code128.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>

#include <cmath>

namespace {

Qt::Alignment TextFlags(const PreparedItem &item)
{
    Qt::Alignment flags;
    switch (item.HAlign) {
    case LabelHAlign::Left:
        flags |= Qt::AlignLeft;
        break;
    case LabelHAlign::Center:
        flags |= Qt::AlignHCenter;
        break;
    case LabelHAlign::Right:
        flags |= Qt::AlignRight;
        break;
    case LabelHAlign::Block:
        flags |= Qt::AlignJustify;
        break;
    }
    switch (item.VAlign) {
    case LabelVAlign::Top:
        flags |= Qt::AlignTop;
        break;
    case LabelVAlign::Center:
        flags |= Qt::AlignVCenter;
        break;
    case LabelVAlign::Bottom:
        flags |= Qt::AlignBottom;
        break;
    }
    return flags;
}

// A font whose size is right on this device whatever the device's own dpi.
QFont DeviceFont(const QPainter &painter, const PreparedItem &item, double dotsPerUnit)
{
    QFont font(item.FontName);
    font.setBold(item.Bold);
    font.setItalic(item.Italic);
    // PointSize becomes device pixels, then points at the device's own dpi, which cancels what Qt
    // multiplies in. At 300 dpi dotsPerUnit is 3.125, so 10 pt gives 41.67 pixels and again 10 pt.
    // On a 96 dpi screen at 2.65 dots per unit it gives 26.5 pt, enlarged with the page.
    const double devicePixels = item.PointSize * 96.0 / 72.0 * dotsPerUnit;
    const int deviceDpi = painter.device() ? painter.device()->logicalDpiY() : 96;
    font.setPointSizeF(devicePixels * 72.0 / (deviceDpi > 0 ? deviceDpi : 96));
    return font;
}

QRectF Scaled(const QRectF &r, double k)
{
    return QRectF(r.x() * k, r.y() * k, r.width() * k, r.height() * k);
}

void DrawText(QPainter &painter, const PreparedItem &item, double k)
{
    painter.setFont(DeviceFont(painter, item, k));
    const QRectF box = Scaled(item.Bounds, k)
                           .adjusted(item.GapX * k, item.GapY * k, -item.GapX * k, -item.GapY * k);
    int flags = int(TextFlags(item));
    if (item.WordWrap)
        flags |= Qt::TextWordWrap;
    // Template texts break lines with CR LF.
    QString text = item.Text;
    text.replace(QLatin1StringView("\r\n"), QLatin1StringView("\n"));
    painter.drawText(box, flags, text);
}

void DrawBarcode(QPainter &painter, const PreparedItem &item, double k)
{
    const QRectF box = Scaled(item.Bounds, k);
    // At a printer's resolution a module is a few dots: whole dots keep every bar of one width
    // the same. Finer devices take the exact width.
    const qreal exact = item.ModuleWidth * k;
    // At 203 dpi a one-unit module is 2.11 dots and becomes 2; one of 0.2 units would round to 0
    // and is held at 1. The code's drawn length is module * count and can differ from the size of
    // Bounds.
    const qreal module = exact >= 8 ? exact : qMax<qreal>(1, std::round(exact));
    const qsizetype count = item.Modules.size();
    // At 90 and 270 degrees the modules run down the page and the bars lie across it, so bar
    // length comes from the box width.
    const bool sideways = item.Rotation == 90 || item.Rotation == 270;
    const bool reversed = item.Rotation == 180 || item.Rotation == 90;
    const qreal x0 = std::round(box.left());
    const qreal y0 = std::round(box.top());
    qreal barLength = std::round(sideways ? box.width() : box.height());

    // The digits take their height out of the bars, leaving none in a box lower than the text, and
    // are centred under the modules, not in the box. Rotated codes are drawn without digits.
    if (item.ShowText && item.Rotation == 0) {
        painter.setFont(DeviceFont(painter, item, k));
        const qreal textHeight = QFontMetricsF(painter.font(), painter.device()).height();
        barLength = qMax<qreal>(0, barLength - textHeight);
        painter.drawText(QRectF(x0, y0 + barLength, module * count, textHeight),
                         Qt::AlignHCenter | Qt::AlignTop, item.Text);
    }
    for (qsizetype i = 0; i < count; ++i) {
        if (item.Modules[i] != u'1')
            continue;
        // Neighbouring bar modules are filled as one rectangle, so no seam can open between them.
        qsizetype run = 1;
        while (i + run < count && item.Modules[i + run] == u'1')
            ++run;
        // Mirrors the run. In 1101 the first run, i = 0 and length 2, lands at 4 - 0 - 2 = 2 and
        // the last bar at 0, which reads 1011.
        const qsizetype first = reversed ? count - i - run : i;
        const qreal offset = first * module;
        const qreal width = run * module;
        if (sideways)
            painter.fillRect(QRectF(x0, y0 + offset, barLength, width), Qt::black);
        else
            painter.fillRect(QRectF(x0 + offset, y0, width, barLength), Qt::black);
        i += run - 1;
    }
}

} // namespace

// With duplicate names the first in drawing order wins. The pointer refers into Items, so it must
// not outlive the page or a change to that list.
const PreparedItem *PreparedPage::Find(const QString &name) const
{
    for (const PreparedItem &item : Items)
        if (item.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &item;
    return nullptr;
}

PreparedReport PrepareTemplate(const LabelTemplate &labelTemplate, QStringList *warnings)
{
    PreparedReport report;
    report.PrinterName = labelTemplate.PrinterName();
    report.Title = QStringLiteral("netset labels");
    for (const LabelPage &page : labelTemplate.Pages()) {
        PreparedPage prepared;
        prepared.PaperSizeMm = page.PaperSizeMm;
        const QPointF origin(MmToUnits(page.MarginsMm.left()), MmToUnits(page.MarginsMm.top()));
        for (const LabelObject &object : labelTemplate.PageObjects(page)) {
            if (!object.Visible())
                continue;
            PreparedItem item;
            item.Kind = object.Kind();
            item.Name = object.Name();
            item.Bounds = object.Bounds().translated(origin);
            item.FontName = object.FontName();
            item.PointSize = object.FontPointSize();
            item.Bold = object.Bold();
            item.Italic = object.Italic();
            if (item.Kind == LabelObjectKind::Text) {
                item.Text = object.Text();
                item.HAlign = object.HAlign();
                item.VAlign = object.VAlign();
                item.WordWrap = object.WordWrap();
                item.GapX = object.GapX();
                item.GapY = object.GapY();
            } else {
                // An empty barcode is a blank position, not a fault.
                if (object.Text().isEmpty())
                    continue;
                QString error;
                item.Modules = object.Modules(&error);
                // A code that does not encode costs its own position and not the page. Without a
                // warnings list it is dropped silently.
                if (item.Modules.isEmpty()) {
                    if (warnings)
                        warnings->append(QStringLiteral("%1: %2").arg(item.Name, error));
                    continue;
                }
                item.Text = Code128CDigits(object.Text());
                item.ModuleWidth = object.Zoom();
                item.Rotation = object.Rotation();
                item.ShowText = object.ShowText();
            }
            prepared.Items.append(item);
        }
        report.Pages.append(prepared);
    }
    return report;
}

void RenderPreparedPage(QPainter &painter, const PreparedPage &page, double dotsPerUnit)
{
    painter.save();
    // Text takes its colour from the pen, and the design canvas arrives with a gray one. The save
    // and restore around the loop keep pen and font changes from the caller.
    painter.setPen(Qt::black);
    for (const PreparedItem &item : page.Items) {
        if (item.Kind == LabelObjectKind::BarCode)
            DrawBarcode(painter, item, dotsPerUnit);
        else
            DrawText(painter, item, dotsPerUnit);
    }
    painter.restore();
}

// Substitutions hold for the whole process and each LabelReport constructor calls this. The empty
// checks keep repeats from adding entries and leave earlier settings alone.
void InstallLabelFontSubstitutes()
{
    // Liberation Sans has Arial's metrics; DejaVu Sans descends from Bitstream Vera, which was
    // drawn to Verdana's proportions, and is the closest Debian has.
    if (QFont::substitutes(QStringLiteral("Arial")).isEmpty())
        QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
    if (QFont::substitutes(QStringLiteral("Verdana")).isEmpty())
        QFont::insertSubstitution(QStringLiteral("Verdana"), QStringLiteral("DejaVu Sans"));
}
