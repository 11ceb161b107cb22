#pragma once

#include <QSet>
#include <QSqlTableModel>

#include <functional>

// AutoSetNet as the batch data window edits it: name, ID and MAC come from the devices and are
// read-only; ports are checked before they reach the row, since SQLite would store any text in
// them. IsSet shows as a check state.
class TAutoSetModel : public QSqlTableModel
{
public:
    using QSqlTableModel::QSqlTableModel;

    int IsSetColumn = -1;
    QSet<int> ReadOnlyColumns;
    QSet<int> PortColumns;
    // A value was taken into the row; a port text was refused (the text typed).
    std::function<void(const QModelIndex &)> OnEdited;
    std::function<void(const QModelIndex &, const QString &typed)> OnRefused;

    // Finds the columns above by name, after the table is set.
    void FindColumns();

    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
};
