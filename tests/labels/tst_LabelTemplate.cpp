/*
 * Tests that LabelTemplate loads a report as XML, exposes its label objects and saves it again
 * without disturbing a byte it was not asked to change. The main path is that bytes go in through
 * Load or LoadFile, a LabelObject is fetched with FindObject and read or edited, and the result of
 * Save is compared with the original bytes or with a copy edited as bytes. The rest covers input
 * that must be refused, numbers out of range and a save that fails. Each test builds its own
 * LabelTemplate, so no state passes between them.
 */
#include "../FullDisk.h"
#include "LabelTestSupport.h"
#include "labels/LabelTemplate.h"

#include <QTest>

// A slot whose name ends in _data fills a table, and Qt Test then runs its partner once per row.
// Column names and types must match between addColumn and QFETCH.
class TestLabelTemplate : public QObject
{
    Q_OBJECT

private slots:
    void roundTripUnchanged_data();
    void roundTripUnchanged();
    void editChangesOnlyThatAttribute();
    void findIsCaseInsensitive();
    void bandTopAndMarginsAndFonts();
    void shippedLayout_data();
    void shippedLayout();
    void addAndRemoveKeepTheRest();
    void loadFailuresLeaveItEmpty_data();
    void loadFailuresLeaveItEmpty();
    void loadedMeansSavedByteForByte_data();
    void loadedMeansSavedByteForByte();
    void deepNestingIsRefused();
    void hugeNumbersClamp();
    void fullDiskKeepsTheTemplate();
};

void TestLabelTemplate::roundTripUnchanged_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("shipped print.fr3") << ShippedTemplatePath();
    QTest::newRow("unknown elements, attributes, comments, CDATA")
        << FixturePath(QStringLiteral("unknown.fr3"));
    QTest::newRow("GBK declared") << FixturePath(QStringLiteral("gbk.fr3"));
}

void TestLabelTemplate::roundTripUnchanged()
{
    QFETCH(QString, path);
    const QByteArray original = ReadAll(path);
    QVERIFY(!original.isEmpty());
    LabelTemplate t;
    QString error;
    QVERIFY2(t.Load(original, &error), qPrintable(error));
    QVERIFY(!t.Objects().isEmpty());
    // The comparison is on raw bytes, so declaration, encoding, white space, attribute order and
    // unknown elements all have to survive, not just the parsed meaning.
    QCOMPARE(t.Save(), original);

    // Setting a value to what it already is must not rewrite it either.
    for (LabelObject object : t.Objects())
        object.SetText(object.Text());
    QCOMPARE(t.Save(), original);

    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("copy.fr3"));
    QVERIFY(t.SaveFile(copy));
    QCOMPARE(ReadAll(copy), original);
}

void TestLabelTemplate::editChangesOnlyThatAttribute()
{
    const QByteArray original = ReadAll(FixturePath(QStringLiteral("unknown.fr3")));
    LabelTemplate t;
    QVERIFY(t.Load(original));
    LabelObject caption = t.FindObject(QStringLiteral("Caption"));
    QCOMPARE(caption.Text(), QStringLiteral("第一行\r\nsecond"));
    // LabelObject works as a handle: the text set on this local value shows up in t.Save() below.
    // The new text mixes quotes, an ampersand, angle brackets and a line break, so each kind of
    // escaping is exercised.
    caption.SetText(QStringLiteral("a \"b\" & <c>\r\nd"));

    // The expected file is made by replacing bytes in the original, not by a second serializer, so
    // a change anywhere else in the output fails the comparison. The line break must be written as
    // character references, because an XML parser turns a raw one inside an attribute value into a
    // blank.
    QByteArray expected = original;
    expected.replace("Text=\"第一行&#13;&#10;second\"",
                     "Text=\"a &quot;b&quot; &amp; &lt;c&gt;&#13;&#10;d\"");
    QCOMPARE(t.Save(), expected);

    LabelTemplate reloaded;
    QVERIFY(reloaded.Load(t.Save()));
    QCOMPARE(reloaded.FindObject(QStringLiteral("caption")).Text(),
             QStringLiteral("a \"b\" & <c>\r\nd"));
    QCOMPARE(reloaded.Root()->Attribute(QStringLiteral("ScriptText.Text")),
             QStringLiteral("begin\r\n  x := \"a\" & <b>;\r\nend."));
}

