// netset-devsim on loopback (no root): what each device answers over UDP and TCP, the
// configuration it takes, its state dump, and the safety interlock.

#include "DevsimProcess.h"
#include "NetSafety.h"
#include "TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTest>

// Lets QList<DeviceRecord> serve as a test data column, as searchReplies_data needs.
Q_DECLARE_METATYPE(DeviceRecord)

namespace {

const QString kFixture = QStringLiteral(NETSET_FIXTURES "/devsim/loopback.json");
// Devices 0, 1, 3, 4 and 6 send one frame each, device 2 sends two and device 5 none: 5 + 2 + 0 =
// 7.
constexpr int kFixtureFrames = 7; // what one search brings from the fixture's devices

QByteArray Hex(const char *hex)
{
    return QByteArray::fromHex(hex);
}

} // namespace

// Tests drive the simulator from outside, as a separate process. init() starts a new one for each
// data row, apart from the standalone tests, so a configuration taken in one row is gone in the
// next. Requests leave through FTool, whose port the simulator is told to answer to; the source
// address of a reply tells which device sent it. Expected values mirror loopback.json, so the
// fixture and the tables here have to change together.
class TestDevsim : public QObject
{
    Q_OBJECT

private:
    // Each run takes addresses of its own, so parallel runs never share a device address.
    quint32 FBase = 0;
    QUdpSocket FTool; // plays the tool: requests go out from it, replies come back to it
    QTemporaryDir FDir;
    std::unique_ptr<DevsimProcess> FSim;

    // Index is the device's position in the fixture, counted from 0. Larger offsets, such as 20 or
    // 40, name free addresses that a configuration can move a device to.
    QHostAddress Device(int index) const { return QHostAddress(FBase + quint32(index)); }
    QString DeviceIp(int index) const { return Device(index).toString(); }

    // Needs a started FSim, whose listening port is known only at run time. A failed comparison
    // marks the test as failed but returns from this helper only, so the caller carries on.
    void SendToSim(const QByteArray &frame)
    {
        QCOMPARE(FTool.writeDatagram(frame, QHostAddress::LocalHost, FSim->ListenPort()),
                 frame.size());
    }

    // Collect listens a little longer after the last expected frame, so comparing the size of the
    // result with kFixtureFrames also catches a device that answers twice.
    QList<Reply> Search(int expected = kFixtureFrames)
    {
        SendToSim(SearchRequest());
        return Collect(FTool, expected);
    }

    QString StatePath() const { return FDir.filePath(QStringLiteral("state.json")); }

    bool StartSim(const QStringList &extra = {})
    {
        // The process object is stored before the start, so its error text can still be read when
        // the start fails.
        FSim = std::make_unique<DevsimProcess>();
        // Listening on port 0 lets the system pick a free port, and the reply port is FTool's own,
        // so FTool must be bound by now. The time limit ends the simulator even if this test dies
        // before stopping it.
        return FSim->Start(QStringList{"--config", kFixture, "--ip-base", DeviceIp(0), "--listen",
                                       "127.0.0.1:0", "--reply-port",
                                       QString::number(FTool.localPort()), "--tcp", "--time-limit",
                                       "60", "--dump-state", StatePath(), "--verbose"} +
                           extra);
    }

    // Values differ from those the fixture's devices start with, and from one another, so a field
    // that is not taken over or lands in the wrong place shows in the comparison.
    static ConfigCommandFields NewParameters(const QString &mac, const QString &ip)
    {
        ConfigCommandFields f;
        f.Name = QStringLiteral("新名称");
        // Counted in encoded bytes, not characters: three Chinese characters of two bytes each in
        // GBK make 6.
        f.NameLen = 6;
        f.IPMode = 1;
        f.Mac = mac;
        f.IP = ip;
        f.Mask = QStringLiteral("255.255.0.0");
        f.Gateway = QStringLiteral("10.0.0.1");
        f.ServerIP = QStringLiteral("10.0.0.2");
        f.DevicePort = 16000;
        f.ServerPort = 9000;
        f.Flags = 0x15;
        f.BaudIndex = 5;
        return f;
    }

private slots:
    void initTestCase()
    {
        const qint64 pid = QCoreApplication::applicationPid();
        FBase =
            (127u << 24) | (quint32(10 + pid % 200) << 16) | (quint32(pid / 200 % 250) << 8) | 1u;
        // Bound once for the whole run and before any simulator starts, because StartSim passes
        // this port on.
        QVERIFY(FTool.bind(QHostAddress::LocalHost, 0));
        QVERIFY(FDir.isValid());
    }

