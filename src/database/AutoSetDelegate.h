#pragma once

#include <QStyledItemDelegate>

class TAutoSetModel;

// Line editors for every cell of the batch data grid (a spin box would hide a mistyped port
// instead of reporting it); IsSet is drawn as a check box filling the cell and changed by a click
// only.
class TAutoSetDelegate : public QStyledItemDelegate
{
public:
    TAutoSetDelegate(const TAutoSetModel &model, QObject *parent);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

private:
    const TAutoSetModel &FModel;
};
