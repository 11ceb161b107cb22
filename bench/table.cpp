// Table import and export of AutoSetNet, on copies of the shipped database, each figure beside
// a reference measured in the same run:
//   import of N rows from CSV and .xlsx  vs  the same inserts in one transaction (Qt SQL, and
//                                            the sqlite3 shell when it is installed)
//   export of N rows to CSV and .xlsx    vs  the goal of 1 s
// netset_bench_table [--rows N] [--quick]

#include "database/AutoSetExport.h"
#include "database/AutoSetImport.h"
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

const char *const kShipped = NETSET_BUILD_DIR "/DATA/data_NetSet.db";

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

const QString kFields = QStringLiteral(
    "IsSet,DevName,DevID,DevNo,MacAddr,IPAddr,Port,SubnetMask,Gateway,ServerIP,ServerPort,SysID");

QString FreshCopy(const QTemporaryDir &dir, const QString &name)
{
    const QString path = dir.filePath(name);
    QFile::remove(path);
    if (!QFile::copy(QString::fromUtf8(kShipped), path))
        qFatal("cannot copy %s", kShipped);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return path;
}

DatabaseSettings Sqlite(const QString &path)
{
    DatabaseSettings s;
    s.Path = path;
    return s;
}

// The best of a few runs: the machine is shared.
double Best(int runs, const std::function<double()> &run)
{
    double best = 1e30;
    for (int i = 0; i < runs; ++i)
        best = std::min(best, run());
    return best;
}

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

double ShellInserts(const QTemporaryDir &dir, int rows, const QString &shell)
{
    const QString db = FreshCopy(dir, QStringLiteral("shell.db"));
    QString sql = QStringLiteral("BEGIN;\n");
    for (int i = 0; i < rows; ++i) {
        QStringList values;
        const QStringList cells = RowCells(i);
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
    p.closeWriteChannel();
    p.waitForFinished(60000);
    return timer.nsecsElapsed() / 1e9;
}

double Import(const QTemporaryDir &dir, const QString &file)
{
    TDM dm(Sqlite(FreshCopy(dir, QStringLiteral("import.db"))));
    dm.CheckDatabase();
    QElapsedTimer timer;
    timer.start();
    const auto outcome = AutoSetImport::ImportFile(dm, file, AutoSetImport::Mode::Replace, 0);
    const double seconds = timer.nsecsElapsed() / 1e9;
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
    if (args.contains(QStringLiteral("--quick"))) {
        rows = 1000;
        runs = 1;
    }
    const qsizetype at = args.indexOf(QStringLiteral("--rows"));
    if (at >= 0 && at + 1 < args.size())
        rows = std::max(1, args[at + 1].toInt());

    QTemporaryDir dir;
    SheetOutRows table{QVariantList{}};
    for (const QString &f : kFields.split(u','))
        table[0] << f;
    for (int i = 0; i < rows; ++i) {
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
        std::printf("export to %-8s %.3f s  = %.2f x the goal of 1 s\n", qPrintable(name.mid(3)),
                    seconds, seconds);
    }
    return 0;
}
