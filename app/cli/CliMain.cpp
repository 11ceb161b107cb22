#include "cli/CliCommon.h"
#include "cli/CliDb.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <cstdio>

namespace {
void Usage()
{
    std::fprintf(
        stderr,
        "usage: netset-cli search [--wait MS] [--json] [--tcp HOST[:PORT]]\n"
        "       netset-cli set --mac MAC [--ip IP] [--mask M] [--gateway G] [--server-ip S]\n"
        "                      [--port N] [--server-port N] [--name NAME] [--tcp HOST[:PORT]]\n"
        "                      [--search-wait MS] [--wait MS]\n"
        "       netset-cli batch [--wait MS] [--tcp HOST[:PORT]] [--json]\n"
        "       netset-cli db init [--host H] [--port P] [--name DB] [--user U]\n");
}
} // namespace

int main(int argc, char **argv)
{
    // Printing lays out fonts, which needs a GUI application, though never a screen.
    const bool prints = argc > 1 && qstrcmp(argv[1], "print") == 0;
    if (prints && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::unique_ptr<QCoreApplication> app(prints ? new QGuiApplication(argc, argv)
                                                 : new QCoreApplication(argc, argv));
    QStringList args = app->arguments().mid(1);
    if (args.isEmpty()) {
        Usage();
        return exitUsage;
    }
    const QString verb = args.takeFirst();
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
    if (verb == u"db") {
        QTextStream out(stdout), err(stderr);
        return RunDbCommand(args, ReadDatabaseSettings(), out, err);
    }
    Usage();
    return exitUsage;
}
