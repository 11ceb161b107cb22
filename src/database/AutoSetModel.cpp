/*
 * Serves a database table to the grid, with the flag column shown as a check state and port text
 * checked before it is stored. Cell edits pass through setData, which also moves the model from
 * Browse to Edit and remembers the row until EndEdit. Changes to the flag by WriteIsSet and
 * SetAllIsSet bypass that path: they run their own update by ID and then re-read the data.
 * FindColumns has to run once the table's fields are known, because the other methods rely on the
 * positions it stores.
 */
#include "database/AutoSetModel.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

void TAutoSetModel::FindColumns()
{
    IsSetColumn = fieldIndex(QStringLiteral("IsSet"));
    ReadOnlyColumns.clear();
    PortColumns.clear();
    for (const char *name : {"DevName", "DevID", "MacAddr"})
        ReadOnlyColumns.insert(fieldIndex(QString::fromLatin1(name)));
    for (const char *name : {"Port", "ServerPort"})
        PortColumns.insert(fieldIndex(QString::fromLatin1(name)));
    // fieldIndex gives -1 for a field the table lacks; left in the sets, it would match the column
    // of an invalid index.
    ReadOnlyColumns.remove(-1);
    PortColumns.remove(-1);
}

Qt::ItemFlags TAutoSetModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QSqlTableModel::flags(index);
    if (ReadOnlyColumns.contains(index.column()))
        f &= ~Qt::ItemIsEditable;
    return f;
}

QVariant TAutoSetModel::data(const QModelIndex &index, int role) const
{
    if (index.isValid() && index.column() == IsSetColumn) {
        // Blank text keeps "true" or "false" from showing beside the box; the edit role still
        // returns the stored value.
        if (role == Qt::DisplayRole)
            return {};
        if (role == Qt::CheckStateRole)
            return QSqlTableModel::data(index, Qt::EditRole).toBool() ? Qt::Checked : Qt::Unchecked;
    }
    return QSqlTableModel::data(index, role);
}

bool TAutoSetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    QVariant stored = value;
    // Only text is checked, as it comes from a line editor; a number set by code goes straight
    // through. "65535" is stored as an integer, while "65536" and "abc" are refused.
    if (role == Qt::EditRole && PortColumns.contains(index.column()) &&
        value.metaType().id() == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        bool ok = true;
        const int port = text.toInt(&ok);
        if (!text.isEmpty() && (!ok || port < 0 || port > 65535)) {
            // The cell is remembered and the row counts as being edited although nothing was
            // stored. A later successful edit of the same cell clears the mark.
            RefusedCell = index;
            BeginEdit(index.row());
            if (OnRefused)
                OnRefused(index, value.toString());
            return false;
        }
        // An emptied cell becomes a null of integer type, not 0.
        stored = text.isEmpty() ? QVariant(QMetaType(QMetaType::Int)) : QVariant(port);
    }
    if (!QSqlTableModel::setData(index, stored, role))
        return false;
    if (role == Qt::EditRole) {
        if (index == RefusedCell)
            RefusedCell = QPersistentModelIndex();
        BeginEdit(index.row());
        if (OnEdited)
            OnEdited(index);
    }
    return true;
}

void TAutoSetModel::BeginEdit(int row)
{
    // A second call while editing changes nothing, so EditRow stays the row where the edit began.
    if (State == TState::Browse) {
        State = TState::Edit;
        EditRow = row;
    }
}

void TAutoSetModel::EndEdit()
{
    State = TState::Browse;
    EditRow = -1;
}

QVariant TAutoSetModel::IdOfRow(int row) const
{
    const int c = fieldIndex(QStringLiteral("ID"));
    if (row < 0 || c < 0 || row >= rowCount())
        return {};
    return data(index(row, c), Qt::EditRole);
}