    void init()
    {
        // These tests start a simulator with arguments of their own, or none at all. Entries must
        // match the function names exactly, or a fixture simulator is started for them as well.
        static const QSet<QByteArray> standalone = {"timeLimitEndsIt", "badConfigRefused",
                                                    "interlockRefuses", "loopbackAddressRule"};
        // Late replies to the previous test would otherwise be counted in this one.
        while (FTool.hasPendingDatagrams())
            FTool.receiveDatagram();
        if (!standalone.contains(QTest::currentTestFunction()))
            QVERIFY2(StartSim(), qPrintable(FSim->ErrorText()));
    }

    void cleanup()
    {
        // FSim is null after a standalone test. The log has to be read before the reset below
        // discards the process object.
        if (FSim && QTest::currentTestFailed())
            qWarning().noquote() << "devsim log:\n" << FSim->ErrorText();
        FSim.reset();
    }

    void searchReplies_data()
    {
        QTest::addColumn<int>("device");
        QTest::addColumn<QList<int>>("lengths");
        QTest::addColumn<QList<DeviceRecord>>("records"); // one per frame, as the tool decodes it

        // IPAddr stays empty in these records, since it depends on the PID; searchReplies fills it
        // in for each row.
        DeviceRecord full;
        full.DevName = QStringLiteral("泵站01");
        full.MacAddr = QStringLiteral("00-1A-2B-3C-4D-5E");
        full.SubnetMask = QStringLiteral("255.255.255.0");
        full.Gateway = QStringLiteral("192.168.1.1");
        full.ServerIP = QStringLiteral("192.168.1.10");
        full.Port = 15020;
        full.ServerPort = 8080;
        full.Flags = 127;
        full.BaudIndex = 7;
        // The highest 32-bit value, so a signed or narrower reading of the ID would show. SysID is
        // the same number as decimal text.
        full.DevID = 4294967295u;
        full.TailBytes = {1, 2, 3, 4, 5, 6, 7};
        full.SysID = QStringLiteral("4294967295");
        QTest::newRow("report: GBK name, 7-bit flags, highest ID, tail")
            << 0 << QList<int>{213} << QList<DeviceRecord>{full};

        DeviceRecord announce;
        // The explicit length keeps all four characters; without it the text would end at the
        // zero, after "AB".
        announce.DevName = QString::fromLatin1("AB\0C", 4); // raw bytes, inner zero kept
        announce.MacAddr = announce.SysID = QStringLiteral("00-00-00-00-00-02");
        QTest::newRow("announce: raw name bytes, keyed by MAC")
            << 1 << QList<int>{60} << QList<DeviceRecord>{announce};

        // One device, two keys: the announce carries no ID and is keyed by MAC, while the report
        // is keyed by its ID, 258. That number is 0x0102, so a mixed-up byte order would not go
        // unnoticed.
        DeviceRecord bothAnnounce, bothReport;
        bothAnnounce.DevName = bothReport.DevName = QStringLiteral("BOTH");
        bothAnnounce.MacAddr = bothAnnounce.SysID = bothReport.MacAddr =
            QStringLiteral("02-00-00-00-00-03");
        bothReport.SubnetMask = QStringLiteral("255.0.0.0");
        bothReport.Gateway = bothReport.ServerIP = QStringLiteral("127.0.0.1");
        bothReport.Port = 15022;
        bothReport.ServerPort = 8080;
        bothReport.BaudIndex = 3;
        bothReport.DevID = 258;
        bothReport.SysID = QStringLiteral("258");
        QTest::newRow("both: announce, then report")
            << 2 << QList<int>{60, 213} << QList<DeviceRecord>{bothAnnounce, bothReport};

        // Cut at 100 bytes: baud index and ID lie beyond and read as zero.
        DeviceRecord cut = bothReport;
        cut.DevName = QStringLiteral("SHORT");
        // With the ID cut off, DevID reads 0 and the record falls back to the MAC as its key.
        cut.MacAddr = cut.SysID = QStringLiteral("02-00-00-00-00-05");
        cut.Port = 15024;
        cut.BaudIndex = 0;
        cut.DevID = 0;
        QTest::newRow("short report") << 4 << QList<int>{100} << QList<DeviceRecord>{cut};

        QTest::newRow("none: silent to searches") << 5 << QList<int>{} << QList<DeviceRecord>{};
    }

