/*
 * Starts the window program: answers --help and --version, checks the remaining options, builds
 * the parts the main window works with and runs the event loop. The parts are locals of main,
 * handed to the window by reference or pointer. The window is declared after them and so is
 * destroyed before them. Language and code page are set before any of these parts is made.
 */
#include "QuitAfterFirstPaint.h"
#include "database/QueuedDeviceStore.h"
#include "database/untDM.h"
#include "labels/CupsLabelPrinter.h"
#include "labels/LabelDesigner.h"
#include "labels/LabelReport.h"
#include "link/TcpLink.h"
#include "workflow/AppSettings.h"
#include "workflow/ApplicationIcon.h"
#include "workflow/Translations.h"
#include "workflow/UdpTransport.h"
#include "workflow/Unt_Netset.h"
#include "workflow/WidgetPrompts.h"
#include "workflow/WriterMode.h"
#include "workflow/untPublicFunction.h"

#include <QApplication>
#include <QLabel>

#include <cstdio>
#include <cstring>

namespace {
const char kUsage[] =
    "Usage: netset [OPTION]...\n"
    "The technician's window of netset: finds field devices, sets their network parameters and\n"
    "prints their labels. Settings, database and label template come from the program folder\n"
    "(NETSET_HOME, the executable's folder, or ~/.local/share/netset when installed).\n"
    "\n"
    "      --lang LANG      the window's language: en English, zh Chinese (the default)\n"
    "      --quit-after MS  close the window MS milliseconds after its first paint (for smoke\n"
    "                       tests and the start-up benchmark)\n"
    "      --help           display this help and exit\n"
    "      --version        output version information and exit\n"
    "\n"
    "Qt's own options (-platform NAME, ...) are accepted too. See netset(1).\n";

// Returns the usage exit code, so that main can report and leave in one statement.
int Hint(const char *what, const QString &word)
{
    std::fprintf(stderr, "netset: %s%s; try 'netset --help'\n", what, qPrintable(word));
    return 64;
}
} // namespace

int main(int argc, char **argv)
{
    // Answered before the application starts, so that they need no display.
    for (int i = 1; i < argc; ++i) {
        // Looks at each word without regard to its place, so --help wins even where it stands as
        // the value of another option.
        if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("netset %s\n", NETSET_VERSION);
            return 0;
        }
    }
    QApplication app(argc, argv);
    // Every window and dialog shows it.
    app.setWindowIcon(ApplicationIcon());
    // Qt has taken its own options out by now.
    QStringList args = app.arguments().mid(1);
    // Stays -1 when the option is absent, because 0 is a valid delay.
    int quitAfter = -1;
    while (!args.isEmpty()) {
        const QString arg = args.takeFirst();
        if (arg == u"--quit-after" || arg.startsWith(u"--quit-after=")) {
            // Accepts "--quit-after=500" and "--quit-after 500". If no word follows, value is
            // empty, toInt fails and the hint is printed.
            const QString value = arg.contains(u'=') ? arg.section(u'=', 1)
                                  : args.isEmpty()   ? QString()
                                                     : args.takeFirst();
            bool ok = false;
            quitAfter = value.toInt(&ok);
            if (!ok || quitAfter < 0)
                return Hint("--quit-after takes milliseconds: ", value);
            continue;
        }
        // Read again by Translations::ChooseLanguage.
        if (arg == u"--lang") {
            // Only checks that a value follows and drops it. The language itself is taken from
            // app.arguments(), which this loop leaves whole.
            if (args.isEmpty())
                return Hint("--lang takes a language: ", arg);
            args.removeFirst();
            continue;
        }
        if (arg.startsWith(u"--lang="))
            continue;
        return Hint(arg.startsWith(u'-') ? "unknown option " : "unexpected argument ", arg);
    }

    // A local of main, so what it installs lasts until the event loop has ended.
    Translations translations;
    translations.Install(Translations::ChooseLanguage(app.arguments()));

    AppSettings::Read().ApplyCodePage();

    // The data module comes before the main window, which uses it from its first reply on.
    const DatabaseSettings database = ReadDatabaseSettings();
    TDM dm(database);
    // Enrolment and the print log run on a database thread of their own.
    QueuedDeviceStore store(database);
    CupsLabelPrinter printer;
    // Made without a parent because of a circle: the window needs the report, the report needs the
    // designer, and the designer's parent is the window. SetParentWidget closes it below.
    DialogLabelDesigner designer(nullptr);
    LabelReport report(&printer, &designer);

    WidgetPrompts prompts;
    UdpSender sender(TransportSettings::Read());
    QtTcpClient tcpClient;
    SystemClock clock;
    // sender is passed twice, as the sender of frames and as the source of the network cards.
    Tfrm_NetsetMain window({.Prompts = prompts,
                            .Sender = sender,
                            .TcpClient = tcpClient,
                            .Clock = clock,
                            .DM = &dm,
                            .Report = &report,
                            .Store = &store,
                            .Cards = &sender});
    designer.SetParentWidget(&window);
    // The prompts, too, are made before the window and learn of it only now, so this has to come
    // before the event loop starts.
    prompts.SetWindow(&window);
    prompts.SetStatusPane(window.findChild<QLabel *>(QStringLiteral("RzStatusPane1")));
    window.show();
    // After show(), whose first paint comes from the event loop.
    if (quitAfter >= 0)
        new QuitAfterFirstPaint(&window, quitAfter);
    return app.exec();
}
