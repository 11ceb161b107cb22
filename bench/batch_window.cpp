// The batch data window's set commands, through the window's model (TAutoSetModel) and find box
// (TAutoSetFilter) on copies of the shipped database, each figure beside a reference measured in
// the same run:
//   反选 over N rows (one write per row, one re-read)  vs  the same updates in one transaction
//   one 启用 click at M rows (one row written and read back, the row count the window shows)
//                                                       vs  the same update alone
// netset_bench_batch_window [--rows N] [--click-rows M] [--quick]

#include "ShippedDatabase.h"
#include "database/AutoSetFilter.h"
#include "database/AutoSetModel.h"
#include "database/untDM.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// The explicit transaction makes the inserts one commit, so filling 100,000 rows does not sync the
// file once per row. BEGIN IMMEDIATE takes SQLite's write lock at the start rather than at the
// first insert. A failed insert ends the program through qFatal, so a partly filled table is not
// measured.
void Fill(QSqlDatabase db, int rows)
{
    QSqlQuery q(db);
    q.exec(QStringLiteral("BEGIN IMMEDIATE"));
    q.prepare(QStringLiteral("insert into AutoSetNet(IsSet,DevName,DevID,MacAddr,IPAddr,Port,"
                             "SubnetMask,Gateway,ServerIP,ServerPort,SysID)"
                             "Values(?,?,?,?,?,?,?,?,?,?,?)"));
    for (int i = 0; i < rows; ++i) {
        // Rows 0, 3, 6 and so on are off. Of 1,000 rows 334 are off and 666 on, so the two counts
        // differ and inverting them shows in the enabled count.
        q.bindValue(0, i % 3 != 0);
        q.bindValue(1, QStringLiteral("控制器%1").arg(i));
        q.bindValue(2, QString::number(100000 + i));
        q.bindValue(3, QStringLiteral("00-1A-2B-%1-%2-%3")
                           .arg((i >> 16) & 255, 2, 16, QChar(u'0'))
                           .arg((i >> 8) & 255, 2, 16, QChar(u'0'))
                           .arg(i & 255, 2, 16, QChar(u'0'))
                           .toUpper());
        // The index is spread over the last three octets: row 100000 gets 10.1.134.160. Addresses
        // stay distinct over the row counts used, and the window sorts on this column.
        q.bindValue(
            4, QStringLiteral("10.%1.%2.%3").arg((i >> 16) & 255).arg((i >> 8) & 255).arg(i & 255));
        q.bindValue(5, 502);
        q.bindValue(6, QStringLiteral("255.0.0.0"));
        q.bindValue(7, QStringLiteral("10.255.255.254"));
        q.bindValue(8, QStringLiteral("10.255.255.253"));
        q.bindValue(9, 6000);
        q.bindValue(10, QString::number(100000 + i));
        if (!q.exec())
            qFatal("insert: %s", qPrintable(q.lastError().text()));
    }
    q.exec(QStringLiteral("COMMIT"));
}

