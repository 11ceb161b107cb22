#pragma once

#include <QList>
#include <QPersistentModelIndex>
#include <QSet>
#include <QSqlTableModel>

#include <functional>

// AutoSetNet as the batch data window edits it: name, ID and MAC come from the devices and are
// read-only; ports are checked before they reach the row, since SQLite would store any text in
// them. IsSet shows as a check state. Edits are held until posted, as a dataset holds a row in
// edit or insert mode; the state says which row is pending.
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

    enum class TState
    {
        Browse,
        Edit,
        Insert
    };
    TState State = TState::Browse;
    int EditRow = -1; // the pending row
    // The cell whose typed value was refused: the edit stays open until it is corrected.
    QPersistentModelIndex RefusedCell;

    // An edit or insertion is pending.
    bool Editing() const { return State != TState::Browse || isDirty(); }
    // Back to browsing, nothing pending.
    void EndEdit();

    // Rows are found again by their ID, since posting re-reads them.
    QVariant IdOfRow(int row) const;
    QList<QVariant> AllIds(); // every row's, all rows fetched
    int RowOfId(const QVariant &id);

    // Writes IsSet of one row straight to the table and reads that row back, without the
    // re-read of every row a submit makes. False (nothing written) when the write was refused.
    bool WriteIsSet(int row, bool value, QString *error = nullptr);

    enum class TSetAll
    {
        Enable,
        Invert,
        Disable
    };
    // IsSet of every row, written row by row in one transaction, then one re-read. A refused row
    // ends the run: the rows before it stay written, its index goes to *refusedRow (else -1).
    bool SetAllIsSet(TSetAll how, int *refusedRow = nullptr, QString *error = nullptr);

    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

private:
    // A value taken or refused opens an edit of its row unless one is pending.
    void BeginEdit(int row);
};
