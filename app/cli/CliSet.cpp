/*
 * Writes new network parameters to the one device with the given MAC address. The options are
 * taken out of args first, so a usage error ends the run before the listener opens. After a
 * search, the device's current editor values are overlaid with the given ones and sent. The code
 * then polls the state of the device's row in the session's list, and the state it ends in decides
 * the exit code.
 */
#include "cli/CliCommon.h"

#include <QDeadlineTimer>

#include <cstdio>

// netset-cli set --mac MAC [--ip IP] [--mask M] [--gateway G] [--server-ip S] [--port N]
//                [--server-port N] [--tcp HOST[:PORT]] [--search-wait MS] [--wait MS]
//                [--force] [--no-verify]
int RunSet(QStringList args)
{
    QString mac;
    if (!TakeOption(args, QStringLiteral("--mac"), &mac)) {
        std::fprintf(stderr, "set: --mac MAC is required\n");
        return exitUsage;
    }
    // Ties an option to the editor field it replaces through a pointer to member, so a further
    // field needs just a row in the table below.
    struct Override
    {
        const char *Option;
        QString EditorFields::*Field;
    };
    const Override overrides[] = {
        {"--ip", &EditorFields::IP},           {"--mask", &EditorFields::Mask},
        {"--gateway", &EditorFields::Gateway}, {"--server-ip", &EditorFields::ServerIP},
        {"--port", &EditorFields::DevicePort}, {"--server-port", &EditorFields::ServerPort},
        {"--name", &EditorFields::Name},
    };
    // The values have to wait here, because the editor fields they replace are known only after
    // the search.
    QList<std::pair<QString EditorFields::*, QString>> given;
    for (const Override &o : overrides) {
        QString value;
        if (TakeOption(args, QLatin1String(o.Option), &value))
            given.append({o.Field, value});
    }
    int searchWait = 2000, replyWait = 3000;
    if (!TakeWait(args, QStringLiteral("--search-wait"), &searchWait) ||
        !TakeWait(args, QStringLiteral("--wait"), &replyWait))
        return exitUsage;
    const bool force = TakeFlag(args, QStringLiteral("--force"));
    const bool noVerify = TakeFlag(args, QStringLiteral("--no-verify"));
    CliSession cli;
    cli.Prompts.Force = force;
    ApplyStartupSettings(cli);
    if (noVerify)
        cli.Session.SetVerifyAfterWrite(false);
    // Read back from the session instead of from noVerify, since the start-up settings may have
    // turned the check off as well.
    const bool verify = cli.Session.VerifyAfterWrite();
    cli.Session.SetSetOption(0);
    UseInterfaces(cli, TakeInterfaces(args));
    if (!TakeTcpOption(args, cli) || !NoArgumentsLeft(args, "set"))
        return exitUsage;
    if (!cli.OpenListener())
        return exitListenerBusy;

    if (const int code = SearchAndWait(cli, searchWait); code != exitOk)
        return code;

    const DeviceListModel &devices = cli.Session.Devices();
    int row = -1;
    // Runs from the end, so if several rows carry this MAC address the last one is taken.
    for (int r = devices.Count() - 1; r >= 0 && row < 0; --r)
        if (devices.Row(r).Record.MacAddr.compare(mac, Qt::CaseInsensitive) == 0)
            row = r;
    if (row < 0) {
        std::fprintf(stderr, "no listed device has the MAC address %s\n", qPrintable(mac));
        return exitNoDevice;
    }
    // Fields without an option keep what FillEditor gave, so --ip alone leaves the mask and the
    // gateway as they were.
    EditorFields fields = cli.Session.FillEditor(row);
    for (const auto &[field, value] : given)
        fields.*field = value;
    // The row is looked up by this key from here on, because its index may change while events are
    // handled.
    const QString key = devices.Row(row).Record.SysID;

    // Messages shown before the write don't count; a longer list afterwards means that the write
    // itself put one up.
    const qsizetype shownBefore = cli.Prompts.Shown.size();
    cli.Session.ConfigureSelected(row, fields);
    if (cli.Prompts.Shown.size() > shownBefore)
        return cli.Prompts.Shown.last().startsWith(u'连') ? exitConnectFailed : exitCheckMessage;

    // Over UDP the reply comes through the listener; over TCP it has already been handled.
    QDeadlineTimer deadline(cli.Session.CommType() == 1 ? 0 : replyWait);
    // A row that has gone from the list counts as pending, so the wait runs on to its deadline and
    // ends in exitCommFailed.
    auto state = [&] {
        const int r = devices.LastRowWithKey(key);
        return r < 0 ? quint8(csPending) : devices.Row(r).Record.State;
    };
    // Waits in slices of at most 50 ms, so an answer ends the wait early and the last slice
    // doesn't overrun the deadline.
    while (state() == csPending && !deadline.hasExpired())
        cli.Wait(int(std::min<qint64>(50, deadline.remainingTime())));
    // A device that answered with success is searched again and checked within its time-out.
    QDeadlineTimer verifyGuard(qint64(cli.Session.Verifier().TimeOutMs()) + 30000);
    while (cli.Session.Verifier().Busy() && !verifyGuard.hasExpired())
        cli.Wait(50);
    const quint8 final = state();
    std::printf("%s\t%s\n", qPrintable(mac), qPrintable(StateText(final)));
    if (const int r = devices.LastRowWithKey(key); r >= 0 && final == csVerifyFailed)
        std::fprintf(stderr, "%s\n", devices.Row(r).StateTip.toUtf8().constData());
    switch (final) {
    case csVerified:
        return exitOk;
    // Success without the check is enough only when no check was asked for; otherwise the device
    // should have moved on to csVerified.
    case csSuccess:
        return verify ? exitFailed : exitOk;
    case csFailed:
    case csVerifyFailed:
        return exitFailed;
    default:
        return exitCommFailed;
    }
}
