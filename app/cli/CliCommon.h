#pragma once

#include "database/untDM.h"
#include "workflow/NetsetCore.h"
#include "workflow/Prompts.h"
#include "workflow/UdpTransport.h"

#include <QStringList>

#include <memory>

// Exit codes shared by the verbs.
enum CliExit
{
    exitOk = 0,
    exitFailed = 1,
    exitListenerBusy = 2,
    exitCheckMessage = 3,
    exitConnectFailed = 4,
    exitCommFailed = 5,
    exitNoDevice = 6,
    exitUsage = 64,
};

// Messages go to standard error; the TCP target comes from the command line.
class CliPrompts : public IPrompts
{
public:
    void ShowMessage(const QString &text, const QString &title = QString()) override;
    bool AskTcpTarget(QString *host, int *port) override;
    // 是 only with --force; otherwise the question goes to standard error like a message.
    bool AskYesNo(const QString &text, const QString &title = QString()) override;
    // A plan with conflicts is refused (they go to standard error) unless --force.
    bool ConfirmBatchPlan(const BatchPlan &plan) override;
    bool RefusedPlan = false;

    bool Force = false;
    QString TcpHost;
    int TcpPort = 502;
    QStringList Shown;
};

// One session as the window would run it, with its listener open.
struct CliSession
{
    CliSession();
    ~CliSession();
    // Opens the listener on the configured port; false (message on stderr) when it is taken.
    bool OpenListener();
    // Runs the event loop for ms milliseconds, handing every datagram to the session.
    void Wait(int ms);

    CliPrompts Prompts;
    TransportSettings Transport;
    NetsetCore Core;
    TDM &DM;
    NetsetSession &Session;
};

// Reads a value option "--name VALUE" or "--name=VALUE"; removes it from args.
bool TakeOption(QStringList &args, const QString &name, QString *value);
bool TakeFlag(QStringList &args, const QString &name);
// "--tcp HOST[:PORT]": the session then works over TCP with that target; false (message
// printed) when the value is malformed.
bool TakeTcpOption(QStringList &args, CliSession &cli);
// "--interface NAME" (repeatable): the cards this run searches and configures on, instead of
// Interfaces of NetSet.ini.
QStringList TakeInterfaces(QStringList &args);
// Uses those cards (none: keeps Interfaces of NetSet.ini).
void UseInterfaces(CliSession &cli, const QStringList &names);
// True when every argument was understood; else names the first one.
bool NoArgumentsLeft(const QStringList &args, const char *verb);
// HOST[:PORT], port 502 by default.
bool ParseHostPort(const QString &text, QString *host, int *port);

// The list as text (the five columns) or as JSON (DeviceJson of each row).
QByteArray ListAsText(const DeviceListModel &devices);
QByteArray ListAsJson(const DeviceListModel &devices);

// Applies the settings the window reads at start-up (bind type, enrolment, code page).
void ApplyStartupSettings(CliSession &cli);

// "--name MS": milliseconds, 0 or more; false (message printed) when it is not.
bool TakeWait(QStringList &args, const QString &name, int *ms);
// Sends one search and lets the replies come in; over TCP reports the link's failures as exit
// codes.
int SearchAndWait(CliSession &cli, int waitMs);

// "yyyy-MM-dd [HH:mm[:ss[.zzz]]]" (also with "T").
bool ParseDateTime(const QString &text, QDateTime *out);
// "--from DATETIME" and "--to DATETIME", today by default; false (message printed for verb)
// when a date is malformed.
bool TakeDateRange(QStringList &args, const char *verb, QDateTime *from, QDateTime *to);

int RunSearch(QStringList args);
int RunHistory(QStringList args);
int RunSet(QStringList args);
int RunBatch(QStringList args);
int RunPrint(QStringList args);
int RunRecords(QStringList args);
