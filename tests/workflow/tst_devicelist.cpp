/*
 * Drives a DeviceListModel directly, with no window: rows are upserted by key, given states,
 * sorted, announced in bulk and marked when devices share an IP. Most tests attach a
 * QAbstractItemModelTester, so a begin/end signal that does not match the rows fails at the
 * operation that caused it. Cells are read back as display text, the way a view gets them, while
 * Count() and Conflicts() tell what the model knows beyond the rows it has announced. Each test
 * builds its own model, so nothing passes from one to the next.
 */
#include "workflow/DeviceJson.h"
#include "workflow/DeviceListModel.h"

#include <QAbstractItemModelTester>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

namespace {
DeviceRecord Device(const QString &key, const QString &ip = "10.0.0.1", const QString &name = "dev")
{
    DeviceRecord r;
    r.SysID = key;
    r.MacAddr = key;
    r.IPAddr = ip;
    r.DevName = name;
    return r;
}

// Goes by rowCount(), so rows still held back from the views are not in the result.
QStringList Column(const DeviceListModel &m, int column)
{
    QStringList out;
    for (int r = 0; r < m.rowCount(); ++r)
        out << m.index(r, column).data().toString();
    return out;
}
} // namespace

// A slot named X_data fills the table for slot X, which Qt Test then runs once per table row.
class TestDeviceList : public QObject
{
    Q_OBJECT
private slots:
    // A second report under a known key overwrites the row in place: name and IP are the new ones,
    // the printed mark survives, and the state falls back from success to the text for pending.
    void upsertReplacesKeepsPrintedAndResetsState()
    {
        DeviceListModel m;
        QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
        bool added = false;
        QCOMPARE(m.UpsertDevice(Device("A", "10.0.0.1", "one"), &added), 0);
        QVERIFY(added);
        m.SetPrinted(0, true);
        m.SetRowState(0, csSuccess);
        // Made after the first insert, so a count of 0 below means the update inserted nothing.
        QSignalSpy inserts(&m, &QAbstractItemModel::rowsInserted);
        QCOMPARE(m.UpsertDevice(Device("A", "10.0.0.9", "two"), &added), 0);
        QVERIFY(!added);
        QCOMPARE(inserts.count(), 0);
        QCOMPARE(m.rowCount(), 1);
        QVERIFY(m.Row(0).Record.Printed);
        QCOMPARE(Column(m, 0), QStringList{"two"});
        QCOMPARE(Column(m, 2), QStringList{"10.0.0.9"});
        QCOMPARE(Column(m, 4), QStringList{"待配置"});
    }

    // Two rows that share a key (after a sort brought an older one below): the last one wins.
    void upsertMatchesLastRowWithKey()
    {
        DeviceListModel m;
        QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
        m.UpsertDevice(Device("B", "10.0.0.2", "b"));
        m.UpsertDevice(Device("A", "10.0.0.1", "a"));
        // B was added as row 0 and A as row 1; sorting by name swaps them. The next upsert of A
        // must find it at row 0, so the lookup by key has to be brought up to date by a sort.
        m.SortByColumn(0);
        QCOMPARE(Column(m, 0), (QStringList{"a", "b"}));
        m.UpsertDevice(Device("A", "10.0.0.1", "a2"));
        QCOMPARE(Column(m, 0), (QStringList{"a2", "b"}));
    }

    void setDeviceStateByIPFirstRow()
    {
        DeviceListModel m;
        m.UpsertDevice(Device("A", "10.0.0.5"));
        m.UpsertDevice(Device("B", "10.0.0.5"));
        m.UpsertDevice(Device("C", "10.0.0.6"));
        QCOMPARE(m.SetDeviceState("C", csFailed, "10.0.0.5"), 0);
        QCOMPARE(Column(m, 4), (QStringList{"失败", "待配置", "待配置"}));
        // Without an IP the key decides, which gives C in row 2.
        QCOMPARE(m.SetDeviceState("C", csSuccess, ""), 2);
        // An IP that no row has gives -1, even though key A exists: there is no falling back to
        // the key.
        QCOMPARE(m.SetDeviceState("A", csSuccess, "10.9.9.9"), -1);
        // An IP that changed with a new report is found under its new address only.
        m.UpsertDevice(Device("A", "10.0.0.7"));
        QCOMPARE(m.SetDeviceState("", csSuccess, "10.0.0.5"), 1);
        QCOMPARE(m.SetDeviceState("", csSuccess, "10.0.0.7"), 0);
    }

