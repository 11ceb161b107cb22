/*
 * Tests the conversions between device frames and program values: building the search request and
 * the configuration command, decoding announce, report and reply frames, and the text helpers for
 * addresses, ports, names and states. Expected frames are spelled out as hex, so byte offsets and
 * byte order are fixed by the tests and not taken from the code under test. ReportBytes supplies a
 * filled-in report image that several tests shorten or alter. The device code page is shared by
 * all tests, so those that change it set it back to GBK.
 */
#include "link/DeviceText.h"
#include "link/Unt_NetType.h"

#include <QTest>

namespace {
QByteArray Hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// Fills a full image at fixed offsets and then cuts it to size, so a short report is a true prefix
// of the long one. Each replace swaps in as many bytes as it takes out; a different length would
// shift all later fields.
QByteArray ReportBytes(int size = kReportImageSize)
{
    QByteArray f(kReportImageSize, '\0');
    f[32] = 3;
    f.replace(34, 3, "ABC");
    f.replace(50, 6, Hex("00 1A 2B 3C 4D 5E"));
    // Four addresses of four bytes: IP at 56, mask at 60, gateway at 64, server at 68.
    // decodeReportsInTurn overwrites the last three.
    f.replace(56, 16, Hex("C0A80164 FFFFFF00 C0A80101 C0A8010A"));
    // Ports are two bytes, high byte first: 01F6 is 502 and 1F90 is 8080.
    f.replace(72, 5, Hex("01F6 1F90 FF"));
    f[140] = 7;
    f.replace(141, 4, Hex("FFFFFFFF"));
    f.replace(206, 7, Hex("01020304050607"));
    return f.left(size);
}
} // namespace

class TestFrames : public QObject
{
    Q_OBJECT
private slots:
    void searchRequest()
    {
        // 16 bytes of alternating 55 AA, 16 of FF, then the command byte at offset 32, which makes
        // 33 bytes.
        QCOMPARE(SearchRequest(),
                 Hex("55AA55AA55AA55AA55AA55AA55AA55AA FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF 02"));
    }

    void configCommand()
    {
        ConfigCommandFields f;
        f.Name = "ABC";
        f.NameLen = 3;
        f.Mac = "00-1A-2B-3C-4D-5E";
        f.IP = "192.168.1.100";
        f.Mask = "255.255.255.0";
        f.Gateway = "192.168.1.1";
        f.ServerIP = "192.168.1.10";
        f.DevicePort = 502;
        f.ServerPort = 8080;
        const auto frame = BuildConfigCommand(f);
        QVERIFY(frame);
        // After the 32-byte preamble come command 04, the name length 3 and a name field of 15
        // bytes, here ABC and twelve zeros, then one zero byte, the MAC, the four addresses and
        // the two ports.
        QByteArray expected =
            FramePreamble() + Hex("04 03 414243 000000000000000000000000 00 001A2B3C4D5E C0A80164 "
                                  "FFFFFF00 C0A80101 C0A8010A 01F6 1F90 00");
        // The frame has a fixed size, so what follows the ports is zero up to kConfigCommandSize.
        expected.append(kConfigCommandSize - expected.size(), '\0');
        QCOMPARE(*frame, expected);
    }

    void configCommandRejects_data()
    {
        QTest::addColumn<QString>("ip");
        QTest::addColumn<int>("port");
        QTest::newRow("piece above 255") << "192.168.1.300" << 502;
        QTest::newRow("three pieces") << "192.168.1" << 502;
        QTest::newRow("empty piece") << "192.168..1" << 502;
        QTest::newRow("port 70000") << "192.168.1.1" << 70000;
        QTest::newRow("negative port") << "192.168.1.1" << -1;
    }
    void configCommandRejects()
    {
        QFETCH(QString, ip);
        QFETCH(int, port);
        ConfigCommandFields f;
        // The other addresses are filled with usable values, so a refusal can be put down to the
        // address or the port of the row.
        f.Mac = "00-00-00-00-00-01";
        f.IP = ip;
        f.Mask = f.Gateway = f.ServerIP = "10.0.0.1";
        f.DevicePort = port;
        QVERIFY(!BuildConfigCommand(f));
    }

