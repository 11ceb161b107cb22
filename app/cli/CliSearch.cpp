/*
 * Searches once and passes on the session's device list, either to a file or to standard output.
 * Each Take call removes its option from args, so a word still left when NoArgumentsLeft runs is a
 * usage error, found before the listener opens.
 */
#include "cli/CliCommon.h"
#include "cli/CliTable.h"

#include <cstdio>

// netset-cli search [--wait MS] [--json] [--csv FILE] [--tcp HOST[:PORT]]
int RunSearch(QStringList args)
{
    int wait = 2000;
    if (!TakeWait(args, QStringLiteral("--wait"), &wait))
        return exitUsage;
    const bool json = TakeFlag(args, QStringLiteral("--json"));
    QString csv;
    const bool toFile = TakeOption(args, QStringLiteral("--csv"), &csv);
    CliSession cli;
    ApplyStartupSettings(cli);
    UseInterfaces(cli, TakeInterfaces(args));
    if (!TakeTcpOption(args, cli) || !NoArgumentsLeft(args, "search"))
        return exitUsage;
    if (!cli.OpenListener())
        return exitListenerBusy;
    if (const int code = SearchAndWait(cli, wait); code != exitOk)
        return code;
    // The file replaces the printed list, so --json has no effect beside --csv.
    if (toFile)
        return SaveDeviceList(cli.Session.Devices(), csv);
    const QByteArray out =
        json ? ListAsJson(cli.Session.Devices()) : ListAsText(cli.Session.Devices());
    std::fwrite(out.constData(), 1, out.size(), stdout);
    return exitOk;
}
