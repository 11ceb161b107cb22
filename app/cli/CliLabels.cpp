/*
 * Prints labels for the devices a search finds, and lists the print records kept in the database.
 * RunPrint loads the label template, searches, prints to a queue or a PDF, and logs the records:
 * through a callback for a queue, after the file is finished for a PDF. RunRecords reads such
 * records back as a spreadsheet, JSON or text. The date parsing here also serves the history verb.
 */
#include "cli/CliCommon.h"
#include "database/SqlRecordModel.h"
#include "labels/CupsLabelPrinter.h"
#include "labels/DeviceLabels.h"
#include "labels/LabelReport.h"
#include "labels/PdfLabelPrinter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

// netset-cli print [--reprint] [--wait MS] [--printer NAME] [--pdf FILE] [--interface NAME]...
int RunPrint(QStringList args)
{
    int wait = 2000;
    QString printer, pdf;
    if (!TakeWait(args, QStringLiteral("--wait"), &wait))
        return exitUsage;
    const bool reprint = TakeFlag(args, QStringLiteral("--reprint"));
    const bool toPrinter = TakeOption(args, QStringLiteral("--printer"), &printer);
    const bool toPdf = TakeOption(args, QStringLiteral("--pdf"), &pdf);
    const QStringList cards = TakeInterfaces(args);
    // Whatever is still in args was not understood. A queue and a PDF exclude each other, since
    // the report is given a single printer.
    if (!args.isEmpty() || (toPrinter && toPdf)) {
        std::fprintf(stderr, "print: [--reprint] [--wait MS] [--printer NAME | --pdf FILE]"
                             " [--interface NAME]...\n");
        return exitUsage;
    }
    CupsLabelPrinter queue;
    PdfLabelPrinter file(pdf);
    // Both printers are declared before the report, so the one it points to outlives it.
    LabelReport report(toPdf ? static_cast<ILabelPrinter *>(&file) : &queue);
    QString error;
    if (!report.LoadFromFile(LabelTemplatePath(), &error)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(LabelTemplatePath()),
                     error.toUtf8().constData());
        return exitFailed;
    }
    if (toPrinter)
        report.SetPrinterOverride(printer);

    // Built only after the template has loaded: a bad template ends the run before the port is
    // opened or a search is sent.
    CliSession cli;
    ApplyStartupSettings(cli);
    UseInterfaces(cli, cards);
    if (!cli.OpenListener())
        return exitListenerBusy;
    if (const int code = SearchAndWait(cli, wait); code != exitOk)
        return code;
    // Labels that come out unlogged are a failure of the run: say why before printing.
    QString problem;
    // A missing database does not stop the printing; it decides the exit status at the end.
    const bool logging = cli.DM.CheckDatabase(&problem, true);
    if (!logging)
        std::fprintf(stderr, "%s\n", problem.toUtf8().constData());
    // A PDF holds its labels only once the whole file is written: they are logged then.
    QList<DeviceRecord> inFile;
    // For a PDF this only collects the records and reports success. For a queue it writes them at
    // once; without a database it returns false and leaves why unset.
    PrintJobLogFn log = [&](const QList<DeviceRecord> &records, bool again, QString *why) {
        if (toPdf) {
            inFile += records;
            return true;
        }
        return logging && cli.DM.AddPrintRecords(records, again, why);
    };
    PrintLabelsResult result =
        PrintDeviceLabels(report, cli.Session.Devices(), log, reprint, &cli.Prompts);
    // Comes before the logging below, so a file that could not be finished leaves no print
    // records.
    if (toPdf && !file.Finish(&error)) {
        std::fprintf(stderr, "%s\n", error.toUtf8().constData());
        return exitFailed;
    }
    // All the records of the PDF are logged in one call, with the same reprint mark.
    if (toPdf && logging && !cli.DM.AddPrintRecords(inFile, reprint, &error))
        result.LogError = error;
    // Printed before the result is checked, so a run that failed still shows its counts.
    std::printf("%d labels in %d jobs\n", result.Labels, result.Jobs);
    if (!result.Ok) {
        std::fprintf(stderr, "%s\n", result.Error.toUtf8().constData());
        return exitFailed;
    }
    // Unlogged labels fail the run, but only if there were labels: 3 labels without a database
    // give exitFailed, 0 labels give exitOk.
    if (result.Labels > 0 && (!logging || !result.LogError.isEmpty())) {
        // Without a database the reason was already printed before the labels, so only a failed
        // write is reported here.
        if (logging)
            std::fprintf(stderr, "print log not written: %s\n",
                         result.LogError.toUtf8().constData());
        return exitFailed;
    }
    return exitOk;
}

