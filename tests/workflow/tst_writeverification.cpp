// What a device reports after a write, compared with what was written.

#include "workflow/WriteVerification.h"

#include <QTest>

namespace {

// The device's answer that the tests compare with. No two values are alike, so a mix-up of two
// fields shows in the differences.
DeviceRecord Reported()
{
    DeviceRecord r;
    r.DevName = QStringLiteral("DEV0003");
    r.IPAddr = QStringLiteral("10.0.0.50");
    r.SubnetMask = QStringLiteral("255.255.255.0");
    r.Gateway = QStringLiteral("10.0.0.1");
    r.ServerIP = QStringLiteral("10.0.0.2");
    r.Port = 502;
    r.ServerPort = 6000;
    return r;
}

// "caption written>reported" for each difference.
QStringList Texts(const QList<FieldDifference> &differences)
{
    QStringList texts;
    for (const FieldDifference &d : differences)
        texts << QStringLiteral("%1 %2>%3").arg(d.Caption, d.Written, d.Reported);
    return texts;
}

} // namespace

class TestWriteVerification : public QObject
{
    Q_OBJECT

private slots:
    // Each row names a field to alter, the text to put there and the differences expected, written
    // the way Texts() builds them. An empty list means the write counts as taken.
    void differences_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("differences");

        // The baseline: values copied from the report unaltered must give no difference.
        QTest::newRow("all taken") << ""
                                   << "" << QStringList{};
        QTest::newRow("name is not compared") << "name"
                                              << "OTHER" << QStringList{};
        QTest::newRow("address with leading zeros") << "ip"
                                                    << "010.000.0.050" << QStringList{};
        QTest::newRow("ip") << "ip"
                            << "10.0.0.3" << QStringList{"IP 地址 10.0.0.3>10.0.0.50"};
        QTest::newRow("mask") << "mask"
                              << "255.255.0.0" << QStringList{"子网掩码 255.255.0.0>255.255.255.0"};
        QTest::newRow("gateway") << "gateway"
                                 << "10.0.0.254" << QStringList{"默认网关 10.0.0.254>10.0.0.1"};
        QTest::newRow("server ip") << "server"
                                   << "10.0.0.9" << QStringList{"服务器IP 10.0.0.9>10.0.0.2"};
        QTest::newRow("port") << "port"
                              << "503" << QStringList{"设备端口号 503>502"};
        QTest::newRow("server port") << "serverPort"
                                     << "6001" << QStringList{"服务器端口号 6001>6000"};
        // An address that cannot be converted must still count as a difference, not pass as equal.
        QTest::newRow("unconvertible address") << "gateway"
                                               << "" << QStringList{"默认网关 >10.0.0.1"};
        // The test sets server port, port and address in that order, yet expects address, port,
        // server port: the order comes from DifferingFields, not from the changes.
        QTest::newRow("several, in the editor's order")
            << "all"
            << ""
            << QStringList{"IP 地址 10.0.0.3>10.0.0.50", "设备端口号 503>502",
                           "服务器端口号 6001>6000"};
    }
    void differences()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QStringList, differences);
        // Starting from the report keeps the other fields equal, so a difference can only come
        // from the value the row sets.
        ConfigValues written = ConfigValues::FromRecord(Reported());
        if (field == u"name")
            written.DevName = value;
        else if (field == u"ip")
            written.IPAddr = value;
        else if (field == u"mask")
            written.SubnetMask = value;
        else if (field == u"gateway")
            written.Gateway = value;
        else if (field == u"server")
            written.ServerIP = value;
        else if (field == u"port")
            written.Port = value.toInt();
        else if (field == u"serverPort")
            written.ServerPort = value.toInt();
        else if (field == u"all") {
            written.ServerPort = 6001;
            written.Port = 503;
            written.IPAddr = QStringLiteral("10.0.0.3");
        }
        // The written values go first: with the arguments swapped, the port row would read 502>503
        // instead of 503>502.
        QCOMPARE(Texts(DifferingFields(written, Reported())), differences);
    }

    void toolTips()
    {
        // Two fields differ, so the text also shows how entries are joined: one heading, then the
        // differences split by a full-width semicolon.
        ConfigValues written = ConfigValues::FromRecord(Reported());
        written.IPAddr = QStringLiteral("10.0.0.3");
        written.Port = 503;
        QCOMPARE(VerifyFailedToolTip(DifferingFields(written, Reported())),
                 QStringLiteral("验证失败：IP 地址 写入 10.0.0.3，设备报告 10.0.0.50；"
                                "设备端口号 写入 503，设备报告 502"));
        // Only the heading is checked, so the wording after it may change without breaking this
        // test.
        QVERIFY(VerifyNoReportToolTip().startsWith(QStringLiteral("验证失败：")));
    }

    // The values a frame carried are those compared later.
    void valuesOfACommand()
    {
        // All seven values are distinct, down to ports 7 and 8, so FromCommand cannot swap two
        // fields unnoticed.
        ConfigCommandFields f;
        f.Name = QStringLiteral("N");
        f.IP = QStringLiteral("1.2.3.4");
        f.Mask = QStringLiteral("255.0.0.0");
        f.Gateway = QStringLiteral("1.0.0.1");
        f.ServerIP = QStringLiteral("1.0.0.2");
        f.DevicePort = 7;
        f.ServerPort = 8;
        const ConfigValues v = ConfigValues::FromCommand(f);
        QCOMPARE(v, (ConfigValues{"N", "1.2.3.4", "255.0.0.0", "1.0.0.1", "1.0.0.2", 7, 8}));
    }
};

QTEST_GUILESS_MAIN(TestWriteVerification)
#include "tst_writeverification.moc"
