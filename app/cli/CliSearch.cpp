#include "cli/CliCommon.h"

#include <cstdio>

// netset-cli search [--wait MS] [--json] [--tcp HOST[:PORT]]
int RunSearch(QStringList args)
{
    QString tcp;
    int wait = 2000;
    if (!TakeWait(args, QStringLiteral("--wait"), &wait))
        return exitUsage;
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
    if (const int code = SearchAndWait(cli, wait); code != exitOk)
        return code;
    const QByteArray out =
        json ? ListAsJson(cli.Session.Devices()) : ListAsText(cli.Session.Devices());
    std::fwrite(out.constData(), 1, out.size(), stdout);
    return exitOk;
}
