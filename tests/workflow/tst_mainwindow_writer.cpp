/*
 * Checks when a time stamp left by a companion program counts as writer mode being on. A table of
 * texts, locales and moments goes straight through WriterTest, and one stamp written to an ini
 * file goes through ReadWriterMode with a clock set by hand. Both measure from the fixed moment
 * kNow, so the result does not hang on the time of the run.
 */
#include "FakeClock.h"
#include "workflow/IniFile.h"
#include "workflow/WriterMode.h"

#include <QTemporaryDir>
#include <QTest>

namespace {
// Day and month are both valid as a month but differ, so a reader that swaps them lands a month
// away and the rows expecting true fail.
const QDateTime kNow(QDate(2024, 5, 6), QTime(10, 11, 12));

// The date part follows Qt's own format for the locale, while the caller fixes the time part and
// so how exact the stamp is.
QString Stamp(const QLocale &locale, QLocale::FormatType dateType, const QString &timeFormat,
              const QDateTime &t)
{
    return locale.toString(t, locale.dateFormat(dateType) + u' ' + timeFormat);
}
} // namespace

class TestWriterMode : public QObject
{
    Q_OBJECT
private slots:
    void writerTest_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<bool>("on");
        const QLocale c = QLocale::c();
        const QLocale zh(QLocale::Chinese, QLocale::China);
        const QLocale us(QLocale::English, QLocale::UnitedStates);
        const QDateTime ago2 = kNow.addSecs(-2);
        QTest::newRow("2 s ago, short date")
            << c << Stamp(c, QLocale::ShortFormat, "HH:mm:ss", ago2) << kNow << true;
        QTest::newRow("a minute ahead, long date")
            << c << Stamp(c, QLocale::LongFormat, "HH:mm:ss", kNow.addSecs(60)) << kNow << true;
        // Without seconds the text reads 10:12, taken as 10:12:00, which is still 48 s ahead of
        // now.
        QTest::newRow("a minute ahead, no seconds")
            << c << Stamp(c, QLocale::ShortFormat, "HH:mm", kNow.addSecs(60)) << kNow << true;
        QTest::newRow("exactly 3 s")
            << c << Stamp(c, QLocale::ShortFormat, "HH:mm:ss", kNow.addSecs(-3)) << kNow << true;
        // The text cannot hold milliseconds, so now moves instead: 10:11:09 to 10:11:12.001 is
        // 3001 ms, just past the limit of 3 s that the row above still meets.
        QTest::newRow("3 s and 1 ms")
            << c << Stamp(c, QLocale::ShortFormat, "HH:mm:ss", kNow.addSecs(-3)) << kNow.addMSecs(1)
            << false;
        QTest::newRow("4 s ago") << c
                                 << Stamp(c, QLocale::ShortFormat, "HH:mm:ss", kNow.addSecs(-4))
                                 << kNow << false;
        QTest::newRow("zh_CN 2024/5/6") << zh << "2024/5/6 10:11:10" << kNow << true;
        // "24" has to be read as 2024; taken as 1924 the stamp would be a century old and the mode
        // off.
        QTest::newRow("en_US two-digit year") << us << "5/6/24 10:11:10" << kNow << true;
        QTest::newRow("en_US four-digit year") << us << "5/6/2024 10:11:10" << kNow << true;
        QTest::newRow("ISO 8601") << c << "2024-05-06T10:11:10" << kNow << true;
        // A date alone means 00:00:00, so three seconds after midnight is just within the limit.
        QTest::newRow("date alone is midnight")
            << zh << "2024/5/6" << QDateTime(QDate(2024, 5, 6), QTime(0, 0, 3)) << true;
        QTest::newRow("date alone, later that day") << zh << "2024/5/6" << kNow << false;
        // Matches now to the second, yet is refused because it names no day.
        QTest::newRow("time without date") << c << "10:11:12" << kNow << false;
        QTest::newRow("unreadable") << c << "yesterday" << kNow << false;
        QTest::newRow("empty") << c << "" << kNow << false;
    }
    void writerTest()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, text);
        QFETCH(QDateTime, now);
        QFETCH(bool, on);
        QCOMPARE(WriterTest(text, now, locale), on);
    }

    // The stamp is read from the companion's file beside the program.
    void readsCompanionFile()
    {
        QTemporaryDir dir;
        const QString appDir = dir.path() + u'/';
        FakeClock clock;
        clock.T = kNow;
        QVERIFY(!ReadWriterMode(appDir, clock)); // no file
        // One second before kNow, so the mode is on. Later the clock alone moves on ten seconds,
        // and the same stamp, now 11 s old, turns it off.
        QVERIFY(IniFile::Write(appDir + "QiroCfg.ini", "QiroAppSet", "SerachWriterTime",
                               "2024-05-06T10:11:11"));
        QVERIFY(ReadWriterMode(appDir, clock));
        clock.T = kNow.addSecs(10);
        QVERIFY(!ReadWriterMode(appDir, clock));
    }
};

QTEST_GUILESS_MAIN(TestWriterMode)
#include "tst_mainwindow_writer.moc"
