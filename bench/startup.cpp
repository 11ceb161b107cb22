// Start-up benchmark: whole-process time of the window to its first paint and of a command-line
// search that waits for nothing, each beside a minimal Qt program of the same kind built with the
// same Qt, started alternately in the same run. Offscreen; the program folder is a temporary copy
// of the shipped database and label template whose settings send only to loopback.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Program
{
    const char *Label;
    QString Path;
    QStringList Args;
    std::vector<double> Ms;
    int Failures = 0;
};

bool PrepareHome(const QString &home)
{
    QDir dir(home);
    if (!dir.mkpath(QStringLiteral("DATA")) || !dir.mkpath(QStringLiteral("report")) ||
        !dir.mkpath(QStringLiteral("runtime")))
        return false;
    QFile::setPermissions(dir.filePath(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (!QFile::copy(QStringLiteral(NETSET_BUILD_DIR "/DATA/data_NetSet.db"),
                     dir.filePath(QStringLiteral("DATA/data_NetSet.db"))) ||
        !QFile::copy(QStringLiteral(NETSET_BUILD_DIR "/report/print.fr3"),
                     dir.filePath(QStringLiteral("report/print.fr3"))))
        return false;
    // The search goes to a loopback port nobody serves; the listener takes any free port.
    QFile ini(dir.filePath(QStringLiteral("NetSet.ini")));
    if (!ini.open(QIODevice::WriteOnly))
        return false;
    ini.write("[Network]\r\nBroadcastAddress=127.0.0.1\r\nDevicePort=9\r\nListenPort=0\r\n");
    return true;
}

double RunOnce(Program &program, const QProcessEnvironment &env, const QString &home)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(home);
    p.setProgram(program.Path);
    p.setArguments(program.Args);
    p.setStandardOutputFile(QProcess::nullDevice());
    const auto start = Clock::now();
    p.start();
    if (!p.waitForFinished(20000)) {
        p.kill();
        p.waitForFinished(2000);
        return -1;
    }
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "startup: %s exited %d: %s\n", qPrintable(program.Path), p.exitCode(),
                     p.readAllStandardError().constData());
        return -1;
    }
    return ms;
}

double Median(std::vector<double> v)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void Row(const char *figure, const QString &measured, const QString &goal, const QString &ratio)
{
    std::printf("%-52s %10s %8s %8s\n", figure, qPrintable(measured), qPrintable(goal),
                qPrintable(ratio));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription("Start-up benchmark: netset and netset-cli beside minimal Qt "
                                     "programs, each started alternately, offscreen.");
    parser.addHelpOption();
    parser.addOptions({
        {"runs", "Starts of each program; times are the median (20).", "N"},
        {"quick", "Three starts each."},
    });
    parser.process(app);
    const int runs = std::clamp(parser.isSet("runs") ? parser.value("runs").toInt()
                                                     : (parser.isSet("quick") ? 3 : 20),
                                1, 200);
    QTemporaryDir home;
    if (!home.isValid() || !PrepareHome(home.path())) {
        std::fprintf(stderr, "startup: cannot prepare a program folder\n");
        return 1;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("NETSET_HOME"), home.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("runtime")));
    env.insert(QStringLiteral("HOME"), home.path());

    const QString bench = QStringLiteral(NETSET_BUILD_DIR "/bench/");
    std::vector<Program> programs = {
        {"minimal QMainWindow, to its first paint", bench + "startup-minimal-window", {}, {}},
        {"netset, to its first paint",
         QStringLiteral(NETSET_BUILD_DIR "/netset"),
         {QStringLiteral("--quit-after"), QStringLiteral("0")},
         {}},
        {"minimal QCoreApplication", bench + "startup-minimal-core", {}, {}},
        {"netset-cli search --wait 0",
         QStringLiteral(NETSET_BUILD_DIR "/netset-cli"),
         {QStringLiteral("search"), QStringLiteral("--wait"), QStringLiteral("0")},
         {}},
    };
    // One start of each first, so every measured start finds the files in the page cache.
    for (Program &program : programs)
        if (RunOnce(program, env, home.path()) < 0)
            return 1;
    for (int k = 0; k < runs; ++k)
        for (Program &program : programs) {
            const double ms = RunOnce(program, env, home.path());
            if (ms < 0)
                ++program.Failures;
            else
                program.Ms.push_back(ms);
        }

    std::printf("startup: %d start(s) of each, alternately; whole-process time, median\n", runs);
    Row("figure", "ms", "goal", "ratio");
    for (const Program &program : programs)
        Row(program.Label, QString::number(Median(program.Ms), 'f', 1), "-",
            program.Failures ? QStringLiteral("%1 failed").arg(program.Failures) : "-");
    const double window = Median(programs[1].Ms) / Median(programs[0].Ms);
    const double cli = Median(programs[3].Ms) / Median(programs[2].Ms);
    Row("netset / minimal QMainWindow", QString::number(window, 'f', 2), "<= 2",
        QString::number(window / 2, 'f', 3));
    Row("netset-cli search --wait 0 / minimal QCoreApplication", QString::number(cli, 'f', 2), "-",
        "-");
    return std::any_of(programs.begin(), programs.end(),
                       [](const Program &p) { return p.Failures > 0; })
               ? 1
               : 0;
}
