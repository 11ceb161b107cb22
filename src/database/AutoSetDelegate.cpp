/*
 * Edits grid cells as plain text and paints the IsSet column as a bare, centred check box. The
 * view asks for an editor, fills it from the model's edit value and hands the text back to the
 * model, which converts or refuses it. Which column is the flag is read from the model at each
 * call, so the model has to outlive the delegate.
 */
#include "database/AutoSetDelegate.h"

#include "database/AutoSetModel.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>

TAutoSetDelegate::TAutoSetDelegate(const TAutoSetModel &model, QObject *parent)
    : QStyledItemDelegate(parent), FModel(model)
{
}

QWidget *TAutoSetDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                        const QModelIndex &index) const
{
    // With no editor returned, the view opens none on this column, so no text can be typed over
    // the flag.
    if (index.column() == FModel.IsSetColumn)
        return nullptr;
    auto *edit = new QLineEdit(parent);
    edit->setFrame(false);
    return edit;
}

void TAutoSetDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (auto *edit = qobject_cast<QLineEdit *>(editor))
        edit->setText(index.data(Qt::EditRole).toString());
}

void TAutoSetDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                    const QModelIndex &index) const
{
    if (auto *edit = qobject_cast<QLineEdit *>(editor))
        model->setData(index, edit->text(), Qt::EditRole);
}

void TAutoSetDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                             const QModelIndex &index) const
{
    if (index.column() != FModel.IsSetColumn) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    // initStyleOption has just filled in the check state and text; both are dropped so that the
    // style draws only the background, selection and focus. Otherwise a second box would appear
    // beside the centred one.
    cell.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    cell.text.clear();
    QStyle *style = cell.widget ? cell.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, cell.widget);

    QStyleOptionButton box;
    const int w = style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, cell.widget);
    const int h = style->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, cell.widget);
    box.rect = QStyle::alignedRect(option.direction, Qt::AlignCenter, QSize(w, h), option.rect);
    box.state = QStyle::State_Enabled |
                (index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On
                                                                       : QStyle::State_Off);
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, cell.widget);
}
