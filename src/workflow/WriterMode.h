#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <optional>

// The clock, so that tests decide what "now" is.
class IClock
{
public:
    virtual ~IClock() = default;
    virtual QDateTime Now() const = 0;
};

class SystemClock : public IClock
{
public:
    QDateTime Now() const override { return QDateTime::currentDateTime(); }
};

// A date with an optional time of day, in the locale's short or long date format (time with or
// without seconds) or ISO 8601; a date alone is midnight. Nothing for a time alone, empty or
// unreadable text.
std::optional<QDateTime> ParseWriterTime(const QString &text,
                                         const QLocale &locale = QLocale::system());

// On when the stamp is at most 3 s old, inclusive, or lies in the future.
bool WriterTest(const QString &text, const QDateTime &now,
                const QLocale &locale = QLocale::system());

// The companion writes its stamp into QiroCfg.ini beside the program.
bool ReadWriterMode(const QString &appDir, const IClock &clock);
