/*
 * Widens header sections until heading and cells fit. Attach fits once without rows and then lets
 * the model's signals call Fit, which takes the larger of the heading's and the content's width
 * for each column. Columns of a fixed form are measured on one made-up text from WidestText, free
 * text on the rows themselves.
 */
#include "workflow/ColumnFit.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QFontMetrics>
#include <QHeaderView>

#include <algorithm>

namespace {

// Rows measured for a free-text column per insertion: enough to see typical names, bounded so
// that tens of thousands of rows cost nothing.
constexpr int kTextSample = 64;

// Needs at least one character. Among equally wide ones the first wins, so a font with digits of
// one width gives '0'.
QChar WidestOf(const QString &chars, const QFontMetrics &metrics)
{
    QChar best = chars.at(0);
    int width = -1;
    for (QChar c : chars) {
        const int w = metrics.horizontalAdvance(c);
        if (w > width) {
            width = w;
            best = c;
        }
    }
    return best;
}

} // namespace

namespace ColumnFit {

QString Widest(const QString &pattern, const QFontMetrics &metrics)
{
    const QChar digit = WidestOf(QStringLiteral("0123456789"), metrics);
    const QChar hex = WidestOf(QStringLiteral("0123456789ABCDEF"), metrics);
    QString out = pattern;
    // The length and the separators stay as they are: with 8 and D the widest, "12:34 AB" becomes
    // "88:88 DD". Lowercase letters are not replaced.
    for (QChar &c : out) {
        if (c.isDigit())
            c = digit;
        else if (c >= u'A' && c <= u'F')
            c = hex;
    }
    return out;
}

QString WidestText(const Column &column, const QFontMetrics &metrics)
{
    switch (column.Kind) {
    case Content::Mac:
        return Widest(QStringLiteral("DD-DD-DD-DD-DD-DD"), metrics);
    case Content::IPv4:
        return Widest(QStringLiteral("888.888.888.888"), metrics);
    case Content::Number:
        return Widest(QStringLiteral("8888888888"), metrics);
    case Content::Port:
        return Widest(QStringLiteral("88888"), metrics);
    case Content::Pattern:
        return Widest(column.Pattern, metrics);
    case Content::Text:
        break;
    }
    return QString();
}

int CellWidth(const QString &text, const QFontMetrics &metrics)
{
    // The item's text margins and focus frame on both sides, with room to spare.
    return metrics.horizontalAdvance(text) + 2 * metrics.averageCharWidth() + 8;
}

void Fit(QAbstractItemView *view, QHeaderView *header, const QList<Column> &columns, int first,
         int last, bool textOnly)
{
    QAbstractItemModel *model = view->model();
    if (!model)
        return;
    const QFontMetrics metrics(view->font());
    const QFontMetrics headerMetrics(header->font());
    // Rows 100 to 5000 are measured only up to 163. A last of -1 gives an end of -1, so no row is
    // read and only headings and fixed forms count.
    const int end = std::min(last, first + kTextSample - 1);
    for (const Column &column : columns) {
        if (textOnly && column.Kind != Content::Text)
            continue;
        int need = CellWidth(model->headerData(column.Section, Qt::Horizontal).toString() +
                                 QStringLiteral("  "),
                             headerMetrics);
        if (column.Kind == Content::Text) {
            for (int row = first; row <= end; ++row)
                need = std::max(
                    need, CellWidth(model->index(row, column.Section).data().toString(), metrics));
        } else {
            need = std::max(need, CellWidth(WidestText(column, metrics), metrics));
        }
        // Sections only grow, so a width the user has enlarged is kept.
        if (header->sectionSize(column.Section) < need)
            header->resizeSection(column.Section, need);
    }
}

// The view needs its model before this call, as a model set later is not connected. The header is
// the context of the connections, so they end with it; the view is held as a bare pointer and must
// live as long as they do.
void Attach(QAbstractItemView *view, QHeaderView *header, const QList<Column> &columns)
{
    Fit(view, header, columns, 0, -1);
    auto connectModel = [view, header, columns](QAbstractItemModel *model) {
        if (!model)
            return;
        // Only top-level rows are measured. An insertion at row 0 checks the columns of every
        // kind, a later one just the Text columns.
        QObject::connect(model, &QAbstractItemModel::rowsInserted, header,
                         [view, header, columns](const QModelIndex &parent, int first, int last) {
                             // The widest texts were measured already; rows added
                             // one at a time cost one measurement each.
                             if (!parent.isValid())
                                 Fit(view, header, columns, first, last, first > 0);
                         });
        QObject::connect(model, &QAbstractItemModel::modelReset, header,
                         [view, header, columns, model] {
                             // An empty model gives a last row of -1, which Fit takes as no rows.
                             Fit(view, header, columns, 0, model->rowCount() - 1);
                         });
        QObject::connect(
            model, &QAbstractItemModel::dataChanged, header,
            [view, header, columns](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                Fit(view, header, columns, topLeft.row(), bottomRight.row(), true);
            });
    };
    connectModel(view->model());
}

} // namespace ColumnFit
