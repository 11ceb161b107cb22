/*
 * Runs the whole label path from device records to finished PDF pages and reads the result with
 * independent tools. One route writes a PDF directly, the other prints through a private CUPS
 * server whose queue writes its jobs to files. CheckPages judges both in the same way, by page
 * size, barcode and text for every label position. Other tests make the disk or the queue fail and
 * require that the failure is reported. initTestCase finds out which tools are there, and the
 * tests that need a missing one are skipped.
 */
#include "../FullDisk.h"
#include "LabelTestSupport.h"
#include "TestCupsd.h"
#include "labels/CupsLabelPrinter.h"
#include "labels/LabelReport.h"
#include "labels/PdfLabelPrinter.h"
#include "labels/PrintLabels.h"

#include <QTest>

namespace {

// Left edges of the three labels in a row, measured from the left of the page.
constexpr double kLabelLeftMm[kLabelsPerRow] = {4.2, 31, 58};

// Each label's part of the page with quiet zones, clear of its neighbours' bars.
constexpr double kCropBeforeMm = 2.5;
// The first crop runs from 1.7 to 30.9 mm and the last from 55.5 to 84.7 mm, so all of them stay
// inside the 86.3 mm page.
constexpr double kCropWidthMm = 29.2;

// Per page, per position: the digits the label must carry, "" for a blank position.
using Expected = QList<QStringList>;

// A failed check returns from this function only and not from the calling test, which is why the
// tests call it as their last step.
void CheckPages(const QStringList &pdfs, const Expected &expected, const QString &workDir)
{
    // Compared first, since the loop indexes expected by the number of the PDF.
    QCOMPARE(pdfs.size(), expected.size());
    for (qsizetype p = 0; p < pdfs.size(); ++p) {
        const QString pageInfo =
            QString::fromLatin1(RunTool(QStringLiteral("pdfinfo"), {pdfs[p]}).Out);
        static const QRegularExpression sizeRe(
            QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+) pts"));
        const auto size = sizeRe.match(pageInfo);
        QVERIFY2(size.hasMatch(), qPrintable(pageInfo));
        // 244.63 x 28.35 points is 86.3 x 10 mm; up to 1 point of rounding is let through.
        QVERIFY2(qAbs(size.captured(1).toDouble() - 244.63) < 1 &&
                     qAbs(size.captured(2).toDouble() - 28.35) < 1,
                 qPrintable(pageInfo));
        QVERIFY2(pageInfo.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))),
                 qPrintable(pageInfo));
        for (int n = 0; n < kLabelsPerRow; ++n) {
            const QString digits = expected[p][n];
            const double left = kLabelLeftMm[n];
            const QStringList decoded =
                DecodeLabel(pdfs[p], 1, left - kCropBeforeMm, kCropWidthMm, workDir);
            const QString where = QStringLiteral("job %1 position %2").arg(p + 1).arg(n + 1);
            // A blank position must have no barcode at all. The marker DecodeLabel returns when
            // rasterizing fails matches neither case, so it fails the check.
            QCOMPARE(decoded, digits.isEmpty() ? QStringList() : QStringList{digits});
            const QString text = LabelText(pdfs[p], 1, left, 26);
            // The fixed text is printed on blank positions too, with nothing after the colon. A
            // label for device 5 reads "KX7300LB-4ID:05" once whitespace is gone.
            QVERIFY2(text == QStringLiteral("KX7300LB-4ID:") + digits,
                     qPrintable(where + QStringLiteral(": ") + text));
        }
    }
}

// Splits a multi-page PDF into one file per page so every job is checked the same way.
QStringList SplitPages(const QString &pdf, int pages, const QString &workDir)
{
    QStringList files;
    // PDF pages count from 1. If a page cannot be split off, its name is still listed and
    // CheckPages fails on it, as pdfinfo then prints no page size.
    for (int i = 1; i <= pages; ++i) {
        const QString out = QDir(workDir).filePath(QStringLiteral("page-%1.pdf").arg(i));
        RunTool(QStringLiteral("pdfseparate"),
                {QStringLiteral("-f"), QString::number(i), QStringLiteral("-l"), QString::number(i),
                 pdf, out});
        files << out;
    }
    return files;
}