bool ParseDateTime(const QString &text, QDateTime *out)
{
    // The whole text must match a format, so they are tried in turn: a text ending in "08:30"
    // fails the two space-separated formats with seconds and matches the third. A date alone means
    // midnight.
    for (const char *format : {"yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm",
                               "yyyy-MM-ddTHH:mm:ss.zzz", "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd"}) {
        const QDateTime t = QDateTime::fromString(text, QLatin1String(format));
        if (t.isValid()) {
            *out = t;
            return true;
        }
    }
    // *out is untouched on failure; it is written only for a valid time.
    return false;
}

bool TakeDateRange(QStringList &args, const char *verb, QDateTime *from, QDateTime *to)
{
    // The defaults are set first, so giving only --from or only --to keeps the other bound: today
    // from 00:00:00.000 to 23:59:59.999.
    const QDate today = QDate::currentDate();
    *from = QDateTime(today, QTime(0, 0));
    *to = QDateTime(today, QTime(23, 59, 59, 999));
    QString text;
    // An absent option skips its parse and is no error. text is shared, but each parse runs right
    // after its own option was taken.
    if ((TakeOption(args, QStringLiteral("--from"), &text) && !ParseDateTime(text, from)) ||
        (TakeOption(args, QStringLiteral("--to"), &text) && !ParseDateTime(text, to))) {
        std::fprintf(stderr, "%s: dates as yyyy-MM-dd [HH:mm[:ss[.zzz]]]\n", verb);
        return false;
    }
    return true;
}

// netset-cli records [--from DATETIME] [--to DATETIME] [--reprint] [--export FILE] [--json]
int RunRecords(QStringList args)
{
    QDateTime from, to;
    QString exportFile;
    if (!TakeDateRange(args, "records", &from, &to))
        return exitUsage;
    const bool reprint = TakeFlag(args, QStringLiteral("--reprint"));
    const bool json = TakeFlag(args, QStringLiteral("--json"));
    const bool toFile = TakeOption(args, QStringLiteral("--export"), &exportFile);
    if (!args.isEmpty()) {
        std::fprintf(stderr, "records: unknown argument %s\n", qPrintable(args.first()));
        return exitUsage;
    }
    TDM dm(ReadDatabaseSettings());
    QString problem;
    if (!dm.CheckDatabase(&problem)) {
        std::fprintf(stderr, "%s\n", problem.toUtf8().constData());
        return exitFailed;
    }
    QList<QSqlRecord> records;
    if (!dm.QueryPrintRecords(reprint, from, to, &records))
        return exitFailed;
    SqlRecordModel model;
    // This order has to agree with titles below and with the column numbers 0, 1, 2 passed to the
    // export.
    model.SetColumns({QStringLiteral("DevID"), QStringLiteral("MacAddr"), QStringLiteral("dTime")});
    model.SetRecords(records);
    const QStringList titles = {QStringLiteral("设备ID号"), QStringLiteral("Mac地址"),
                                QStringLiteral("打印时间")};
    // The titles are for the spreadsheet only; JSON uses the field names and the text output has
    // no header line.
    for (int c = 0; c < titles.size(); ++c)
        model.setHeaderData(c, Qt::Horizontal, titles[c]);
    if (toFile) {
        if (!exportFile.endsWith(QStringLiteral(".xls"), Qt::CaseInsensitive))
            exportFile += QStringLiteral(".xls");
        QString why;
        if (!dm.ExportGrid(model, TDM::GridColumns(model, {0, 1, 2}), exportFile, &why)) {
            std::fprintf(stderr, "records: cannot write %s: %s\n", exportFile.toUtf8().constData(),
                         why.toUtf8().constData());
            return exitFailed;
        }
    }
    // Reads the records themselves, so it can include RePrint, which is not among the model's
    // columns.
    if (json) {
        QJsonArray list;
        for (const QSqlRecord &r : records)
            list.append(
                QJsonObject{{"DevID", r.value("DevID").toLongLong()},
                            {"MacAddr", r.value("MacAddr").toString()},
                            {"dTime", r.value("dTime").toDateTime().toString(Qt::ISODateWithMs)},
                            {"RePrint", r.value("RePrint").toBool()}});
        std::fputs(QJsonDocument(list).toJson().constData(), stdout);
    } else if (!toFile) {
        for (const QSqlRecord &r : records)
            std::printf(
                "%s\t%s\t%s\n", qPrintable(r.value("DevID").toString()),
                qPrintable(r.value("MacAddr").toString()),
                qPrintable(r.value("dTime").toDateTime().toString("yyyy-MM-dd HH:mm:ss.zzz")));
    }
    return exitOk;
}