    void searchReplies()
    {
        QFETCH(int, device);
        QFETCH(QList<int>, lengths);
        QFETCH(QList<DeviceRecord>, records);

        const QList<Reply> replies = Search();
        // The whole fixture answers whichever device the row is about. For the silent device this
        // matters: its empty list proves something only because the other devices were heard in
        // the same search.
        QCOMPARE(replies.size(), kFixtureFrames);
        QList<QByteArray> frames;
        for (const Reply &r : replies)
            if (r.From == Device(device))
                frames.append(r.Data);
        QCOMPARE(frames.size(), lengths.size());
        // Frames are compared in order of arrival, so for device 2 the announce has to come before
        // the report.
        for (int i = 0; i < frames.size(); ++i) {
            QCOMPARE(int(frames[i].size()), lengths[i]);
            DeviceRecord expected = records[i];
            expected.IPAddr = DeviceIp(device);
            const quint8 command = FrameCommandOf(frames[i]);
            QVERIFY(command == cmdDeviceReport || command == cmdDeviceAnnounce);
            // The two frame kinds have different layouts, so the command byte picks the decoder.
            const DeviceRecord got = command == cmdDeviceReport ? DecodeReport(frames[i], 0)
                                                                : DecodeAnnounce(frames[i], 0);
            QCOMPARE(got, expected);
        }
    }

    void burstFollowsDeviceOrder()
    {
        QStringList senders, expected;
        for (const Reply &r : Search())
            senders.append(r.From.toString());
        // Device 2 stands twice for its announce and report, and 5 is left out because it is
        // silent.
        for (int i : {0, 1, 2, 2, 3, 4, 6})
            expected.append(DeviceIp(i));
        QCOMPARE(senders, expected);
    }

    void configOverUdp_data()
    {
        QTest::addColumn<int>("device"); // -1: no device has the MAC
        QTest::addColumn<QString>("mac");
        QTest::addColumn<int>("newIp");     // device address offset; -1: a foreign address
        QTest::addColumn<int>("replyFrom"); // device address offset; -1: no reply
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("result");

        QTest::newRow("applied, success from the old address")
            << 0 << "00-1A-2B-3C-4D-5E" << -1 << 0 << "4294967295" << 0;
        // A 17-character MAC text does not fit the 16-byte key field.
        QTest::newRow("failure result, key is the MAC, cut")
            << 1 << "00-00-00-00-00-02" << 1 << 1 << "00-00-00-00-00-0" << 3;
        // This device has ID 258, yet K2 is expected: the reply key need not be the device's ID.
        QTest::newRow("key set by the device") << 2 << "02-00-00-00-00-03" << 2 << 2 << "K2" << 0;
        // The device moves from offset 6 to offset 40 and the reply already comes from there,
        // unlike in the first row.
        QTest::newRow("answer from the new address")
            << 6 << "02-00-00-00-00-07" << 40 << 40 << "66" << 0;
        QTest::newRow("configReply false: no answer")
            << 5 << "02-00-00-00-00-06" << 5 << -1 << "" << 0;
        QTest::newRow("MAC of no device") << -1 << "02-FF-FF-FF-FF-FF" << 9 << -1 << "" << 0;
    }

