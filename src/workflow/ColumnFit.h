#pragma once

#include <QList>
#include <QString>

class QAbstractItemView;
class QFontMetrics;
class QHeaderView;

// Columns as wide as their content in the view's current font; the fixed widths the windows set
// are the minimum. Addresses, numbers and times are measured on the widest text of their form
// (every digit the font's widest one), so a large list costs no per-row work; free text is
// measured on a bounded sample of the rows added.
namespace ColumnFit {

enum class Content
{
    Text,    // measured on the rows' own texts (a sample)
    Mac,     // "DD-DD-DD-DD-DD-DD"
    IPv4,    // "888.888.888.888"
    Number,  // up to ten digits (a 32-bit device ID)
    Port,    // up to five digits
    Pattern, // Column::Pattern with the widest digits (a time as the window shows it)
};

struct Column
{
    int Section;
    Content Kind;
    QString Pattern = QString();
};

// Text of the same form as pattern in which every digit is the font's widest digit and every
// letter A-F the widest hexadecimal digit.
QString Widest(const QString &pattern, const QFontMetrics &metrics);
// The widest text a column of this kind shows (empty for Text).
QString WidestText(const Column &column, const QFontMetrics &metrics);
// The width a cell needs to show text without eliding it.
int CellWidth(const QString &text, const QFontMetrics &metrics);

// Widens the columns of the view to their content now and whenever rows are added or the model
// is reset; a column never becomes narrower than it is.
void Attach(QAbstractItemView *view, QHeaderView *header, const QList<Column> &columns);
// Widens once: for Text columns the rows first..last (at most a sample of them) are measured;
// textOnly leaves the other columns alone (their need does not change with the rows).
void Fit(QAbstractItemView *view, QHeaderView *header, const QList<Column> &columns, int first,
         int last, bool textOnly = false);

} // namespace ColumnFit
