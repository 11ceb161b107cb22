/*
 * Tests how PrintLabels turns a device list into print jobs of one label row each, and what it
 * marks and logs as it goes. A LabelReport with the shipped template prints to a RecordingPrinter,
 * FakeRows supplies the list, and a callback collects the logged ids. The tests then check that
 * the texts per job, the log entries and the Printed flags agree with each other.
 */
#include "LabelTestSupport.h"
#include "labels/LabelReport.h"
#include "labels/PrintLabels.h"

#include <QTest>

using Rows = QList<DeviceRecord>;

// One job as "barcode digits/text digits" per position, "" for a blank position.
static QStringList JobTexts(const PreparedReport &job)
{
    QStringList texts;
    const PreparedPage &page = job.Pages.value(0);
    for (int n = 1; n <= kLabelsPerRow; ++n) {
        const PreparedItem *bar = page.Find(QStringLiteral("BarCode%1").arg(n));
        const PreparedItem *msg = page.Find(QStringLiteral("BarCodeMsg%1").arg(n));
        // A barcode item that is absent and one with empty text both read as empty, but a missing
        // message item reads as "?". So a blank position gives "/" only when its message item is
        // there and empty.
        texts << (bar ? bar->Text : QString()) + u'/' + (msg ? msg->Text : QStringLiteral("?"));
    }
    return texts;
}

class TestPrintLabels : public QObject
{
    Q_OBJECT

private slots:
    void jobs_data();
    void jobs();
    void failedJobLeavesItsLabelsWaiting_data();
    void failedJobLeavesItsLabelsWaiting();
};

void TestPrintLabels::jobs_data()
{
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<bool>("reprint");
    QTest::addColumn<QList<QStringList>>("jobs");
    QTest::addColumn<QList<quint32>>("logged");

    const QStringList blank{QStringLiteral("/"), QStringLiteral("/")};
    QTest::newRow("nothing waiting") << Rows{Device(7, true), Device(8, true)} << false
                                     << QList<QStringList>{} << QList<quint32>{};
    QTest::newRow("empty list, reprint")
        << Rows{} << true << QList<QStringList>{} << QList<quint32>{};
    // A row holds three labels, so four devices need two jobs. Numbers are padded to an even count
    // of digits, 5 to 05 and 0 to 00, because Code 128 C encodes digits in pairs.
    QTest::newRow("four waiting: full row, then one label and two blanks")
        << Rows{Device(12345678), Device(5), Device(0), Device(4294967295u)} << false
        << QList<QStringList>{{"12345678/12345678", "05/05", "00/00"},
                              QStringList{"4294967295/4294967295"} + blank}
        << QList<quint32>{12345678, 5, 0, 4294967295u};
    // 11 and 333 close up into the first two positions; the printed row between them leaves no
    // gap.
    QTest::newRow("printed rows skipped, waiting rows before a printed last row still print")
        << Rows{Device(11), Device(22, true), Device(333), Device(44, true)} << false
        << QList<QStringList>{{"11/11", "0333/0333", "/"}} << QList<quint32>{11, 333};
    QTest::newRow("reprint prints every row in list order")
        << Rows{Device(1, true), Device(2), Device(3, true), Device(4, true)} << true
        << QList<QStringList>{{"01/01", "02/02", "03/03"}, QStringList{"04/04"} + blank}
        << QList<quint32>{1, 2, 3, 4};
}

void TestPrintLabels::jobs()
{
    QFETCH(Rows, rows);
    QFETCH(bool, reprint);
    QFETCH(QList<QStringList>, jobs);
    QFETCH(QList<quint32>, logged);

    RecordingPrinter printer;
    LabelReport report(&printer);
    QVERIFY(report.LoadFromFile(ShippedTemplatePath()));
    FakeRows list;
    list.Records = rows;
    QList<quint32> log;
    QList<bool> logReprint;
    const PrintLabelsResult result =
        PrintLabels(report, list, reprint, [&](const DeviceRecord &record, bool flag) {
            log << record.DevID;
            logReprint << flag;
        });

    QVERIFY(result.Ok);
    QCOMPARE(result.Jobs, int(jobs.size()));
    QCOMPARE(result.Labels, int(logged.size()));
    QCOMPARE(printer.Jobs.size(), jobs.size());
    for (qsizetype i = 0; i < jobs.size(); ++i) {
        QCOMPARE(JobTexts(printer.Jobs[i]), jobs[i]);
        QCOMPARE(printer.Jobs[i].PrinterName, QStringLiteral("Default"));
        QCOMPARE(printer.Jobs[i].Pages.size(), 1);
        QCOMPARE(printer.Jobs[i].Pages[0].PaperSizeMm, QSizeF(86.3, 10));
    }
    QCOMPARE(log, logged);
    QVERIFY(logReprint.count(reprint) == logReprint.size());
    // A row ends up printed if it was so before or was logged in this run; the other rows keep
    // their flag.
    for (qsizetype i = 0; i < rows.size(); ++i)
        QCOMPARE(list.Records[i].Printed, rows[i].Printed || logged.contains(rows[i].DevID));
}

void TestPrintLabels::failedJobLeavesItsLabelsWaiting_data()
{
    QTest::addColumn<int>("failAt");
    QTest::addColumn<QList<quint32>>("loggedBeforeFailure");
    QTest::newRow("first job fails") << 1 << QList<quint32>{};
    // Failures are counted from 1. Five devices make jobs of three and two, so when the second
    // fails, 10, 20 and 30 are already done and 40 and 50 still wait.
    QTest::newRow("second job fails") << 2 << QList<quint32>{10, 20, 30};
}

void TestPrintLabels::failedJobLeavesItsLabelsWaiting()
{
    QFETCH(int, failAt);
    QFETCH(QList<quint32>, loggedBeforeFailure);

    RecordingPrinter printer;
    printer.FailAt = failAt;
    LabelReport report(&printer);
    QVERIFY(report.LoadFromFile(ShippedTemplatePath()));
    FakeRows list;
    list.Records = {Device(10), Device(20), Device(30), Device(40), Device(50)};
    QList<quint32> log;
    const auto logFn = [&](const DeviceRecord &record, bool) { log << record.DevID; };

    PrintLabelsResult result = PrintLabels(report, list, false, logFn);
    QVERIFY(!result.Ok);
    QCOMPARE(result.Error, QStringLiteral("paper out"));
    // Logging and marking come only after a job has succeeded: no id from the failed job may
    // appear here or be flagged below.
    QCOMPARE(log, loggedBeforeFailure);
    for (const DeviceRecord &record : list.Records)
        QCOMPARE(record.Printed, loggedBeforeFailure.contains(record.DevID));

    // The next "打印" picks up exactly the labels that did not come out.
    log.clear();
    printer.Jobs.clear();
    result = PrintLabels(report, list, false, logFn);
    QVERIFY(result.Ok);
    QList<quint32> rest{10, 20, 30, 40, 50};
    // removeOne keeps the order of what is left, so the second run is also checked for list order.
    for (const quint32 id : loggedBeforeFailure)
        rest.removeOne(id);
    QCOMPARE(log, rest);
}

QTEST_MAIN(TestPrintLabels)
#include "tst_PrintLabels.moc"