    void configOverUdp()
    {
        QFETCH(int, device);
        QFETCH(QString, mac);
        QFETCH(int, newIp);
        QFETCH(int, replyFrom);
        QFETCH(QString, key);
        QFETCH(int, result);

        const QString ip = newIp < 0 ? QStringLiteral("192.168.1.100") : DeviceIp(newIp);
        const auto command = BuildConfigCommand(NewParameters(mac, ip));
        QVERIFY(command);
        SendToSim(*command);
        // Where no reply is due, 400 ms of silence is enough. Otherwise the wait is up to 3 s for
        // the first reply and then 300 ms more, so that a second one would be caught.
        const QList<Reply> replies = Collect(FTool, 1, 300, replyFrom < 0 ? 400 : 3000);
        if (replyFrom < 0) {
            QCOMPARE(replies.size(), 0);
        } else {
            QCOMPARE(replies.size(), 1);
            QCOMPARE(replies[0].From, Device(replyFrom));
            QCOMPARE(FrameCommandOf(replies[0].Data), quint8(cmdConfigReply));
            const ConfigReplyInfo info = DecodeConfigReply(replies[0].Data);
            QCOMPARE(info.Key, key);
            QCOMPARE(int(info.Result), result);
        }
        if (device < 0 || device == 5)
            return; // nothing to see in a search; the dump test checks the silent device

        // A later search shows the new values, from where the device now answers.
        const QHostAddress source =
            Device(newIp >= 0 ? newIp : device); // a foreign one is not usable
        // Still seven frames: a configuration changes what a device says and where it speaks from,
        // not how many frames it sends.
        const QList<Reply> after = Search();
        QCOMPARE(after.size(), kFixtureFrames);
        const Reply *last = nullptr;
        // The MAC identifies the device because the command leaves it unchanged. DecodeAnnounce is
        // used on reports too, for the MAC alone. Device 2 matches twice and the later frame wins,
        // so its full report is checked rather than its announce.
        for (const Reply &r : after)
            if (DecodeAnnounce(r.Data, 1).MacAddr == mac)
                last = &r;
        QVERIFY(last);
        QCOMPARE(last->From, source);
        // An announce has only the name and address to compare. Device 1 ends here, and its new
        // name is expected even though its reply carried result 3: the result code does not mean
        // that the values were refused.
        if (FrameCommandOf(last->Data) == cmdDeviceAnnounce) {
            const DeviceRecord a = DecodeAnnounce(last->Data, 0);
            QCOMPARE(a.DevName, QStringLiteral("新名称"));
            QCOMPARE(a.IPAddr, ip);
            return;
        }
        const DeviceRecord r = DecodeReport(last->Data, 0);
        QCOMPARE(r.DevName, QStringLiteral("新名称"));
        QCOMPARE(r.IPAddr, ip);
        QCOMPARE(r.SubnetMask, QStringLiteral("255.255.0.0"));
        QCOMPARE(r.Gateway, QStringLiteral("10.0.0.1"));
        QCOMPARE(r.ServerIP, QStringLiteral("10.0.0.2"));
        QCOMPARE(r.Port, 16000);
        QCOMPARE(r.ServerPort, 9000);
        QCOMPARE(int(r.Flags), 0x15);
        QCOMPARE(r.BaudIndex, 5);
    }

    void tcpBehaviours_data()
    {
        QTest::addColumn<int>("device");
        QTest::addColumn<int>("firstArrival"); // bytes of the first arrival; 0: nothing comes
        QTest::addColumn<int>("total");
        QTest::addColumn<bool>("closes");

        QTest::newRow("answer") << 0 << 213 << 213 << false;
        QTest::newRow("silent: accepts, never answers") << 1 << 0 << 0 << false;
        QTest::newRow("close: closes on the request") << 2 << 0 << 0 << true;
        // The first segment holds 100 bytes and the second the other 113.
        QTest::newRow("split: two segments, 30 ms apart") << 3 << 100 << 213 << false;
    }

