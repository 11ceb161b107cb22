/*
 * Shared groundwork for the verbs: command-line parsing, a session that answers its own prompts,
 * one search, and the device list as text or JSON. Each Take function removes what it recognises
 * from args, so whatever remains at the end is unknown, and NoArgumentsLeft has to be asked last.
 * CliPrompts prints messages and also records them; SearchAndWait reads that record to turn a
 * failed send into an exit code. A verb applies the start-up settings, then its own options, opens
 * the listener, and only then searches.
 */
#include "cli/CliCommon.h"

#include "link/DeviceText.h"
#include "workflow/AppSettings.h"
#include "workflow/BatchConfig.h"
#include "workflow/DeviceJson.h"
#include "workflow/untPublicFunction.h"
#include "workflow/untRes.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <cstdio>

void CliPrompts::ShowMessage(const QString &text, const QString &)
{
    // Recorded as well as printed, because SearchAndWait looks here for the messages its own send
    // produced.
    Shown << text;
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
}

bool CliPrompts::AskYesNo(const QString &text, const QString &title)
{
    // With Force the question is neither printed nor added to Shown.
    if (Force)
        return true;
    ShowMessage(text, title);
    return false;
}

bool CliPrompts::ConfirmBatchPlan(const BatchPlan &plan)
{
    // An empty conflict list needs no consent; with Force the conflicts are passed over unprinted.
    if (plan.Conflicts.isEmpty() || Force)
        return true;
    for (const QString &c : plan.Conflicts)
        std::fprintf(stderr, "%s\n", c.toUtf8().constData());
    // Lets RunBatch tell a refused plan (exitCheckMessage) from a run that failed for another
    // reason.
    RefusedPlan = true;
    return false;
}

bool CliPrompts::AskTcpTarget(QString *host, int *port)
{
    // No host means --tcp was not given; host and port are then left untouched.
    if (TcpHost.isEmpty())
        return false;
    *host = TcpHost;
    *port = TcpPort;
    return true;
}

// The member order in the struct matters: Prompts and Transport are built before Core, which
// receives them, and DM and Session are references obtained from Core.
CliSession::CliSession()
    : Transport(TransportSettings::Read()), Core(Prompts, Transport, ReadDatabaseSettings()),
      DM(*Core.DM()), Session(Core.Session())
{
    // Straight to standard error: a card that is down is no failure of the run while another
    // card works.
    Core.OwnSender()->SetProblemHandler(
        [](const QString &text) { std::fprintf(stderr, "%s\n", text.toUtf8().constData()); });
    QObject::connect(&Core.Receiver(), &UdpReceiver::DatagramsDropped, [](qint64 n) {
        std::fprintf(
            stderr, "%s\n",
            QString(untRes::sDatagramsDropped.arg(QString::number(n))).toUtf8().constData());
    });
}

CliSession::~CliSession()
{
    // The destructor body runs before the members are destroyed, so Core closes while Prompts and
    // Transport still exist.
    Core.Close();
}

bool CliSession::OpenListener()
{
    QString error;
    if (Core.OpenListener(Transport.ListenPort, &error))
        return true;
    Prompts.ShowMessage(QStringLiteral("端口被占用，初始化失败"));
    return false;
}

void CliSession::Wait(int ms)
{
    QEventLoop loop;
    // A negative ms counts as 0, which still gives the event loop a short turn before it quits.
    QTimer::singleShot(std::max(ms, 0), &loop, &QEventLoop::quit);
    loop.exec();
    // Whatever arrived by the deadline is listed too.
    while (Core.Receiver().DeliverPending(50) > 0) {
    }
}

bool TakeOption(QStringList &args, const QString &name, QString *value)
{
    // The first match wins, in either spelling. With "--wait 500 --json" and the name --wait,
    // value becomes 500 and only --json stays. An option that is the last word and has no value is
    // not taken, so it remains for NoArgumentsLeft to report.
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == name && i + 1 < args.size()) {
            *value = args[i + 1];
            args.remove(i, 2);
            return true;
        }
        // The '=' belongs to the prefix, so "--tcp" does not pick up "--tcp-parallel=4".
        if (args[i].startsWith(name + u'=')) {
            *value = args[i].mid(name.size() + 1);
            args.remove(i);
            return true;
        }
    }
    return false;
}

