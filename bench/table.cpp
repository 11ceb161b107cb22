// Table import and export of AutoSetNet, on copies of the shipped database, each figure beside
// a reference measured in the same run:
//   import of N rows from CSV and .xlsx  vs  the same inserts in one transaction (Qt SQL, and
//                                            the sqlite3 shell when it is installed)
//   export of N rows to CSV and .xlsx    vs  the goal of 1 s
//   one keystroke of the batch grid's filter (and its row count) over M rows, as the window
//   runs it  vs  a plain scan of the same texts for the same text
// netset_bench_table [--rows N] [--filter-rows M] [--quick]

#include "ShippedDatabase.h"
#include "database/AutoSetExport.h"
#include "database/AutoSetFilter.h"
#include "database/AutoSetImport.h"
#include "database/AutoSetModel.h"
#include "database/untDM.h"
#include "sheets/SheetFile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

QStringList RowCells(int i)
{
    // Distinct keys and addresses; names in Chinese as on a real line.
    return {QStringLiteral("1"),
            QStringLiteral("控制器%1").arg(i),
            QString::number(4294967295u - quint32(i)),
            QString(),
            QStringLiteral("00-1A-2B-%1-%2-%3")
                .arg((i >> 16) & 255, 2, 16, QChar(u'0'))
                .arg((i >> 8) & 255, 2, 16, QChar(u'0'))
                .arg(i & 255, 2, 16, QChar(u'0'))
                .toUpper(),
            QStringLiteral("10.%1.%2.%3").arg((i >> 16) & 255).arg((i >> 8) & 255).arg(i & 255),
            QStringLiteral("502"),
            QStringLiteral("255.0.0.0"),
            QStringLiteral("10.255.255.254"),
            QStringLiteral("10.255.255.253"),
            QStringLiteral("6000"),
            QString::number(i)};
}

// Same order as RowCells, whose positions 0, 6 and 10 (IsSet, Port, ServerPort) the two reference
// inserts treat apart from the text columns. Also the header row of the written sheets.
const QString kFields = QStringLiteral(
    "IsSet,DevName,DevID,DevNo,MacAddr,IPAddr,Port,SubnetMask,Gateway,ServerIP,ServerPort,SysID");

// The best of a few runs: the machine is shared.
double Best(int runs, const std::function<double()> &run)
{
    // Start above any real time, so the first run replaces it. Each run returns its own seconds,
    // which lets it leave its preparation out of the figure.
    double best = 1e30;
    for (int i = 0; i < runs; ++i)
        best = std::min(best, run());
    return best;
}

// The least work an import could do: one prepared statement, bound and run once per row inside one
// transaction. Opening the copied database comes before the timer starts; preparing the statement
// and the commit are counted.
double ReferenceInserts(const QTemporaryDir &dir, int rows)
{
    TDM dm(Sqlite(FreshCopy(dir, QStringLiteral("reference.db"))));
    QSqlDatabase db = dm.Database();
    QElapsedTimer timer;
    timer.start();
    QSqlQuery q(db);
    q.exec(QStringLiteral("BEGIN IMMEDIATE"));
    q.prepare(QStringLiteral("insert into AutoSetNet(%1)Values(%2)")
                  .arg(kFields, QStringLiteral("?,?,?,?,?,?,?,?,?,?,?,?")));
    for (int i = 0; i < rows; ++i) {
        const QStringList cells = RowCells(i);
        // The flag is bound as a bool, not as the text "1", so the loop over the other cells
        // starts at 1.
        q.bindValue(0, true);
        for (int c = 1; c < cells.size(); ++c) {
            if (c == 6 || c == 10)
                q.bindValue(c, cells[c].toInt());
            else
                q.bindValue(c, cells[c].isEmpty() ? QVariant(QMetaType::fromType<QString>())
                                                  : QVariant(cells[c]));
        }
        if (!q.exec())
            qFatal("insert: %s", qPrintable(q.lastError().text()));
    }
    q.exec(QStringLiteral("COMMIT"));
    return timer.nsecsElapsed() / 1e9;
}

