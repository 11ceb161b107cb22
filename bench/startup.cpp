// Start-up benchmark: whole-process time of the window to its first paint and of a command-line
// search that waits for nothing, each beside a minimal Qt program of the same kind built with the
// same Qt, started alternately in the same run. The window programs also report the moment their
// first picture is drawn (NETSET_REPORT_FIRST_PAINT, on the same steady clock), so the time from
// the start to the first shown window is measured apart from what follows it (the database
// check, closing, tearing down). Offscreen; the program folder is a temporary copy of the
// shipped database and label template whose settings send only to loopback.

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
    // From the start to the first picture drawn, for programs that report it.
    std::vector<double> FirstPaintMs = {};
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

// The program's "first-paint-ns N" line, in milliseconds after start, or -1.
double FirstPaint(const QByteArray &err, Clock::time_point start)
{
    const QByteArray key = "first-paint-ns ";
    const qsizetype at = err.indexOf(key);
    if (at < 0)
        return -1;
    qsizetype end = err.indexOf('\n', at);
    if (end < 0)
        end = err.size();
    bool ok = false;
    const qint64 ns = err.mid(at + key.size(), end - at - key.size()).toLongLong(&ok);
    if (!ok)
        return -1;
    const auto painted = Clock::time_point(std::chrono::nanoseconds(ns));
    return std::chrono::duration<double, std::milli>(painted - start).count();
}

double RunOnce(Program &program, const QProcessEnvironment &env, const QString &home,
               double *firstPaintMs = nullptr)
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
    if (firstPaintMs)
        *firstPaintMs = FirstPaint(p.readAllStandardError(), start);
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

QString Ms(double ms)
{
    return ms < 0 ? QStringLiteral("-") : QString::number(ms, 'f', 1);
}

QString Ratio(double a, double b)
{
    return a < 0 || b <= 0 ? QStringLiteral("-") : QString::number(a / b, 'f', 2);
}

void Row(const char *figure, const QString &measured, const QString &goal, const QString &ratio)
{
    std::printf("%-58s %10s %8s %8s\n", figure, qPrintable(measured), qPrintable(goal),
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
    env.insert(QStringLiteral("NETSET_REPORT_FIRST_PAINT"), QStringLiteral("1"));

    const QString bench = QStringLiteral(NETSET_BUILD_DIR "/bench/");
    std::vector<Program> programs = {
        {"minimal QMainWindow, whole process", bench + "startup-minimal-window", {}, {}},
        {"netset --quit-after 0, whole process",
         QStringLiteral(NETSET_BUILD_DIR "/netset"),
         {QStringLiteral("--quit-after"), QStringLiteral("0")},
         {}},
        {"minimal QMainWindow, one Chinese label",
         bench + "startup-minimal-window",
         {QStringLiteral("--chinese-label")},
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
            double firstPaint = -1;
            const double ms = RunOnce(program, env, home.path(), &firstPaint);
            if (ms < 0) {
                ++program.Failures;
                continue;
            }
            program.Ms.push_back(ms);
            if (firstPaint >= 0)
                program.FirstPaintMs.push_back(firstPaint);
        }

    std::printf("startup: %d start(s) of each, alternately; median of whole-process times and "
                "of the times from the start to the first picture drawn\n",
                runs);
    Row("figure", "ms", "goal", "ratio");
    for (const Program &program : programs) {
        Row(program.Label, Ms(Median(program.Ms)), "-",
            program.Failures ? QStringLiteral("%1 failed").arg(program.Failures) : "-");
        if (!program.FirstPaintMs.empty())
            Row("  of which to its first picture drawn", Ms(Median(program.FirstPaintMs)), "-",
                "-");
    }
    const Program &minimal = programs[0], &netset = programs[1], &chinese = programs[2];
    const double whole = Median(netset.Ms) / Median(minimal.Ms);
    const double shown = Median(netset.FirstPaintMs) / Median(minimal.FirstPaintMs);
    Row("netset / minimal QMainWindow, whole process", QString::number(whole, 'f', 2), "<= 2",
        QString::number(whole / 2, 'f', 3));
    Row("netset / minimal QMainWindow, to the first picture", QString::number(shown, 'f', 2),
        "<= 2", QString::number(shown / 2, 'f', 3));
    Row("Chinese label / minimal QMainWindow, whole process",
        Ratio(Median(chinese.Ms), Median(minimal.Ms)), "-", "-");
    Row("Chinese label / minimal QMainWindow, to the first picture",
        Ratio(Median(chinese.FirstPaintMs), Median(minimal.FirstPaintMs)), "-", "-");
    Row("netset / Chinese label, to the first picture",
        Ratio(Median(netset.FirstPaintMs), Median(chinese.FirstPaintMs)), "-", "-");
    Row("netset-cli search --wait 0 / minimal QCoreApplication",
        Ratio(Median(programs[4].Ms), Median(programs[3].Ms)), "-", "-");
    // A window that never said when it painted measured nothing to compare.
    if (netset.FirstPaintMs.size() != netset.Ms.size() ||
        minimal.FirstPaintMs.size() != minimal.Ms.size()) {
        std::fprintf(stderr, "startup: a window did not report its first paint\n");
        return 1;
    }
    return std::any_of(programs.begin(), programs.end(),
                       [](const Program &p) { return p.Failures > 0; })
               ? 1
               : 0;
}