bool TakeFlag(QStringList &args, const QString &name)
{
    // Removes every repetition, so a flag given twice leaves nothing behind.
    return args.removeAll(name) > 0;
}

bool ParseHostPort(const QString &text, QString *host, int *port)
{
    *port = 502;
    // Splits at the last colon: "plc:8000" gives plc and 8000, "plc" keeps 502, and ":8000" fails
    // for its empty host. The outputs may already have changed when the result is false.
    const qsizetype colon = text.lastIndexOf(u':');
    *host = colon < 0 ? text : text.left(colon);
    if (colon >= 0 && !PortTextToInt(text.mid(colon + 1), port))
        return false;
    return !host->isEmpty();
}

QByteArray ListAsText(const DeviceListModel &devices)
{
    QByteArray out;
    for (int r = 0; r < devices.Count(); ++r) {
        QStringList cells;
        for (int c = 0; c < DeviceListModel::ColumnCount; ++c)
            cells << DeviceListModel::ColumnText(devices.Row(r), c);
        out += cells.join(u'\t').toUtf8() + '\n';
    }
    return out;
}

QByteArray ListAsJson(const DeviceListModel &devices)
{
    QJsonArray list;
    for (int r = 0; r < devices.Count(); ++r)
        list.append(DeviceJson(devices, r));
    return QJsonDocument(list).toJson(QJsonDocument::Indented);
}

void ApplyStartupSettings(CliSession &cli)
{
    const AppSettings settings = AppSettings::Read();
    settings.ApplyCodePage();
    cli.Core.ApplySettings(settings);
}

bool TakeWait(QStringList &args, const QString &name, int *ms)
{
    QString text;
    // An absent option is no error: *ms keeps the caller's default.
    if (!TakeOption(args, name, &text))
        return true;
    bool ok = false;
    const int value = text.toInt(&ok);
    // Text such as "2s", a number too large for int and a negative number are all refused; 0 is
    // accepted.
    if (!ok || value < 0) {
        std::fprintf(stderr, "%s: a number of milliseconds\n", qPrintable(name));
        return false;
    }
    *ms = value;
    return true;
}

int SearchAndWait(CliSession &cli, int waitMs)
{
    // Messages from before this search must not count as its failure, so only the ones added after
    // this point are examined.
    const qsizetype shownBefore = cli.Prompts.Shown.size();
    cli.Session.SendSearch();
    const QStringList shown = cli.Prompts.Shown.mid(shownBefore);
    if (cli.Session.CommType() == 1) {
        // The failures are recognised by their exact message text, so the wording here and where
        // the message is raised must stay the same.
        if (shown.contains(QStringLiteral("连接失败,请检查IP及端口设置！")))
            return exitConnectFailed;
        if (shown.contains(QStringLiteral("通讯失败")))
            return exitCommFailed;
        // The caller's wait is not used over TCP; Wait(0) still hands over what is pending.
        waitMs = 0;
    } else if (!shown.isEmpty()) {
        return exitFailed; // the broadcast itself could not be sent
    }
    cli.Wait(waitMs);
    return exitOk;
}

bool TakeTcpOption(QStringList &args, CliSession &cli)
{
    QString text;
    if (!TakeOption(args, QStringLiteral("--tcp"), &text))
        return true;
    if (!ParseHostPort(text, &cli.Prompts.TcpHost, &cli.Prompts.TcpPort)) {
        std::fprintf(stderr, "--tcp: HOST[:PORT]\n");
        return false;
    }
    // Switched only once the target has parsed. It has to happen before SearchAndWait, which
    // branches on this type.
    cli.Session.SetCommType(1);
    return true;
}

QStringList TakeInterfaces(QStringList &args)
{
    QStringList names;
    QString name;
    // Each pass removes one --interface, which ends the loop. Names already listed are skipped,
    // and the order given is kept.
    while (TakeOption(args, QStringLiteral("--interface"), &name))
        for (const QString &n : ParseCardNames(name))
            if (!names.contains(n))
                names << n;
    return names;
}

void UseInterfaces(CliSession &cli, const QStringList &names)
{
    if (!names.isEmpty())
        cli.Core.OwnSender()->SetInterfaces(names);
}

bool NoArgumentsLeft(const QStringList &args, const char *verb)
{
    if (args.isEmpty())
        return true;
    std::fprintf(stderr, "%s: unknown argument %s\n", verb, qPrintable(args.first()));
    return false;
}
