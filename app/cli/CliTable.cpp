/*
 * Runs the three table verbs on the database named in the settings, and saves a search result to a
 * file. RunTable takes off the verb and hands the remaining words to Import, Export or Assign.
 * Each of these checks its words completely before it opens the database, so a usage error leaves
 * the data alone. The work itself is done by the AutoSet classes; the code here turns their
 * outcomes into messages and exit codes, with problems on standard error and results on standard
 * output.
 */
#include "cli/CliTable.h"

#include "cli/CliCommon.h"
#include "database/AutoSetAssign.h"
#include "database/AutoSetColumns.h"
#include "database/AutoSetExport.h"
#include "database/AutoSetImport.h"
#include "database/untDM.h"
#include "workflow/DeviceListExport.h"
#include "workflow/untPublicFunction.h"

#include <QFile>

#include <cstdio>

namespace {

void Usage()
{
    std::fprintf(stderr,
                 "usage: netset-cli table import FILE [--replace|--merge] [--dry-run]\n"
                 "       netset-cli table export FILE\n"
                 "       netset-cli table assign --from IP [--step N] [--mask M] [--gateway G]\n"
                 "                  [--server-ip S] [--port N] [--server-port N]\n"
                 "                  (--mac-list FILE | --all)\n"
                 "  FILE is .csv or .xlsx\n");
}

// Writes UTF-8 whatever the locale, which matters for the Chinese messages.
void Say(FILE *stream, const QString &text)
{
    std::fprintf(stream, "%s\n", text.toUtf8().constData());
}

// Read afresh from the settings at each call, with 0 when the setting is missing.
quint8 BindType()
{
    return quint8(ReadIntSetting(QStringLiteral("BindType"), 0));
}

// Reports the failure itself, so a caller has only to return its exit code.
bool OpenDatabase(TDM &dm)
{
    QString message;
    if (dm.CheckDatabase(&message))
        return true;
    Say(stderr, message);
    return false;
}

int Import(QStringList args)
{
    const bool replace = TakeFlag(args, QStringLiteral("--replace"));
    const bool merge = TakeFlag(args, QStringLiteral("--merge"));
    const bool dryRun = TakeFlag(args, QStringLiteral("--dry-run"));
    // Exactly one word may remain once the flags are out. A leading dash marks a misspelt option,
    // which would otherwise be taken for the file name.
    if (args.size() != 1 || args.first().startsWith(u'-') || (replace && merge)) {
        Usage();
        return exitUsage;
    }
    const QString file = args.first();
    TDM dm(ReadDatabaseSettings());
    if (!OpenDatabase(dm))
        return exitFailed;
    // Merge is the default, so --merge only spells it out. A dry run takes the same path and
    // differs in the flag passed on.
    const AutoSetImport::Outcome outcome = AutoSetImport::ImportFile(
        dm, file, replace ? AutoSetImport::Mode::Replace : AutoSetImport::Mode::Merge, BindType(),
        dryRun);
    // Problems are printed whatever the outcome, so an import that succeeds can still report some.
    for (const QString &problem : outcome.Problems)
        Say(stderr, problem);
    if (!outcome.Error.isEmpty())
        Say(stderr, outcome.Error);
    if (!outcome.Ok) {
        // Said only after a list of problems, where it could be unclear whether the other rows
        // went in; a lone error speaks for itself.
        if (!outcome.Problems.isEmpty())
            Say(stderr, QStringLiteral("%1: nothing imported").arg(file));
        return exitFailed;
    }
    Say(stdout, QStringLiteral("%1 %2: %3 added, %4 updated, %5 removed%6")
                    .arg(dryRun ? QStringLiteral("checked") : QStringLiteral("imported"), file)
                    .arg(outcome.Added)
                    .arg(outcome.Updated)
                    .arg(outcome.Removed)
                    .arg(dryRun ? QStringLiteral(" (dry run: nothing written)") : QString()));
    return exitOk;
}

int Export(QStringList args)
{
    if (args.size() != 1 || args.first().startsWith(u'-')) {
        Usage();
        return exitUsage;
    }
    TDM dm(ReadDatabaseSettings());
    if (!OpenDatabase(dm))
        return exitFailed;
    QString error;
    if (!AutoSetExport::ExportFile(dm, args.first(), &error)) {
        Say(stderr, error);
        return exitFailed;
    }
    return exitOk;
}

// The result tells whether the option was given, not whether its value was good. A bad value sets
// *bad, which is left untouched otherwise, so one flag can collect the errors of several calls.
bool TakePort(QStringList &args, const QString &name, int *port, bool *bad)
{
    QString text;
    if (!TakeOption(args, name, &text))
        return false;
    if (!PortTextToInt(text, port)) {
        std::fprintf(stderr, "%s: a port 0-65535\n", qPrintable(name));
        *bad = true;
    }
    return true;
}

// The MAC addresses of a list file, one a line; blank lines and lines from "#" on are skipped.
bool ReadMacList(const QString &fileName, QStringList *macs)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        Say(stderr, QStringLiteral("无法打开 %1：%2").arg(fileName, file.errorString()));
        return false;
    }
    bool ok = true;
    int number = 0;
    for (const QByteArray &raw : file.readAll().split('\n')) {
        // Counts skipped lines too, so the number in a message matches what an editor shows.
        ++number;
        // Keeps what stands before the first "#": "<mac> # door" gives "<mac>", and a line that
        // starts with "#" becomes empty. Trimming also removes the carriage return of a Windows
        // line end.
        const QString line = QString::fromUtf8(raw).section(u'#', 0, 0).trimmed();
        if (line.isEmpty())
            continue;
        const QString mac = AutoSetImport::NormalMac(line);
        if (mac.isEmpty()) {
            Say(stderr, QStringLiteral("%1 第 %2 行：“%3” 不是 Mac 地址")
                            .arg(fileName)
                            .arg(number)
                            .arg(line));
            // Reading goes on, so that one run names every bad line. The empty entry added below
            // does no harm, as the caller drops the list on false.
            ok = false;
        }
        *macs << mac;
    }
    return ok;
}