    // A name longer than its field is cut before a character that would not fit whole, and the
    // stated length never runs past what was written.
    void nameField_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("statedLen");
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<int>("nameLen");
        // An empty name is written as one blank, yet its stated length is 0.
        QTest::newRow("empty") << "" << 0 << Hex("20") << 0;
        QTest::newRow("ABC") << "ABC" << 3 << QByteArray("ABC") << 3;
        QTest::newRow("15 ascii") << "ABCDEFGHIJKLMNO" << 15 << QByteArray("ABCDEFGHIJKLMNO") << 15;
        // The stated length of 17 is lowered to the 15 bytes that were written.
        QTest::newRow("17 ascii") << "ABCDEFGHIJKLMNOPQ" << 17 << QByteArray("ABCDEFGHIJKLMNO")
                                  << 15;
        // 8 Chinese characters are 16 GBK bytes: the eighth does not fit.
        QTest::newRow("gbk split")
            << "一二三四五六七八" << 16 << DeviceText::Encode("一二三四五六七") << 14;
        // 1 + 7 * 2 = 15 bytes fill the field exactly, so nothing is cut.
        QTest::newRow("A + gbk") << "A一二三四五六七" << 15 << DeviceText::Encode("A一二三四五六七")
                                 << 15;
    }
    void nameField()
    {
        QFETCH(QString, name);
        QFETCH(int, statedLen);
        QFETCH(QByteArray, field);
        QFETCH(int, nameLen);
        ConfigCommandFields f;
        f.Name = name;
        f.NameLen = statedLen;
        f.IP = f.Mask = f.Gateway = f.ServerIP = "1.2.3.4";
        const auto frame = BuildConfigCommand(f);
        QVERIFY(frame);
        // The length is at offset 33 and the field at 34 to 48, padded with zeros, which leaves 49
        // as the first byte past it.
        QCOMPARE(int(quint8(frame->at(33))), nameLen);
        field.append(15 - field.size(), '\0');
        QCOMPARE(frame->mid(34, 15), field);
        QCOMPARE(frame->at(49), '\0'); // nothing written past the field
    }

    void ipText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("plain") << "192.168.0.160" << true << Hex("C0A800A0");
        QTest::newRow("zeros") << "0.0.0.0" << true << Hex("00000000");
        // Leading zeros do not mean octal: 010 is ten, 0A.
        QTest::newRow("leading zero") << "010.1.1.1" << true << Hex("0A010101");
        QTest::newRow("300") << "192.168.1.300" << false << Hex("00000000");
        QTest::newRow("missing piece") << "192.168.1" << false << Hex("00000000");
        QTest::newRow("five pieces") << "1.2.3.4.5" << false << Hex("00000000");
        QTest::newRow("empty") << "" << false << Hex("00000000");
        QTest::newRow("sign") << "+1.2.3.4" << false << Hex("00000000");
        QTest::newRow("blank") << "1.2.3. 4" << false << Hex("00000000");
        QTest::newRow("huge") << "1.2.3.99999999999999999999" << false << Hex("00000000");
    }
    void ipText()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(QByteArray, bytes);
        // The nines show that a refused text clears all four bytes and leaves no half-read
        // address; the fifth byte shows that nothing is written beyond them.
        quint8 out[5] = {9, 9, 9, 9, 0xEE};
        QCOMPARE(IPTextToBytes(text, out), ok);
        QCOMPARE(QByteArray(reinterpret_cast<char *>(out), 4), bytes);
        QCOMPARE(out[4], quint8(0xEE));
    }

    void macText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("mixed case") << "00-1a-2B-3c-4D-5e" << Hex("001A2B3C4D5E");
        // Unlike an IP text, a MAC text is not refused as a whole: the bad piece 1G becomes 00 and
        // the others are kept.
        QTest::newRow("bad piece") << "00-1G-2B-3C-4D-5E" << Hex("00002B3C4D5E");
        // The whole text is one piece of value 1A2B, of which the low byte 2B is kept; the missing
        // pieces become 00.
        QTest::newRow("no dash") << "1A2B" << Hex("2B0000000000");
        QTest::newRow("seven pieces") << "1-2-3-4-5-6-7" << Hex("010203040506");
    }
    void macText()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        quint8 out[7] = {};
        out[6] = 0xEE;
        MacTextToBytes(text, out);
        QCOMPARE(QByteArray(reinterpret_cast<char *>(out), 6), bytes);
        QCOMPARE(out[6], quint8(0xEE));
        // The pointer reaches into a temporary QByteArray, which lives until the end of the full
        // expression, so the conversion has to happen inside it.
        QCOMPARE(BytesToMacText(reinterpret_cast<const quint8 *>(Hex("001A2B3C4D5E").constData())),
                 QString("00-1A-2B-3C-4D-5E"));
    }

    void hexText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("value");
        QTest::newRow("1F") << "1F" << qint64(31);
        // Text that is not wholly hex digits gives 0, even for a trailing blank, so 0 can mean a
        // bad text as well as a zero.
        QTest::newRow("1F blank") << "1F " << qint64(0);
        QTest::newRow("empty") << "" << qint64(0);
        QTest::newRow("sign") << "-1" << qint64(0);
        QTest::newRow("lower") << "ff" << qint64(255);
    }
    void hexText()
    {
        QFETCH(QString, text);
        QFETCH(qint64, value);
        QCOMPARE(HexTextToInt(text), value);
    }

    void portText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("port");
        QTest::newRow("8080") << "8080" << true << 8080;
        QTest::newRow("0") << "0" << true << 0;
        QTest::newRow("65535") << "65535" << true << 65535;
        QTest::newRow("65536") << "65536" << false << 0;
        QTest::newRow("abc") << "abc" << false << 0;
        QTest::newRow("blank") << " 80" << false << 0;
        QTest::newRow("negative") << "-1" << false << 0;
    }
    void portText()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(int, port);
        int out = 0;
        QCOMPARE(PortTextToInt(text, &out), ok);
        QCOMPARE(out, port);
    }

    void bytesToText_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        // The length is passed because the constructor would otherwise stop at the first zero
        // byte.
        QTest::newRow("padded") << QByteArray("ABC\0\0\0", 6) << "ABC";
        QTest::newRow("inner blank kept") << QByteArray("  AB C\0\0", 8) << "AB C";
        QTest::newRow("blank only") << QByteArray(" \0\0\0", 4) << "";
        // Padding zeros at the end go and outer blanks are trimmed, but a zero between characters
        // is kept.
        QTest::newRow("inner zero kept")
            << QByteArray("A\0B\0", 4) << QString("A") + QChar(0) + "B";
        QTest::newRow("gbk") << DeviceText::Encode("设备") + QByteArray(11, '\0') << "设备";
    }
    void bytesToText()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(BytesToText(bytes.constData(), int(bytes.size())), text);
    }

    // The code page is a setting; names follow it, ASCII or not.
    void codePages_data()
    {
        QTest::addColumn<QString>("codePage");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("gbk") << "GBK" << QByteArray("\xC9\xE8\xB1\xB8") << "设备";
        QTest::newRow("big5") << "Big5" << QByteArray("\xB3\x5D\xB3\xC6") << "設備";
        QTest::newRow("utf-16le, not ascii-compatible")
            << "UTF-16LE" << QByteArray("A\0B\0", 4) << "AB";
    }
    void codePages()
    {
        QFETCH(QString, codePage);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QVERIFY(DeviceText::SetCodePage(codePage));
        QCOMPARE(DeviceText::Decode(bytes), text);
        QCOMPARE(DeviceText::Encode(text), bytes);
        QVERIFY(DeviceText::SetCodePage("GBK"));
        // A page that is not known is refused and the current one stays in force.
        QVERIFY(!DeviceText::SetCodePage("no-such-code-page"));
        QCOMPARE(DeviceText::CodePage(), QString("GBK"));
    }

    // The setting refuses a page in which ASCII bytes are not ASCII (names, padding, INI).
    void codePageSetting_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("used");
        QTest::newRow("none") << "" << true << "GBK";
        QTest::newRow("big5") << " Big5 " << true << "Big5";
        QTest::newRow("utf-8") << "UTF-8" << true << "UTF-8";
        QTest::newRow("utf-16") << "UTF-16" << false << "GBK";
        // SetCodePage itself takes UTF-16LE, as codePages shows; only the setting is stricter.
        QTest::newRow("utf-16le") << "UTF-16LE" << false << "GBK";
        QTest::newRow("utf-32") << "UTF-32" << false << "GBK";
        QTest::newRow("unknown") << "no-such-page" << false << "GBK";
    }
    void codePageSetting()
    {
        QFETCH(QString, setting);
        QFETCH(bool, accepted);
        QFETCH(QString, used);
        // Starting from Big5 makes the fallback visible: an empty or refused setting must actively
        // switch to GBK, not just leave the page as it was.
        QVERIFY(DeviceText::SetCodePage("Big5"));
        QString message;
        QCOMPARE(DeviceText::ApplyCodePageSetting(setting, &message), accepted);
        QCOMPARE(DeviceText::CodePage(), used);
        QCOMPARE(message.isEmpty(), accepted);
        if (!accepted)
            QVERIFY2(message.contains(setting.trimmed()), qPrintable(message));
        QVERIFY(DeviceText::SetCodePage("GBK"));
    }

    void decodeReport()
    {
        const DeviceRecord r = DecodeReport(ReportBytes(), 0);
        QCOMPARE(r.DevName, QString("ABC"));
        QCOMPARE(r.MacAddr, QString("00-1A-2B-3C-4D-5E"));
        QCOMPARE(r.IPAddr, QString("192.168.1.100"));
        QCOMPARE(r.SubnetMask, QString("255.255.255.0"));
        QCOMPARE(r.Gateway, QString("192.168.1.1"));
        QCOMPARE(r.ServerIP, QString("192.168.1.10"));
        QCOMPARE(r.Port, 502);
        QCOMPARE(r.ServerPort, 8080);
        // The image holds FF here, so the top bit is not passed on: FF without it is 127.
        QCOMPARE(r.Flags, quint8(127));
        QCOMPARE(r.BaudIndex, 7);
        // FFFFFFFF has to stay unsigned; read as a signed number it would be -1.
        QCOMPARE(r.DevID, 4294967295u);
        QCOMPARE(r.SysID, QString("4294967295"));
        QCOMPARE(r.TailBytes, (std::array<quint8, 7>{1, 2, 3, 4, 5, 6, 7}));
        QCOMPARE(r.State, quint8(csPending));
        QVERIFY(!r.Printed);
    }

    // Reports one after another, the addresses of each read as its own whatever came before.
    void decodeReportsInTurn_data()
    {
        QTest::addColumn<QStringList>("fields"); // mask, gateway, server of each report in turn
        QTest::newRow("same addresses")
            << QStringList{"FFFFFF00 C0A80101 C0A8010A", "FFFFFF00 C0A80101 C0A8010A"};
        // One field changes in each of the next three reports and the fifth returns to the first
        // values, so an address text kept over from an earlier report would be caught.
        QTest::newRow("each field changing in turn")
            << QStringList{"FFFFFF00 C0A80101 C0A8010A", "FFFF0000 C0A80101 C0A8010A",
                           "FFFF0000 0A000001 C0A8010A", "FFFF0000 0A000001 00000000",
                           "FFFFFF00 C0A80101 C0A8010A"};
        QTest::newRow("one field's address in another")
            << QStringList{"C0A80101 C0A80101 C0A80101", "C0A80101 FFFFFF00 C0A80101",
                           "00000000 00000000 00000000"};
    }
    void decodeReportsInTurn()
    {
        QFETCH(QStringList, fields);
        // The expected text is formatted here from the raw bytes, independently of the decoder.
        const auto text = [](const QByteArray &b) {
            return QStringLiteral("%1.%2.%3.%4")
                .arg(quint8(b[0]))
                .arg(quint8(b[1]))
                .arg(quint8(b[2]))
                .arg(quint8(b[3]));
        };
        for (const QString &f : fields) {
            QByteArray report = ReportBytes();
            const QByteArray addresses = Hex(f.toLatin1().constData());
            report.replace(60, 12, addresses);
            const DeviceRecord r = DecodeReport(report, 0);
            QCOMPARE(r.SubnetMask, text(addresses.mid(0, 4)));
            QCOMPARE(r.Gateway, text(addresses.mid(4, 4)));
            QCOMPARE(r.ServerIP, text(addresses.mid(8, 4)));
            QCOMPARE(r.IPAddr, QString("192.168.1.100"));
        }
    }

    void decodeShortAndLong()
    {
        // 100 bytes end before the offsets 140, 141 and 206, so those fields read as zero. With
        // DevID 0 the key falls back to the MAC, which lies at 50 and is still complete.
        const DeviceRecord shortOne = DecodeReport(ReportBytes(100), 0);
        QCOMPARE(shortOne.BaudIndex, 0);
        QCOMPARE(shortOne.DevID, 0u);
        QCOMPARE(shortOne.SysID, QString("00-1A-2B-3C-4D-5E"));
        QCOMPARE(shortOne.TailBytes, (std::array<quint8, 7>{}));
        // Bytes past the image are ignored.
        QCOMPARE(DecodeReport(ReportBytes() + QByteArray(5000, '\x7F'), 0),
                 DecodeReport(ReportBytes(), 0));
        QCOMPARE(DecodeReport(QByteArray(), 0).IPAddr, QString("0.0.0.0"));
    }

    void keys_data()
    {
        QTest::addColumn<int>("bindType");
        QTest::addColumn<quint32>("devId");
        QTest::addColumn<QString>("key");
        QTest::newRow("bind 0, id") << 0 << 258u << "258";
        // Id 0 counts as no id, so the MAC is the key although bind type 0 otherwise uses the id.
        QTest::newRow("bind 0, id 0") << 0 << 0u << "00-1A-2B-3C-4D-5E";
        QTest::newRow("bind 0, max id") << 0 << 4294967295u << "4294967295";
        QTest::newRow("bind 1") << 1 << 258u << "00-1A-2B-3C-4D-5E";
        QTest::newRow("bind 7") << 7 << 258u << "00-1A-2B-3C-4D-5E";
    }
    void keys()
    {
        QFETCH(int, bindType);
        QFETCH(quint32, devId);
        QFETCH(QString, key);
        DeviceRecord r;
        r.MacAddr = "00-1A-2B-3C-4D-5E";
        r.DevID = devId;
        QCOMPARE(DeviceKey(r, quint8(bindType)), key);
    }

    void announceAndReportKeysDiffer()
    {
        QByteArray a(kAnnounceImageSize, '\0');
        a[32] = 1;
        // The 16 characters fill offsets 34 to 49 without a closing zero, so the name must end by
        // length and not run on into the MAC at 50.
        a.replace(34, 16, "SIXTEEN-BYTES-NM");
        a.replace(50, 6, Hex("001A2B3C4D5E"));
        const DeviceRecord announced = DecodeAnnounce(a, 0);
        QCOMPARE(announced.DevName, QString("SIXTEEN-BYTES-NM"));
        QCOMPARE(announced.SysID, QString("00-1A-2B-3C-4D-5E"));
        // Both frames carry the same MAC, but the report has an id and so gets another key; the
        // two cannot be matched by SysID.
        QVERIFY(announced.SysID != DecodeReport(ReportBytes(), 0).SysID);
    }

    // Codes are stored and compared as numbers: the first eight keep their codes and texts, the
    // verification states follow them, and only the failed one reads as a failure.
    void stateTexts_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("failure");
        QTest::newRow("pending") << 0 << int(csPending) << "待配置" << false;
        QTest::newRow("configuring") << 1 << int(csConfiguring) << "配置中" << false;
        QTest::newRow("success") << 2 << int(csSuccess) << "成功" << false;
        QTest::newRow("timeout") << 3 << int(csTimeout) << "超时" << false;
        QTest::newRow("failed") << 4 << int(csFailed) << "失败" << true;
        QTest::newRow("unbound") << 5 << int(csUnbound) << "未绑定" << false;
        QTest::newRow("comm failed") << 6 << int(csCommFailed) << "通讯失败" << true;
        QTest::newRow("unchanged") << 7 << int(csUnchanged) << "参数相同,无需配置" << false;
        QTest::newRow("verified") << 8 << int(csVerified) << "已验证" << false;
        QTest::newRow("verify failed") << 9 << int(csVerifyFailed) << "验证失败" << true;
        QTest::newRow("past the last") << 10 << 10 << "" << false;
        QTest::newRow("255") << 255 << 255 << "" << false;
    }
    void stateTexts()
    {
        QFETCH(int, code);
        QFETCH(int, state);
        QFETCH(QString, text);
        QFETCH(bool, failure);
        // The literal code is compared with the enum value, so inserting or reordering states
        // fails here.
        QCOMPARE(state, code);
        QCOMPARE(StateText(code), text);
        QCOMPARE(StateText(code).contains(QStringLiteral("失败")), failure);
    }

    void configReply()
    {
        const ConfigReplyInfo r = DecodeConfigReply(EncodeConfigReply("  12345 ", 1));
        QCOMPARE(r.Key, QString("12345"));
        QCOMPARE(r.Result, quint8(1));
        // 20 bytes end before the command byte at offset 32, so the command reads as 0 although
        // the filler is 05.
        QCOMPARE(FrameCommandOf(QByteArray(20, '\x05')), quint8(0));
    }
};

QTEST_GUILESS_MAIN(TestFrames)
#include "tst_frames.moc"
