/*
 * Prints one labelled line each for the program folder, the reason it was chosen and the places
 * that follow from it.
 */
#include "cli/CliPaths.h"

#include "database/untDM.h"
#include "labels/DeviceLabels.h"
#include "workflow/ProgramFolder.h"

#include <cstdio>

int RunPaths(QStringList args)
{
    if (!args.isEmpty()) {
        std::fprintf(stderr, "paths: unknown argument %s\n", qPrintable(args.first()));
        return 64; // usage, as every verb
    }
    const ProgramFolder folder = ProgramFolder::Current();
    const auto line = [](const char *what, const QString &value) {
        std::printf("%-15s %s\n", what, value.toUtf8().constData());
    };
    line("program folder:", folder.Path());
    line("because:", folder.Reason());
    // The name is appended without a separator, so this line needs folder.Path() to end in a
    // slash.
    line("settings:", folder.Path() + QStringLiteral("NetSet.ini"));
    line("database:", ReadDatabaseSettings().Description());
    line("label template:", LabelTemplatePath());
    return 0;
}
