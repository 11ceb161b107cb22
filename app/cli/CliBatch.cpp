#include "cli/CliCommon.h"
#include "workflow/AppSettings.h"
#include "workflow/BatchConfig.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace {

QJsonObject ValuesJson(const QString &ip, const QString &mask, const QString &gateway,
                       const QString &serverIP, const QString &port, const QString &serverPort)
{
    return {{"IPAddr", ip},         {"SubnetMask", mask}, {"Gateway", gateway},
            {"ServerIP", serverIP}, {"Port", port},       {"ServerPort", serverPort}};
}

// The plan as JSON: every row with what it would do.
QByteArray PlanJson(const BatchPlan &plan)
{
    QJsonArray rows;
    for (const BatchPlanItem &item : plan.Items) {
        const DeviceRecord &d = item.Device;
        const BatchRowValues &v = item.Values;
        QJsonObject o{{"Key", item.Key}, {"Write", item.Skip == BatchSkip::None}};
        if (item.Skip != BatchSkip::None)
            o["Skipped"] = BatchSkipText(item.Skip);
        if (item.Row >= 0) {
            o["Device"] = item.Label();
            o["MacAddr"] = d.MacAddr;
            o["Old"] = ValuesJson(d.IPAddr, d.SubnetMask, d.Gateway, d.ServerIP,
                                  QString::number(d.Port), QString::number(d.ServerPort));
        }
        o["New"] = ValuesJson(v.IPAddr, v.SubnetMask, v.Gateway, v.ServerIP, v.Port, v.ServerPort);
        rows.append(o);
    }
    return QJsonDocument(QJsonObject{{"Rows", rows},
                                     {"Conflicts", QJsonArray::fromStringList(plan.Conflicts)}})
        .toJson(QJsonDocument::Indented);
}

// The plan as text: one line per row, the written ones with old -> new of each changed field.
QByteArray PlanText(const BatchPlan &plan)
{
    QByteArray out;
    for (const BatchPlanItem &item : plan.Items) {
        QString line = item.Key + u'\t';
        if (item.Skip != BatchSkip::None) {
            line += BatchSkipText(item.Skip);
        } else {
            const DeviceRecord &d = item.Device;
            const BatchRowValues &v = item.Values;
            const std::pair<QString, QString> fields[] = {
                {d.IPAddr, v.IPAddr},
                {d.SubnetMask, v.SubnetMask},
                {d.Gateway, v.Gateway},
                {d.ServerIP, v.ServerIP},
                {QString::number(d.Port), v.Port},
                {QString::number(d.ServerPort), v.ServerPort}};
            QStringList changes;
            for (const auto &[before, after] : fields)
                if (before != after)
                    changes << before + QStringLiteral(" -> ") + after;
            line += item.Label() + u'\t' + changes.join(QStringLiteral(", "));
        }
        out += line.toUtf8() + '\n';
    }
    for (const QString &c : plan.Conflicts)
        out += c.toUtf8() + '\n';
    return out;
}

} // namespace