    void tcpBehaviours()
    {
        QFETCH(int, device);
        QFETCH(int, firstArrival);
        QFETCH(int, total);
        QFETCH(bool, closes);

        QTcpSocket tcp;
        // Device k listens on TCP port 15020 + k, so device 3 is reached on 15023.
        tcp.connectToHost(Device(device), quint16(15020 + device));
        QVERIFY2(tcp.waitForConnected(2000), qPrintable(tcp.errorString()));
        tcp.write(SearchRequest());
        QVERIFY(tcp.waitForBytesWritten(1000));

        // Where no data is due this has to return false, either because 500 ms pass or because the
        // device closes the connection.
        const bool arrived = tcp.waitForReadyRead(firstArrival ? 2000 : 500);
        QCOMPARE(arrived, firstArrival > 0);
        // Checked before anything is read, so for the split reply it proves that the first 100
        // bytes came alone.
        QCOMPARE(int(tcp.bytesAvailable()), firstArrival);
        QElapsedTimer gap;
        // The clock starts when the first segment has been noticed, not when it was sent. Part of
        // the 30 ms pause may be over by then, so the check below asks for only 15.
        gap.start();
        QByteArray reply = tcp.readAll();
        while (reply.size() < total && tcp.waitForReadyRead(2000))
            reply += tcp.readAll();
        if (total > firstArrival)
            QVERIFY2(gap.elapsed() >= 15, "the second segment came without the pause");
        QCOMPARE(int(reply.size()), total);
        if (total)
            QCOMPARE(DecodeReport(reply, 0).DevName,
                     device == 0 ? QStringLiteral("泵站01") : "SPLIT");
        // The close may already have been noticed during the waits above, and waiting for a
        // disconnect on an unconnected socket would fail.
        if (closes && tcp.state() != QAbstractSocket::UnconnectedState)
            QVERIFY(tcp.waitForDisconnected(1000));
        QCOMPARE(tcp.state() == QAbstractSocket::UnconnectedState, closes);
    }

    // Two requests on one connection, the reply to the first split: each answer comes whole and
    // only once, and the search after the configuration shows it.
    void tcpConfigThenSearch()
    {
        QTcpSocket tcp;
        tcp.connectToHost(Device(3), 15023);
        QVERIFY(tcp.waitForConnected(2000));
        tcp.write(*BuildConfigCommand(NewParameters("02-00-00-00-00-04", DeviceIp(3))));
        QByteArray reply;
        // TCP may deliver the reply in pieces, so reading goes on until the full size is there;
        // the exact comparison afterwards rejects surplus bytes.
        while (reply.size() < kConfigReplyImageSize && tcp.waitForReadyRead(2000))
            reply += tcp.readAll();
        QCOMPARE(int(reply.size()), kConfigReplyImageSize);
        QCOMPARE(DecodeConfigReply(reply).Key, QStringLiteral("33"));

        tcp.write(SearchRequest());
        reply.clear();
        while (reply.size() < kReportImageSize && tcp.waitForReadyRead(2000))
            reply += tcp.readAll();
        QCOMPARE(int(reply.size()), kReportImageSize);
        QCOMPARE(DecodeReport(reply, 0).DevName, QStringLiteral("新名称"));
        // The new port shows in the report while this connection, opened on 15023, goes on
        // working.
        QCOMPARE(DecodeReport(reply, 0).Port, 16000);
        // A repeated answer to either request would arrive in this pause.
        QVERIFY(!tcp.waitForReadyRead(200));
    }

