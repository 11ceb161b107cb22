#pragma once

#include <QDateTime>
#include <QString>

class QDate;
class QDateEdit;
class QTimeEdit;

// The time range of the records windows (print log, change history): a date and a time edit for
// its begin and for its end, in the same formats, and the text of their grids' time column.
namespace RecordRange {

// Calendar pop-ups, times to the second, and the whole of day: 00:00:00 to 23:59:59.999 (the
// edit keeps the milliseconds its format does not show).
void Prepare(QDateEdit *beginDate, QTimeEdit *beginTime, QDateEdit *endDate, QTimeEdit *endTime,
             const QDate &day);
QDateTime Read(const QDateEdit *date, const QTimeEdit *time);

// The widest time the grids show, for their column width.
QString WidestTimeText();

} // namespace RecordRange
