/*
 * Decides whether writer mode is on: it reads a time stamp from an ini file, parses it and
 * compares its age with a fixed window. ReadWriterMode fetches the text, WriterTest compares, and
 * ParseWriterTime tries the format lists built by the helpers, then ISO 8601. Text that cannot be
 * parsed, including the empty text for an absent key, leaves the mode off.
 */
#include "workflow/WriterMode.h"

#include "workflow/untPublicFunction.h"

#include <QStringList>

namespace {

constexpr qint64 kWriterWindowMs = 3000;

QStringList TimeFormats(const QLocale &locale)
{
    QStringList formats = {locale.timeFormat(QLocale::LongFormat),
                           locale.timeFormat(QLocale::ShortFormat), QStringLiteral("H:mm:ss"),
                           QStringLiteral("H:mm")};
    // A long time format may carry a time zone, which the companion never writes.
    for (const QString &f : QStringList(formats))
        if (f.contains(u't'))
            formats << QString(f).remove(u't').trimmed();
    formats.removeDuplicates();
    return formats;
}

// Locale data often gives a two-digit year ("M/d/yy") where the companion writes four.
QStringList DateFormats(const QLocale &locale)
{
    QStringList formats;
    for (QLocale::FormatType type : {QLocale::ShortFormat, QLocale::LongFormat}) {
        const QString f = locale.dateFormat(type);
        formats << f;
        if (!f.contains(QLatin1String("yyyy")) && f.contains(QLatin1String("yy")))
            formats << QString(f).replace(QLatin1String("yy"), QLatin1String("yyyy"));
    }
    formats.removeDuplicates();
    return formats;
}

// Qt reads a two-digit year as 19yy; the companion's stamps are of this century.
QDateTime Centred(const QDateTime &stamp, const QString &format)
{
    // Example: 1/5/24 read with M/d/yy comes out as 1924 and becomes 2024; a year read with yyyy
    // is not shifted.
    if (!format.contains(QLatin1String("yyyy")) && stamp.date().year() < 2000)
        return stamp.addYears(100);
    return stamp;
}

} // namespace

std::optional<QDateTime> ParseWriterTime(const QString &text, const QLocale &locale)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    const QStringList timeFormats = TimeFormats(locale);
    for (const QString &df : DateFormats(locale)) {
        const QDate date = locale.toDate(t, df);
        if (date.isValid())
            return Centred(QDateTime(date, QTime(0, 0)), df);
        for (const QString &tf : timeFormats) {
            // Only the date part goes on to Centred, since it alone tells how many digits the year
            // had.
            const QDateTime dt = locale.toDateTime(t, df + u' ' + tf);
            if (dt.isValid())
                return Centred(dt, df);
        }
    }
    for (Qt::DateFormat iso : {Qt::ISODateWithMs, Qt::ISODate}) {
        const QDateTime dt = QDateTime::fromString(t, iso);
        // A stamp in UTC or with an offset is turned into local time, like the stamps parsed
        // above.
        if (dt.isValid())
            return dt.toLocalTime();
        const QDate date = QDate::fromString(t, iso);
        if (date.isValid())
            return QDateTime(date, QTime(0, 0));
    }
    return std::nullopt;
}

bool WriterTest(const QString &text, const QDateTime &now, const QLocale &locale)
{
    const std::optional<QDateTime> stamp = ParseWriterTime(text, locale);
    // A future stamp gives a negative difference and so passes; 3000 ms passes, 3001 does not.
    return stamp && stamp->msecsTo(now) <= kWriterWindowMs;
}

bool ReadWriterMode(const QString &appDir, const IClock &clock)
{
    // appDir must end with a separator, as the file name is appended directly.
    const QString v =
        ReadSetting(QStringLiteral("SerachWriterTime"), QString(), QStringLiteral("QiroAppSet"),
                    appDir + QStringLiteral("QiroCfg.ini"));
    return WriterTest(v, clock.Now());
}
