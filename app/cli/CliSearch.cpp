#include "cli/CliCommon.h"

#include <cstdio>

// netset-cli search [--wait MS] [--json] [--tcp HOST[:PORT]]
int RunSearch(QStringList args)
{
    QString waitText, tcp;
    int wait = 2000;
    bool ok = true;
    if (TakeOption(args, QStringLiteral("--wait"), &waitText))
        wait = waitText.toInt(&ok);
    if (!ok || wait < 0) {
        std::fprintf(stderr, "--wait: a number of milliseconds\n");
        return exitUsage;
    }
    const bool json = TakeFlag(args, QStringLiteral("--json"));
    const bool overTcp = TakeOption(args, QStringLiteral("--tcp"), &tcp);
    if (!args.isEmpty()) {
        std::fprintf(stderr, "search: unknown argument %s\n", qPrintable(args.first()));
        return exitUsage;
    }

    CliSession cli;
    ApplyStartupSettings(cli.Session);
    if (overTcp) {
        if (!ParseHostPort(tcp, &cli.Prompts.TcpHost, &cli.Prompts.TcpPort)) {
            std::fprintf(stderr, "--tcp: HOST[:PORT]\n");
            return exitUsage;
        }
        cli.Session.FCommType = 1;
    }
    if (!cli.OpenListener())
        return exitListenerBusy;
    cli.Session.SendSearch();
    if (overTcp) {
        if (cli.Prompts.Shown.contains(QStringLiteral("连接失败,请检查IP及端口设置！")))
            return exitConnectFailed;
        if (cli.Prompts.Shown.contains(QStringLiteral("通讯失败")))
            return exitCommFailed;
        wait = 0;
    }
    cli.Wait(wait);
    const QByteArray out =
        json ? ListAsJson(cli.Session.Devices()) : ListAsText(cli.Session.Devices());
    std::fwrite(out.constData(), 1, out.size(), stdout);
    return exitOk;
}
