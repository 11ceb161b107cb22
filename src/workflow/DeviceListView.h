#pragma once

#include <QColor>
#include <QFont>
#include <QHash>
#include <QStaticText>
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

    // Draws as the style's item view item does, with each cell text laid out once: a burst of
    // replies repaints the same top rows many times, and shaping their texts again each time
    // (Chinese states and names through font fallbacks) made a repaint cost tens of ms.
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    const QStaticText &LaidOut(const QString &text, const QFont &font) const;

    mutable QHash<QString, QStaticText> FTexts;
    mutable QFont FTextsFont;
};

// The device list as RzListView1 shows it: whole rows, one selected, no editing, the columns'
// widths (at least, wider when their content needs it; the last stretches), clickable headers.
void SetUpDeviceListView(QTreeView *view, DeviceListModel &model);
