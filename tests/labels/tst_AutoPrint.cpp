/*
 * Checks when a newly reached row count triggers automatic printing and what the matching caption
 * says. Both functions take the interval as raw text, and both fall back to 3 when it is not a
 * number.
 */
#include "labels/DeviceLabels.h"

#include <QTest>

class TestAutoPrint : public QObject
{
    Q_OBJECT
private slots:
    // The trigger is the list's total row count, not the rows waiting.
    void due_data()
    {
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<bool>("on");
        QTest::addColumn<QString>("every");
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("due");
        QTest::newRow("3rd row") << true << true << "3" << 3 << true;
        QTest::newRow("6th row") << true << true << "3" << 6 << true;
        QTest::newRow("4th row") << true << true << "3" << 4 << false;
        QTest::newRow("empty text counts as 3") << true << true << "" << 3 << true;
        // "abc" falls back to 3, and 6 is a multiple of 3, so printing is due.
        QTest::newRow("text counts as 3") << true << true << "abc" << 6 << true;
        // Zero and negative numbers do parse, so they switch printing off instead of falling back
        // to 3.
        QTest::newRow("0 never") << true << true << "0" << 3 << false;
        QTest::newRow("negative never") << true << true << "-3" << 3 << false;
        QTest::newRow("1 every row") << true << true << "1" << 7 << true;
        QTest::newRow("off") << true << false << "3" << 3 << false;
        QTest::newRow("no template") << false << true << "3" << 3 << false;
    }
    void due()
    {
        QFETCH(bool, loaded);
        QFETCH(bool, on);
        QFETCH(QString, every);
        QFETCH(int, rows);
        QFETCH(bool, due);
        QCOMPARE(AutoPrintDue(loaded, on, every, rows), due);
    }

    void caption()
    {
        // The caption must show the interval in effect, so "x" gives 3 here just as unreadable
        // text does in due().
        QCOMPARE(AutoPrintCaption("5"), QString("每超过5个自动打印"));
        QCOMPARE(AutoPrintCaption("x"), QString("每超过3个自动打印"));
    }
};

QTEST_GUILESS_MAIN(TestAutoPrint)
#include "tst_AutoPrint.moc"
