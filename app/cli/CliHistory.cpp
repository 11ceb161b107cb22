/*
 * Prints or exports the logged configuration frames of a time range, optionally narrowed by a MAC.
 * The options are parsed in full before the database is opened, then one query fills the entry
 * list. That list feeds the JSON directly, and through ConfigLogModel the spreadsheet and the
 * plain text, which therefore have the same columns.
 */
#include "cli/CliCommon.h"
#include "database/ConfigHistory.h"
#include "database/ConfigLogModel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace {

// Used for both Before and Sent, so the two objects have the same keys and can be compared field
// by field.
QJsonObject ValuesJson(const ConfigValues &v)
{
    return {{"DevName", v.DevName},      {"IPAddr", v.IPAddr},     {"SubnetMask", v.SubnetMask},
            {"Gateway", v.Gateway},      {"ServerIP", v.ServerIP}, {"Port", v.Port},
            {"ServerPort", v.ServerPort}};
}

} // namespace

// netset-cli history [--from DATETIME] [--to DATETIME] [--mac MAC] [--export FILE] [--json]
int RunHistory(QStringList args)
{
    QDateTime from, to;
    QString exportFile, mac;
    // Fills from and to with today's range when the options are absent, so the query always has
    // both bounds.
    if (!TakeDateRange(args, "history", &from, &to))
        return exitUsage;
    TakeOption(args, QStringLiteral("--mac"), &mac);
    const bool json = TakeFlag(args, QStringLiteral("--json"));
    const bool toFile = TakeOption(args, QStringLiteral("--export"), &exportFile);
    // Asked only after all the options have been taken out; asked earlier, it would reject valid
    // ones.
    if (!NoArgumentsLeft(args, "history"))
        return exitUsage;
    TDM dm(ReadDatabaseSettings());
    QString problem;
    if (!dm.CheckDatabase(&problem)) {
        std::fprintf(stderr, "%s\n", problem.toUtf8().constData());
        return exitFailed;
    }
    QList<ConfigLogEntry> entries;
    // problem is reused for the query's error; the CheckDatabase call above has succeeded by now.
    if (!ConfigHistory(dm.Database()).Query(from, to, mac, &entries, &problem)) {
        std::fprintf(stderr, "%s\n", problem.toUtf8().constData());
        return exitFailed;
    }
    ConfigLogModel model;
    model.SetEntries(entries);
    if (toFile) {
        // The suffix is added only where missing, in any letter case: "log" becomes "log.xls",
        // while "LOG.XLS" stays.
        if (!exportFile.endsWith(QStringLiteral(".xls"), Qt::CaseInsensitive))
            exportFile += QStringLiteral(".xls");
        QString why;
        if (!dm.ExportGrid(model, TDM::GridColumns(model, ConfigLogModel::AllColumns()), exportFile,
                           &why)) {
            std::fprintf(stderr, "history: cannot write %s: %s\n", exportFile.toUtf8().constData(),
                         why.toUtf8().constData());
            return exitFailed;
        }
    }
    // --json prints even alongside --export. --export alone writes the file and leaves standard
    // output empty, and with neither option the rows are printed as text.
    if (json) {
        // Built from the entries rather than the model, so the values are not tied to the model's
        // columns. No entries give an empty array.
        QJsonArray list;
        for (const ConfigLogEntry &e : entries)
            list.append(QJsonObject{{"ID", e.ID},
                                    {"Time", e.Time.toString(Qt::ISODateWithMs)},
                                    {"Station", e.Station},
                                    {"Mode", e.Mode},
                                    {"Transport", e.Transport},
                                    {"Card", e.Card},
                                    {"SysID", e.SysID},
                                    {"MacAddr", e.MacAddr},
                                    {"DevID", qint64(e.DevID)},
                                    {"Before", ValuesJson(e.Before)},
                                    {"Sent", ValuesJson(e.Sent)},
                                    {"State", e.State}});
        std::fputs(QJsonDocument(list).toJson().constData(), stdout);
    } else if (!toFile) {
        // The export's columns, tab-separated, one line per frame.
        for (int r = 0; r < model.rowCount(); ++r) {
            // Cells are read through the model's display text, with AllColumns setting their order
            // as it does for the export.
            QStringList cells;
            for (int c : ConfigLogModel::AllColumns())
                cells << model.index(r, c).data().toString();
            std::printf("%s\n", cells.join(u'\t').toUtf8().constData());
        }
    }
    return exitOk;
}
