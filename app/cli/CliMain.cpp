#include "cli/CliCommon.h"

#include <QCoreApplication>

#include <cstdio>

namespace {
void Usage()
{
    std::fprintf(stderr, "usage: netset-cli search [--wait MS] [--json] [--tcp HOST[:PORT]]\n");
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        Usage();
        return exitUsage;
    }
    const QString verb = args.takeFirst();
    if (verb == u"search")
        return RunSearch(args);
    Usage();
    return exitUsage;
}
