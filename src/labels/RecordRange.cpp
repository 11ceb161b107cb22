/*
 * Sets up the begin and end edits of a records window, reads each pair back as one date and time,
 * and supplies a sample text for the width of the time column.
 */
#include "labels/RecordRange.h"

#include "database/untDM.h"

#include <QDateEdit>
#include <QTimeEdit>

namespace RecordRange {

void Prepare(QDateEdit *beginDate, QTimeEdit *beginTime, QDateEdit *endDate, QTimeEdit *endTime,
             const QDate &day)
{
    for (QDateEdit *date : {beginDate, endDate})
        date->setCalendarPopup(true);
    for (QTimeEdit *time : {beginTime, endTime})
        time->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    endDate->setDate(day);
    beginDate->setDate(day);
    endTime->setTime(QTime(23, 59, 59, 999));
    beginTime->setTime(QTime(0, 0));
}

QDateTime Read(const QDateEdit *date, const QTimeEdit *time)
{
    return QDateTime(date->date(), time->time());
}

QString WidestTimeText()
{
    // Every part has two digits (12, 28, 18, 58, 58), so no shorter month or hour narrows the
    // sample.
    return TDM::CellText(QDateTime(QDate(2088, 12, 28), QTime(18, 58, 58)));
}

} // namespace RecordRange
