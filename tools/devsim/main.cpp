// netset-devsim: simulated field devices for the demo, the tests and the benchmarks.

#include "NetSafety.h"
#include "SimDevice.h"
#include "SimProbe.h"
#include "Simulator.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

namespace {

// Bounds --count, --expect and the length of a --config list. The usage messages below spell 65536
// out as text, so change them together.
constexpr int kMaxDevices = 65536;
constexpr int kMaxTimeLimitSec = 86400;

// Returns its exit code so that main can write "return Fail(...)". Code 2 marks a request that
// reads correctly but is refused, or a configuration that does not load, while Usage gives 64.
int Fail(const QString &message)
{
    // The temporary byte array lives until the end of this statement, so the pointer from
    // constData() stays valid for the call.
    std::fprintf(stderr, "netset-devsim: %s\n", message.toLocal8Bit().constData());
    return 2;
}

// An option value that does not read: a usage error (EX_USAGE).
int Usage(const QString &message)
{
    std::fprintf(stderr, "netset-devsim: %s; try 'netset-devsim --help'\n",
                 message.toLocal8Bit().constData());
    return 64;
}

// The outputs count only when this returns true, since *port is written even on failure.
bool ParseEndpoint(const QString &text, quint32 *address, quint16 *port)
{
    const qsizetype colon = text.lastIndexOf(u':');
    bool ok = colon > 0;
    if (ok)
        *address = IPv4FromText(text.left(colon), &ok);
    int value = 0;
    if (ok)
        ok = PortTextToInt(text.mid(colon + 1), &value);
    *port = quint16(value);
    return ok;
}

// An absent option succeeds and leaves *out alone, so the caller's initial value is the default.
// Both bounds are inclusive, and *out also stays unchanged on failure.
bool ParseInt(const QCommandLineParser &parser, const QString &name, qint64 low, qint64 high,
              qint64 *out)
{
    if (!parser.isSet(name))
        return true;
    bool ok;
    // toLongLong clears ok for empty text, trailing letters as in "12x", and numbers beyond 64
    // bits.
    const qint64 value = parser.value(name).toLongLong(&ok);
    if (!ok || value < low || value > high)
        return false;
    *out = value;
    return true;
}

} // namespace

