#include "database/AutoSetFilter.h"

#include <algorithm>

namespace {

QString Folded(QString text)
{
    return text.replace(u':', u'-').toCaseFolded();
}

} // namespace

TAutoSetFilter::TAutoSetFilter(QObject *parent) : QSortFilterProxyModel(parent)
{
    // Rows are shown or hidden when the text changes or the rows are re-read, not while a
    // value is being typed into one of them.
    setDynamicSortFilter(false);
}

void TAutoSetFilter::setSourceModel(QAbstractItemModel *source)
{
    if (sourceModel())
        disconnect(sourceModel(), nullptr, this, nullptr);
    FStale = true;
    if (!source) {
        QSortFilterProxyModel::setSourceModel(source);
        return;
    }
    auto stale = [this] { FStale = true; };
    // The "about to" signals come before the proxy filters the changed rows.
    connect(source, &QAbstractItemModel::modelAboutToBeReset, this, stale);
    // Rows fetched at the end (a large table comes in pieces) are only read in addition.
    connect(source, &QAbstractItemModel::rowsAboutToBeInserted, this,
            [this](const QModelIndex &, int first, int) {
                if (first != FTexts.size())
                    FStale = true;
            });
    connect(source, &QAbstractItemModel::rowsAboutToBeRemoved, this, stale);
    connect(source, &QAbstractItemModel::rowsAboutToBeMoved, this, stale);
    connect(source, &QAbstractItemModel::layoutAboutToBeChanged, this, stale);
    // Before the proxy passes the change on, so that its listeners count the new values.
    connect(source, &QAbstractItemModel::dataChanged, this, &TAutoSetFilter::SourceChanged);
    QSortFilterProxyModel::setSourceModel(source);
}

void TAutoSetFilter::SetColumns(const QList<int> &searched, int isSetColumn)
{
    FColumns = searched;
    FIsSetColumn = isSetColumn;
    FStale = true;
    invalidateRowsFilter();
}

void TAutoSetFilter::SetText(const QString &text)
{
    if (text == FText)
        return;
    FText = text;
    FNeedle = Folded(text.trimmed());
    invalidateRowsFilter();
}

int TAutoSetFilter::EnabledCount() const
{
    if (!sourceModel())
        return 0;
    if (FStale || FTexts.size() != sourceModel()->rowCount())
        Rebuild(FStale ? 0 : int(FTexts.size()));
    // Every row is shown: counted without mapping each (the count follows every change).
    if (FNeedle.isEmpty())
        return int(std::count(FEnabled.cbegin(), FEnabled.cend(), true));
    int n = 0;
    const int rows = rowCount();
    for (int r = 0; r < rows; ++r) {
        const int source = mapToSource(index(r, 0)).row();
        if (source >= 0 && source < FEnabled.size() && FEnabled[source])
            ++n;
    }
    return n;
}

bool TAutoSetFilter::filterAcceptsRow(int sourceRow, const QModelIndex &) const
{
    if (FNeedle.isEmpty())
        return true;
    if (FStale || sourceRow >= FTexts.size())
        Rebuild(FStale ? 0 : int(FTexts.size()));
    return sourceRow < FTexts.size() && FTexts[sourceRow].contains(FNeedle);
}

void TAutoSetFilter::Rebuild(int from) const
{
    FStale = false;
    const int rows = sourceModel() ? sourceModel()->rowCount() : 0;
    FTexts.resize(rows);
    FEnabled.resize(rows);
    for (int r = from; r < rows; ++r)
        ReadRow(r);
}

void TAutoSetFilter::ReadRow(int row) const
{
    QAbstractItemModel *source = sourceModel();
    QString text;
    for (int c : FColumns) {
        text += source->index(row, c).data(Qt::DisplayRole).toString();
        text += u'\n'; // no match across two columns
    }
    FTexts[row] = Folded(text);
    FEnabled[row] =
        FIsSetColumn >= 0 && source->index(row, FIsSetColumn).data(Qt::EditRole).toBool();
}

void TAutoSetFilter::SourceChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight)
{
    if (FStale)
        return;
    for (int r = topLeft.row(); r <= bottomRight.row(); ++r) {
        if (r < 0 || r >= FTexts.size()) {
            FStale = true;
            return;
        }
        ReadRow(r);
    }
}