// netset-cli batch [--wait MS] [--tcp HOST[:PORT]] [--tcp-parallel N] [--json] [--dry-run]
// [--force] [--no-verify]
int RunBatch(QStringList args)
{
    int wait = 2000;
    if (!TakeWait(args, QStringLiteral("--wait"), &wait))
        return exitUsage;
    int tcpParallel = 0;
    if (QString text; TakeOption(args, QStringLiteral("--tcp-parallel"), &text)) {
        bool ok = false;
        tcpParallel = text.toInt(&ok);
        if (!ok || tcpParallel < 1 || tcpParallel > AppSettings::kMaxTcpParallel) {
            std::fprintf(stderr, "--tcp-parallel: 1 to %d\n", AppSettings::kMaxTcpParallel);
            return exitUsage;
        }
    }
    const bool json = TakeFlag(args, QStringLiteral("--json"));
    const bool dryRun = TakeFlag(args, QStringLiteral("--dry-run"));
    const bool force = TakeFlag(args, QStringLiteral("--force"));
    const bool noVerify = TakeFlag(args, QStringLiteral("--no-verify"));
    CliSession cli;
    cli.Prompts.Force = force;
    ApplyStartupSettings(cli);
    if (noVerify)
        cli.Session.SetVerifyAfterWrite(false);
    const bool verify = cli.Session.VerifyAfterWrite();
    if (tcpParallel > 0)
        cli.Session.SetTcpParallel(tcpParallel);
    UseInterfaces(cli, TakeInterfaces(args));
    if (!TakeTcpOption(args, cli) || !NoArgumentsLeft(args, "batch"))
        return exitUsage;
    QString problem;
    if (!cli.DM.CheckDatabase(&problem)) {
        std::fprintf(stderr, "%s\n", problem.toUtf8().constData());
        return exitFailed;
    }
    if (!cli.OpenListener())
        return exitListenerBusy;
    if (const int code = SearchAndWait(cli, wait); code != exitOk)
        return code;

    cli.Session.SetSetOption(1);
    if (dryRun) {
        // Read as the run reads it: after the enrolments of this run's search.
        BatchRows rows;
        if (!cli.Core.Store()->OpenBatchRows(&rows))
            return exitFailed;
        const BatchPlan plan = PlanBatch(cli.Session.Devices(), cli.Session.BindType(), rows);
        if (!plan.Error.isEmpty()) {
            std::fprintf(stderr, "%s\n", plan.Error.toUtf8().constData());
            return exitCheckMessage;
        }
        const QByteArray out = json ? PlanJson(plan) : PlanText(plan);
        std::fwrite(out.constData(), 1, out.size(), stdout);
        return exitOk;
    }
    // The plan is always checked here: one with conflicts is refused unless --force.
    cli.Session.SetBatchPreview(true);
    // A run that ended with its message (the table lacks a column, a send failed) has failed,
    // even when every device still shows the state a search gives.
    const bool ranThrough = cli.Session.ConfigureBatch();
    if (cli.Prompts.RefusedPlan)
        return exitCheckMessage;
    // Paced frames and replies go on after the run, until the last round's time-out.
    DeviceListModel &devices = cli.Session.Devices();
    auto configuring = [&] {
        for (int r = 0; r < devices.Count(); ++r)
            if (devices.Row(r).Record.State == csConfiguring)
                return true;
        return false;
    };
    const PacerSettings &pacing = cli.Session.Pacing();
    QDeadlineTimer guard(qint64(cli.Session.CheckTimeOut().interval()) * (1 + pacing.Retries) +
                         60000);
    while (configuring() && cli.Session.BatchWaiting() && !guard.hasExpired())
        cli.Wait(50);
    if (configuring())
        cli.Session.tmrCheckTimeOutTimer();
    // The devices that answered with success are searched again and checked.
    QDeadlineTimer verifyGuard(qint64(cli.Session.Verifier().TimeOutMs()) + 30000);
    while (cli.Session.Verifier().Busy() && !verifyGuard.hasExpired())
        cli.Wait(50);

    const QByteArray out = json ? ListAsJson(devices) : ListAsText(devices);
    std::fwrite(out.constData(), 1, out.size(), stdout);
    for (int r = 0; r < devices.Count(); ++r)
        if (devices.Row(r).Record.State == csVerifyFailed)
            std::fprintf(stderr, "%s\t%s\n", devices.Row(r).Record.SysID.toUtf8().constData(),
                         devices.Row(r).StateTip.toUtf8().constData());
    if (!ranThrough)
        return exitFailed;
    // Every device a row was bound to has left the state a search gives; a written one has been
    // verified, unless verification is off.
    const quint8 written = verify ? quint8(csVerified) : quint8(csSuccess);
    for (int r = 0; r < devices.Count(); ++r) {
        const quint8 state = devices.Row(r).Record.State;
        if (state != csPending && state != written && state != csUnchanged)
            return exitFailed;
    }
    return exitOk;
}