// Prints through CUPS, then waits for the queue to finish and keeps each job's output file.
class CollectingPrinter : public ILabelPrinter
{
public:
    // Keeps a reference to the server, which must outlive this printer.
    CollectingPrinter(TestCupsd &cupsd, const QString &queue, const QString &workDir)
        : FCupsd(cupsd), FQueue(queue), FWorkDir(workDir)
    {
    }
    bool PrintJob(const PreparedReport &report, QString *error) override
    {
        if (!FPrinter.PrintJob(report, error))
            return false;
        // This waits for the whole scheduler, not for one job, so it relies on jobs being sent one
        // at a time.
        if (!FCupsd.WaitIdle()) {
            *error = QStringLiteral("CUPS job did not finish");
            return false;
        }
        const QString kept =
            QDir(FWorkDir).filePath(QStringLiteral("job-%1.pdf").arg(Files.size() + 1));
        // The queue writes every job to the same path. Moving the file away keeps it from the next
        // job, and a failed move reveals a job that finished without output.
        if (!QFile::rename(FCupsd.OutFile(FQueue), kept)) {
            *error = QStringLiteral("no output from the queue: ") + FCupsd.Log();
            return false;
        }
        Files << kept;
        return true;
    }
    QStringList Files;

private:
    CupsLabelPrinter FPrinter;
    TestCupsd &FCupsd;
    QString FQueue;
    QString FWorkDir;
};

} // namespace

class TestLabelOutput : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void pdfFileRunDecodes();
    void pdfWriteErrorFailsTheFile_data();
    void pdfWriteErrorFailsTheFile();
    void cupsQueueDecodes();
    void failingPrinterLogsNothing_data();
    void failingPrinterLogsNothing();
    void cleanupTestCase();

private:
    // Both texts are empty when the tools or the server can be used, else they hold the reason
    // shown for the skip.
    QString FToolsMissing;
    QString FCupsMissing;
    TestCupsd FCupsd;
};

void TestLabelOutput::initTestCase()
{
    for (const char *tool : {"pdftoppm", "pdftotext", "pdfinfo", "pdfseparate", "zbarimg"})
        if (!HaveTool(tool))
            FToolsMissing = QStringLiteral("%1 is not installed").arg(QLatin1StringView(tool));
    FCupsMissing = FCupsd.Start();
    // The order matters: a queue has to exist before it can be told to reject jobs. LABEL becomes
    // the default queue, and the template's jobs end up there.
    if (FCupsMissing.isEmpty() && (!FCupsd.AddQueue(QStringLiteral("LABEL"), true) ||
                                   !FCupsd.AddQueue(QStringLiteral("REJECTING"), false) ||
                                   !FCupsd.Reject(QStringLiteral("REJECTING"))))
        FCupsMissing = QStringLiteral("lpadmin failed: ") + FCupsd.Log();
}

void TestLabelOutput::cleanupTestCase()
{
    FCupsd.Stop();
}

void TestLabelOutput::pdfFileRunDecodes()
{
    if (!FToolsMissing.isEmpty())
        QSKIP(qPrintable(FToolsMissing));
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("run.pdf"));
    // The report keeps a pointer to the printer, so the printer is declared first and destroyed
    // last.
    PdfLabelPrinter printer(pdf);
    LabelReport report(&printer);
    QVERIFY(report.LoadFromFile(ShippedTemplatePath()));
    FakeRows rows;
    // Four devices at three per row make two pages, the second with two blank positions. The IDs
    // cover padding (5 gives 05), zero and the largest 32-bit value.
    rows.Records = {Device(12345678), Device(5), Device(0), Device(4294967295u)};
    const PrintLabelsResult result = PrintLabels(report, rows, false, {});
    QVERIFY2(result.Ok, qPrintable(result.Error));
    // Finish must come before the tools read the file, since it completes the file and reports
    // write errors.
    QVERIFY(printer.Finish());
    QCOMPARE(printer.PageCount(), 2);
    CheckPages(SplitPages(pdf, 2, dir.path()),
               Expected{{"12345678", "05", "00"}, {"4294967295", "", ""}}, dir.path());
}

void TestLabelOutput::pdfWriteErrorFailsTheFile_data()
{
    QTest::addColumn<bool>("tmpfs");
    // This Linux device opens normally, but every write to it fails as if the disk were full.
    QTest::newRow("/dev/full") << false;
    QTest::newRow("full tmpfs") << true;
}