// Checks run from general to specific: command line syntax, namespace, listen address, then either
// the probe or the device options. Each failure returns before a socket or device is set up here.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral(NETSET_VERSION));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Simulated netset field devices. Loopback mode (default) uses 127.x unicast only; "
        "--netns-mode, accepted only inside a private network namespace, receives broadcasts.");
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    parser.addOptions({
        {"count", "Generate N devices.", "N"},
        {"config", "Devices described in a JSON file.", "FILE"},
        {"ip-base", "First device address (127.0.1.1; 10.77.64.1 in --netns-mode).", "IP"},
        {"id-base", "First device ID (1001).", "N"},
        {"port", "Port of generated devices, also their TCP port (502).", "N"},
        {"listen",
         "UDP address requests arrive on (127.0.0.1:65534; 0.0.0.0:65534 in --netns-mode); "
         "port 0 picks one, printed as \"listen udp ADDR:PORT\".",
         "ADDR:PORT"},
        {"reply-port", "Port replies go to on the sender's address (65534).", "N"},
        {"reply-delay-us", "Pause between the replies of a burst (0).", "US"},
        {"tcp", "Serve TCP on each device's own address and port."},
        {"netns-mode",
         "Allow broadcast and non-loopback addresses (refused in the machine's own namespace)."},
        {"time-limit", "Exit after SEC seconds (300).", "SEC"},
        {"rcvbuf", "UDP receive buffer in bytes, as small as a device's (system default).",
         "BYTES"},
        {"frame-delay-us",
         "Time each configuration frame takes to process (0); over TCP the device's reply comes "
         "that much later.",
         "US"},
        {"dump-state", "Write the devices' final values as JSON on exit.", "FILE"},
        {"verbose", "Log every frame received and sent on stderr."},
        {"probe-search",
         "Instead of serving: send one SearchRequest to --to and count the replies."},
        {"to", "Probe destination (loopback unicast unless --netns-mode).", "ADDR:PORT"},
        {"wait", "Probe: how long to collect replies (2000).", "MS"},
        {"expect", "Probe: stop once N distinct senders answered.", "N"},
        {"list", "Probe: print one line per reply."},
    });
    // Usage errors exit 64 (EX_USAGE) with a one-line hint, as the other programs do.
    if (!parser.parse(app.arguments())) {
        std::fprintf(stderr, "netset-devsim: %s; try 'netset-devsim --help'\n",
                     parser.errorText().toLocal8Bit().constData());
        return 64;
    }
    // parse() only records these two options, where process() would print and exit by itself. They
    // are tested before the remaining checks, so --help with a stray argument still prints the
    // help and returns 0.
    if (parser.isSet(help)) {
        std::fputs(parser.helpText().toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (parser.isSet(version)) {
        std::printf("netset-devsim (netset) %s\n", NETSET_VERSION);
        return 0;
    }
    // Catches a value given to a plain switch: in "--tcp 5" the 5 is left over as a positional
    // argument and is refused instead of ignored.
    if (!parser.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "netset-devsim: unexpected argument %s; try 'netset-devsim --help'\n",
                     parser.positionalArguments().first().toLocal8Bit().constData());
        return 64;
    }

    // Settled before any address is read, because the default addresses and the loopback rule
    // below depend on it.
    const bool netns = parser.isSet("netns-mode");
    if (netns) {
        QString why;
        if (!NetSafety::InTestNamespace(&why))
            return Fail(
                QStringLiteral("--netns-mode refused: %1; run it inside a namespace made for the "
                               "test (tests/net/netns.sh)")
                    .arg(why));
    }

    quint32 listenAddress = netns ? 0 : 0x7F000001u;
    quint16 listenPort = kDevicePort;
    if (parser.isSet("listen") &&
        !ParseEndpoint(parser.value("listen"), &listenAddress, &listenPort))
        return Usage("--listen takes ADDR:PORT");
    if (!netns && !NetSafety::IsLoopbackUnicast(listenAddress))
        return Fail("--listen must be a 127.x address outside --netns-mode");

    // These values are the defaults that ParseInt leaves in place. They are 64-bit to suit its
    // output parameter and are narrowed once their ranges are checked.
    qint64 replyPort = kDevicePort, delay = 0, timeLimit = 300, rcvbuf = 0, frameDelay = 0;
    if (!ParseInt(parser, "reply-port", 1, 65535, &replyPort))
        return Usage("--reply-port takes 1 to 65535");

    // The probe returns from inside this block, so it needs neither --count nor --config, and the
    // device options below go unchecked. It binds to the --listen address and port.
    if (parser.isSet("probe-search")) {
        ProbeOptions probe;
        probe.NetnsMode = netns;
        probe.BindAddress = listenAddress;
        probe.BindPort = listenPort;
        qint64 wait = 2000, expect = 0;
        if (!parser.isSet("to") || !ParseEndpoint(parser.value("to"), &probe.To, &probe.ToPort))
            return Usage("--probe-search needs --to ADDR:PORT");
        if (!ParseInt(parser, "wait", 1, 600000, &wait) ||
            !ParseInt(parser, "expect", 0, kMaxDevices, &expect))
            return Usage("--wait takes 1 to 600000 ms, --expect 0 to 65536");
        probe.WaitMs = int(wait);
        probe.Expect = int(expect);
        probe.List = parser.isSet("list");
        return RunProbe(probe);
    }

    DeviceDefaults defaults;
    const QString network = netns ? QStringLiteral("10.77.0.1") : QStringLiteral("127.0.0.1");
    defaults.IPBase = netns ? 0x0A4D4001u : 0x7F000101u;
    defaults.Mask = netns ? QStringLiteral("255.255.0.0") : QStringLiteral("255.0.0.0");
    defaults.Gateway = network;
    defaults.ServerIP = network;
    // Starting from the values already in defaults means that writing them back below changes
    // nothing when the options are absent.
    qint64 idBase = defaults.IDBase, port = defaults.Port, count = 0;
    if (parser.isSet("ip-base")) {
        bool ok;
        defaults.IPBase = IPv4FromText(parser.value("ip-base"), &ok);
        if (!ok)
            return Usage("--ip-base takes an IPv4 address");
    }
    // The upper bound is the largest quint32, so the cast below cannot wrap an ID.
    if (!ParseInt(parser, "id-base", 0, 4294967295LL, &idBase) ||
        !ParseInt(parser, "port", 0, 65535, &port))
        return Usage("--id-base takes 0 to 4294967295, --port 0 to 65535");
    defaults.IDBase = quint32(idBase);
    defaults.Port = int(port);
    // The checks stop at the first bad value, and one message covers all four options. Every
    // bound, including 1 << 30, fits an int, which the casts into SimOptions rely on.
    if (!ParseInt(parser, "reply-delay-us", 0, 1000000, &delay) ||
        !ParseInt(parser, "time-limit", 1, kMaxTimeLimitSec, &timeLimit) ||
        !ParseInt(parser, "rcvbuf", 0, 1 << 30, &rcvbuf) ||
        !ParseInt(parser, "frame-delay-us", 0, 1000000, &frameDelay))
        return Usage("--reply-delay-us and --frame-delay-us take 0 to 1000000, --time-limit 1 to "
                     "86400, --rcvbuf 0 to 2^30");

    std::vector<SimDevice> devices;
    // The two are equal when both or neither are given, so this one test refuses both cases.
    if (parser.isSet("config") == parser.isSet("count"))
        return Usage("give exactly one of --count N and --config FILE");
    if (parser.isSet("config")) {
        QString error;
        auto loaded = LoadDevices(parser.value("config"), defaults, &error);
        if (!loaded)
            return Fail(error);
        devices = std::move(*loaded);
    } else {
        // --count is certainly set here, so the initial 0 is always replaced by at least 1.
        if (!ParseInt(parser, "count", 1, kMaxDevices, &count))
            return Usage("--count takes 1 to 65536");
        devices.reserve(size_t(count));
        for (int i = 0; i < count; ++i)
            devices.push_back(GeneratedDevice(i, defaults));
    }
    // Matters for --config only, as --count was already limited when it was read.
    if (devices.size() > size_t(kMaxDevices))
        return Fail("at most 65536 devices");

    SimOptions options;
    options.NetnsMode = netns;
    options.ListenAddress = listenAddress;
    options.ListenPort = listenPort;
    options.ReplyPort = quint16(replyPort);
    options.ReplyDelayUs = int(delay);
    options.FrameDelayUs = int(frameDelay);
    options.Tcp = parser.isSet("tcp");
    options.TimeLimitSec = int(timeLimit);
    options.ReceiveBuffer = int(rcvbuf);
    // value() gives an empty string when the option is absent.
    options.DumpState = parser.value("dump-state");
    options.Verbose = parser.isSet("verbose");
    return RunSimulator(std::move(devices), options);
}
