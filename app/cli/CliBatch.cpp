#include "cli/CliCommon.h"

#include <QDeadlineTimer>

#include <cstdio>

// netset-cli batch [--wait MS] [--tcp HOST[:PORT]] [--json]
int RunBatch(QStringList args)
{
    int wait = 2000;
    if (!TakeWait(args, QStringLiteral("--wait"), &wait))
        return exitUsage;
    const bool json = TakeFlag(args, QStringLiteral("--json"));
    CliSession cli;
    ApplyStartupSettings(cli);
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
    // A run that ended with its message (the table lacks a column, a send failed) has failed,
    // even when every device still shows the state a search gives.
    const bool ranThrough = cli.Session.ConfigureBatch();
    // Replies to broadcast frames come after the run, until the time-out turns the rest.
    DeviceListModel &devices = cli.Session.Devices();
    auto configuring = [&] {
        for (int r = 0; r < devices.Count(); ++r)
            if (devices.Row(r).Record.State == csConfiguring)
                return true;
        return false;
    };
    QDeadlineTimer guard(10000);
    while (configuring() && cli.Session.CheckTimeOut().isActive() && !guard.hasExpired())
        cli.Wait(50);
    if (configuring())
        cli.Session.tmrCheckTimeOutTimer();

    const QByteArray out = json ? ListAsJson(devices) : ListAsText(devices);
    std::fwrite(out.constData(), 1, out.size(), stdout);
    if (!ranThrough)
        return exitFailed;
    // Every device a row was bound to has left the state a search gives.
    for (int r = 0; r < devices.Count(); ++r) {
        const quint8 state = devices.Row(r).Record.State;
        if (state != csPending && state != csSuccess && state != csUnchanged)
            return exitFailed;
    }
    return exitOk;
}
