// Address conflicts of the device list: which rows are marked, what their tooltips say, the
// count for the status bar, and the question before a write to a taken address.

#include "workflow/AddressConflicts.h"

#include <QElapsedTimer>
#include <QTest>

namespace {

// "set ID KEY MAC NAME IP" ("-" for an empty text), "remove ID" or "clear".
void Apply(AddressConflicts &conflicts, const QStringList &steps)
{
    // Steps run in order on the same object, so a later "set" with a known ID replaces that row.
    // Words are split at single spaces, so a text containing a space would shift the fields after
    // it.
    for (const QString &step : steps) {
        QStringList w = step.split(u' ');
        for (QString &word : w)
            if (word == u"-")
                word.clear();
        if (w.at(0) == u"set")
            conflicts.Set(w.at(1).toULongLong(), {w.at(2), w.at(3), w.at(4), w.at(5)});
        else if (w.at(0) == u"remove")
            conflicts.Remove(w.at(1).toULongLong());
        else
            conflicts.Clear();
    }
}

// "ID: tooltip" of every marked row among ids 1 to 9.
QStringList Marks(const AddressConflicts &conflicts)
{
    // Ids are walked in ascending order, so expected lists must be sorted by row id, not by the
    // order of the steps. A row with an id above 9 would go unnoticed here. If mark and tooltip
    // disagree, the single line returned matches no expected list, so the comparison fails and
    // names the row.
    QStringList marks;
    for (AddressConflicts::RowId id = 1; id <= 9; ++id) {
        const QString tip = conflicts.ToolTip(id);
        if (conflicts.IsConflicting(id) != !tip.isEmpty())
            return {QStringLiteral("row %1: mark and tooltip disagree").arg(id)};
        if (!tip.isEmpty())
            marks << QStringLiteral("%1: %2").arg(id).arg(tip);
    }
    return marks;
}

} // namespace

// Qt Test runs each private slot as a test; a slot ending in _data fills the table for the slot of
// the same name, which then runs once per table row.
class TestAddressConflicts : public QObject
{
    Q_OBJECT

private slots:
    void marks_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("marks");
        QTest::addColumn<int>("count");

        const QString a = QStringLiteral("set 1 K1 M1 DEV0001 10.0.0.3");
        const QString b = QStringLiteral("set 2 K2 M2 DEV0003 10.0.0.3");
        const QStringList ab{QStringLiteral("1: IP 地址冲突：与 DEV0003 相同"),
                             QStringLiteral("2: IP 地址冲突：与 DEV0001 相同")};

