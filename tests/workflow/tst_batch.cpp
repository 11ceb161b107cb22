/*
 * Runs batch configuration through NetsetSession with fakes in place of the prompts, the UDP
 * sender, the TCP client and the device store, so no network or database is touched. A test lists
 * devices, puts rows into the store, starts a run and then reads the row states, the frames the
 * sender kept and the messages shown. Replies are fed in by hand: over UDP through ProcessReply
 * after the run, over TCP as arrivals queued before it. The timeout slot is called directly
 * instead of being waited for. The device index and the plan behind a run are also tested on their
 * own, without a session.
 */
#include "FakeDeviceStore.h"
#include "FakePrompts.h"
#include "FakeSender.h"
#include "FakeTcpClient.h"
#include "SampleDevice.h"
#include "workflow/BatchConfig.h"
#include "workflow/BatchDeviceIndex.h"
#include "workflow/DeviceListModel.h"
#include "workflow/NetsetSession.h"

#include <QSignalSpy>
#include <QSqlField>
#include <QTest>

namespace {

struct Values
{
    // A QVariant and not a bool, so that a test can also put NULL in the column; NULL is treated
    // like false.
    QVariant IsSet = true;
    QString DevID = {};
    QString MacAddr = {};
    QString IPAddr = "10.0.0.1";
    QString SubnetMask = "255.255.255.0";
    QString Gateway = "10.0.0.254";
    QString ServerIP = "10.0.0.100";
    // Held as a variant so that a test can store text that is no number, such as "abc", in the
    // place of the port.
    QVariant Port = 502;
    QVariant ServerPort = 8080;
};

// Builds a row as a query would return it, without a database. Each field takes its type from the
// value given, so the same column can hold a number in one row and text in another.
QSqlRecord Row(const Values &v)
{
    QSqlRecord r;
    auto add = [&r](const char *name, const QVariant &value) {
        QSqlField f(QString::fromLatin1(name), value.metaType());
        f.setValue(value);
        r.append(f);
    };
    // Lower-case names: columns are found without regard to case.
    add("isset", v.IsSet);
    add("DevID", v.DevID);
    add("MACADDR", v.MacAddr);
    add("IPAddr", v.IPAddr);
    add("SubnetMask", v.SubnetMask);
    add("gateway", v.Gateway);
    add("ServerIP", v.ServerIP);
    add("Port", v.Port);
    add("ServerPort", v.ServerPort);
    return r;
}

// Devices differ just in ID, MAC and IP. The shared name "NAME" and flags 0x25 are found again in
// the frame tests, which check that values absent from the table are carried over from the device.
DeviceRecord Device(quint32 id, const QString &mac, const QString &ip = "10.0.0.1")
{
    return SampleDevice({.DevID = id,
                         .DevName = "NAME",
                         .MacAddr = mac,
                         .IPAddr = ip,
                         .Gateway = "10.0.0.254",
                         .ServerIP = "10.0.0.100",
                         .Flags = 0x25});
}

// The session is built from the three fakes, and members are initialised in the order they are
// declared, so the fakes have to stand above it.
struct Fixture
{
    FakePrompts prompts;
    FakeSender sender;
    FakeTcpClient tcp;
    NetsetSession session{prompts, sender, tcp};
    FakeDeviceStore store;
    // An alias, not a copy: rows appended or replaced here are what the next run reads from the
    // store.
    QList<QSqlRecord> &rows = store.Rows;
    bool &openOk = store.OpenOk;

    Fixture()
    {
        session.SetSetOption(1);
        session.SetStore(&store);
    }
    // The list key is worked out with the bind type in force at this moment, so a test that
    // changes the bind type must do so before it lists devices. Listing a second device with the
    // same key would update the first row instead of adding one.
    void List(const DeviceRecord &d)
    {
        DeviceRecord r = d;
        r.SysID = DeviceKey(r, session.BindType());
        session.Devices().UpsertDevice(r);
    }
    // Takes the position in the list, counted from 0, not the device ID: device 1 listed first is
    // row 0.
    QString State(int row) { return StateText(session.Devices().Row(row).Record.State); }
    // Two listed devices over TCP, their rows in the order 2, 1.
    void TwoDevicesOverTcp()
    {
        session.SetCommType(1);
        List(Device(1, "00-00-00-00-00-01", "10.0.0.1"));
        List(Device(2, "00-00-00-00-00-02", "10.0.0.2"));
        // The table order is the reverse of the list order, so a test can tell which of the two a
        // run follows. The new addresses .72 and .71 also differ from the current .2 and .1, which
        // shows which address is connected to.
        rows << Row({.DevID = "2", .IPAddr = "10.0.0.72"})
             << Row({.DevID = "1", .IPAddr = "10.0.0.71"});
    }
};

} // namespace