void TestLabelTemplate::findIsCaseInsensitive()
{
    LabelTemplate t;
    QVERIFY(t.LoadFile(FixturePath(QStringLiteral("unknown.fr3"))));
    // The file spells it "barcode1"; the tool asks for "BarCode1".
    const LabelObject barcode = t.FindObject(QStringLiteral("BarCode1"));
    QVERIFY(barcode.IsValid());
    QCOMPARE(barcode.Kind(), LabelObjectKind::BarCode);
    QCOMPARE(barcode.Name(), QStringLiteral("barcode1"));
    QCOMPARE(t.FindObject(QStringLiteral("BARCODEMSG1")).Kind(), LabelObjectKind::Text);
    QVERIFY(!t.FindObject(QStringLiteral("BarCode2")).IsValid());
    // Objects of other kinds are kept but are not label objects.
    QVERIFY(!t.FindObject(QStringLiteral("Picture1")).IsValid());
    QVERIFY(!t.FindObject(QStringLiteral("PageHeader1")).IsValid());
}

void TestLabelTemplate::bandTopAndMarginsAndFonts()
{
    LabelTemplate t;
    QVERIFY(t.LoadFile(FixturePath(QStringLiteral("unknown.fr3"))));
    QCOMPARE(t.PrinterName(), QStringLiteral("LABEL"));
    const LabelPage page = t.Pages().value(0);
    QCOMPARE(page.PaperSizeMm, QSizeF(50, 20));
    QCOMPARE(page.MarginsMm, QMarginsF(2, 1, 0, 0));

    const LabelObject barcode = t.FindObject(QStringLiteral("barcode1"));
    // Inside a band at Top 18.89765; rotated by 90, so the code's length runs downwards:
    // "2024" is start + 2 pairs + check + stop = 57 modules at zoom 2.
    QCOMPARE(barcode.Bounds(), QRectF(7.55906, 3.77953 + 18.89765, 18.89765, 57 * 2));
    const LabelObject caption = t.FindObject(QStringLiteral("Caption"));
    QCOMPARE(caption.Bounds(), QRectF(3.5, 4, 100, 20));
    // A negative height is a pixel size: 11 * 72 / 96 gives 8.25 points.
    QCOMPARE(caption.FontPointSize(), 8.25); // Font.Height -11 px at 96 dpi
    QVERIFY(caption.Bold());
    QVERIFY(caption.Italic());
    QCOMPARE(caption.HAlign(), LabelHAlign::Right);
    QCOMPARE(caption.VAlign(), LabelVAlign::Bottom);
    QCOMPARE(t.FindObject(QStringLiteral("BarCodeMsg1")).FontPointSize(), 7.5); // Font.Size

    // Moving an object inside a band writes its band-relative Top.
    LabelObject msg = t.FindObject(QStringLiteral("BarCodeMsg1"));
    msg.SetBounds(QRectF(40, 30, 60, 10));
    // SetBounds takes page coordinates, but the file keeps Top relative to the band: 30 - 18.89765
    // = 11.10235. Storing 30 itself would move the object down by the band's top on the next load.
    QCOMPARE(msg.Element()->Attribute(QStringLiteral("Top")), QStringLiteral("11.10235"));
}

void TestLabelTemplate::shippedLayout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("xMm"); // from the label's left edge
    QTest::addColumn<double>("yMm");
    QTest::addColumn<double>("heightMm");
    QTest::addColumn<QString>("font");
    QTest::addColumn<double>("points");

    const double lefts[] = {4.2, 31, 58};
    for (int n = 1; n <= 3; ++n) {
        const double left = lefts[n - 1];
        const QByteArray suffix = " " + QByteArray::number(n);
        QTest::newRow("model" + suffix) << QStringLiteral("Memo%1").arg(3 * n - 2) << left << 0.26
                                        << 2.5 << QStringLiteral("Verdana") << 6.75;
        // Barcodes have no font to check; the empty name and 0.0 only fill the columns, since
        // shippedLayout does not compare them for this kind.
        QTest::newRow("barcode" + suffix)
            << QStringLiteral("BarCode%1").arg(n) << left + 0.2 << 2.9 << 5.0 << QString() << 0.0;
        QTest::newRow("caption" + suffix) << QStringLiteral("Memo%1").arg(3 * n - 1) << left << 7.6
                                          << 2.5 << QStringLiteral("Verdana") << 6.0;
        QTest::newRow("digits" + suffix) << QStringLiteral("BarCodeMsg%1").arg(n) << left + 5.0
                                         << 7.6 << 2.5 << QStringLiteral("Arial") << 6.0;
    }
}