    void failedRowsFlagged()
    {
        DeviceListModel m;
        m.UpsertDevice(Device("A"));
        // csTimeout is in the list as the near miss: it is no success, yet it does not count as
        // failed.
        for (quint8 state : {csFailed, csCommFailed, csSuccess, csTimeout}) {
            m.SetRowState(0, state);
            QCOMPARE(m.index(0, 0).data(DeviceListModel::FailedRole).toBool(),
                     state == csFailed || state == csCommFailed);
        }
    }

    void sortIsTextOrderAsciiFolded_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QStringList>("sorted");
        // Sorted as numbers these would be 5, 99, 100; as text the first digits 1, 5 and 9 decide.
        QTest::newRow("ID as text")
            << int(DeviceListModel::colDevID) << QStringList{"99", "100", "5"}
            << QStringList{"100", "5", "99"};
        QTest::newRow("ASCII folded")
            << int(DeviceListModel::colName) << QStringList{"beta", "Alpha", "alpha2"}
            << QStringList{"Alpha", "alpha2", "beta"};
        // Unfolded, "Beta" would come first, since the code of B (66) is below that of a (97).
        QTest::newRow("folding changes the order")
            << int(DeviceListModel::colName) << QStringList{"Beta", "alpha"}
            << QStringList{"alpha", "Beta"};
        // GBK orders these by pronunciation; their UTF-16 code units give 张 李 王.
        QTest::newRow("Chinese names")
            << int(DeviceListModel::colName) << QStringList{"张三", "李四", "王五", "Zeta"}
            << QStringList{"Zeta", "李四", "王五", "张三"};
        // The state's text is sorted, not its number. In GBK order the first syllables run can,
        // chao, cheng, dai, pei, shi, tong.
        QTest::newRow("states")
            << int(DeviceListModel::colState)
            << QStringList{"配置中", "通讯失败",         "超时", "成功", "待配置",
                           "失败",   "参数相同,无需配置"}
            << QStringList{"参数相同,无需配置", "超时", "成功", "待配置", "配置中", "失败",
                           "通讯失败"};
    }

    void sortIsTextOrderAsciiFolded()
    {
        QFETCH(int, column);
        QFETCH(QStringList, texts);
        QFETCH(QStringList, sorted);
        DeviceListModel m;
        QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
        for (int i = 0; i < texts.size(); ++i) {
            // A running number as key gives every text a row of its own, even if two texts were
            // equal.
            DeviceRecord r = Device(QString::number(i));
            if (column == DeviceListModel::colDevID)
                r.DevID = texts.at(i).toUInt();
            else
                r.DevName = texts.at(i);
            const int row = m.UpsertDevice(r);
            if (column == DeviceListModel::colState) {
                // The table gives states by their text, so the number is found by trying the
                // values a quint8 can hold, 0 to 255. Reaching 256 means no state has that text,
                // and the test fails naming it.
                int state = 0;
                while (state < 256 && StateText(state) != texts.at(i))
                    ++state;
                QVERIFY2(state < 256, qPrintable(texts.at(i)));
                m.SetRowState(row, quint8(state));
            }
        }
        m.SortByColumn(column);
        QCOMPARE(Column(m, column), sorted);
        m.SortByColumn(column); // every click ascending again
        QCOMPARE(Column(m, column), sorted);
        // By name "aaa" would sort first in most tables; that it ends up last shows that a sort is
        // done once and not kept up for new rows.
        m.UpsertDevice(Device("Z", "1.1.1.1", "aaa")); // later rows go to the end
        QCOMPARE(Column(m, 0).last(), QString("aaa"));
    }

    // Row 0 is A, and keys 0 to 49 take rows 1 to 50, so key 7 is row 8. The upserts of A and 7
    // inside the bracket must find their rows, although row 8 has not been announced yet.
    void bulkAnnouncesOnceAndFindsPendingRows()
    {
        DeviceListModel m;
        QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy inserts(&m, &QAbstractItemModel::rowsInserted);
        m.UpsertDevice(Device("A"));
        m.BeginBulk();
        m.UpsertDevice(Device("A", "10.0.0.2"));
        for (int i = 0; i < 50; ++i)
            m.UpsertDevice(Device(QString::number(i)));
        m.UpsertDevice(Device("7", "10.0.7.7"));
        // Count() includes rows that views have not been told of; rowCount() follows at EndBulk().
        QCOMPARE(m.Count(), 51);
        m.EndBulk();
        // One insert for A before the bracket and one for the 50 rows together.
        QCOMPARE(inserts.count(), 2);
        QCOMPARE(m.rowCount(), 51);
        QCOMPARE(m.index(8, 2).data().toString(), QString("10.0.7.7"));
        QCOMPARE(m.index(0, 2).data().toString(), QString("10.0.0.2"));
    }

    // Rows of later brackets wait for the next announcement, unless nothing more waits to be
    // listed: then they are shown once the caught-up interval has passed, long before the next.
    void caughtUpShowsWaitingRows_data()
    {
        QTest::addColumn<int>("caughtUpMs");
        QTest::newRow("at once") << 0;
        QTest::newRow("after its interval") << 30;
    }
    void caughtUpShowsWaitingRows()
    {
        QFETCH(int, caughtUpMs);
        DeviceListModel m;
        QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // A minute is far longer than the test runs, so only CaughtUp() can explain rows that
        // appear after the first announcement.
        m.SetRowAnnounceInterval(60000);
        m.SetCaughtUpInterval(caughtUpMs);
        m.BeginBulk();
        m.UpsertDevice(Device("A"));
        m.EndBulk();
        QCOMPARE(m.rowCount(), 1); // the first announcement is not held back
        m.BeginBulk();
        m.UpsertDevice(Device("B", "10.0.0.2"));
        m.CaughtUp(); // inside a bracket: nothing is shown before it closes
        QCOMPARE(m.rowCount(), 1);
        m.UpsertDevice(Device("C", "10.0.0.3"));
        m.EndBulk();
        // Closing the bracket alone shows nothing while the announce interval is still running.
        QCOMPARE(m.rowCount(), 1);
        QElapsedTimer clock;
        clock.start();
        m.CaughtUp();
        if (caughtUpMs == 0)
            QCOMPARE(m.rowCount(), 3);
        else
            QTRY_COMPARE_WITH_TIMEOUT(m.rowCount(), 3, 10000);
        // One millisecond of slack for rounding: with an interval of 30, 29 measured still passes.
        QVERIFY(clock.elapsed() >= caughtUpMs - 1);
        QCOMPARE(Column(m, 2), (QStringList{"10.0.0.1", "10.0.0.2", "10.0.0.3"}));
        m.CaughtUp(); // nothing waiting: no empty announcement
        QCOMPARE(m.rowCount(), 3);
    }

    // Steps "KEY MAC IP NAME" add or update a row (upsert), "=KEY IP" shows a new IP on the row
    // as after a single write, "sort" sorts by name. Marks: per row (in the list's order) the
    // IP cell's tooltip, "-" without a conflict.
    void conflictMarks_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("marks");
        QTest::addColumn<int>("count");
        // A tooltip names the other device, so the row of a carries the text with b and the other
        // way round. That is why the expected marks read b, a.
        const QString a = "IP 地址冲突：与 a 相同", b = "IP 地址冲突：与 b 相同";
        QTest::newRow("same IP, different keys")
            << QStringList{"A ma 10.0.0.5 a", "B mb 10.0.0.5 b", "C mc 10.0.0.6 c"}
            << QStringList{b, a, "-"} << 1;
        QTest::newRow("same key twice")
            << QStringList{"A ma 10.0.0.5 a", "A ma 10.0.0.5 a"} << QStringList{"-"} << 0;
        QTest::newRow("one device, two keys (same MAC)")
            << QStringList{"A ma 10.0.0.5 a", "A2 ma 10.0.0.5 b"} << QStringList{"-", "-"} << 0;
        QTest::newRow("a device reports a new IP, away from the conflict")
            << QStringList{"A ma 10.0.0.5 a", "B mb 10.0.0.5 b", "B mb 10.0.0.7 b"}
            << QStringList{"-", "-"} << 0;
        QTest::newRow("a single write shows the other device's IP")
            << QStringList{"A ma 10.0.0.5 a", "B mb 10.0.0.6 b", "=B 10.0.0.5"} << QStringList{b, a}
            << 1;
        // The count is of shared addresses, not of marked rows: four rows are marked here and the
        // count is 2.
        QTest::newRow("three devices, two addresses")
            << QStringList{"A ma 10.0.0.5 a", "B mb 10.0.0.5 b", "C mc 10.0.0.6 c",
                           "D md 10.0.0.6 d"}
            << QStringList{b, a, "IP 地址冲突：与 d 相同", "IP 地址冲突：与 c 相同"} << 2;
        QTest::newRow("marks move with the rows when sorted")
            << QStringList{"C mc 10.0.0.6 c", "B mb 10.0.0.5 b", "A ma 10.0.0.5 a", "sort"}
            << QStringList{b, a, "-"} << 1;
    }
    void conflictMarks()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, marks);
        QFETCH(int, count);
        DeviceListModel m;
        QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy counts(&m, &DeviceListModel::ConflictCountChanged);
        QSignalSpy changed(&m, &QAbstractItemModel::dataChanged);
        for (const QString &step : steps) {
            // For an upsert the fields are key, MAC, IP and name; for a "=" step, key and IP.
            const QStringList f = step.split(u' ');
            if (step == u"sort") {
                m.SortByColumn(DeviceListModel::colName);
            } else if (step.startsWith(u'=')) {
                const int row = m.LastRowWithKey(f[0].mid(1));
                // The caption is handed back unchanged, so only the IP text differs.
                m.SetRowTexts(row, m.Row(row).Caption, f[1]);
            } else {
                DeviceRecord r = Device(f[0], f[2], f[3]);
                r.MacAddr = f[1];
                // Cleared so that the check below sees only the repaints caused by this upsert.
                changed.clear();
                const int before = m.Conflicts().ConflictCount();
                m.UpsertDevice(r);
                // A row joining or leaving a shared address repaints the others too.
                if (m.Conflicts().ConflictCount() != before)
                    QVERIFY(!changed.isEmpty());
            }
        }
        QStringList got;
        for (int r = 0; r < m.rowCount(); ++r) {
            const QString tip = m.index(r, DeviceListModel::colIP).data(Qt::ToolTipRole).toString();
            const bool marked =
                m.index(r, DeviceListModel::colName).data(DeviceListModel::ConflictRole).toBool();
            // The role, the tooltip and the JSON field must agree for every row, and only the IP
            // cell has a tooltip.
            QCOMPARE(marked, !tip.isEmpty());
            QCOMPARE(DeviceJson(m, r)["IPConflict"].toBool(), marked);
            QVERIFY(m.index(r, DeviceListModel::colName).data(Qt::ToolTipRole).isNull());
            got << (tip.isEmpty() ? QString("-") : tip);
        }
        QCOMPARE(got, marks);
        QCOMPARE(m.Conflicts().ConflictCount(), count);
        // No signal at all is right when there never was a conflict; otherwise the last one sent
        // must carry the final count.
        QCOMPARE(counts.isEmpty() ? 0 : counts.last().at(0).toInt(), count);
        m.RemoveDevices();
        QCOMPARE(m.Conflicts().ConflictCount(), 0);
        if (count > 0)
            QCOMPARE(counts.last().at(0).toInt(), 0);
    }

    // The lookups by key and by IP have to be emptied along with the rows, or they would return
    // the number of a row that is gone.
    void removeDevicesEmpties()
    {
        DeviceListModel m;
        QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
        m.UpsertDevice(Device("A"));
        m.RemoveDevices();
        QCOMPARE(m.rowCount(), 0);
        QCOMPARE(m.LastRowWithKey("A"), -1);
        QCOMPARE(m.SetDeviceState("A", csSuccess, "10.0.0.1"), -1);
    }
};

// No GUI application is created, as the model is tested without widgets. The .moc include is
// needed because the Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(TestDeviceList)
#include "tst_devicelist.moc"