// Each slot builds its own objects, and Qt Test calls a slot once per data row, so no state passes
// from one case to the next.
class TestBatch : public QObject
{
    Q_OBJECT
private slots:
    // Which listed device a row is bound to, by the key rules.
    void binding_data()
    {
        QTest::addColumn<int>("bindType");
        QTest::addColumn<QString>("rowId");
        QTest::addColumn<QString>("rowMac");
        QTest::addColumn<quint32>("deviceId");
        QTest::addColumn<bool>("bound");
        const QString mac = "00-1A-2B-3C-4D-5E";
        QTest::newRow("id") << 0 << "12345"
                            << "" << 12345u << true;
        // IDs are compared as text: "012345" is not "12345", although both are the same number.
        // The row carries the device's MAC too, which shows that a filled ID does not fall back to
        // the MAC.
        QTest::newRow("id with leading zero") << 0 << "012345" << mac << 12345u << false;
        QTest::newRow("id with blank") << 0 << " 12345" << mac << 12345u << false;
        QTest::newRow("empty id binds by mac") << 0 << "" << mac << 0u << true;
        QTest::newRow("id 0 binds by mac") << 0 << "0" << mac << 0u << true;
        // The device has an ID, so its key is "77", while the row without an ID looks for the MAC.
        // The two keys differ even though the MACs are equal.
        QTest::newRow("device with id, row by mac") << 0 << "" << mac << 77u << false;
        // With bind type 1 the ID in the row plays no part, so 999 against 12345 does no harm.
        QTest::newRow("mac binding") << 1 << "999" << mac << 12345u << true;
        QTest::newRow("mac binding, lower case") << 1 << "" << mac.toLower() << 12345u << false;
    }
    void binding()
    {
        QFETCH(int, bindType);
        QFETCH(QString, rowId);
        QFETCH(QString, rowMac);
        QFETCH(quint32, deviceId);
        QFETCH(bool, bound);
        Fixture f;
        f.session.SetBindType(quint8(bindType));
        f.List(Device(deviceId, "00-1A-2B-3C-4D-5E"));
        // The address must differ from the device's 10.0.0.1. With equal values a bound row would
        // be skipped as unchanged, and no frame would go out in either case.
        f.rows << Row({.DevID = rowId, .MacAddr = rowMac, .IPAddr = "10.0.0.9"});
        // The fixture's SetSetOption(1) makes this call write the table's rows, so binding is
        // tested here by way of ConfigureClicked and not by calling ConfigureBatch.
        f.session.ConfigureClicked(-1, {});
        QCOMPARE(f.sender.Sent.size(), bound ? 1 : 0);
        QCOMPARE(f.State(0), bound ? QString("配置中") : QString("待配置"));
    }