void TestLabelTemplate::shippedLayout()
{
    QFETCH(QString, name);
    QFETCH(double, xMm);
    QFETCH(double, yMm);
    QFETCH(double, heightMm);
    QFETCH(QString, font);
    QFETCH(double, points);

    LabelTemplate t;
    QVERIFY(t.LoadFile(ShippedTemplatePath()));
    QCOMPARE(t.PrinterName(), QStringLiteral("Default"));
    const LabelPage page = t.Pages().value(0);
    QCOMPARE(page.PaperSizeMm, QSizeF(86.3, 10));
    QCOMPARE(page.MarginsMm, QMarginsF());

    const LabelObject object = t.FindObject(name);
    QVERIFY(object.IsValid());
    const QRectF r = object.Bounds();
    // Positions are stored in the template's own units and converted here, so they are compared
    // with a tolerance of 0.001 mm and not for equality.
    QVERIFY2(qAbs(UnitsToMm(r.left()) - xMm) < 0.001, qPrintable(QString::number(r.left())));
    QVERIFY(qAbs(UnitsToMm(r.top()) - yMm) < 0.001);
    QVERIFY(qAbs(UnitsToMm(r.height()) - heightMm) < 0.001);
    if (object.Kind() == LabelObjectKind::BarCode) {
        QCOMPARE(object.BarType(), QStringLiteral("bcCode128C"));
        QCOMPARE(object.Zoom(), 1.0);
        QCOMPARE(object.Rotation(), 0);
        QVERIFY(!object.ShowText());
    } else {
        QCOMPARE(object.FontName(), font);
        QCOMPARE(object.FontPointSize(), points);
        QVERIFY(object.Bold());
        QCOMPARE(object.VAlign(), LabelVAlign::Center);
    }
}

void TestLabelTemplate::addAndRemoveKeepTheRest()
{
    const QByteArray original = ReadAll(FixturePath(QStringLiteral("unknown.fr3")));
    LabelTemplate t;
    QVERIFY(t.Load(original));
    LabelObject added = t.AddObject(LabelObjectKind::BarCode, QRectF(1, 30, 0, 15));
    QCOMPARE(added.Name(), QStringLiteral("BarCode2")); // "barcode1" is taken, in any case
    QCOMPARE(added.Bounds().topLeft(), QPointF(1, 30));

    LabelTemplate reloaded;
    QVERIFY(reloaded.Load(t.Save()));
    const LabelObject again = reloaded.FindObject(QStringLiteral("BarCode2"));
    QVERIFY(again.IsValid());
    QCOMPARE(again.Bounds().topLeft(), QPointF(1, 30));
    QCOMPARE(again.BarType(), QStringLiteral("bcCode128C"));

    // The handle passed is the one found in reloaded, since added refers to an element of t.
    // Removing the object must give back the original bytes, so nothing of the insertion, white
    // space included, may stay behind.
    QVERIFY(reloaded.RemoveObject(again));
    QCOMPARE(reloaded.Save(), original);
}

void TestLabelTemplate::loadFailuresLeaveItEmpty_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("not XML") << QByteArray("TfrxReport");
    QTest::newRow("truncated") << QByteArray("<TfrxReport><TfrxReportPage Name=\"P\">");
    QTest::newRow("other root") << QByteArray("<TfrxOther/>");
    QTest::newRow("mismatched end") << QByteArray("<TfrxReport><a></b></TfrxReport>");
    QTest::newRow("bad UTF-8") << QByteArray("<TfrxReport Name=\"\xff\"/>");
}

