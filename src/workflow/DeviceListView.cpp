#include "workflow/DeviceListView.h"

#include "workflow/ColumnFit.h"
#include "workflow/DeviceListModel.h"

#include <QHeaderView>
#include <QTreeView>

QColor TFailedRowDelegate::WarningColour()
{
    return QColor(0xFF, 0xC8, 0x50);
}

void TFailedRowDelegate::initStyleOption(QStyleOptionViewItem *option,
                                         const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (index.data(DeviceListModel::FailedRole).toBool())
        option->palette.setColor(QPalette::Text, QColor(0xFF, 0x00, 0x00));
    if (index.column() == DeviceListModel::colIP &&
        index.data(DeviceListModel::ConflictRole).toBool())
        option->backgroundBrush = WarningColour();
}

namespace {
// A burst of replies arrives in many short slices; the list shows new rows at most this often.
constexpr int kRowAnnounceMs = 50;
} // namespace

void SetUpDeviceListView(QTreeView *view, DeviceListModel &model)
{
    model.SetRowAnnounceInterval(kRowAnnounceMs);
    view->setModel(&model);
    view->setRootIsDecorated(false);
    view->setItemsExpandable(false);
    view->setUniformRowHeights(true);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setItemDelegate(new TFailedRowDelegate(view));
    view->header()->setSectionsClickable(true);
    // The last column takes the room the window has beyond the others.
    view->header()->setStretchLastSection(true);
    for (int c = 0; c < DeviceListModel::ColumnCount; ++c)
        view->header()->resizeSection(c, DeviceListModel::ColumnWidth(c));
    using ColumnFit::Content;
    ColumnFit::Attach(view, view->header(),
                      {{DeviceListModel::colName, Content::Text},
                       {DeviceListModel::colMac, Content::Mac},
                       {DeviceListModel::colIP, Content::IPv4},
                       {DeviceListModel::colDevID, Content::Number}});
}