    // Each of the six values alone makes a row differ from its device.
    void unchangedAndChangedRows_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QByteArray>("bytes");
        // Numbers go into the frame high byte first: 9000 is 0x2328, so byte 74 is 23 and byte 75
        // is 28. The four addresses take four bytes each from 56 to 71, and the two ports two
        // bytes each from 72 to 75.
        QTest::newRow("ServerPort")
            << "ServerPort" << QVariant(9000) << 74 << QByteArray::fromHex("2328");
        QTest::newRow("Port") << "Port" << QVariant(503) << 72 << QByteArray::fromHex("01F7");
        QTest::newRow("IPAddr") << "IPAddr" << QVariant("10.0.0.9") << 56
                                << QByteArray::fromHex("0A000009");
        QTest::newRow("SubnetMask")
            << "SubnetMask" << QVariant("255.255.0.0") << 60 << QByteArray::fromHex("FFFF0000");
        QTest::newRow("Gateway") << "Gateway" << QVariant("10.0.0.253") << 64
                                 << QByteArray::fromHex("0A0000FD");
        QTest::newRow("ServerIP") << "ServerIP" << QVariant("10.0.0.101") << 68
                                  << QByteArray::fromHex("0A000065");
    }
    void unchangedAndChangedRows()
    {
        QFETCH(QString, column);
        QFETCH(QVariant, value);
        QFETCH(int, offset);
        QFETCH(QByteArray, bytes);
        Fixture f;
        f.List(Device(1, "00-00-00-00-00-01"));
        f.List(Device(2, "00-00-00-00-00-02"));
        QSqlRecord changed = Row({.DevID = "2"});
        // QSqlRecord finds the column without regard to case, so "Gateway" reaches the field named
        // "gateway". A name that is not found would be ignored, and the row would stay unchanged.
        changed.setValue(column, value);
        f.rows << Row({.DevID = "1"}) << changed;
        QVERIFY(f.session.ConfigureBatch());
        // Device 1 has the same values as its row, so it gets its final state without a frame; the
        // single frame below belongs to device 2.
        QCOMPARE(f.State(0), QString("参数相同,无需配置"));
        QCOMPARE(f.State(1), QString("配置中"));
        QCOMPARE(f.sender.Sent.size(), 1);
        const QByteArray frame = f.sender.Sent.first();
        QCOMPARE(frame.size(), kConfigCommandSize);
        QCOMPARE(frame.mid(offset, bytes.size()), bytes);
        // The table has no column for the name. It comes from the device and is written as a
        // length byte, 4, followed by the characters.
        QCOMPARE(frame.mid(33, 5), QByteArray("\x04NAME", 5));
        // The MAC goes out as six raw bytes and tells which device the frame is meant for.
        QCOMPARE(frame.mid(50, 6), QByteArray::fromHex("000000000002"));
        QCOMPARE(quint8(frame.at(76)), quint8(0x25));
        QCOMPARE(quint8(frame.at(140)), quint8(3));
        QVERIFY(f.session.CheckTimeOut().isActive());
        QCOMPARE(f.session.CheckTimeOut().interval(), 5000);
        QVERIFY(f.session.CheckTimeOut().isSingleShot());
        // Calling the slot directly saves the five seconds. It turns waiting rows into timeouts
        // and must leave the row that was skipped as unchanged alone.
        f.session.tmrCheckTimeOutTimer();
        QCOMPARE(f.State(1), QString("超时"));
        QCOMPARE(f.State(0), QString("参数相同,无需配置"));
    }

    // Each device's frame leaves by the card it was heard on; one of unknown card on every card.
    void framesGoByTheDevicesCard()
    {
        Fixture f;
        DeviceRecord a = Device(1, "00-00-00-00-00-01", "10.0.0.1");
        a.Interface = "eth1";
        DeviceRecord b = Device(2, "00-00-00-00-00-02", "192.168.1.2");
        b.Interface = "eth0";
        f.List(a);
        f.List(b);
        f.List(Device(3, "00-00-00-00-00-03", "10.0.0.3")); // added over TCP: card unknown
        f.rows << Row({.DevID = "2", .IPAddr = "10.0.0.72"})
               << Row({.DevID = "3", .IPAddr = "10.0.0.73"})
               << Row({.DevID = "1", .IPAddr = "10.0.0.71"});
        f.session.ConfigureBatch();
        // The cards follow the table order 2, 3, 1 and not the list order; the empty entry is
        // device 3. The inner parentheses keep the commas in the braces from splitting the macro's
        // arguments.
        QCOMPARE(f.sender.Cards, (QStringList{"eth0", "", "eth1"}));
        QCOMPARE(f.sender.Sent.size(), 3);
        QCOMPARE(f.sender.Sent.at(0).mid(50, 6), QByteArray::fromHex("000000000002"));
    }

    void rowsInTableOrderAndDisabledSkipped()
    {
        Fixture f;
        f.List(Device(1, "00-00-00-00-00-01"));
        // All four rows name one device. The rows with false and with NULL are skipped, while the
        // last is still sent although the first has already put the device into the waiting state:
        // just success takes a device out.
        f.rows << Row({.DevID = "1", .IPAddr = "10.0.0.20"})
               << Row({.IsSet = false, .DevID = "1", .IPAddr = "10.0.0.30"})
               << Row({.IsSet = QVariant(), .DevID = "1", .IPAddr = "10.0.0.31"})
               << Row({.DevID = "1", .IPAddr = "10.0.0.40"});
        f.session.ConfigureBatch();
        QCOMPARE(f.sender.Sent.size(), 2);
        QCOMPARE(f.sender.Sent.last().mid(56, 4), QByteArray::fromHex("0A000028"));
    }

    // A device listed twice under one key: the lower row first; once it succeeded, the upper one.
    void duplicateDevicesAndSuccessSkipped()
    {
        Fixture f;
        f.List(Device(1, "00-00-00-00-00-01", "10.0.0.1"));
        f.session.Devices().SortByColumn(0); // keeps a second row of the same key possible below
        DeviceRecord twin = Device(1, "00-00-00-00-00-01", "10.0.0.2");
        // A different list key makes this a second list row. The batch works out its key from the
        // ID again and gets "1" for both. List() would overwrite this key and so replace the first
        // device.
        twin.SysID = "other";
        f.session.Devices().UpsertDevice(twin);
        f.rows << Row({.DevID = "1", .IPAddr = "10.0.0.50"});
        f.session.ConfigureBatch();
        QCOMPARE(f.State(1), QString("配置中"));
        QCOMPARE(f.State(0), QString("待配置"));
        // The reply comes from the twin's current address, so it is row 1 that succeeds and row 0
        // that is left for the second run.
        f.session.ProcessReply(EncodeConfigReply("1", 0), "10.0.0.2");
        QCOMPARE(f.State(1), QString("成功"));
        f.session.ConfigureBatch();
        QCOMPARE(f.State(0), QString("配置中"));
        QCOMPARE(f.sender.Sent.size(), 2);
    }

    // A bad row fails its own device only; the rows after it are still written.
    void badRowDoesNotStopTheRun()
    {
        Fixture f;
        f.List(Device(1, "00-00-00-00-00-01"));
        f.List(Device(2, "00-00-00-00-00-02"));
        f.List(Device(3, "00-00-00-00-00-03"));
        // The good row stands first and the two bad ones after it, each bad in another way: an
        // empty gateway and a port that is no number.
        f.rows << Row({.DevID = "3", .IPAddr = "10.0.0.33"}) << Row({.DevID = "2", .Gateway = ""})
               << Row({.DevID = "1", .Port = "abc"});
        // The wait for the broadcast replies starts with the run, not when the box is closed.
        bool waitingWhileShown = false;
        f.prompts.OnMessage = [&] { waitingWhileShown = f.session.CheckTimeOut().isActive(); };
        // The bad rows are gathered into one message for the whole run, one line per row in table
        // order, each starting with the device's ID.
        f.session.ConfigureBatch();
        QVERIFY(waitingWhileShown);
        QCOMPARE(f.State(2), QString("配置中"));
        QCOMPARE(f.State(1), QString("失败"));
        QCOMPARE(f.State(0), QString("失败"));
        QCOMPARE(f.sender.Sent.size(), 1);
        // Each bad row says which of its values failed.
        QCOMPARE(f.prompts.Messages,
                 QStringList{"数据格式错误,请检查\n2：默认网关 \"\"\n1：设备端口号 \"abc\""});
        QVERIFY(!f.session.ConfigureBusy());
    }

    void missingColumnOrTableStopsCleanly()
    {
        Fixture f;
        f.List(Device(1, "00-00-00-00-00-01"));
        QSqlRecord broken = Row({.DevID = "1", .IPAddr = "10.0.0.9"});
        // A missing column, unlike a bad value, refuses the whole run: no frame is sent and the
        // message names the column.
        broken.remove(broken.indexOf("ServerIP"));
        f.rows << broken;
        QSignalSpy busy(&f.session, &NetsetSession::ConfigureBusyChanged);
        QVERIFY(!f.session.ConfigureBatch());
        QCOMPARE(f.prompts.Messages, QStringList{"批量数据表缺少字段 \"ServerIP\""});
        QVERIFY(f.sender.Sent.isEmpty());
        f.openOk = false;
        // The fake keeps adding to its list, so it is emptied to show that a table that fails to
        // open brings no further message from the session.
        f.prompts.Messages.clear();
        QVERIFY(!f.session.ConfigureBatch());
        QVERIFY(f.prompts.Messages.isEmpty());
        // Two runs with two changes each, busy on and busy off. A failed run must also end its
        // busy state, or the count would be lower.
        QCOMPARE(busy.count(), 4);
        QVERIFY(!f.session.ConfigureBusy());
    }

    // The run's index finds the row the last-to-first walk over the list finds: the last row with
    // the key that has not succeeded, with states read at each find and rows listed later taken in.
    void indexFindsTheRowTheWalkFinds_data()
    {
        QTest::addColumn<int>("bindType");
        QTest::newRow("by ID") << 0;
        QTest::newRow("by MAC") << 1;
    }
    void indexFindsTheRowTheWalkFinds()
    {
        QFETCH(int, bindType);
        DeviceListModel devices;
        // Listed by MAC, so that one ID can be on several rows; ID 0 is bound by its MAC.
        auto list = [&devices](int i) {
            // IDs repeat every four devices while MACs stay distinct: ID 1 is on rows 1, 5 and 9.
            // Rows 0, 4 and 8 have ID 0 and are found by their MAC under either bind type.
            DeviceRecord d =
                Device(quint32(i % 4), QString("00-00-00-00-00-%1").arg(i, 2, 10, QChar('0')));
            d.SysID = d.MacAddr;
            devices.UpsertDevice(d);
        };
        for (int i = 0; i < 12; ++i)
            list(i);
        // The plain search that serves as the yardstick: from the last row up, the first one that
        // has the key and has not succeeded, or -1.
        auto walk = [&](const QString &key) {
            for (int i = devices.Count() - 1; i >= 0; --i) {
                const DeviceRecord &d = devices.Row(i).Record;
                if (d.State != csSuccess && DeviceKey(d, quint8(bindType)) == key)
                    return i;
            }
            return -1;
        };
        // Covers keys held by several rows, an ID no device has, MACs of devices with and without
        // an ID, and the empty key. The MAC ending in 05 belongs to a device with ID 1, so it is
        // found just when binding by MAC.
        const QStringList keys = {"1",
                                  "2",
                                  "3",
                                  "9",
                                  "00-00-00-00-00-00",
                                  "00-00-00-00-00-04",
                                  "00-00-00-00-00-05",
                                  "00-00-00-00-00-11",
                                  ""};
        // Built once, before states change and before more rows are listed. Building it anew for
        // each comparison would hide an index that had gone stale.
        BatchDeviceIndex index(devices, quint8(bindType));
        auto compare = [&](const char *when) {
            for (const QString &key : keys)
                QVERIFY2(index.Find(key) == walk(key),
                         qPrintable(QString("%1, key %2: %3 against %4")
                                        .arg(when, key)
                                        .arg(index.Find(key))
                                        .arg(walk(key))));
        };
        devices.SetRowState(3, csSuccess);
        devices.SetRowState(7, csSuccess);
        compare("as listed");
        // With rows 3 and 7 done before, all rows of ID 3 have now succeeded, so by ID the key "3"
        // goes from row 11 to -1. Row 9 being done moves key "1" back to row 5.
        devices.SetRowState(11, csSuccess);
        devices.SetRowState(9, csSuccess);
        devices.SetRowState(4, csSuccess);
        compare("states changed");
        list(13);
        list(14);
        list(12);
        compare("rows listed later");
        // The three late devices land on rows 12, 13 and 14. Device 14 has ID 14 % 4 = 2 and sits
        // on row 13, which is now the last with that ID. When binding by MAC, "2" is the key of no
        // device.
        QCOMPARE(index.Find("2"), bindType == 0 ? 13 : -1);
    }

    // The columns' places are kept from row to row only while the rows have the same columns.
    void eachRowReadByItsOwnColumns()
    {
        DeviceListModel devices;
        for (DeviceRecord d : {Device(1, "00-00-00-00-00-01"), Device(2, "00-00-00-00-00-02")}) {
            d.SysID = DeviceKey(d, 0);
            devices.UpsertDevice(d);
        }
        const QSqlRecord first = Row({.DevID = "1", .IPAddr = "10.0.0.11"});
        // The same columns in the opposite order.
        const QSqlRecord second = Row({.DevID = "2", .IPAddr = "10.0.0.12", .Port = 600});
        QSqlRecord reversed;
        for (int i = second.count() - 1; i >= 0; --i)
            reversed.append(second.field(i));
        // One more column in front.
        QSqlRecord shifted = Row({.DevID = "1", .IPAddr = "10.0.0.21"});
        QSqlField id("ID", QMetaType::fromType<int>());
        id.setValue(7);
        // The extra column moves the others one place to the right. Places remembered from an
        // earlier row would read each value from its neighbour.
        shifted.insert(0, id);
        QSqlRecord broken = first;
        broken.remove(broken.indexOf("Gateway"));

        // The three rows hold the same kind of data in three layouts, so one plan has to find the
        // columns anew twice.
        const BatchPlan plan = PlanBatch(devices, 0, {first, reversed, shifted});
        QVERIFY(plan.Error.isEmpty());
        QCOMPARE(plan.Items.size(), 3);
        QCOMPARE(plan.Items[0].Values.IPAddr, QString("10.0.0.11"));
        QCOMPARE(plan.Items[1].Row, 1);
        QCOMPARE(plan.Items[1].Values.IPAddr, QString("10.0.0.12"));
        // The row held the number 600; the plan keeps values as text, whatever type the column
        // had.
        QCOMPARE(plan.Items[1].Values.Port, QString("600"));
        QCOMPARE(plan.Items[1].Values.Gateway, QString("10.0.0.254"));
        QCOMPARE(plan.Items[2].Values.IPAddr, QString("10.0.0.21"));
        QCOMPARE(plan.Items[2].Values.Port, QString("502"));
        // One good row before the broken one does not help: the missing column is reported for the
        // plan as a whole, even when it first shows in a later row.
        QCOMPARE(PlanBatch(devices, 0, {first, broken}).Error,
                 QString("批量数据表缺少字段 \"Gateway\""));
    }

    // The preview's plan is what the run then sends, frame for frame; 取消 sends nothing.
    void previewIsTheRun_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("确定") << true;
        QTest::newRow("取消") << false;
    }
    void previewIsTheRun()
    {
        QFETCH(bool, confirm);
        Fixture f;
        f.prompts.PlanOk = confirm;
        f.List(Device(1, "00-00-00-00-00-01"));
        f.List(Device(2, "00-00-00-00-00-02", "10.0.0.2"));
        f.List(Device(3, "00-00-00-00-00-03", "10.0.0.3"));
        f.List(Device(4, "00-00-00-00-00-04", "10.0.0.4"));
        // Row 3 is the device with ID 4, so the table row for ID 4 is planned as already done.
        f.session.Devices().SetRowState(3, csSuccess);
        // Six rows, one for each outcome and a second one to send: 2 is sent, 1 is unchanged, 3 is
        // disabled, 9 is not listed, 4 is already done, and 3 comes again enabled with new values.
        f.rows << Row({.DevID = "2", .IPAddr = "10.0.0.12"}) << Row({.DevID = "1"})
               << Row({.IsSet = false, .DevID = "3", .IPAddr = "10.0.0.13"})
               << Row({.DevID = "9", .IPAddr = "10.0.0.19"})
               << Row({.DevID = "4", .IPAddr = "10.0.0.14"})
               << Row({.DevID = "3", .IPAddr = "10.0.0.23", .ServerPort = 9000});
        f.session.ConfigureBatch();
        QCOMPARE(f.prompts.Plans.size(), 1);
        const BatchPlan &plan = f.prompts.Plans.first();
        QList<BatchSkip> skips;
        QList<QByteArray> frames;
        for (const BatchPlanItem &item : plan.Items) {
            skips << item.Skip;
            if (item.Skip == BatchSkip::None)
                frames << item.Frame;
        }
        QCOMPARE(skips,
                 (QList<BatchSkip>{BatchSkip::None, BatchSkip::Unchanged, BatchSkip::Disabled,
                                   BatchSkip::NoDevice, BatchSkip::AlreadyDone, BatchSkip::None}));
        QCOMPARE(plan.Items.first().Device.IPAddr, QString("10.0.0.2"));  // old
        QCOMPARE(plan.Items.first().Values.IPAddr, QString("10.0.0.12")); // new
        QVERIFY(plan.Conflicts.isEmpty());
        // Compares content and order, so the run must send exactly the frames the preview was
        // given. After a refusal the list must be empty.
        QCOMPARE(f.sender.Sent, confirm ? frames : QList<QByteArray>());
        QCOMPARE(f.State(1), QString(confirm ? "配置中" : "待配置"));
        // History is written for frames that went out, so a refused plan leaves no entries.
        QCOMPARE(f.store.History.size(), confirm ? 2 : 0);
        QVERIFY(!f.session.ConfigureBusy());
        // Without the preview the same run goes out at once.
        f.session.SetBatchPreview(false);
        // Emptied so that just the second run is counted. Both devices are sent again even after a
        // confirmed first run, because waiting for a reply does not count as done.
        f.sender.Sent.clear();
        f.session.ConfigureBatch();
        QCOMPARE(f.prompts.Plans.size(), 1);
        QCOMPARE(f.sender.Sent.size(), 2);
    }

    void planConflicts_data()
    {
        QTest::addColumn<QStringList>("ips"); // new IPs of devices 1 and 2
        QTest::addColumn<QStringList>("conflicts");
        QTest::newRow("none") << QStringList{"10.0.0.11", "10.0.0.12"} << QStringList();
        QTest::newRow("two rows, one address")
            << QStringList{"10.0.0.11", "10.0.0.11"}
            << QStringList{"NAME 与 NAME 将被设置为同一 IP 地址 10.0.0.11"};
        QTest::newRow("a listed device outside the plan")
            << QStringList{"10.0.0.3", "10.0.0.12"}
            << QStringList{"NAME 将被设置为 IP 地址 10.0.0.3，该地址已被设备 NAME 使用"};
        QTest::newRow("a device in the plan moves away")
            << QStringList{"10.0.0.2", "10.0.0.12"} << QStringList();
    }
    void planConflicts()
    {
        QFETCH(QStringList, ips);
        QFETCH(QStringList, conflicts);
        Fixture f;
        f.List(Device(1, "00-00-00-00-00-01"));
        f.List(Device(2, "00-00-00-00-00-02", "10.0.0.2"));
        f.List(Device(3, "00-00-00-00-00-03", "10.0.0.3"));
        f.rows << Row({.DevID = "1", .IPAddr = ips[0]}) << Row({.DevID = "2", .IPAddr = ips[1]});
        const BatchPlan plan = PlanBatch(f.session.Devices(), 0, f.rows);
        QCOMPARE(plan.Conflicts, conflicts);
        // A conflict is a warning and no reason to skip: both rows stay among those to be written.
        QCOMPARE(plan.Writes().size(), 2);
    }

    // One entry per frame, recorded in one go; the outcomes of one receive slice together.
    void historyOfARun()
    {
        Fixture f;
        f.List(Device(1, "00-00-00-00-00-01"));
        f.List(Device(2, "00-00-00-00-00-02", "10.0.0.2"));
        f.List(Device(3, "00-00-00-00-00-03", "10.0.0.3"));
        f.rows << Row({.DevID = "1", .IPAddr = "10.0.0.11"})
               << Row({.DevID = "2", .IPAddr = "10.0.0.12"})
               << Row({.DevID = "3", .IPAddr = "10.0.0.13"});
        f.session.ConfigureBatch();
        // Counts the calls that record, not the entries: the three frames of the run go to the
        // store together.
        QCOMPARE(f.store.Recorded, 1);
        QCOMPARE(f.store.History.size(), 3);
        const ConfigLogEntry &e = f.store.History.at(1);
        QCOMPARE(e.Mode, QString("批量"));
        QCOMPARE(e.Transport, QString("UDP"));
        QCOMPARE(e.MacAddr, QString("00-00-00-00-00-02"));
        QCOMPARE(e.DevID, 2u);
        // The entry holds the values from before the run beside those sent, here .2 and .12, so
        // both must be taken while the run is made.
        QCOMPARE(e.Before.IPAddr, QString("10.0.0.2"));
        QCOMPARE(e.Sent.IPAddr, QString("10.0.0.12"));
        QCOMPARE(e.Sent.DevName, QString("NAME"));
        QCOMPARE(e.State, QString("配置中"));
        // Outcomes of replies handled between BeginReplies and EndReplies are held back and stored
        // in one call. The timeout of the third device comes outside such a pair and makes the
        // second call.
        f.session.BeginReplies();
        f.session.ProcessReply(EncodeConfigReply("", 0), "10.0.0.1");
        f.session.ProcessReply(EncodeConfigReply("", 1), "10.0.0.2");
        f.session.EndReplies();
        QCOMPARE(f.store.OutcomeCalls, 1);
        f.session.tmrCheckTimeOutTimer();
        QCOMPARE(f.store.OutcomeCalls, 2);
        QStringList states;
        for (const ConfigLogEntry &h : f.store.History)
            states << h.State;
        QCOMPARE(states, (QStringList{"成功", "失败", "超时"}));
    }

    // Devices at one address: over UDP the reply's key picks the device among them, else the
    // first; over TCP the reply is the device's on whose connection it came. Any result other
    // than 0 is a failure.
    void sharedAddress_data()
    {
        QTest::addColumn<bool>("overTcp");
        QTest::addColumn<QList<QByteArray>>("replies"); // over UDP all from 10.0.0.5
        QTest::addColumn<QStringList>("states");
        const auto reply = [](const char *key, quint8 result) {
            return EncodeConfigReply(key, result);
        };
        // States are given in list order, devices 1, 2, 3. Without a key the reply goes to the
        // first device at the address, although the table has device 2 first.
        QTest::newRow("udp, no key")
            << false << QList<QByteArray>{reply("", 0)} << QStringList{"成功", "配置中", "待配置"};
        QTest::newRow("udp, key of the second")
            << false << QList<QByteArray>{reply("2", 0)} << QStringList{"配置中", "成功", "待配置"};
        QTest::newRow("udp, both keys") << false << QList<QByteArray>{reply("2", 0), reply("1", 1)}
                                        << QStringList{"失败", "成功", "待配置"};
        QTest::newRow("udp, unknown key")
            << false << QList<QByteArray>{reply("9", 0)} << QStringList{"成功", "配置中", "待配置"};
        // Key 3 belongs to a listed device, but one at 10.0.0.9. The address is narrowed first, so
        // the key matches none of the candidates and the first of them takes the reply.
        QTest::newRow("udp, key of a device elsewhere")
            << false << QList<QByteArray>{reply("3", 0)} << QStringList{"成功", "配置中", "待配置"};
        for (int result : {1, 2, 255})
            QTest::addRow("udp, result %d", result)
                << false << QList<QByteArray>{reply("", quint8(result))}
                << QStringList{"失败", "配置中", "待配置"};
        // The rows run 2, 1: the first connection is the second device's.
        QTest::newRow("tcp, no key") << true << QList<QByteArray>{reply("", 0), reply("", 1)}
                                     << QStringList{"失败", "成功", "待配置"};
        for (int result : {2, 255})
            QTest::addRow("tcp, result %d", result)
                << true << QList<QByteArray>{reply("", quint8(result)), reply("", 0)}
                << QStringList{"成功", "失败", "待配置"};
    }
    void sharedAddress()
    {
        QFETCH(bool, overTcp);
        QFETCH(QList<QByteArray>, replies);
        QFETCH(QStringList, states);
        Fixture f;
        f.session.SetCommType(overTcp ? 1 : 0);
        f.List(Device(1, "00-00-00-00-00-01", "10.0.0.5"));
        f.List(Device(2, "00-00-00-00-00-02", "10.0.0.5"));
        // Has no row in the table, so it must stay untouched in each case, including the one where
        // a reply carries its key.
        f.List(Device(3, "00-00-00-00-00-03", "10.0.0.9"));
        f.rows << Row({.DevID = "2", .IPAddr = "10.0.0.62"})
               << Row({.DevID = "1", .IPAddr = "10.0.0.61"});
        // A TCP run reads its answers inside ConfigureBatch, so they have to be queued beforehand.
        // UDP replies are handed in after the run, when the devices are waiting.
        if (overTcp)
            f.tcp.Arrivals = replies;
        f.session.ConfigureBatch();
        if (!overTcp) {
            for (const QByteArray &r : replies)
                f.session.ProcessReply(r, "10.0.0.5");
            // This is device 2's new address, which no listed device has yet. The expected states
            // hold device 2 as still waiting in several cases, so this reply must change nothing.
            f.session.ProcessReply(EncodeConfigReply("", 0), "10.0.0.62"); // from a new address
        }
        for (int r = 0; r < 3; ++r)
            QCOMPARE(f.State(r), states[r]);
    }

    // Stopping the progress stops before the next device; what was done stays.
    void overTcpCancelled()
    {
        Fixture f;
        f.TwoDevicesOverTcp();
        f.tcp.Arrivals = {EncodeConfigReply("2", 0)};
        // Step 1 is device 2, the first in the table, and completes. The stop comes at step 2,
        // before device 1 is connected to, so it keeps its initial state.
        f.prompts.CancelAtStep = 2;
        f.session.ConfigureBatch();
        QCOMPARE(f.State(1), QString("成功"));
        QCOMPARE(f.State(0), QString("待配置"));
        QCOMPARE(f.tcp.Connects, QStringList{"10.0.0.2:502"});
        QVERIFY(!f.session.ConfigureBusy());
    }

    // A broadcast run's wait goes on after a later run, but never fires inside it.
    void earlierWaitOutlivesALaterRun()
    {
        Fixture f;
        f.List(Device(1, "00-00-00-00-00-01", "10.0.0.1"));
        f.List(Device(2, "00-00-00-00-00-02", "10.0.0.2"));
        f.rows << Row({.DevID = "1", .IPAddr = "10.0.0.71"});
        f.session.ConfigureBatch();
        QVERIFY(f.session.CheckTimeOut().isActive());
        f.session.SetCommType(1);
        f.rows = {Row({.DevID = "2", .IPAddr = "10.0.0.72"})};
        // Starts as true so that the check below also fails if the TCP run never connects and the
        // callback is not called.
        bool waitingDuringRun = true;
        f.tcp.OnConnect = [&] { waitingDuringRun = f.session.CheckTimeOut().isActive(); };
        f.tcp.Arrivals = {EncodeConfigReply("", 0)};
        f.session.ConfigureBatch();
        QVERIFY(!waitingDuringRun);
        QVERIFY(f.session.CheckTimeOut().isActive());
        // Device 1 is still waiting for its broadcast reply: the TCP run in between has neither
        // timed it out nor changed its state.
        QCOMPARE(f.State(0), QString("配置中"));
        QCOMPARE(f.State(1), QString("成功"));
    }

    void overTcp()
    {
        Fixture f;
        f.TwoDevicesOverTcp();
        // The first of three runs on one fixture. A refused connection fails its device and the
        // run goes on to the next one; neither failure keeps a device out of the following runs.
        f.tcp.Accept = false;
        f.session.ConfigureBatch();
        QCOMPARE(f.State(1), QString("通讯失败"));
        QCOMPARE(f.State(0), QString("通讯失败"));
        QVERIFY(f.prompts.Messages.isEmpty()); // no message box per device
        QCOMPARE(f.tcp.Connects, (QStringList{"10.0.0.2:502", "10.0.0.1:502"}));

        // Progress counts in table order and shows the current address with the device's key in
        // brackets.
        QCOMPARE(f.prompts.Progress, (QStringList{"1/2 10.0.0.2 (2)", "2/2 10.0.0.1 (1)"}));
        QVERIFY(f.prompts.ProgressEnded > 0);

        f.tcp.Accept = true;
        f.tcp.Arrivals = {QByteArray(40, '\x09')}; // an answer, but no configuration reply
        f.session.ConfigureBatch();
        QCOMPARE(f.State(1), QString("通讯失败"));

        f.tcp.Arrivals = {EncodeConfigReply("2", 0)}; // the first device answers, the second not
        f.session.ConfigureBatch();
        QCOMPARE(f.State(1), QString("成功"));
        QCOMPARE(f.State(0), QString("通讯失败"));
        // Over TCP each device has its result when the run returns, so no wait for broadcast
        // replies may be left running.
        QVERIFY(!f.session.CheckTimeOut().isActive());
    }
};

// Runs with a QCoreApplication and no display, which still gives the session's timer an event
// loop. The include below is needed because the Q_OBJECT class is defined in this source file and
// not in a header.
QTEST_GUILESS_MAIN(TestBatch)
#include "tst_batch.moc"
