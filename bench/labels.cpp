// Printing N device labels to one PDF through the label job of the window and netset-cli
// (PrintDeviceLabels with the shipped template), each figure beside a reference measured in the
// same run:
//   with the print log as the window keeps it (QueuedDeviceStore on a copy of the shipped
//   database, waited for until every label is logged)
//   with the print log as netset-cli keeps it for a printer (TDM, one transaction per job)
//                                                       vs  the same labels drawn without a log
// netset_bench_labels [--labels N] [--runs R] [--quick]

#include "FakePrompts.h"
#include "ShippedDatabase.h"
#include "database/QueuedDeviceStore.h"
#include "database/untDM.h"
#include "labels/DeviceLabels.h"
#include "labels/LabelReport.h"
#include "labels/PdfLabelPrinter.h"
#include "workflow/DeviceListModel.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

const char *const kTemplate = NETSET_BUILD_DIR "/report/print.fr3";

void List(DeviceListModel &devices, int n)
{
    devices.BeginBulk();
    for (int i = 0; i < n; ++i) {
        DeviceRecord d;
        d.DevID = quint32(20260000 + i);
        d.DevName = QStringLiteral("DEV%1").arg(i);
        d.MacAddr = QStringLiteral("02-00-00-%1-%2-%3")
                        .arg((i >> 16) & 255, 2, 16, QChar(u'0'))
                        .arg((i >> 8) & 255, 2, 16, QChar(u'0'))
                        .arg(i & 255, 2, 16, QChar(u'0'))
                        .toUpper();
        d.IPAddr = QStringLiteral("10.1.%1.%2").arg((i >> 8) & 255).arg(i & 255);
        d.SysID = DeviceKey(d, 0);
        devices.UpsertDevice(d);
    }
    devices.EndBulk();
}

int Logged(const QString &path)
{
    TDM dm(Sqlite(path));
    QSqlQuery q(dm.Database());
    return q.exec(QStringLiteral("select count(*) from PrintReport")) && q.next()
               ? q.value(0).toInt()
               : -1;
}

enum class Log
{
    None,
    Queued, // the window
    Direct, // netset-cli to a printer
};

// One run: the list's labels printed (as a first print), the file finished and, with a log,
// every label logged. Seconds; *printed: until the file was finished (the window's thread is
// free again then).
double Run(const QTemporaryDir &dir, int labels, Log how, int run, double *printed = nullptr)
{
    DeviceListModel devices;
    List(devices, labels);
    const QString pdf = dir.filePath(QStringLiteral("labels-%1-%2.pdf").arg(int(how)).arg(run));
    const QString db = FreshCopy(dir, QStringLiteral("labels-%1-%2.db").arg(int(how)).arg(run));
    PdfLabelPrinter file(pdf);
    LabelReport report(&file);
    QString error;
    if (!report.LoadFromFile(QString::fromUtf8(kTemplate), &error))
        qFatal("%s: %s", kTemplate, qPrintable(error));
    FakePrompts prompts;
    std::unique_ptr<QueuedDeviceStore> store;
    std::unique_ptr<TDM> dm;
    PrintJobLogFn log;
    if (how == Log::Queued) {
        store = std::make_unique<QueuedDeviceStore>(Sqlite(db));
        log = [&store](const QList<DeviceRecord> &records, bool again, QString *) {
            store->AddPrintRecords(records, again);
            return true;
        };
    } else if (how == Log::Direct) {
        dm = std::make_unique<TDM>(Sqlite(db));
        if (!dm->CheckDatabase(&error, true))
            qFatal("%s", qPrintable(error));
        log = [&dm](const QList<DeviceRecord> &records, bool again, QString *why) {
            return dm->AddPrintRecords(records, again, why);
        };
    }
    QElapsedTimer t;
    t.start();
    const PrintLabelsResult result = PrintDeviceLabels(report, devices, log, false, &prompts);
    if (!file.Finish(&error))
        qFatal("%s", qPrintable(error));
    if (printed)
        *printed = double(t.nsecsElapsed()) / 1e9;
    if (store && !store->WaitWritten(30000))
        qFatal("print log not written within 30 s");
    const double seconds = double(t.nsecsElapsed()) / 1e9;
    store.reset();
    dm.reset();
    const int logged = how == Log::None ? 0 : Logged(db);
    if (!result.Ok || result.Labels != labels || file.PageCount() != result.Jobs ||
        (how != Log::None && logged != labels))
        std::printf("  (unexpected: %d labels, %d jobs, %d pages, %d logged: %s)\n", result.Labels,
                    result.Jobs, file.PageCount(), logged, qPrintable(result.Error));
    return seconds;
}

int Option(const QStringList &args, const QString &name, int fallback)
{
    const qsizetype at = args.indexOf(name);
    return at >= 0 && at + 1 < args.size() ? std::max(1, args[at + 1].toInt()) : fallback;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const bool quick = args.contains(QStringLiteral("--quick"));
    const int labels = Option(args, QStringLiteral("--labels"), quick ? 30 : 300);
    const int runs = Option(args, QStringLiteral("--runs"), quick ? 1 : 5);
    QTemporaryDir dir;
    Run(dir, 3, Log::Queued, -1); // fonts, the PDF engine and the SQL driver loaded once
    // Alternately, so that the machine's load falls on all three alike; the best of each.
    double plain = 1e30, queued = 1e30, direct = 1e30, printedQueued = 1e30;
    for (int r = 0; r < runs; ++r) {
        plain = std::min(plain, Run(dir, labels, Log::None, r));
        double free = 0;
        queued = std::min(queued, Run(dir, labels, Log::Queued, r, &free));
        printedQueued = std::min(printedQueued, free);
        direct = std::min(direct, Run(dir, labels, Log::Direct, r));
    }
    std::printf("%d labels to one PDF, %d jobs (best of %d)\n", labels, (labels + 2) / 3, runs);
    std::printf("  reference: drawn without a print log          %8.1f ms\n", plain * 1e3);
    std::printf("  print log on the database thread (window)     %8.1f ms  ratio %.2f (goal <= "
                "1.5)\n",
                queued * 1e3, queued / plain);
    std::printf("    of which until the last job was printed      %8.1f ms  ratio %.2f\n",
                printedQueued * 1e3, printedQueued / plain);
    std::printf("  print log one transaction per job (CLI)       %8.1f ms  ratio %.2f\n",
                direct * 1e3, direct / plain);
    return 0;
}
