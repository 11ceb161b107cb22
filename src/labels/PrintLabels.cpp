/*
 * Groups device rows into jobs of up to three labels and runs them through one report. PrintLabels
 * only adapts a per-record log to PrintLabelJobs, which does the work. The plan is made once,
 * before printing, so marking rows does not change which jobs remain; it stores row indexes, so
 * rows must keep their places during the run.
 */
#include "labels/PrintLabels.h"

#include "labels/LabelReport.h"

QString LabelDigits(quint32 devId)
{
    const QString text = QString::number(devId);
    // Code 128 set C encodes digits in pairs, hence 123 becomes "0123".
    return text.size() % 2 ? QStringLiteral("0") + text : text;
}

QList<LabelJob> PlanLabelJobs(const ILabelRows &rows, bool reprint)
{
    QList<LabelJob> jobs;
    LabelJob job;
    for (int row = 0; row < rows.RowCount(); ++row) {
        const DeviceRecord record = rows.Row(row);
        if (record.Printed && !reprint)
            continue;
        // Runs before the append, while the size is still the next free position; Digits[i] thus
        // belongs to Rows[i].
        job.Digits[size_t(job.Rows.size())] = LabelDigits(record.DevID);
        job.Rows.append(row);
        if (job.Rows.size() == kLabelsPerRow) {
            jobs.append(job);
            job = LabelJob();
        }
    }
    // The last job may be short: seven rows give jobs of 3, 3 and 1.
    if (!job.Rows.isEmpty())
        jobs.append(job);
    return jobs;
}

PrintLabelsResult PrintLabels(LabelReport &report, ILabelRows &rows, bool reprint,
                              const PrintLogFn &log)
{
    return PrintLabelJobs(report, rows, reprint,
                          [&log](const QList<DeviceRecord> &records, bool again, QString *) {
                              if (log)
                                  for (const DeviceRecord &record : records)
                                      log(record, again);
                              return true;
                          });
}

PrintLabelsResult PrintLabelJobs(LabelReport &report, ILabelRows &rows, bool reprint,
                                 const PrintJobLogFn &log, const PrintProgressFn &progress)
{
    PrintLabelsResult result;
    for (int n = 1; n <= kLabelsPerRow; ++n) {
        report.SetObjectText(QStringLiteral("BarCode%1").arg(n), QStringLiteral("0"));
        report.SetObjectText(QStringLiteral("BarCodeMsg%1").arg(n), QStringLiteral("0"));
    }
    const QList<LabelJob> jobs = PlanLabelJobs(rows, reprint);
    for (qsizetype j = 0; j < jobs.size(); ++j) {
        const LabelJob &job = jobs[j];
        // j jobs are done at this point. Cancelling leaves Ok true, so callers must check
        // Cancelled too.
        if (j > 0 && progress && !progress(int(j), int(jobs.size()))) {
            result.Cancelled = true;
            return result;
        }
        for (int n = 1; n <= kLabelsPerRow; ++n) {
            const QString &digits = job.Digits[size_t(n - 1)];
            // Blank positions are written too, which clears the digits of the job before.
            report.SetObjectText(QStringLiteral("BarCode%1").arg(n), digits);
            report.SetObjectText(QStringLiteral("BarCodeMsg%1").arg(n), digits);
        }
        // Must follow the texts, since pages are prepared from the template's current state.
        report.PrepareReport();
        QString error;
        if (!report.Print(&error)) {
            result.Ok = false;
            result.Error = error;
            return result;
        }
        ++result.Jobs;
        QList<DeviceRecord> printed;
        for (const int row : job.Rows) {
            rows.MarkPrinted(row);
            // Read again after marking, so the log receives the row's updated record.
            printed.append(rows.Row(row));
            ++result.Labels;
        }
        QString why;
        // A failed log does not stop the run, as the labels are already out; the first reason is
        // kept.
        if (log && !log(printed, reprint, &why) && result.LogError.isEmpty())
            result.LogError = why.isEmpty() ? QStringLiteral("print log not written") : why;
    }
    return result;
}