// Builds the whole script before the timer starts, so the figure covers starting the shell, piping
// the script to it and running it, but not putting the text together.
double ShellInserts(const QTemporaryDir &dir, int rows, const QString &shell)
{
    const QString db = FreshCopy(dir, QStringLiteral("shell.db"));
    QString sql = QStringLiteral("BEGIN;\n");
    for (int i = 0; i < rows; ++i) {
        QStringList values;
        const QStringList cells = RowCells(i);
        // Cells 0, 6 and 10 are written as bare numbers, the others in quotes. Nothing is escaped,
        // which holds only while RowCells makes no cell with an apostrophe in it.
        for (int c = 0; c < cells.size(); ++c)
            values << (cells[c].isEmpty()              ? QStringLiteral("NULL")
                       : (c == 0 || c == 6 || c == 10) ? cells[c]
                                                       : u'\'' + cells[c] + u'\'');
        sql += QStringLiteral("insert into AutoSetNet(%1)Values(%2);\n")
                   .arg(kFields, values.join(u','));
    }
    sql += QStringLiteral("COMMIT;\n");
    QProcess p;
    QElapsedTimer timer;
    timer.start();
    p.start(shell, {db});
    p.waitForStarted();
    p.write(sql.toUtf8());
    // Closing the channel gives the shell its end of input. Without it the shell would go on
    // waiting for more, and the next line would wait out its 60 seconds.
    p.closeWriteChannel();
    p.waitForFinished(60000);
    return timer.nsecsElapsed() / 1e9;
}

