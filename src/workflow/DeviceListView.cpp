/*
 * Paints the device list's cells and sets up its view. The delegate's paint has initStyleOption
 * fill in the text and the colours the model's roles call for, then draws panel, text and focus
 * frame in that order, taking laid-out text from the cache behind LaidOut. Cells with a check box,
 * an icon, an open editor or several lines go to the style whole. SetUpDeviceListView gives the
 * model its announce intervals before attaching it, then installs the delegate and sizes the
 * columns.
 */
#include "workflow/DeviceListView.h"

#include "workflow/ColumnFit.h"
#include "workflow/DeviceListModel.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QTreeView>

QColor TFailedRowDelegate::WarningColour()
{
    return QColor(0xFF, 0xC8, 0x50);
}

void TFailedRowDelegate::initStyleOption(QStyleOptionViewItem *option,
                                         const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // Only the palette's Text colour changes; paint picks HighlightedText for a selected cell, so
    // a failed row loses its red while selected.
    if (index.data(DeviceListModel::FailedRole).toBool())
        option->palette.setColor(QPalette::Text, QColor(0xFF, 0x00, 0x00));
    if (index.column() == DeviceListModel::colIP &&
        index.data(DeviceListModel::ConflictRole).toBool())
        option->backgroundBrush = WarningColour();
}

namespace {
// Enough for the texts of every row shown at once many times over.
constexpr qsizetype kLaidOutTexts = 4096;
// A burst of replies arrives in many short slices; the list shows new rows at most this often
// while more wait (each showing relayouts and repaints the list: the window's thread then
// falls further behind the burst).
constexpr int kRowAnnounceMs = 100;
// Once the burst has been read, its last rows are shown this soon after the previous ones.
constexpr int kCaughtUpMs = 10;
} // namespace

const QStaticText &TFailedRowDelegate::LaidOut(const QString &text, const QFont &font) const
{
    // The cache holds texts of one font, so a different font empties it. So does reaching 4096
    // entries, even when the text asked for is among them. The returned reference points into the
    // hash and is good only until the next call, which may insert or clear.
    if (font != FTextsFont || FTexts.size() >= kLaidOutTexts) {
        FTexts.clear();
        FTextsFont = font;
    }
    auto it = FTexts.find(text);
    if (it == FTexts.end()) {
        QStaticText laidOut(text);
        // By default QStaticText guesses the format, and a device name that looks like markup
        // would be drawn as rich text.
        laidOut.setTextFormat(Qt::PlainText);
        laidOut.prepare(QTransform(), font);
        it = FTexts.insert(text, laidOut);
    }
    return *it;
}

void TFailedRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                               const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QWidget *widget = opt.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    // Anything but one line of text is the style's to draw.
    if ((opt.features &
         (QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDecoration)) ||
        (opt.state & QStyle::State_Editing) || opt.text.contains(u'\n')) {
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
        return;
    }
    painter->save();
    painter->setClipRect(opt.rect);
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);
    QPalette::ColorGroup group =
        (opt.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
    // Disabled wins over Inactive: only an enabled cell in a window that is not active takes the
    // inactive colours.
    if (group == QPalette::Normal && !(opt.state & QStyle::State_Active))
        group = QPalette::Inactive;
    const bool selected = opt.state & QStyle::State_Selected;
    if (!opt.text.isEmpty()) {
        painter->setPen(
            opt.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
        painter->setFont(opt.font);
        // With a focus margin of 2 this gives 3 on each side, so a cell 100 wide leaves 94 for its
        // text.
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        const QRect textRect = opt.rect.adjusted(margin, 0, -margin, 0);
        const QStaticText &text = LaidOut(opt.text, opt.font);
        const QSize size = text.size().toSize();
        // Static text cannot be elided, so only a text that fits comes from the cache's layout; a
        // wider one is shaped and shortened anew on each repaint.
        if (size.width() <= textRect.width()) {
            painter->drawStaticText(
                QStyle::alignedRect(opt.direction, opt.displayAlignment, size, textRect).topLeft(),
                text);
        } else {
            painter->drawText(
                textRect, int(opt.displayAlignment),
                opt.fontMetrics.elidedText(opt.text, opt.textElideMode, textRect.width()));
        }
    }
    if (opt.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        // Assigns just the base part, since an item option is not a focus option; it brings the
        // cell's rect, state and palette along.
        focus.QStyleOption::operator=(opt);
        focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
        focus.backgroundColor = opt.palette.color(
            (opt.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled,
            selected ? QPalette::Highlight : QPalette::Window);
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
    }
    painter->restore();
}

void SetUpDeviceListView(QTreeView *view, DeviceListModel &model)
{
    model.SetRowAnnounceInterval(kRowAnnounceMs);
    model.SetCaughtUpInterval(kCaughtUpMs);
    view->setModel(&model);
    view->setRootIsDecorated(false);
    view->setItemsExpandable(false);
    view->setUniformRowHeights(true);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The view does not take ownership of a delegate; having the view as parent is what frees it.
    view->setItemDelegate(new TFailedRowDelegate(view));
    view->header()->setSectionsClickable(true);
    // The last column takes the room the window has beyond the others.
    view->header()->setStretchLastSection(true);
    // The header has sections only once the model is set, so the widths must come after setModel.
    for (int c = 0; c < DeviceListModel::ColumnCount; ++c)
        view->header()->resizeSection(c, DeviceListModel::ColumnWidth(c));
    using ColumnFit::Content;
    ColumnFit::Attach(view, view->header(),
                      {{DeviceListModel::colName, Content::Text},
                       {DeviceListModel::colMac, Content::Mac},
                       {DeviceListModel::colIP, Content::IPv4},
                       {DeviceListModel::colDevID, Content::Number}});
}
