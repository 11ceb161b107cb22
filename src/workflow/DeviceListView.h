#pragma once

#include <QColor>
#include <QStyledItemDelegate>

class DeviceListModel;
class QTreeView;

// Draws the rows whose state says they failed in red (RzListView1CustomDrawItem), and the IP
// cell of a row whose address another listed device shows on the warning colour.
class TFailedRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    static QColor WarningColour();

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
};

// The device list as RzListView1 shows it: whole rows, one selected, no editing, the columns'
// widths (at least, wider when their content needs it; the last stretches), clickable headers.
void SetUpDeviceListView(QTreeView *view, DeviceListModel &model);