QList<QVariant> TAutoSetModel::AllIds()
{
    // A large result arrives in pieces and rowCount covers only the rows fetched so far, so the
    // rest is loaded first.
    while (canFetchMore())
        fetchMore();
    QList<QVariant> ids;
    for (int row = 0; row < rowCount(); ++row)
        ids << IdOfRow(row);
    return ids;
}

int TAutoSetModel::RowOfId(const QVariant &id)
{
    if (id.isNull())
        return -1;
    const QList<QVariant> ids = AllIds();
    for (int row = 0; row < ids.size(); ++row) {
        // Compared as 64-bit integers, so IDs held in different numeric types still match.
        if (!ids[row].isNull() && ids[row].toLongLong() == id.toLongLong())
            return row;
    }
    return -1;
}

namespace {
QString UpdateIsSet(const QSqlDatabase &db, const QString &table)
{
    return QStringLiteral("update %1 set IsSet=:IsSet where ID=:ID")
        .arg(db.driver()->escapeIdentifier(table, QSqlDriver::TableName));
}
} // namespace

bool TAutoSetModel::WriteIsSet(int row, bool value, QString *error)
{
    const QVariant id = IdOfRow(row);
    // Without an ID there is no row to address, and error is left untouched.
    if (id.isNull())
        return false;
    QSqlDatabase db = database();
    QSqlQuery query(db);
    if (!query.prepare(UpdateIsSet(db, tableName()))) {
        if (error)
            *error = query.lastError().text();
        return false;
    }
    query.bindValue(QStringLiteral(":IsSet"), value);
    query.bindValue(QStringLiteral(":ID"), id);
    // An update that matches no row, because it has been deleted meanwhile, runs without an error
    // but still counts as a failure.
    if (!query.exec() || query.numRowsAffected() != 1) {
        if (error)
            *error = query.lastError().text();
        return false;
    }
    query.finish();
    selectRow(row);
    return true;
}

bool TAutoSetModel::SetAllIsSet(TSetAll how, int *refusedRow, QString *error)
{
    if (refusedRow)
        *refusedRow = -1;
    while (canFetchMore())
        fetchMore();
    // IDs and new values are fixed before the first write, so a second pass writes the same
    // values; an inversion is not applied twice.
    QList<QVariant> ids;
    QList<bool> values;
    for (int row = 0; row < rowCount(); ++row) {
        ids << IdOfRow(row);
        const bool now = QSqlTableModel::data(index(row, IsSetColumn), Qt::EditRole).toBool();
        values << (how == TSetAll::Enable ? true : how == TSetAll::Disable ? false : !now);
    }
    QSqlDatabase db = database();
    const QString statement = UpdateIsSet(db, tableName());
    // Writes rows [0, count) in one transaction; the index of a refused row, or -1.
    auto write = [&](qsizetype count, QString *why) -> qsizetype {
        if (!db.transaction()) {
            *why = db.lastError().text();
            // 0 means that nothing was stored, here as well as after a failed commit.
            return 0;
        }
        QSqlQuery query(db);
        query.prepare(statement);
        for (qsizetype i = 0; i < count; ++i) {
            query.bindValue(QStringLiteral(":IsSet"), values[i]);
            query.bindValue(QStringLiteral(":ID"), ids[i]);
            if (!query.exec()) {
                *why = query.lastError().text();
                query.finish();
                db.rollback();
                return i;
            }
        }
        query.finish();
        if (!db.commit()) {
            *why = db.lastError().text();
            db.rollback();
            return 0;
        }
        return -1;
    };
    QString why;
    qsizetype refused = write(ids.size(), &why);
    // A refusal undoes the transaction on some backends: the rows before it are written again.
    if (refused > 0) {
        QString again;
        if (write(refused, &again) >= 0)
            refused = 0;
    }
    // Read again even after a refusal, because the rows before it may have changed.
    select();
    if (refused < 0)
        return true;
    if (refusedRow)
        *refusedRow = int(refused);
    if (error)
        *error = why;
    return false;
}