// The grid's model and find box as the window opens them, with the row count the window shows
// after every change of the model.
struct Window
{
    // The order of the steps matters. The table must be set before any column is looked up, the
    // columns and the sort must be known before the rows are selected, and the counting starts
    // only once the rows are in.
    explicit Window(QSqlDatabase db) : Model(nullptr, db)
    {
        Model.setEditStrategy(QSqlTableModel::OnManualSubmit);
        Filter.setSourceModel(&Model);
        // setTable loads the field list that fieldIndex searches; before it each name would give
        // -1. setSort only notes the order, which the select below then applies.
        Model.setTable(TDM::TableName(db, QStringLiteral("AutoSetNet")));
        Model.FindColumns();
        Model.setSort(Model.fieldIndex(QStringLiteral("IPAddr")), Qt::DescendingOrder);
        if (!Model.select())
            qFatal("select: %s", qPrintable(Model.lastError().text()));
        // For a driver that does not report the size of a result, such as SQLite's, the model
        // takes rows in batches. Without this loop rowCount would cover only the first batch, and
        // so would the figures taken from it.
        while (Model.canFetchMore())
            Model.fetchMore();
        Filter.SetColumns({Model.fieldIndex(QStringLiteral("DevName")),
                           Model.fieldIndex(QStringLiteral("MacAddr")),
                           Model.fieldIndex(QStringLiteral("DevID")),
                           Model.fieldIndex(QStringLiteral("IPAddr"))},
                          Model.IsSetColumn);
        // The five signals cover resets, added and removed rows, changed values and reordering, so
        // the recount is part of what a timed command costs. The call after the connections gives
        // the first value, since the select above came before them.
        const auto count = [this] { Shown = {Filter.rowCount(), Filter.EnabledCount()}; };
        QObject::connect(&Filter, &QAbstractItemModel::modelReset, count);
        QObject::connect(&Filter, &QAbstractItemModel::rowsInserted, count);
        QObject::connect(&Filter, &QAbstractItemModel::rowsRemoved, count);
        QObject::connect(&Filter, &QAbstractItemModel::dataChanged, count);
        QObject::connect(&Filter, &QAbstractItemModel::layoutChanged, count);
        count();
    }
    bool IsSet(int row) const
    {
        return Model.data(Model.index(row, Model.IsSetColumn), Qt::EditRole).toBool();
    }

    // Filter is declared after Model and is therefore destroyed first, while its source model
    // still exists.
    TAutoSetModel Model;
    TAutoSetFilter Filter;
    std::pair<int, int> Shown; // rows, of them enabled
};

// Each run returns its own measured time, so checks a caller makes around its Seconds call are not
// counted. The start value 1e30 would come back only for zero runs, and the callers pass at least
// one.
double Best(int runs, const std::function<double()> &run)
{
    double best = 1e30;
    for (int i = 0; i < runs; ++i)
        best = std::min(best, run());
    return best;
}

double Seconds(const std::function<void()> &run)
{
    QElapsedTimer t;
    t.start();
    run();
    return double(t.nsecsElapsed()) / 1e9;
}

// The updates the command makes, alone: one prepared statement, one transaction.
double ReferenceUpdates(QSqlDatabase db, const QList<QVariant> &ids, const QList<bool> &values)
{
    return Seconds([&] {
        QSqlQuery q(db);
        db.transaction();
        q.prepare(QStringLiteral("update AutoSetNet set IsSet=? where ID=?"));
        for (qsizetype i = 0; i < ids.size(); ++i) {
            q.bindValue(0, values[i]);
            q.bindValue(1, ids[i]);
            if (!q.exec())
                qFatal("update: %s", qPrintable(q.lastError().text()));
        }
        // Ends the statement before the commit, so it holds nothing open in the transaction.
        q.finish();
        db.commit();
    });
}

void Invert(const QTemporaryDir &dir, int rows, int runs)
{
    TDM dm(Sqlite(FreshCopy(dir, QStringLiteral("invert.db"))));
    Fill(dm.Database(), rows);
    Window window(dm.Database());
    // The window keeps its current row where it was; the last row is the farthest to fetch.
    const int current = rows - 1;
    // Taken anew before each inversion, so the check after the loop compares the last run with the
    // state just before it, whatever the number of runs.
    int before = 0;
    bool firstSet = false, lastSet = false;
    const double shipped = Best(runs, [&] {
        before = window.Shown.second;
        firstSet = window.IsSet(0);
        lastSet = window.IsSet(current);
        return Seconds([&] {
            if (!window.Model.SetAllIsSet(TAutoSetModel::TSetAll::Invert))
                qFatal("invert: %s", qPrintable(window.Model.lastError().text()));
            // After the command the model may hold only its first batch again. Fetching up to the
            // last row is timed as part of the command.
            while (window.Model.rowCount() <= current && window.Model.canFetchMore())
                window.Model.fetchMore();
        });
    });
    if (window.Shown.first != rows || window.Shown.second != rows - before ||
        window.IsSet(0) == firstSet || window.IsSet(current) == lastSet)
        std::printf("  (unexpected: %d rows, %d enabled, was %d)\n", window.Shown.first,
                    window.Shown.second, before);

    // IDs and opposite values are collected once, outside the timing, so the reference measures
    // only the SQL.
    QList<QVariant> ids;
    QList<bool> values;
    for (int r = 0; r < window.Model.rowCount(); ++r) {
        ids << window.Model.IdOfRow(r);
        values << !window.IsSet(r);
    }
    const double reference =
        Best(runs, [&] { return ReferenceUpdates(dm.Database(), ids, values); });
    std::printf("反选 over %d rows (best of %d)\n", rows, runs);
    std::printf("  TAutoSetModel::SetAllIsSet and the re-read  %8.1f ms  (goal <= 500 ms)\n",
                shipped * 1e3);
    std::printf("  reference: the same updates, one transaction %7.1f ms  ratio %.2f\n",
                reference * 1e3, shipped / reference);
}