    void strayFramesIgnored()
    {
        // Far longer than a real frame, but with a valid command byte, so the command alone must
        // not get it accepted.
        QByteArray big(2048, '\x5A');
        big[kCommandOffset] = char(cmdDeviceReport);
        QByteArray unknown = SearchRequest();
        // A well-formed search request except for a command that no device knows.
        unknown[kCommandOffset] = 9;
        for (const QByteArray &junk :
             {QByteArray(), QByteArray(20, '\x02'), unknown, big,
              Hex("55aa55aa55aa55aa55aa55aa55aa55aaffffffffffffffffffffffffffffffff04")})
            SendToSim(junk);
        // An answer to any of the junk would push the count above seven, and a simulator that had
        // stopped on it would bring none.
        QCOMPARE(Search().size(), kFixtureFrames);

        QTcpSocket tcp;
        tcp.connectToHost(Device(0), 15020);
        QVERIFY(tcp.waitForConnected(2000));
        // One write, so junk and request share a segment and the device must find the request.
        tcp.write(unknown + QByteArray(7, '\0') + SearchRequest());
        QByteArray reply;
        while (reply.size() < kReportImageSize && tcp.waitForReadyRead(2000))
            reply += tcp.readAll();
        // Exactly one report: the unknown frame in front brought no answer, and the seven zero
        // bytes did not hide the request behind them.
        QCOMPARE(int(reply.size()), kReportImageSize);
    }

    void stateDumpOnExit()
    {
        // Device 5 answers neither searches nor configurations, so the dump is the one place where
        // its new values can be seen.
        SendToSim(*BuildConfigCommand(NewParameters("02-00-00-00-00-06", DeviceIp(20))));
        Search(); // the simulator reads datagrams in order: the command has been taken
        QCOMPARE(FSim->Stop(), 0);

        QFile file(StatePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonArray devices =
            QJsonDocument::fromJson(file.readAll()).object().value("devices").toArray();
        // Counts devices, silent one included; that a search also brings seven frames is a
        // coincidence.
        QCOMPARE(devices.size(), 7);
        const QJsonObject mute = devices[5].toObject();
        QCOMPARE(mute.value("name").toString(), QStringLiteral("新名称"));
        QCOMPARE(mute.value("ip").toString(), DeviceIp(20));
        QCOMPARE(mute.value("port").toInt(), 16000);
        QCOMPARE(mute.value("ipMode").toInt(), 1);
        QCOMPARE(mute.value("configsApplied").toInt(), 1);
        const QJsonObject first = devices[0].toObject();
        QCOMPARE(first.value("configsApplied").toInt(), 0);
        // Read as a double because 4294967295 does not fit an int, for which toInt would return
        // its default of 0.
        QCOMPARE(first.value("devId").toDouble(), 4294967295.0);
        QCOMPARE(first.value("tailHex").toString(), QStringLiteral("01020304050607"));
    }

    void timeLimitEndsIt()
    {
        DevsimProcess sim;
        QVERIFY(sim.Start({"--count", "2", "--ip-base", DeviceIp(0), "--listen", "127.0.0.1:0",
                           "--time-limit", "1"}));
        // Nothing asks the simulator to stop: its own limit of 1 s has to end it, with exit code
        // 0, well within the 5 s allowed.
        QCOMPARE(sim.WaitForExit(5000), 0);
    }

    void badConfigRefused_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("message");

        QTest::newRow("unknown key") << QByteArray(R"([{"nmae": "x"}])") << "unknown key \"nmae\"";
        QTest::newRow("address piece above 255")
            << QByteArray(R"([{"ip": "127.0.1.300"}])") << "is not an IPv4 address";
        // Nine characters of two bytes each in GBK take 18 bytes; eight would just fit.
        QTest::newRow("name over 16 bytes")
            << QByteArray(R"([{"name": "泵站泵站泵站泵站泵"}])") << "takes more than 16 bytes";
        // This is 2^32, one more than the highest ID, which the fixture's first device uses.
        QTest::newRow("ID beyond 32 bits")
            << QByteArray(R"([{"devId": 4294967296}])") << "\"devId\" must be an integer";
        QTest::newRow("unknown behaviour")
            << QByteArray(R"([{"tcp": "maybe"}])") << "\"tcp\" must be one of";
        QTest::newRow("non-loopback device outside --netns-mode")
            << QByteArray(R"([{"ip": "10.1.2.3"}])") << "is not a loopback address";
        QTest::newRow("no devices") << QByteArray("[]") << "no devices";
    }