        // The count is of shared addresses, not of marked rows: two rows on one address give 1.
        QTest::newRow("same IP, different keys") << QStringList{a, b} << ab << 1;
        QTest::newRow("same IP, different keys, no MAC")
            << QStringList{"set 1 K1 - DEV0001 10.0.0.3", "set 2 K2 - DEV0003 10.0.0.3"} << ab << 1;
        // Rows with equal keys are the same device, so sharing an address between them is no
        // conflict.
        QTest::newRow("same key twice")
            << QStringList{a, "set 2 K1 M1 DEV0001 10.0.0.3"} << QStringList{} << 0;
        QTest::newRow("one device changing its IP away from a conflict")
            << QStringList{a, b, "set 2 K2 M2 DEV0003 10.0.0.50"} << QStringList{} << 0;
        QTest::newRow("one device changing its IP into a conflict")
            << QStringList{a, "set 2 K2 M2 DEV0003 10.0.0.50", "set 2 K2 M2 DEV0003 10.0.0.3"} << ab
            << 1;
        QTest::newRow("a new report replaces the row's old address")
            << QStringList{a, b, "set 1 K1 M1 DEV0001 10.0.0.4", "set 3 K3 M3 DEV0009 10.0.0.4"}
            << QStringList{"1: IP 地址冲突：与 DEV0009 相同", "3: IP 地址冲突：与 DEV0001 相同"}
            << 1;
        QTest::newRow("removed row") << QStringList{a, b, "remove 2"} << QStringList{} << 0;
        QTest::newRow("cleared list") << QStringList{a, b, "clear"} << QStringList{} << 0;
        // Announced under its MAC, reported under its ID: one device, two rows.
        QTest::newRow("one device under two keys")
            << QStringList{"set 1 M1 M1 DEV0001 10.0.0.3", "set 2 258 M1 DEV0001 10.0.0.3"}
            << QStringList{} << 0;
        // Rows 1 and 2 have different keys but the same MAC, so neither names the other and both
        // name only DEV0003. Row 3 conflicts with both rows, yet DEV0001 appears once in its
        // tooltip.
        QTest::newRow("one device under two keys and another device")
            << QStringList{"set 1 M1 M1 DEV0001 10.0.0.3", "set 2 258 M1 DEV0001 10.0.0.3",
                           "set 3 K3 M3 DEV0003 10.0.0.3"}
            << QStringList{"1: IP 地址冲突：与 DEV0003 相同", "2: IP 地址冲突：与 DEV0003 相同",
                           "3: IP 地址冲突：与 DEV0001 相同"}
            << 1;
        // Row 3 is entered first, but names are listed by row id, so DEV0005 still comes last for
        // rows 1 and 2.
        QTest::newRow("several others, by row id")
            << QStringList{"set 3 K3 M3 DEV0005 10.0.0.3", a, b}
            << QStringList{"1: IP 地址冲突：与 DEV0003、DEV0005 相同",
                           "2: IP 地址冲突：与 DEV0001、DEV0005 相同",
                           "3: IP 地址冲突：与 DEV0001、DEV0003 相同"}
            << 1;
        // Each of the five rows has four others; the tooltip names the first three by row id and
        // ends with 等 for the rest.
        QTest::newRow("more than three others")
            << QStringList{a, b, "set 3 K3 M3 C 10.0.0.3", "set 4 K4 M4 D 10.0.0.3",
                           "set 5 K5 M5 E 10.0.0.3"}
            << QStringList{"1: IP 地址冲突：与 DEV0003、C、D 等相同",
                           "2: IP 地址冲突：与 DEV0001、C、D 等相同",
                           "3: IP 地址冲突：与 DEV0001、DEV0003、D 等相同",
                           "4: IP 地址冲突：与 DEV0001、DEV0003、C 等相同",
                           "5: IP 地址冲突：与 DEV0001、DEV0003、C 等相同"}
            << 1;
        QTest::newRow("two shared addresses count twice")
            << QStringList{a, b, "set 3 K3 M3 C 10.0.0.7", "set 4 K4 M4 D 10.0.0.7"}
            << QStringList{ab.at(0), ab.at(1), "3: IP 地址冲突：与 D 相同",
                           "4: IP 地址冲突：与 C 相同"}
            << 2;
        // Rows are found by id whatever order or gaps the ids come in, and after a removal.
        QTest::newRow("ids out of order, with gaps, removed and set again")
            << QStringList{"set 4 K4 M4 D 10.0.0.3",
                           "set 5 K5 M5 E 10.0.0.9",
                           "set 9 K9 M9 I 10.0.0.3",
                           "set 2 K2 M2 B 10.0.0.9",
                           "remove 4",
                           "set 6 K6 M6 F 10.0.0.3",
                           "set 4 K4 M4 D 10.0.0.5",
                           "remove 2",
                           "set 2 K2 M2 B 10.0.0.5"}
            << QStringList{"2: IP 地址冲突：与 D 相同", "4: IP 地址冲突：与 B 相同",
                           "6: IP 地址冲突：与 I 相同", "9: IP 地址冲突：与 F 相同"}
            << 2;
        QTest::newRow("no address shares nothing")
            << QStringList{"set 1 K1 M1 A -", "set 2 K2 M2 B -", "set 3 K3 M3 C 0.0.0.0",
                           "set 4 K4 M4 D 0.0.0.0"}
            << QStringList{} << 0;
    }
    void marks()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, marks);
        QFETCH(int, count);
        AddressConflicts conflicts;
        Apply(conflicts, steps);
        QCOMPARE(Marks(conflicts), marks);
        QCOMPARE(conflicts.ConflictCount(), count);
        // A count of zero gives an empty status text, not a text with a 0 in it.
        QCOMPARE(AddressConflicts::StatusText(count),
                 count ? QStringLiteral("IP 冲突 %1 处").arg(count) : QString());
    }

    void takenAddress_data()
    {
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("mac");
        // An empty question means that no other device uses the address.
        QTest::addColumn<QString>("question");

        QTest::newRow("free address") << "10.0.0.99"
                                      << "K1"
                                      << "M1"
                                      << "";
        QTest::newRow("its own address") << "10.0.0.1"
                                         << "K1"
                                         << "M1"
                                         << "";
        QTest::newRow("its own row under another key") << "10.0.0.1"
                                                       << "M1"
                                                       << "M1"
                                                       << "";
        QTest::newRow("taken") << "10.0.0.3"
                               << "K1"
                               << "M1"
                               << "IP 地址 10.0.0.3 已被设备 DEV0003 使用，仍要设置吗？";
        QTest::newRow("taken by two")
            << "10.0.0.7"
            << "K1"
            << "M1"
            << "IP 地址 10.0.0.7 已被设备 DEV0007、DEV0008 使用，仍要设置吗？";
        // The device with key K7 already holds this address itself, so only the other user is
        // named.
        QTest::newRow("taken by two, one of them itself")
            << "10.0.0.7"
            << "K7"
            << "M7"
            << "IP 地址 10.0.0.7 已被设备 DEV0008 使用，仍要设置吗？";
        QTest::newRow("taken by many") << "10.0.0.9"
                                       << "K1"
                                       << "M1"
                                       << "IP 地址 10.0.0.9 已被设备 A、B、C 等使用，仍要设置吗？";
    }
    void takenAddress()
    {
        QFETCH(QString, ip);
        QFETCH(QString, key);
        QFETCH(QString, mac);
        QFETCH(QString, question);
        AddressConflicts conflicts;
        Apply(conflicts,
              {"set 1 K1 M1 DEV0001 10.0.0.1", "set 2 M1 M1 DEV0001 10.0.0.1",
               "set 3 K3 M3 DEV0003 10.0.0.3", "set 4 K7 M7 DEV0007 10.0.0.7",
               "set 5 K8 M8 DEV0008 10.0.0.7", "set 6 KA MA A 10.0.0.9", "set 7 KB MB B 10.0.0.9",
               "set 8 KC MC C 10.0.0.9", "set 9 KD MD D 10.0.0.9"});
        bool more = false;
        // At most three names are returned, and more tells whether further users were left out.
        const QStringList users = conflicts.UsersOf(ip, key, mac, 3, &more);
        // The question is built only when there are users; an empty list is compared as an empty
        // question.
        QCOMPARE(users.isEmpty() ? QString() : AddressConflicts::TakenQuestion(ip, users, more),
                 question);
    }

    // Whether a change can touch the marks of rows other than the changed one.
    void othersTouched()
    {
        // Each call depends on the state left by the ones before it, so the order of these lines
        // matters.
        AddressConflicts c;
        QVERIFY(!c.Set(1, {"K1", "M1", "A", "10.0.0.1"}));
        QVERIFY(!c.Set(2, {"K2", "M2", "B", "10.0.0.2"}));
        // Both the old and the new address belong to row 2 alone, so no other row can change.
        QVERIFY(!c.Set(2, {"K2", "M2", "B", "10.0.0.3"}));
        QVERIFY(c.Set(2, {"K2", "M2", "B", "10.0.0.1"})); // joins row 1
        QVERIFY(c.Set(2, {"K2", "M2", "B", "10.0.0.1"})); // a new report of a shared address
        QVERIFY(c.Set(2, {"K2", "M2", "B", "10.0.0.2"})); // leaves row 1
        QVERIFY(c.Set(3, {"K3", "M3", "C", "10.0.0.2"})); // joins row 2
        QVERIFY(c.Remove(3));
        QVERIFY(!c.Remove(2));
        QVERIFY(!c.Remove(7));
    }

    // Fresh devices all report the factory address; then each is given its own. Every step must
    // stay cheap however many rows share the address.
    void manyRowsOnOneAddress()
    {
        constexpr int kRows = 60000;
        AddressConflicts conflicts;
        QElapsedTimer timer;
        timer.start();
        for (int i = 1; i <= kRows; ++i)
            conflicts.Set(i, {QString::number(i), QStringLiteral("M%1").arg(i),
                              QStringLiteral("DEV%1").arg(i), QStringLiteral("192.168.1.200")});
        // All rows share one address, so the count stays 1 however many rows there are.
        QCOMPARE(conflicts.ConflictCount(), 1);
        QVERIFY(conflicts.IsConflicting(kRows));
        QCOMPARE(conflicts.ToolTip(kRows),
                 QStringLiteral("IP 地址冲突：与 DEV1、DEV2、DEV3 等相同"));
        // Rows leave in ascending order, so the last row stays on the shared address until the end
        // and its tooltip must follow the shrinking group.
        for (int i = 1; i <= kRows; ++i) {
            conflicts.Set(
                i,
                {QString::number(i), QStringLiteral("M%1").arg(i), QStringLiteral("DEV%1").arg(i),
                 QStringLiteral("10.%1.%2.%3").arg(i >> 16).arg((i >> 8) & 255).arg(i & 255)});
            // Once row 59998 has moved, only rows 59999 and 60000 still share the old address, so
            // the tooltip names DEV59999 alone, without 等.
            if (i == kRows - 2) {
                QCOMPARE(conflicts.ConflictCount(), 1);
                QCOMPARE(conflicts.ToolTip(kRows),
                         QStringLiteral("IP 地址冲突：与 DEV%1 相同").arg(kRows - 1));
            }
        }
        QCOMPARE(conflicts.ConflictCount(), 0);
        QVERIFY(!conflicts.IsConflicting(kRows));
        // The time covers both loops and the checks between them, and it is printed on success
        // too, so a slowdown shows before the limit is reached.
        const qint64 ms = timer.elapsed();
        qInfo("%d rows entered and moved in %lld ms", kRows, ms);
        // Quadratic work would take minutes here.
        QVERIFY2(ms < 20000, qPrintable(QString::number(ms)));
    }
};

// The guiless main creates a QCoreApplication, so the test needs no display. The moc include below
// is needed because the Q_OBJECT class is defined in a source file, not a header.
QTEST_GUILESS_MAIN(TestAddressConflicts)
#include "tst_addressconflicts.moc"
