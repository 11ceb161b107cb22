/*
 * Entry point of netset-cli: creates the Qt application, takes the first word as the verb and
 * hands the remaining words to that verb's function, whose result becomes the exit status. Version
 * and help requests are answered before any verb runs. The kind of application depends on the
 * verb, so that one word is also read from argv before Qt starts.
 */
#include "cli/CliCommon.h"
#include "cli/CliDb.h"
#include "cli/CliPaths.h"
#include "cli/CliTable.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <cstdio>

namespace {
// Written out with fputs, so a percent sign in it would be plain text. The exit statuses listed
// must agree with CliExit; "db init" has a longer help text of its own in CliDb.cpp.
const char kUsage[] =
    "Usage: netset-cli VERB [OPTION]...\n"
    "Commissions netset field devices without a window, with the settings and database of the\n"
    "program folder.\n"
    "\n"
    "  netset-cli search [--wait MS] [--json | --csv FILE] [--tcp HOST[:PORT]]\n"
    "                    [--interface NAME]...\n"
    "  netset-cli set --mac MAC [--ip IP] [--mask M] [--gateway G] [--server-ip S]\n"
    "                 [--port N] [--server-port N] [--name NAME] [--tcp HOST[:PORT]]\n"
    "                 [--search-wait MS] [--wait MS] [--interface NAME]... [--force]\n"
    "                 [--no-verify]\n"
    "  netset-cli batch [--wait MS] [--tcp HOST[:PORT]] [--tcp-parallel N] [--json]\n"
    "                   [--interface NAME]... [--dry-run] [--force] [--no-verify]\n"
    "  netset-cli print [--reprint] [--wait MS] [--printer NAME | --pdf FILE]\n"
    "                   [--interface NAME]...\n"
    "  netset-cli records [--from DATETIME] [--to DATETIME] [--reprint] [--export FILE] [--json]\n"
    "  netset-cli history [--from DATETIME] [--to DATETIME] [--mac MAC] [--export FILE] [--json]\n"
    "  netset-cli table import FILE [--replace | --merge] [--dry-run]\n"
    "  netset-cli table export FILE\n"
    "  netset-cli table assign --from IP [--step N] [--mask M] [--gateway G] [--server-ip S]\n"
    "                 [--port N] [--server-port N] (--mac-list FILE | --all)\n"
    "  netset-cli db init [--host H] [--port P] [--name DB] [--user U]\n"
    "  netset-cli paths\n"
    "\n"
    "      --interface NAME  search and configure on this network card only (repeatable;\n"
    "                        instead of Interfaces in NetSet.ini)\n"
    "      --no-verify  set, batch: do not search the written devices again to check them\n"
    "      --help     display this help and exit\n"
    "      --version  output version information and exit\n"
    "\n"
    "Exit status: 0 done (set, batch: every written device \"已验证\", or \"成功\" with\n"
    "--no-verify); 1 failed; 2 listener port taken; 3 a check message, an address\n"
    "already taken or a plan with conflicts (--force goes on); 4 connection failed; 5 no reply or "
    "communication failed; 6 no such device; 64 usage error.\n"
    "See netset-cli(1).\n";

// Returns the usage status, so main can report a mistake and leave in one statement.
int Hint(const char *what, const QString &word)
{
    std::fprintf(stderr, "netset-cli: %s%s; try 'netset-cli --help'\n", what, qPrintable(word));
    return exitUsage;
}
} // namespace

int main(int argc, char **argv)
{
    // Printing lays out fonts, which needs a GUI application, though never a screen.
    const bool prints = argc > 1 && qstrcmp(argv[1], "print") == 0;
    // Has to be set before QGuiApplication is constructed, which picks its platform then. A value
    // already in the environment wins.
    if (prints && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Held through the base class, whose virtual destructor destroys either kind properly. It
    // lives until main returns, as the verbs' event loops and timers need it.
    std::unique_ptr<QCoreApplication> app(prints ? new QGuiApplication(argc, argv)
                                                 : new QCoreApplication(argc, argv));
    // The first argument is the program name, which mid(1) drops.
    QStringList args = app->arguments().mid(1);
    if (args.isEmpty())
        return Hint("no verb given", QString());
    // Safe to take only after the empty check above; args now holds just the verb's own words.
    const QString verb = args.takeFirst();
    if (verb == u"--version") {
        std::printf("netset-cli (netset) %s\n", NETSET_VERSION);
        return exitOk;
    }
    // --help anywhere among the words wins over running the verb, so "batch --help" sends nothing.
    // db is left out because it answers --help itself.
    if (verb == u"--help" || (verb != u"db" && args.contains(u"--help"))) {
        std::fputs(kUsage, stdout);
        return exitOk;
    }
    if (verb == u"search")
        return RunSearch(args);
    if (verb == u"set")
        return RunSet(args);
    if (verb == u"batch")
        return RunBatch(args);
    if (verb == u"print")
        return RunPrint(args);
    if (verb == u"records")
        return RunRecords(args);
    if (verb == u"history")
        return RunHistory(args);
    if (verb == u"paths")
        return RunPaths(args);
    if (verb == u"table")
        return RunTable(args);
    if (verb == u"db") {
        // These streams buffer their text and flush it when they are destroyed at the end of this
        // block, after the return value has been computed.
        QTextStream out(stdout), err(stderr);
        return RunDbCommand(args, ReadDatabaseSettings(), out, err);
    }
    // Reached only when no verb matched. A leading dash decides the wording: "--jsn" is called an
    // option, "serch" a verb.
    return Hint(verb.startsWith(u'-') ? "unknown option " : "unknown verb ", verb);
}