void TestLabelTemplate::loadFailuresLeaveItEmpty()
{
    QFETCH(QByteArray, bytes);
    LabelTemplate t;
    // A good template is loaded first so that the failing Load has something to clear; on a fresh
    // object the emptiness checks below would prove nothing.
    QVERIFY(t.LoadFile(ShippedTemplatePath()));
    QString error;
    QVERIFY(!t.Load(bytes, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(t.IsEmpty());
    QVERIFY(t.Objects().isEmpty());
    QVERIFY(!t.FindObject(QStringLiteral("BarCode1")).IsValid());
}

// Whatever loads saves unchanged as the very same bytes (the probe's findings).
void TestLabelTemplate::loadedMeansSavedByteForByte_data()
{
    QTest::addColumn<QByteArray>("bytes");
    for (const char *name :
         {"cut-sequence.fr3", "second-bom.fr3", "huge-numbers.fr3", "nested.fr3"})
        QTest::newRow(name) << ReadAll(FixturePath(QStringLiteral("../fuzz-template/") + name));
    // C9 E8 is one complete GBK character, while the final C9 is a lead byte with its second byte
    // cut off. A decoder that drops or replaces it cannot give the same bytes back.
    QTest::newRow("cut GBK sequence") << QByteArray(
        "<?xml version=\"1.0\" encoding=\"GBK\"?><TfrxReport Name=\"\xC9\xE8\"/>\xC9");
    QTest::newRow("mark inside") << QByteArray("<TfrxReport Name=\"\xEF\xBB\xBF\"/>");
}

void TestLabelTemplate::loadedMeansSavedByteForByte()
{
    QFETCH(QByteArray, bytes);
    // Load refuses empty input, so an empty fixture would pass the test below without checking
    // anything.
    QVERIFY(!bytes.isEmpty());
    LabelTemplate t;
    // Refusal is an accepted outcome for these inputs; loading and then saving different bytes is
    // not.
    if (t.Load(bytes))
        QCOMPARE(t.Save(), bytes);
}

// Reading, building and freeing a deeply nested file must not exhaust the stack: such a file
// is not loadable; a sane depth still is.
void TestLabelTemplate::deepNestingIsRefused()
{
    auto nested = [](int levels) {
        QByteArray bytes("<TfrxReport>");
        for (int i = 0; i < levels; ++i)
            bytes += "<TfrxBand Top=\"1\">";
        for (int i = 0; i < levels; ++i)
            bytes += "</TfrxBand>";
        return bytes + "</TfrxReport>";
    };
    LabelTemplate t;
    QString error;
    QVERIFY(!t.Load(nested(100000), &error));
    QVERIFY2(error.contains(QStringLiteral("nested")), qPrintable(error));
    QVERIFY(t.IsEmpty());
    // The refusal must not spoil the object: the same t then loads 200 levels. Bands are not label
    // objects, so Objects stays empty although the load succeeded.
    QVERIFY2(t.Load(nested(200), &error), qPrintable(error));
    QCOMPARE(t.Objects().size(), 0);
    const LabelTemplate copy(t);
    QCOMPARE(copy.Save(), nested(200));
}

void TestLabelTemplate::hugeNumbersClamp()
{
    LabelTemplate t;
    QVERIFY(t.LoadFile(FixturePath(QStringLiteral("../fuzz-template/huge-numbers.fr3"))));
    const LabelObject memo = t.FindObject(QStringLiteral("Memo1"));
    const LabelObject code = t.FindObject(QStringLiteral("BarCode1"));
    QVERIFY(memo.IsValid() && code.IsValid());
    QVERIFY(memo.Bold()); // INT_MAX: every style bit
    QCOMPARE(code.Rotation(), 0);
    // Each text names a value that no int can hold, and converting such a double straight to int
    // is undefined in C++. Rotation must come out as 0 for them; Italic is only called to show
    // that reading the style returns, whatever the answer.
    for (const char *value : {"-1e300", "nan", "inf"}) {
        code.Element()->SetAttribute(QStringLiteral("Rotation"), QString::fromLatin1(value));
        memo.Element()->SetAttribute(QStringLiteral("Font.Style"), QString::fromLatin1(value));
        QCOMPARE(code.Rotation(), 0);
        (void)memo.Italic();
    }
}

// The designer's 保存 on a full disk: an error, and the file as it was.
void TestLabelTemplate::fullDiskKeepsTheTemplate()
{
    FullDisk disk;
    if (!disk.IsReady())
        QSKIP(qPrintable(disk.Reason()));
    const QString path = disk.FilePath(QStringLiteral("print.fr3"));
    const QByteArray original = ReadAll(ShippedTemplatePath());
    {
        // The inner block closes the file, and so flushes it, before LoadFile reads it and before
        // the disk is filled.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(original);
    }
    LabelTemplate t;
    QVERIFY(t.LoadFile(path));
    t.FindObject(QStringLiteral("Memo1")).SetText(QStringLiteral("changed"));
    // The disk is filled only after the template is written, loaded and changed, so the save is
    // the one step that runs out of room.
    QVERIFY(disk.Fill());
    QString error;
    QVERIFY(!t.SaveFile(path, &error));
    QVERIFY2(!error.isEmpty(), "no reason given");
    QCOMPARE(ReadAll(path), original);
}

QTEST_APPLESS_MAIN(TestLabelTemplate)
#include "tst_LabelTemplate.moc"