// Each call imports into a new copy of the database, so one run does not find the rows of the run
// before. CheckDatabase is called ahead of the timer and is not part of the figure.
double Import(const QTemporaryDir &dir, const QString &file)
{
    TDM dm(Sqlite(FreshCopy(dir, QStringLiteral("import.db"))));
    dm.CheckDatabase();
    QElapsedTimer timer;
    timer.start();
    const auto outcome = AutoSetImport::ImportFile(dm, file, AutoSetImport::Mode::Replace, 0);
    const double seconds = timer.nsecsElapsed() / 1e9;
    // A failed import must not pass for a fast one, so it ends the program. value(0) gives an
    // empty string when there are no problems to show.
    if (!outcome.Ok)
        qFatal("import: %s %s", qPrintable(outcome.Problems.value(0)), qPrintable(outcome.Error));
    return seconds;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    int rows = 10000;
    int runs = 3;
    int filterRows = 100000;
    // Handled before the two row options, so an explicit number still wins: --quick --rows 200
    // runs 200 rows once.
    if (args.contains(QStringLiteral("--quick"))) {
        rows = 1000;
        runs = 1;
        filterRows = 5000;
    }
    // An option without a number after it is ignored. Text that is not a number reads as 0 and is
    // raised to 1, so there is always a row to work on.
    const qsizetype filterAt = args.indexOf(QStringLiteral("--filter-rows"));
    if (filterAt >= 0 && filterAt + 1 < args.size())
        filterRows = std::max(1, args[filterAt + 1].toInt());
    const qsizetype at = args.indexOf(QStringLiteral("--rows"));
    if (at >= 0 && at + 1 < args.size())
        rows = std::max(1, args[at + 1].toInt());

    QTemporaryDir dir;
    // Starts with one empty row, which the loop below fills with the field names as the header.
    SheetOutRows table{QVariantList{}};
    for (const QString &f : kFields.split(u','))
        table[0] << f;
    for (int i = 0; i < rows; ++i) {
        // Every cell is handed over as text, ports and numbers too.
        QVariantList cells;
        for (const QString &c : RowCells(i))
            cells << c;
        table << cells;
    }
    const QString csv = dir.filePath(QStringLiteral("rows.csv"));
    const QString xlsx = dir.filePath(QStringLiteral("rows.xlsx"));
    QString error;
    if (!SheetFile::Write(csv, table, &error) || !SheetFile::Write(xlsx, table, &error))
        qFatal("%s", qPrintable(error));

    // The reference and both imports take the same rows in the same process, so their quotients
    // compare like with like: 0.30 s against 0.20 s prints as 1.50.
    const double reference = Best(runs, [&] { return ReferenceInserts(dir, rows); });
    const double fromCsv = Best(runs, [&] { return Import(dir, csv); });
    const double fromXlsx = Best(runs, [&] { return Import(dir, xlsx); });
    std::printf("rows: %d (best of %d runs)\n", rows, runs);
    std::printf("reference: %d inserts in one transaction (Qt SQL)  %.3f s\n", rows, reference);
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (!shell.isEmpty()) {
        const double viaShell = Best(runs, [&] { return ShellInserts(dir, rows, shell); });
        std::printf("reference: the same in one sqlite3 shell transaction   %.3f s\n", viaShell);
    }
    std::printf("import from .csv   %.3f s  = %.2f x the reference (goal <= 2)\n", fromCsv,
                fromCsv / reference);
    std::printf("import from .xlsx  %.3f s  = %.2f x the reference (goal <= 2)\n", fromXlsx,
                fromXlsx / reference);

    // Reads each file alone, into a new list every time, to show how much of the import time above
    // could be due to parsing.
    for (const QString &file : {csv, xlsx}) {
        const double seconds = Best(runs, [&] {
            QElapsedTimer timer;
            timer.start();
            SheetRows read;
            SheetFile::Read(file, &read, &error);
            return timer.nsecsElapsed() / 1e9;
        });
        std::printf("  of which reading the %-5s %.3f s\n", qPrintable(file.section(u'.', -1)),
                    seconds);
    }

    // Filled once and shared by all export runs, as the timed part covers the export alone. The
    // runs of one format write to the same path.
    TDM full(Sqlite(FreshCopy(dir, QStringLiteral("export.db"))));
    AutoSetImport::ImportFile(full, csv, AutoSetImport::Mode::Replace, 0);
    for (const QString &name : {QStringLiteral("out.csv"), QStringLiteral("out.xlsx")}) {
        const double seconds = Best(runs, [&] {
            QElapsedTimer timer;
            timer.start();
            if (!AutoSetExport::ExportFile(full, dir.filePath(name), &error))
                qFatal("%s", qPrintable(error));
            return timer.nsecsElapsed() / 1e9;
        });
        // mid(3) cuts "out" and leaves ".csv" or ".xlsx". With a goal of 1 s the quotient is the
        // time itself, hence the same value twice.
        std::printf("export to %-8s %.3f s  = %.2f x the goal of 1 s\n", qPrintable(name.mid(3)),
                    seconds, seconds);
    }

    // The grid's filter over many rows, read as the batch data window reads them.
    SheetOutRows many{table[0]};
    for (int i = 0; i < filterRows; ++i) {
        QVariantList cells;
        for (const QString &c : RowCells(i))
            cells << c;
        many << cells;
    }
    const QString manyCsv = dir.filePath(QStringLiteral("many.csv"));
    if (!SheetFile::Write(manyCsv, many, &error))
        qFatal("%s", qPrintable(error));
    // A database of its own, since the number of filter rows is set apart from the number of
    // imported rows.
    TDM big(Sqlite(FreshCopy(dir, QStringLiteral("filter.db"))));
    if (!AutoSetImport::ImportFile(big, manyCsv, AutoSetImport::Mode::Replace, 0).Ok)
        qFatal("filter rows: import failed");
    TAutoSetModel model(nullptr, big.Database());
    model.setEditStrategy(QSqlTableModel::OnManualSubmit);
    // The table has to be set before fieldIndex can find a column, and setSort only takes effect
    // with the select that follows it.
    model.setTable(QStringLiteral("AutoSetNet"));
    model.FindColumns();
    model.setSort(model.fieldIndex(QStringLiteral("IPAddr")), Qt::DescendingOrder);
    model.select();
    // With SQLite the Qt model loads a result in blocks. Unless all are fetched here, rowCount and
    // the filter would cover only the first block.
    while (model.canFetchMore())
        model.fetchMore();
    const QList<int> searched = {
        model.fieldIndex(QStringLiteral("DevName")), model.fieldIndex(QStringLiteral("MacAddr")),
        model.fieldIndex(QStringLiteral("DevID")), model.fieldIndex(QStringLiteral("IPAddr"))};
    TAutoSetFilter filter;
    filter.setSourceModel(&model);
    filter.SetColumns(searched, model.IsSetColumn);
    QElapsedTimer timer;
    timer.start();
    filter.SetText(QStringLiteral("x")); // the first text reads every row's texts once
    (void)filter.rowCount();             // the proxy filters when it is asked
    const double firstRead = timer.nsecsElapsed() / 1e9;
    // Back to the empty text, so the first read timed above stays out of the keystrokes.
    filter.SetText(QString());

    QStringList texts;
    texts.reserve(model.rowCount());
    for (int r = 0; r < model.rowCount(); ++r) {
        QString text;
        for (int c : searched)
            text += model.index(r, c).data().toString() + u'\n';
        texts << text.toCaseFolded();
    }
    // Typing "控制器12" and then a MAC piece, one keystroke after the other.
    const QStringList typed = {QStringLiteral("控"),       QStringLiteral("控制"),
                               QStringLiteral("控制器"),   QStringLiteral("控制器1"),
                               QStringLiteral("控制器12"), QStringLiteral("2b-0"),
                               QStringLiteral("2b-01"),    QStringLiteral("2b-01-f")};
    double worst = 0, worstScan = 0, sum = 0, sumScan = 0;
    // The texts range from matching every row to matching few or none. With the default 100000
    // rows the last one, 2b-01-f, finds nothing, as the first MAC address to contain it belongs to
    // row 126976.
    for (const QString &text : typed) {
        const double seconds = Best(runs, [&] {
            // Reset outside the timed part, so each run measures the change from no text to this
            // one and not the setting of a text already there.
            filter.SetText(QString());
            timer.restart();
            filter.SetText(text);
            // Asking for the count inside the timed part also times work the filter puts off until
            // asked. The volatile variable keeps the result in use.
            volatile int enabled = filter.EnabledCount();
            (void)enabled;
            return timer.nsecsElapsed() / 1e9;
        });
        // Folding the search text is counted here as well. contains gives 0 or 1, so the sum is
        // the number of matching rows.
        const double scan = Best(runs, [&] {
            timer.restart();
            const QString needle = text.toCaseFolded();
            int shown = 0;
            for (const QString &t : texts)
                shown += t.contains(needle);
            volatile int seen = shown;
            (void)seen;
            return timer.nsecsElapsed() / 1e9;
        });
        worst = std::max(worst, seconds);
        worstScan = std::max(worstScan, scan);
        sum += seconds;
        sumScan += scan;
    }
    std::printf("filter over %d rows: slowest keystroke %.1f ms (goal <= 50), mean %.1f ms\n",
                filterRows, worst * 1e3, sum / typed.size() * 1e3);
    // Both sums run over the same texts, so their quotient is also the quotient of the two means.
    std::printf("reference: plain scan of the same texts: slowest %.1f ms, mean %.1f ms  "
                "(mean %.2f x)\n",
                worstScan * 1e3, sumScan / typed.size() * 1e3, sum / sumScan);
    std::printf("  the rows' texts read once after each re-read: %.1f ms\n", firstRead * 1e3);
    return 0;
}
