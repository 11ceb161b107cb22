#include "database/AutoSetModel.h"

void TAutoSetModel::FindColumns()
{
    IsSetColumn = fieldIndex(QStringLiteral("IsSet"));
    ReadOnlyColumns.clear();
    PortColumns.clear();
    for (const char *name : {"DevName", "DevID", "MacAddr"})
        ReadOnlyColumns.insert(fieldIndex(QString::fromLatin1(name)));
    for (const char *name : {"Port", "ServerPort"})
        PortColumns.insert(fieldIndex(QString::fromLatin1(name)));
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
    if (role == Qt::EditRole && PortColumns.contains(index.column()) &&
        value.metaType().id() == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        bool ok = true;
        const int port = text.toInt(&ok);
        if (!text.isEmpty() && (!ok || port < 0 || port > 65535)) {
            RefusedCell = index;
            BeginEdit(index.row());
            if (OnRefused)
                OnRefused(index, value.toString());
            return false;
        }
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
        if (!ids[row].isNull() && ids[row].toLongLong() == id.toLongLong())
            return row;
    }
    return -1;
}