// Gives consecutive table rows their addresses, either for all rows or for those of a MAC list.
// Rows are passed on as IDs, and the order of the IDs carries the meaning.
int Assign(QStringList args)
{
    AddressAssignment a;
    QString step, macList;
    bool bad = false;
    const bool hasFrom = TakeOption(args, QStringLiteral("--from"), &a.From);
    // Without --step the default of AddressAssignment stands. Zero and negative steps are refused
    // along with text that is no number.
    if (TakeOption(args, QStringLiteral("--step"), &step)) {
        bool ok = false;
        a.Step = step.toInt(&ok);
        if (!ok || a.Step < 1) {
            std::fprintf(stderr, "--step: a number 1 or more\n");
            bad = true;
        }
    }
    TakeOption(args, QStringLiteral("--mask"), &a.Mask);
    TakeOption(args, QStringLiteral("--gateway"), &a.Gateway);
    TakeOption(args, QStringLiteral("--server-ip"), &a.ServerIP);
    TakePort(args, QStringLiteral("--port"), &a.Port, &bad);
    TakePort(args, QStringLiteral("--server-port"), &a.ServerPort, &bad);
    const bool byList = TakeOption(args, QStringLiteral("--mac-list"), &macList);
    const bool all = TakeFlag(args, QStringLiteral("--all"));
    // byList == all holds when both or neither are given, so exactly one way of choosing the rows
    // is required.
    if (bad || !hasFrom || byList == all || !args.isEmpty()) {
        Usage();
        return exitUsage;
    }
    TDM dm(ReadDatabaseSettings());
    if (!OpenDatabase(dm))
        return exitFailed;
    QSqlDatabase db = dm.Database();
    QList<AutoSetColumns::StoredRow> rows;
    QString error;
    if (!AutoSetColumns::ReadRows(db, true, &rows, &error)) {
        Say(stderr, error);
        return exitFailed;
    }
    QList<QVariant> ids;
    if (all) {
        for (const auto &row : rows)
            ids << row.ID;
    } else {
        // The list's order is the order of the addresses: it is the order on the line.
        QStringList macs;
        if (!ReadMacList(macList, &macs))
            return exitFailed;
        bool ok = true;
        for (const QString &mac : macs) {
            QList<QVariant> found;
            // Both sides go through NormalMac, so different spellings of one address still match.
            for (const auto &row : rows)
                if (AutoSetImport::NormalMac(row.V[AutoSetColumns::MacAddr].toString()) == mac)
                    found << row.ID;
            // No match and several matches are both errors, since an address must go to one
            // definite row. The loop continues to report the remaining ones, and nothing is
            // assigned unless each entry matched.
            if (found.size() != 1) {
                Say(stderr, found.isEmpty() ? QStringLiteral("表中没有 Mac 地址 %1").arg(mac)
                                            : QStringLiteral("表中有 %1 行的 Mac 地址是 %2")
                                                  .arg(found.size())
                                                  .arg(mac));
                ok = false;
            }
            ids << found;
        }
        if (!ok)
            return exitFailed;
    }
    const AutoSetAssign::Outcome outcome = AutoSetAssign::Assign(dm, ids, a, {}, BindType());
    for (const QString &problem : outcome.Problems)
        Say(stderr, problem);
    if (!outcome.Error.isEmpty())
        Say(stderr, outcome.Error);
    if (!outcome.Ok)
        return exitFailed;
    if (!outcome.Addresses.isEmpty())
        Say(stdout, QStringLiteral("%1 rows: %2 to %3")
                        .arg(outcome.Addresses.size())
                        .arg(outcome.Addresses.first(), outcome.Addresses.last()));
    return exitOk;
}

} // namespace

int RunTable(QStringList args)
{
    // With no word at all, verb matches none of the names and the usage text follows, as for an
    // unknown verb.
    const QString verb = args.isEmpty() ? QString() : args.takeFirst();
    if (verb == u"import")
        return Import(args);
    if (verb == u"export")
        return Export(args);
    if (verb == u"assign")
        return Assign(args);
    Usage();
    return exitUsage;
}

int SaveDeviceList(const DeviceListModel &devices, const QString &fileName)
{
    QString error;
    if (DeviceListExport::ExportFile(devices, fileName, &error))
        return exitOk;
    Say(stderr, error);
    return exitFailed;
}
