/*
 * Checks the Code 128 set C encoder in two steps: text to an even number of digits, then digits to
 * a string of bar and space modules. Each accepted row carries both expected results, so a padding
 * mistake shows up apart from an encoding mistake. Rejected rows expect both functions to return
 * an empty string, with a reason given by the second.
 */
#include "labels/Code128.h"

#include <QTest>

// Module strings built by hand from the Code 128 table: Start C (105) 11010011100, the value
// of each digit pair, the check character (105 + sum of position * value) mod 103, stop
// 1100011101011.
class TestCode128 : public QObject
{
    Q_OBJECT

private slots:
    void modules_data();
    void modules();
    void rejected_data();
    void rejected();
};

// Every symbol is 11 modules wide except the stop, which has 13. One digit pair therefore gives 11
// + 11 + 11 + 13 = 46 modules, and the five pairs of the largest ID give 7 * 11 + 13 = 90.
void TestCode128::modules_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("digits");
    QTest::addColumn<QString>("expected");
    // 05: value 5 10001001100; check (105 + 5) % 103 = 7 10011000100.
    QTest::newRow("odd length padded") << "5"
                                       << "05"
                                       << "11010011100"
                                          "10001001100"
                                          "10011000100"
                                          "1100011101011";
    // 00: value 0 11011001100; check 105 % 103 = 2 11001100110.
    QTest::newRow("zero") << "0"
                          << "00"
                          << "11010011100"
                             "11011001100"
                             "11001100110"
                             "1100011101011";
    // 12 34 56: 10110011100 10001011000 11100010110; check (105+12+68+168) % 103 = 44
    // 10001101110.
    QTest::newRow("even length") << "123456"
                                 << "123456"
                                 << "11010011100"
                                    "10110011100"
                                    "10001011000"
                                    "11100010110"
                                    "10001101110"
                                    "1100011101011";
    // 42 94 96 72 95: 10110111000 10001011110 10111100010 10011000010 10111101000; check
    // (105 + 42 + 2*94 + 3*96 + 4*72 + 5*95) % 103 = 47 10001110110.
    QTest::newRow("largest ID") << "4294967295"
                                << "4294967295"
                                << "11010011100"
                                   "10110111000"
                                   "10001011110"
                                   "10111100010"
                                   "10011000010"
                                   "10111101000"
                                   "10001110110"
                                   "1100011101011";
}

void TestCode128::modules()
{
    QFETCH(QString, text);
    QFETCH(QString, digits);
    QFETCH(QString, expected);
    QCOMPARE(Code128CDigits(text), digits);
    QString error;
    QCOMPARE(Code128CModules(text, &error), expected);
    // A successful call must leave the error text empty, since callers may take any text there as
    // a failure.
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

// Set C holds digit pairs only, so a sign, a letter or an inner space has no symbol. Such text
// must be refused whole, not stripped: "12 34" must not come out as 1234.
void TestCode128::rejected_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "";
    QTest::newRow("letters") << "12AB";
    QTest::newRow("sign") << "-12";
    QTest::newRow("space") << "12 34";
}

void TestCode128::rejected()
{
    QFETCH(QString, text);
    // Code128CDigits has no error argument, so its empty result is the only sign of rejection.
    // That works because valid text gives at least two digits.
    QCOMPARE(Code128CDigits(text), QString());
    QString error;
    QCOMPARE(Code128CModules(text, &error), QString());
    QVERIFY(!error.isEmpty());
}

QTEST_APPLESS_MAIN(TestCode128)
#include "tst_Code128.moc"