// The PDF writer itself does not look at write errors: Finish must, or labels are logged for a
// file that never came out.
void TestLabelOutput::pdfWriteErrorFailsTheFile()
{
    QFETCH(bool, tmpfs);
    FullDisk disk;
    QString pdf = QStringLiteral("/dev/full");
    if (tmpfs) {
        if (!disk.IsReady())
            QSKIP(qPrintable(disk.Reason()));
        pdf = disk.FilePath(QStringLiteral("run.pdf"));
        // Created while there is still room, so that opening it later works and only the writing
        // fails. The temporary QFile closes at the end of the statement.
        QFile(pdf).open(QIODevice::WriteOnly);
        disk.Fill();
    }
    PdfLabelPrinter printer(pdf);
    LabelReport report(&printer);
    QVERIFY(report.LoadFromFile(ShippedTemplatePath()));
    FakeRows rows;
    for (quint32 i = 1; i <= 30; ++i)
        rows.Records << Device(i);
    const PrintLabelsResult result = PrintLabels(report, rows, false, {});
    QString error;
    // The error may surface while printing or only in Finish, depending on buffering. Finish is
    // skipped when printing has already failed, so the next line looks for the path in whichever
    // message was set.
    QVERIFY(!result.Ok || !printer.Finish(&error));
    QVERIFY(result.Ok ? error.contains(pdf) : result.Error.contains(pdf));
}

void TestLabelOutput::cupsQueueDecodes()
{
    if (!FToolsMissing.isEmpty())
        QSKIP(qPrintable(FToolsMissing));
    if (!FCupsMissing.isEmpty())
        QSKIP(qPrintable(FCupsMissing));
    QTemporaryDir dir;
    CollectingPrinter printer(FCupsd, QStringLiteral("LABEL"), dir.path());
    LabelReport report(&printer);
    QVERIFY(report.LoadFromFile(ShippedTemplatePath()));
    // The template names no real queue, so the job reaching LABEL also shows that "Default" leads
    // to the server's default.
    QCOMPARE(report.PrinterName(), QStringLiteral("Default"));
    FakeRows rows;
    rows.Records = {Device(987654321), Device(42), Device(0), Device(7)};
    QList<quint32> log;
    const PrintLabelsResult result = PrintLabels(
        report, rows, false, [&](const DeviceRecord &record, bool) { log << record.DevID; });
    QVERIFY2(result.Ok, qPrintable(result.Error));
    // The log holds each device once, in row order. Nine digits are padded to ten in the barcode
    // below, but the logged ID stays a plain number.
    QCOMPARE(log, (QList<quint32>{987654321, 42, 0, 7}));
    CheckPages(printer.Files, Expected{{"0987654321", "42", "00"}, {"07", "", ""}}, dir.path());
}

void TestLabelOutput::failingPrinterLogsNothing_data()
{
    QTest::addColumn<QString>("printerName");
    QTest::addColumn<QString>("errorPart");
    QTest::newRow("queue rejecting jobs") << "REJECTING"
                                          << "not accepting";
    QTest::newRow("no such printer") << "NO_SUCH_QUEUE"
                                     << "找不到打印机";
}

void TestLabelOutput::failingPrinterLogsNothing()
{
    QFETCH(QString, printerName);
    QFETCH(QString, errorPart);
    if (!FCupsMissing.isEmpty())
        QSKIP(qPrintable(FCupsMissing));
    CupsLabelPrinter printer(5000);
    LabelReport report(&printer);
    QVERIFY(report.LoadFromFile(ShippedTemplatePath()));
    // Takes the place of the template's own printer name, so the job goes to the queue of this
    // test row.
    report.SetPrinterOverride(printerName);
    FakeRows rows;
    rows.Records = {Device(1), Device(2)};
    int logged = 0;
    QElapsedTimer clock;
    clock.start();
    const PrintLabelsResult result =
        PrintLabels(report, rows, false, [&](const DeviceRecord &, bool) { ++logged; });
    // A refused or unknown queue must give its error promptly; waiting for a job that will not
    // come would block the user.
    QVERIFY(clock.elapsed() < 10000);
    QVERIFY(!result.Ok);
    QVERIFY2(result.Error.contains(errorPart, Qt::CaseInsensitive), qPrintable(result.Error));
    // Neither the log nor the printed marks may change for a failed job, or devices would count as
    // labelled with no label on paper.
    QCOMPARE(logged, 0);
    QVERIFY(!rows.Records[0].Printed && !rows.Records[1].Printed);
}

QTEST_MAIN(TestLabelOutput)
#include "tst_LabelOutput.moc"