void Click(const QTemporaryDir &dir, int rows, int runs)
{
    TDM dm(Sqlite(FreshCopy(dir, QStringLiteral("click.db"))));
    Fill(dm.Database(), rows);
    Window window(dm.Database());
    // The same middle row is flipped in each run, so the enabled count moves by one, down if the
    // row was on and up if it was off.
    const int row = rows / 2;
    QList<double> all;
    const double shipped = Best(runs, [&] {
        const bool now = window.IsSet(row);
        const int enabled = window.Shown.second;
        const double s = Seconds([&] { window.Model.WriteIsSet(row, !now); });
        if (window.IsSet(row) == now || window.Shown.second != enabled + (now ? -1 : 1))
            std::printf("  (unexpected: row %d still %d, %d enabled)\n", row, int(now),
                        window.Shown.second);
        all << s;
        return s;
    });
    const QVariant id = window.Model.IdOfRow(row);
    // Prepared once, and without a transaction around it, so a timed run is one bind and one
    // update that commits by itself.
    QSqlQuery q(dm.Database());
    q.prepare(QStringLiteral("update AutoSetNet set IsSet=? where ID=?"));
    const double reference = Best(runs, [&] {
        const bool now = window.IsSet(row);
        return Seconds([&] {
            q.bindValue(0, !now);
            q.bindValue(1, id);
            if (!q.exec())
                qFatal("update: %s", qPrintable(q.lastError().text()));
        });
    });
    // With 20 runs the median is element 10 of the sorted list, the upper of the two middle ones;
    // the last element is the slowest.
    std::sort(all.begin(), all.end());
    std::printf("one 启用 click at %d rows (best of %d; median %.2f ms, slowest %.2f ms)\n", rows,
                runs, all[all.size() / 2] * 1e3, all.last() * 1e3);
    std::printf("  TAutoSetModel::WriteIsSet and the row count  %7.2f ms  (goal <= 20 ms)\n",
                shipped * 1e3);
    std::printf("  reference: the same update alone             %7.2f ms  ratio %.2f\n",
                reference * 1e3, shipped / reference);
}

// Takes the argument after the name. Text that is no number reads as 0 and is raised to 1; a name
// given last, with nothing behind it, leaves the fallback.
int Option(const QStringList &args, const QString &name, int fallback)
{
    const qsizetype at = args.indexOf(name);
    return at >= 0 && at + 1 < args.size() ? std::max(1, args[at + 1].toInt()) : fallback;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const bool quick = args.contains(QStringLiteral("--quick"));
    const int rows = Option(args, QStringLiteral("--rows"), quick ? 1000 : 10000);
    const int clickRows = Option(args, QStringLiteral("--click-rows"), quick ? 2000 : 100000);
    const int runs = quick ? 1 : 5;
    QTemporaryDir dir;
    Invert(dir, rows, runs);
    Click(dir, clickRows, runs * 4);
    return 0;
}