    void badConfigRefused()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, message);

        QFile file(FDir.filePath(QStringLiteral("bad.json")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(json);
        // Closing writes the buffered text out, so the simulator finds the complete file.
        file.close();
        DevsimProcess sim;
        QVERIFY(!sim.Start({"--config", file.fileName(), "--ip-base", DeviceIp(0), "--listen",
                            "127.0.0.1:0", "--time-limit", "2"}));
        // Exit code 2 stands for a refusal. A simulator that wrongly accepted the configuration
        // would run into its time limit and end with 0 instead.
        QCOMPARE(sim.Stop(), 2);
        QVERIFY2(sim.ErrorText().contains(message), qPrintable(sim.ErrorText()));
    }

    // Run where nothing can leave (`unshare -n`: a fresh namespace, not listed in /run/netns),
    // so a broken interlock could not reach the shared network even while this test catches it.
    void interlockRefuses_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");

        QTest::newRow("--netns-mode outside a test namespace")
            << QStringList{"--netns-mode", "--count", "1"} << "--netns-mode refused";
        QTest::newRow("probe to the broadcast address")
            << QStringList{"--probe-search", "--to", "255.255.255.255:65534"}
            << "refused"; // in unshare -n: a namespace of its own
        QTest::newRow("probe to the loopback broadcast")
            << QStringList{"--probe-search", "--to", "127.255.255.255:65534"} << "refused";
        // An address reserved for documentation, so it belongs to no real host.
        QTest::newRow("probe to another host")
            << QStringList{"--probe-search", "--to", "192.0.2.1:65534"} << "refused";
        QTest::newRow("listening on every address")
            << QStringList{"--count", "1", "--listen", "0.0.0.0:0"} << "--listen must be a 127.x";
    }

    void interlockRefuses()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);

        QProcess probe;
        // Tries the isolation on a harmless command first. If unshare is absent or not permitted
        // the test is skipped, and the simulator is never run outside a fresh namespace.
        probe.start("unshare", {"-n", "true"});
        if (!probe.waitForFinished(5000) || probe.exitCode() != 0)
            QSKIP("unshare -n is not permitted here (needs root); the interlock is checked only "
                  "where a failure could not reach the network");
        QProcess sim;
        sim.start("unshare", QStringList{"-n", DevsimProcess::Path()} + args +
                                 QStringList{"--time-limit", "2"});
        QVERIFY(sim.waitForFinished(10000));
        // Both checks are needed: the code tells a refusal from a normal end at the time limit,
        // and the message tells which rule refused.
        QCOMPARE(sim.exitCode(), 2);
        const QString err = QString::fromLocal8Bit(sim.readAllStandardError());
        QVERIFY2(err.contains(message), qPrintable(err));
    }

    void loopbackAddressRule_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("loopbackMode");

        QTest::newRow("127.0.0.1") << "127.0.0.1" << true;
        QTest::newRow("127.0.1.255, unicast on lo") << "127.0.1.255" << true;
        QTest::newRow("127.255.255.255, lo broadcast") << "127.255.255.255" << false;
        QTest::newRow("255.255.255.255")
            << "255.255.255.255" << false; // a rule, nothing sent, no namespace needed
        QTest::newRow("0.0.0.0") << "0.0.0.0" << false;
        QTest::newRow("10.77.3.1") << "10.77.3.1" << false;
        // The first address block above 127.x, to pin the upper edge of the range.
        QTest::newRow("128.0.0.1") << "128.0.0.1" << false;
    }

    void loopbackAddressRule()
    {
        QFETCH(QString, address);
        QFETCH(bool, loopbackMode);
        const quint32 a = QHostAddress(address).toIPv4Address();
        // The second argument is false for loopback mode, where the row decides, and true for the
        // mode in which each address listed here is allowed. The rule is only asked for its
        // verdict, so no datagram leaves.
        QCOMPARE(NetSafety::MaySendTo(a, false), loopbackMode);
        QVERIFY(NetSafety::MaySendTo(a, true));
    }
};

QTEST_GUILESS_MAIN(TestDevsim)
#include "tst_devsim.moc"
