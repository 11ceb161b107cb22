// CSV and .xlsx reading and writing, against tables of cases and files from other writers.

#include "sheets/CsvReader.h"
#include "sheets/CsvWriter.h"
#include "sheets/SheetFile.h"
#include "sheets/XlsxReader.h"
#include "sheets/XlsxWriter.h"
#include "workflow/DeviceListExport.h"
#include "workflow/DeviceListModel.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

using Cells = QList<QStringList>;
// Lets the enum be used as the type of a data column in encoding_data().
Q_DECLARE_METATYPE(CsvReader::Encoding)

namespace {

// Drops the row numbers, so that a test can compare the text alone; NumbersOf() gives the other
// half.
Cells CellsOf(const SheetRows &rows)
{
    Cells cells;
    for (const SheetRow &r : rows)
        cells << r.Cells;
    return cells;
}

QList<int> NumbersOf(const SheetRows &rows)
{
    QList<int> numbers;
    for (const SheetRow &r : rows)
        numbers << r.Number;
    return numbers;
}

// A failed read only logs a warning here. The callers compare the row numbers first, which stops
// the test before it indexes rows that are not there.
SheetRows ReadFixture(const char *name)
{
    SheetRows rows;
    QString error;
    const QString path = QStringLiteral(NETSET_FIXTURES "/sheets/") + QLatin1String(name);
    if (!SheetFile::Read(path, &rows, &error))
        qWarning() << error;
    return rows;
}

const QByteArray kMainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

// Wraps row XML into a whole worksheet part. Some cases edit the result by its exact text, such as
// standalone="yes", <sheetData> and the first ?>, so a change to this wrapper has to keep those or
// change the cases too.
QByteArray Sheet(const QByteArray &rows)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<worksheet xmlns=\"" +
           kMainNs + "\"><sheetData>" + rows + "</sheetData></worksheet>";
}

// With no items this is still a well-formed, empty table, which is what cases without shared
// strings pass.
QByteArray Strings(const QByteArray &items)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<sst xmlns=\"" + kMainNs + "\">" + items +
           "</sst>";
}

// A row of one inline string.
QByteArray Inline(const QByteArray &text)
{
    // The text goes in unescaped, so a case can pass entities or broken markup. The cell has no
    // reference and lands in the first column.
    return "<row><c t=\"inlineStr\"><is><t>" + text + "</t></is></c></row>";
}

// A sheet (and its shared strings) read by the given parser.
bool ReadParts(const QByteArray &sheet, const QByteArray &strings, XlsxReader::SheetParser parser,
               SheetRows *rows, QString *error)
{
    // The strings come first because cells of type s hold indexes into them. If they fail, the
    // sheet is not read and the error is the one from the strings.
    QStringList shared;
    return XlsxReader::ReadSharedStrings(strings, &shared, error, parser) &&
           XlsxReader::ReadSheet(sheet, shared, rows, error, parser);
}

} // namespace

// Checks the CSV and .xlsx code from single cells up to whole files. The CSV tests parse text,
// decode bytes and write cells back, while the .xlsx tests feed XML parts or packages to the
// reader. Where two XML parsers exist, the same input goes through both, and cells, row numbers or
// error messages have to agree. The last tests go through SheetFile and DeviceListExport, where
// the file name decides the format. The tests share no state, so they can run alone or in any
// order.
class TestSheets : public QObject
{
    Q_OBJECT

private slots:
    void csvParse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QChar>("separator");
        QTest::addColumn<Cells>("expected");
        // A QChar variable, because the value streamed into a row must have the type of its
        // column; a bare u',' is a char16_t.
        const QChar comma = u',';
        QTest::newRow("plain, CRLF") << "a,b,c\r\n" << comma << Cells{{"a", "b", "c"}};
        QTest::newRow("no line break at the end") << "a,b" << comma << Cells{{"a", "b"}};
        QTest::newRow("separator in quotes") << "\"a,b\",c" << comma << Cells{{"a,b", "c"}};
        // Inside quotes two quotes stand for one, so the second field, four quotes in a row, is a
        // single quote character.
        QTest::newRow("doubled quotes")
            << "\"say \"\"hi\"\"\",\"\"\"\"" << comma << Cells{{"say \"hi\"", "\""}};
        // Three lines of text but two records, since a line break inside quotes belongs to the
        // cell.
        QTest::newRow("CRLF in quotes") << "\"l1\r\nl2\",x\r\ny,z\r\n"
                                        << comma << Cells{{"l1\r\nl2", "x"}, {"y", "z"}};
        // Two separators make three empty cells, and a quoted empty field reads the same as a bare
        // one.
        QTest::newRow("empty fields") << ",,\r\n\"\",a\r\n"
                                      << comma << Cells{{"", "", ""}, {"", "a"}};
        QTest::newRow("LF and CR line ends") << "a\nb\rc" << comma << Cells{{"a"}, {"b"}, {"c"}};
        // The blank line gives one empty cell, not a row without cells.
        QTest::newRow("blank line is a row") << "a\r\n\r\nb" << comma << Cells{{"a"}, {""}, {"b"}};
        // A quote opens a quoted field only at the start of the field; later it is plain text.
        QTest::newRow("quote inside an unquoted field is kept")
            << "ab\"c,d" << comma << Cells{{"ab\"c", "d"}};
        QTest::newRow("text after a closing quote is kept")
            << "\"ab\"c,d" << comma << Cells{{"abc", "d"}};
        // With a semicolon as separator the comma is plain text, so ,d after the closing quote is
        // appended to b;c and gives b;c,d.
        QTest::newRow("semicolon") << "a;\"b;c\",d" << QChar(u';') << Cells{{"a", "b;c,d"}};
        QTest::newRow("tab") << "a\t\"b\tc\"\r\n1\t2" << QChar(u'\t')
                             << Cells{{"a", "b\tc"}, {"1", "2"}};
        // Parse() leaves the cells as they stand, including the apostrophe of '=x. Read() takes
        // that apostrophe off, so csvParse() does not compare this row after Read().
        QTest::newRow("formula-like cells and signed numbers")
            << "=1+2,@SUM(A1),-3,+4.5,'=x" << comma
            << Cells{{"=1+2", "@SUM(A1)", "-3", "+4.5", "'=x"}};
        QTest::newRow("Chinese and blanks kept")
            << " 网关 ,设备" << comma << Cells{{" 网关 ", "设备"}};
    }

    void csvParse()
    {
        QFETCH(QString, text);
        QFETCH(QChar, separator);
        QFETCH(Cells, expected);
        SheetRows rows;
        QString error;
        QVERIFY2(CsvReader::Parse(text, separator, &rows, &error), qPrintable(error));
        QCOMPARE(CellsOf(rows), expected);
        // Read as a file, a leading apostrophe before a formula is taken off.
        QVERIFY(CsvReader::Read(text.toUtf8(), &rows, &error));
        // Read() finds the separator itself. The semicolon case has one semicolon and one comma
        // outside quotes, so counting them does not settle it. The formula case is left out
        // because '=x comes back as =x.
        if (QTest::currentDataTag() != QByteArray("formula-like cells and signed numbers") &&
            separator != u';')
            QCOMPARE(CellsOf(rows), expected);
        // Written back and read again, every case gives the same cells.
        SheetOutRows out;
        for (const QStringList &r : expected) {
            QVariantList cells;
            for (const QString &c : r)
                cells << c;
            out << cells;
        }
        // The two cases left out above can be compared again here. The writer puts an apostrophe
        // before '=x, and the reader takes that one off. The field b;c,d is quoted, which leaves
        // just a semicolon to detect.
        const QByteArray bytes = CsvWriter::Write(out, separator);
        QVERIFY(CsvReader::Read(bytes, &rows, &error));
        QCOMPARE(CellsOf(rows), expected);
    }

    void csvRecordNumbersCountRecordsNotLines()
    {
        SheetRows rows;
        QString error;
        QVERIFY(CsvReader::Parse("h\r\n\"two\r\nlines\"\r\nthird", u',', &rows, &error));
        QCOMPARE(NumbersOf(rows), (QList<int>{1, 2, 3}));
        QVERIFY(!CsvReader::Parse("h\r\nx,\"open\r\nnever closed", u',', &rows, &error));
        QCOMPARE(error, QStringLiteral("第 2 行：引号没有结束"));
    }

    void csvWriterBytes()
    {
        const SheetOutRows rows{{"IP 地址", "a,b", QVariant(), 502},
                                {"x\"y", "l1\nl2", "", 1},
                                {"=HYPERLINK(\"x\")", "-1", "@A1", "'+x"}};
        // The bytes start with a UTF-8 byte order mark. An apostrophe goes before cells that look
        // like formulas, ahead of quoting, so =HYPERLINK("x") gets both. -1 stays bare because it
        // is a number, and '+x gets a second apostrophe so that reading can take one off again.
        // Null and empty values both write nothing.
        QCOMPARE(CsvWriter::Write(rows),
                 QByteArray("\xEF\xBB\xBF") +
                     QStringLiteral("IP 地址,\"a,b\",,502\r\n\"x\"\"y\",\"l1\nl2\",,1\r\n"
                                    "\"'=HYPERLINK(\"\"x\"\")\",-1,'@A1,''+x\r\n")
                         .toUtf8());
    }

    void encoding_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<CsvReader::Encoding>("encoding");
        // The text needs characters outside ASCII: a plain ASCII text would have the same bytes in
        // GBK and in UTF-8.
        const QString text = QStringLiteral("设备名称,IP 地址\r\n一号机,1.2.3.4\r\n");
        QStringEncoder gbk("GBK");
        QStringEncoder utf16le(QStringEncoder::Utf16LE);
        QTest::newRow("UTF-8 with BOM")
            << QByteArray("\xEF\xBB\xBF") + text.toUtf8() << CsvReader::Encoding::Utf8Bom;
        QTest::newRow("UTF-8") << text.toUtf8() << CsvReader::Encoding::Utf8;
        // GBK carries no mark, so it can be told from UTF-8 without a mark only by the bytes
        // themselves.
        QTest::newRow("GBK") << QByteArray(gbk.encode(text)) << CsvReader::Encoding::Gbk;
        // QStringEncoder writes no byte order mark by default, so FF FE is put in front by hand.
        QTest::newRow("UTF-16LE (Excel's Unicode text)")
            << QByteArray("\xFF\xFE") + QByteArray(utf16le.encode(text))
            << CsvReader::Encoding::Utf16Le;
    }

    void encoding()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(CsvReader::Encoding, encoding);
        QCOMPARE(CsvReader::DetectEncoding(bytes), encoding);
        SheetRows rows;
        QString error;
        QVERIFY(CsvReader::Read(bytes, &rows, &error));
        // The first cell also shows that the byte order mark was taken off, as it would otherwise
        // stand before the first caption.
        QCOMPARE(CellsOf(rows), (Cells{{"设备名称", "IP 地址"}, {"一号机", "1.2.3.4"}}));
    }

    void separator_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QChar>("separator");
        // Just the first record counts: it has two commas, and the four semicolons of the second
        // do not outvote them.
        QTest::newRow("comma") << "a,b,c\r\n1;2;3;4;5" << QChar(u',');
        QTest::newRow("semicolon") << "a;b;c\r\n1,2" << QChar(u';');
        // Two tabs against one comma: the more frequent separator wins.
        QTest::newRow("tab") << "a\tb,c\tdd" << QChar(u'\t');
        QTest::newRow("separators in quotes do not count") << "\"x;y;z\",b" << QChar(u',');
        // With no separator at all the answer falls back to the comma.
        QTest::newRow("one column") << "SysID\r\n1" << QChar(u',');
    }

    void separator()
    {
        QFETCH(QString, text);
        QFETCH(QChar, separator);
        QCOMPARE(CsvReader::DetectSeparator(text), separator);
    }

    void cellReference_data()
    {
        QTest::addColumn<QString>("reference");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("row");
        // Columns count from 0 and rows from 1, so A1 is column 0, row 1.
        QTest::newRow("A1") << "A1" << true << 0 << 1;
        // Letters are digits from 1 to 26 in base 26: AA is 1 * 26 + 1 = 27, less 1 gives column
        // 26.
        QTest::newRow("AA10") << "AA10" << true << 26 << 10;
        QTest::newRow("lower case") << "c7" << true << 2 << 7;
        // XFD is 24 * 676 + 6 * 26 + 4 = 16384, so column 16383 is the last one; XFE in the next
        // row is one too far.
        QTest::newRow("last cell") << "XFD1048576" << true << 16383 << 1048576;
        QTest::newRow("past the last column") << "XFE1" << false << 0 << 0;
        QTest::newRow("row 0") << "A0" << false << 0 << 0;
        QTest::newRow("no letters") << "12" << false << 0 << 0;
        QTest::newRow("no row") << "AB" << false << 0 << 0;
    }

    void cellReference()
    {
        QFETCH(QString, reference);
        QFETCH(bool, ok);
        int column = 0, row = 0;
        QCOMPARE(XlsxReader::ParseCellReference(reference, &column, &row), ok);
        // After a failure the outputs are not compared, so the zeros in the failing rows are not a
        // promise about them.
        if (ok) {
            QTEST(column, "column");
            QTEST(row, "row");
        }
    }

    void xlsxFromOpenpyxl()
    {
        const SheetRows rows = ReadFixture("openpyxl.xlsx");
        // Numbers are those of the sheet, so row 4 leaves a gap and rows[3] is sheet row 5.
        QCOMPARE(NumbersOf(rows), (QList<int>{1, 2, 3, 5}));
        QCOMPARE(rows[0].Cells.first(), QStringLiteral("IP 地址"));
        QCOMPARE(rows[1].Cells,
                 (QStringList{"192.168.10.11", "00-1a-2b-3c-4d-01", "4294967295", "TRUE", "一号机",
                              "502", "255.255.255.0", "192.168.10.1", "192.168.10.2", "6000"}));
        // The empty name keeps its place; otherwise the port and the cells after it would move one
        // column left.
        QCOMPARE(rows[3].Cells,
                 (QStringList{"192.168.10.13", "00-1A-2B-3C-4D-03", "13", "1", "", "502",
                              "255.255.255.0", "192.168.10.1", "192.168.10.2", "6000"}));
    }

    void xlsxParts()
    {
        // The first sheet by the workbook's order and relationships, shared strings from where
        // the relationships put them, and cells without references.
        const SheetRows rows = ReadFixture("parts.xlsx");
        QCOMPARE(NumbersOf(rows), (QList<int>{1, 3, 4}));
        // Gaps before a cell are filled with empty strings, but rows are not padded to a common
        // width: these have 4, 6 and 3 cells.
        QCOMPARE(CellsOf(rows), (Cells{{"plain", "", "rich text ", "tab\tinside"},
                                       {"", "inline", "4294967295", "TRUE", "0.5", "plain"},
                                       {"no reference", "", "7"}}));
    }

    void xlsxRoundTrip()
    {
        // The values are ones that are easily damaged: outer blanks, a CR LF inside a cell, a
        // number beyond the signed 32-bit range, and a text with leading zeros. XML reading turns
        // a literal CR LF into LF, so the CR survives only if it was stored as an escape.
        const SheetOutRows out{
            {"设备名称", "Port", "DevID"},
            {"  一号机, \"引号\"\r\n第二行 ", 502, "4294967295"},
            {QVariant(), 4294967295.0, "0012"},
            {"", QVariant(), "last"},
        };
        QByteArray bytes;
        QString error;
        QVERIFY2(XlsxWriter::Write(out, QString(), &bytes, &error), qPrintable(error));
        SheetRows rows;
        QVERIFY2(XlsxReader::Read(bytes, &rows, &error), qPrintable(error));
        // What is read back is text, whatever was written: 4294967295.0 has no decimals or
        // exponent, and nulls come back as empty strings.
        QCOMPARE(CellsOf(rows), (Cells{{"设备名称", "Port", "DevID"},
                                       {"  一号机, \"引号\"\r\n第二行 ", "502", "4294967295"},
                                       {"", "4294967295", "0012"},
                                       {"", "", "last"}}));
    }

    void xlsxBrokenFilesFail_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("not a zip") << QByteArray("IsSet,IPAddr\r\n");
        QTest::newRow("empty") << QByteArray();
        QFile parts(QStringLiteral(NETSET_FIXTURES "/sheets/parts.xlsx"));
        QVERIFY(parts.open(QIODevice::ReadOnly));
        // A zip keeps its directory at the end, so this cut leaves data that begins like a zip but
        // has lost its directory.
        QTest::newRow("cut short") << parts.readAll().left(900);
    }

    void xlsxBrokenFilesFail()
    {
        QFETCH(QByteArray, bytes);
        SheetRows rows;
        QString error;
        QVERIFY(!XlsxReader::Read(bytes, &rows, &error));
        // A failure has to bring a message, since the return value alone gives no reason.
        QVERIFY(!error.isEmpty());
    }

    // Cells as the sheet XML of other writers holds them: the lean scanner reads each of them
    // itself (LeanOnly) and gives what QXmlStreamReader gives.
    void xlsxCells_data()
    {
        // The first two columns are fragments: xlsxCells() wraps them with Sheet() and Strings().
        // The numbers are the expected row numbers.
        QTest::addColumn<QByteArray>("rows");
        QTest::addColumn<QByteArray>("strings");
        QTest::addColumn<QList<int>>("numbers");
        QTest::addColumn<Cells>("expected");
        // The texts name their own index, which makes a lookup off by one show.
        const QByteArray two = "<si><t>zero</t></si><si><t>one</t></si>";
        QTest::newRow("shared strings")
            << QByteArray(
                   R"(<row r="1"><c r="A1" t="s"><v>1</v></c><c r="B1" t="s"><v>0</v></c></row>)")
            << two << QList<int>{1} << Cells{{"one", "zero"}};
        // The runs are joined without a blank of their own, as the blanks come from the second
        // run. The phonetic guide also holds a t element, so a reader that took each t would
        // append it to the text.
        QTest::newRow("rich text runs, phonetic guide left out")
            << QByteArray(R"(<row r="1"><c r="A1" t="s"><v>0</v></c></row>)")
            << QByteArray("<si><r><rPr><b/><sz val=\"11\"/></rPr><t>泵站</t></r><r><t "
                          "xml:space=\"preserve\"> 01 </t></r><rPh sb=\"0\" eb=\"2\"><t>ベン"
                          "</t></rPh><phoneticPr fontId=\"1\"/></si>")
            << QList<int>{1} << Cells{{"泵站 01 "}};
        QTest::newRow("xml:space and white space kept")
            << QByteArray("<row><c t=\"inlineStr\"><is><t xml:space=\"preserve\">  two  "
                          "spaces\t</t></is></c><c t=\"inlineStr\"><is><t>\n</t></is></c>"
                          "<c t=\"inlineStr\"><is><t>x</t></is></c></row>")
            << QByteArray() << QList<int>{1} << Cells{{"  two  spaces\t", "\n", "x"}};
        // &#20013; is decimal and &#x6587; is hexadecimal. &#x1F600; lies above U+FFFF, so it
        // becomes two QChars in the result.
        QTest::newRow("entities and character references")
            << QByteArray("<row><c t=\"inlineStr\"><is><t>&lt;a&gt; &amp; &quot;b&quot; "
                          "&apos;c&apos;</t></is></c><c t=\"inlineStr\"><is><t>&#20013;&#x6587;"
                          "&#65;&#x1F600;</t></is></c></row>")
            << QByteArray() << QList<int>{1}
            << Cells{{"<a> & \"b\" 'c'",
                      QString::fromUtf8("中文") + "A" + QString::fromUcs4(U"\U0001F600", 1)}};
        // Decoded, the attributes are r="2", r="B2" and t="s". If they were used raw, the row
        // number, the column and the cell type would all be lost.
        QTest::newRow("references in attributes")
            << QByteArray("<row r=\"&#50;\"><c r=\"&#x42;2\" t=\"&#115;\"><v>0</v></c></row>")
            << two << QList<int>{2} << Cells{{"", "zero"}};
        // Without references, rows and cells take the next free position, starting at row 1 and
        // column A.
        QTest::newRow("no r attributes")
            << QByteArray("<row><c><v>1</v></c><c t=\"b\"><v>0</v></c></row><row><c "
                          "t=\"inlineStr\"><is><t>a</t></is></c></row>")
            << QByteArray() << QList<int>{1, 2} << Cells{{"1", "FALSE"}, {"a"}};
        // A3 is empty and B3 is missing, so both read as empty strings before the 5 in C3. D3 to
        // F3 hold no value and are dropped from the end. Rows 4 and 5 stay in the result without
        // cells, unlike a blank CSV line, which has one. D3 is of type s with no index and must
        // not be looked up.
        QTest::newRow("empty cells, gaps and trailing empties")
            << QByteArray("<row r=\"3\"><c r=\"A3\"/><c r=\"C3\"><v>5</v></c><c r=\"D3\" "
                          "t=\"s\"></c><c r=\"E3\"><v></v></c><c r=\"F3\" s=\"1\"/></row><row "
                          "r=\"4\"/><row r=\"5\"></row>")
            << QByteArray() << QList<int>{3, 4, 5} << Cells{{"", "", "5"}, {}, {}};
        // Numbers are brought to plain decimal form: 007 gives 7 and 1.0E+3 gives 1000. The
        // 17-digit number must keep its last digit, which a double cannot hold at that size. For
        // formulas the stored value is taken and the formula text is left out.
        QTest::newRow("numbers, booleans, errors, formulas")
            << QByteArray("<row><c><v>007</v></c><c t=\"n\"><v>1.0E+3</v></c><c><v>0.5</v></c>"
                          "<c><v>-0</v></c><c><v>4294967295</v></c><c><v>12345678901234567"
                          "</v></c><c t=\"b\"><v>1</v></c><c t=\"e\"><v>#N/A</v></c><c><f>A1*2"
                          "</f><v>14</v></c><c t=\"str\"><f>\"a\"</f><v>a_x000D_b</v></c></row>")
            << QByteArray() << QList<int>{1}
            << Cells{{"7", "1000", "0.5", "0", "4294967295", "12345678901234567", "TRUE", "#N/A",
                      "14", "a\rb"}};
        // Text may come in pieces around a comment or an instruction and has to be joined: <&>
        // from the CDATA section, then x, then y.
        QTest::newRow("CDATA, comments and processing instructions")
            << QByteArray("<!-- rows --><row><c t=\"inlineStr\"><is><t><![CDATA[<&>]]>"
                          "<!-- note -->x<?pi data?>y</t></is></c></row>")
            << QByteArray() << QList<int>{1} << Cells{{"<&>xy"}};
        // XML folds literal line ends into LF but leaves character references alone, so &#13;&#10;
        // is still CR LF.
        QTest::newRow("line ends: CR LF and CR read as LF, &#13; kept")
            << QByteArray("<row><c t=\"inlineStr\"><is><t>a\r\nb\rc&#13;&#10;d</t></is></c></row>")
            << QByteArray() << QList<int>{1} << Cells{{"a\nb\nc\r\nd"}};
        // A position that is not past the previous one is replaced by the next free one. Row 2
        // after row 5 becomes 6, and the row marked 6 then becomes 7. In the same way A6 after B6
        // goes to the third column, giving an empty cell, 3 and 4.
        QTest::newRow("rows out of order and repeated")
            << QByteArray("<row r=\"5\"><c><v>1</v></c></row><row r=\"2\"><c><v>2</v></c></row>"
                          "<row r=\"6\"><c r=\"B6\"><v>3</v></c><c r=\"A6\"><v>4</v></c></row>")
            << QByteArray() << QList<int>{5, 6, 7} << Cells{{"1"}, {"2"}, {"", "3", "4"}};
        // The prefix is bound to the main namespace, so x:row means the same as row. Single
        // quotes, blanks around the equals sign and a line break inside a tag are also legal XML.
        QTest::newRow("prefixed names, quotes and white space in tags")
            << QByteArray("<x:row xmlns:x=\"" + kMainNs +
                          "\" r = '1' ><x:c r='A1'\n t=\"inlineStr\" ><x:is><x:t>p</x:t></x:is>"
                          "</x:c ><x:c><x:v >2</x:v></x:c></x:row>")
            << QByteArray() << QList<int>{1} << Cells{{"p", "2"}};
        // _x005F_ stands for an underscore, so the text becomes _x0041_. A second pass would turn
        // that into A. The three cells take the three ways a text can be stored.
        QTest::newRow("an escaped escape is unescaped once")
            << QByteArray("<row><c t=\"s\"><v>0</v></c><c t=\"inlineStr\"><is><t>_x005F_x0041_"
                          "</t></is></c><c t=\"str\"><v>_x005F_x0041_</v></c></row>")
            << QByteArray("<si><t>_x005F_x0041_</t></si>") << QList<int>{1}
            << Cells{{"_x0041_", "_x0041_", "_x0041_"}};
        // _x000A_ has four hex digits and becomes a line feed; _x_ has none and stays as text.
        QTest::newRow("escaped characters in shared and inline strings")
            << QByteArray("<row><c t=\"s\"><v>0</v></c><c t=\"inlineStr\"><is><t>tab_x0009_"
                          "</t></is></c></row>")
            << QByteArray("<si><t>a_x000A_b_x_</t></si>") << QList<int>{1}
            << Cells{{"a\nb_x_", "tab\t"}};
    }

    void xlsxCells()
    {
        QFETCH(QByteArray, rows);
        QFETCH(QByteArray, strings);
        QFETCH(QList<int>, numbers);
        QFETCH(Cells, expected);
        const QByteArray sheet = Sheet(rows);
        const QByteArray shared = Strings(strings);
        // LeanOnly fails instead of handing over to QXmlStreamReader, so a pass shows that the
        // lean scanner read the case itself. The Qt run holds the other parser to the same
        // expected cells.
        for (auto parser : {XlsxReader::SheetParser::LeanOnly, XlsxReader::SheetParser::Qt}) {
            SheetRows read;
            QString error;
            QVERIFY2(ReadParts(sheet, shared, parser, &read, &error), qPrintable(error));
            QCOMPARE(CellsOf(read), expected);
            QCOMPARE(NumbersOf(read), numbers);
        }
    }

    // What the lean scanner does not read, or finds wrong, goes to QXmlStreamReader: the result
    // and the message are the same as with QXmlStreamReader alone.
    void xlsxLeftToQXmlStreamReader_data()
    {
        // Unlike in xlsxCells_data(), the sheet here is a whole part, so that a case can also
        // break the declaration or the root. readable is what QXmlStreamReader alone makes of it.
        QTest::addColumn<QByteArray>("sheet");
        QTest::addColumn<QByteArray>("strings");
        QTest::addColumn<bool>("readable");
        const QByteArray cell = Inline("x");
        // The byte E9 is an é in Latin-1 but not valid UTF-8 before a <, so the declared encoding
        // has to be followed.
        QTest::newRow("Latin-1 declared")
            << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><worksheet><sheetData>"
                          "<row><c t=\"inlineStr\"><is><t>caf\xE9</t></is></c></row></sheetData>"
                          "</worksheet>")
            << Strings("") << true;
        // The length is given because the text holds zero bytes: 2 for the mark and 2 for each of
        // the 4 characters of <w/>.
        QTest::newRow("UTF-16") << QByteArray("\xFF\xFE<\0w\0/\0>\0", 10) << Strings("") << true;
        QTest::newRow("non-ASCII element name")
            << Sheet(cell + "<extra\xC3\xA9/>") << Strings("") << true;
        // The closing tags of Sheet() take 24 bytes, so 4 of them, </sh, are left. The row before
        // them is whole, and the part still counts as readable.
        QTest::newRow("cut short") << Sheet(cell).chopped(20) << Strings("") << true;
        QTest::newRow("tags do not match") << Sheet("<row><c></row></c>") << Strings("") << false;
        QTest::newRow("undeclared prefix") << Sheet("<x:row/>") << Strings("") << false;
        QTest::newRow("unknown entity") << Sheet(Inline("&nbsp;")) << Strings("") << false;
        QTest::newRow("upper-case X in a reference")
            << Sheet(Inline("&#X41;")) << Strings("") << false;
        // U+0001 is not allowed in XML, not even as a reference.
        QTest::newRow("reference to no character") << Sheet(Inline("&#1;")) << Strings("") << false;
        QTest::newRow("< in an attribute") << Sheet("<row r=\"<\"/>") << Strings("") << false;
        QTest::newRow("attribute twice") << Sheet("<row r=\"1\" r=\"2\"/>") << Strings("") << false;
        QTest::newRow("attribute without quotes") << Sheet("<row r=1/>") << Strings("") << false;
        QTest::newRow("]]> in text") << Sheet(Inline("a]]>b")) << Strings("") << false;
        QTest::newRow("control character") << Sheet(Inline("a\x01")) << Strings("") << false;
        QTest::newRow("invalid UTF-8") << Sheet(Inline("a\xC3(")) << Strings("") << false;
        QTest::newRow("two roots") << Sheet(cell) + "<worksheet/>" << Strings("") << false;
        QTest::newRow("text after the root") << Sheet(cell) + "x" << Strings("") << false;
        QTest::newRow("element inside a value")
            << Sheet("<row><c><v>1<b/></v></c></row>") << Strings("") << false;
        // Cuts off the declaration up to the first ?> and puts one without a version in its place.
        QTest::newRow("declaration without version")
            << "<?xml encoding=\"UTF-8\"?>" + Sheet(cell).mid(Sheet(cell).indexOf("?>") + 2)
            << Strings("") << false;
        QTest::newRow("standalone twice")
            << Sheet(cell).replace("standalone=\"yes\"", "standalone=\"yes\" standalone=\"yes\"")
            << Strings("") << true; // QXmlStreamReader lets it pass
        QTest::newRow("a second declaration")
            << Sheet(cell).replace("<sheetData>", "<?xml version=\"1.0\"?><sheetData>")
            << Strings("") << false;
        QTest::newRow("a document type") << "<!DOCTYPE w []>" + Sheet(cell) << Strings("") << false;
        // The sheet itself is fine; ReadParts() stops at the strings.
        QTest::newRow("broken shared strings") << Sheet(cell) << Strings("<si><t>a</si>") << false;
        // From here on the XML is well formed and the contents are wrong: a reference with the
        // digit before the letter, index 3 into a table of one string, and a row one past 1048576.
        QTest::newRow("bad cell reference")
            << Sheet("<row><c r=\"1A\"/></row>") << Strings("") << false;
        QTest::newRow("shared string that is not there")
            << Sheet("<row><c t=\"s\"><v>3</v></c></row>") << Strings("<si><t>a</t></si>") << false;
        QTest::newRow("row past the last") << Sheet("<row r=\"1048577\"/>") << Strings("") << false;
    }

    void xlsxLeftToQXmlStreamReader()
    {
        QFETCH(QByteArray, sheet);
        QFETCH(QByteArray, strings);
        QFETCH(bool, readable);
        SheetRows lean, qt, leanOnly;
        QString leanError, qtError, leanOnlyError;
        // The Qt parser runs first because its result is the measure for the others. Checking it
        // against readable keeps a case from passing just because both modes changed together.
        const bool qtOk = ReadParts(sheet, strings, XlsxReader::SheetParser::Qt, &qt, &qtError);
        QCOMPARE(qtOk, readable);
        QCOMPARE(ReadParts(sheet, strings, XlsxReader::SheetParser::Lean, &lean, &leanError), qtOk);
        // On success both messages are compared too, so falling back must leave no trace of the
        // lean scanner's own failure.
        QCOMPARE(leanError, qtError);
        if (qtOk)
            QCOMPARE(CellsOf(lean), CellsOf(qt));
        // LeanOnly has to refuse the readable cases as well. If it accepted one, that case would
        // no longer test the fallback.
        QVERIFY(!ReadParts(sheet, strings, XlsxReader::SheetParser::LeanOnly, &leanOnly,
                           &leanOnlyError));
    }

    // The files of other writers and our own need no help from QXmlStreamReader.
    void xlsxFilesReadLean_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        for (const char *name : {"openpyxl.xlsx", "parts.xlsx"}) {
            QFile f(QStringLiteral(NETSET_FIXTURES "/sheets/") + QLatin1String(name));
            QVERIFY(f.open(QIODevice::ReadOnly));
            QTest::newRow(name) << f.readAll();
        }
        QByteArray ours;
        QString error;
        // Our own file holds characters that XML must escape, outer blanks, a CR LF, a null cell
        // and a fraction.
        QVERIFY(XlsxWriter::Write({{"设备名称", "Port"}, {" a&b<c>\r\n", 502}, {QVariant(), 1.5}},
                                  QString(), &ours, &error));
        QTest::newRow("libxlsxwriter") << ours;
    }

    void xlsxFilesReadLean()
    {
        QFETCH(QByteArray, bytes);
        SheetRows lean, qt;
        QString error;
        QVERIFY2(XlsxReader::Read(bytes, &lean, &error, XlsxReader::SheetParser::LeanOnly),
                 qPrintable(error));
        QVERIFY2(XlsxReader::Read(bytes, &qt, &error, XlsxReader::SheetParser::Qt),
                 qPrintable(error));
        QCOMPARE(CellsOf(lean), CellsOf(qt));
        QCOMPARE(NumbersOf(lean), NumbersOf(qt));
        // Without this check, two parsers that both returned no rows would pass the comparisons
        // above.
        QVERIFY(!CellsOf(lean).isEmpty());
    }

    void failedSaveKeepsTheOldFile_data()
    {
        QTest::addColumn<QString>("name");
        // Two ways to fail: this one while the table is being written, the next one because of the
        // file extension.
        QTest::newRow("xlsx") << "table.xlsx";
        QTest::newRow("unknown format") << "table.xls";
    }

    void failedSaveKeepsTheOldFile()
    {
        QFETCH(QString, name);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
        // Closing flushes the old bytes to disk and lets the same object be opened for reading
        // later.
        old.close();
        // Excel's limit on a cell's text makes libxlsxwriter fail part way through.
        const SheetOutRows rows{{"a"}, {QString(40000, u'x')}};
        QString error;
        QVERIFY(!SheetFile::Write(path, rows, &error));
        QVERIFY(error.contains(path));
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("old"));
        // The directory may hold nothing but the old file. Hidden files are listed as well, so a
        // temporary file left behind is found under a dotted name too.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{name});
    }

    void deviceList_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("csv") << "devices.csv";
        QTest::newRow("xlsx") << "devices.xlsx";
    }

    void deviceList()
    {
        // The same list and the same expected cells serve both formats, so neither may lose or
        // reformat a value.
        QFETCH(QString, name);
        DeviceListModel devices;
        DeviceRecord a;
        a.SysID = QStringLiteral("1");
        a.DevName = QStringLiteral("一号机");
        a.MacAddr = QStringLiteral("00-11-22-33-44-55");
        a.IPAddr = QStringLiteral("192.168.0.9");
        // The largest 32-bit unsigned value; it would come out as -1 if it passed through a signed
        // int.
        a.DevID = 4294967295u;
        a.Interface = QStringLiteral("eth1");
        // The copy keeps the name and the IP address, so these two alone must not make the second
        // device replace the first.
        DeviceRecord b = a;
        b.Interface = QStringLiteral("eth0");
        b.SysID = QStringLiteral("2");
        b.DevID = 0;
        b.MacAddr = QStringLiteral("00-11-22-33-44-66");
        devices.UpsertDevice(a);
        // UpsertDevice() returns the row that SetRowState() needs. The first device gets no state
        // here and is expected as csPending.
        devices.SetRowState(devices.UpsertDevice(b), csFailed);
        QTemporaryDir dir;
        QString error;
        QVERIFY2(DeviceListExport::ExportFile(devices, dir.filePath(name), &error),
                 qPrintable(error));
        SheetRows rows;
        QVERIFY2(SheetFile::Read(dir.filePath(name), &rows, &error), qPrintable(error));
        // The rows follow the order of insertion, eth1 before eth0, below a row of captions. A
        // DevID of 0 is written as an empty cell, and the state appears as its text.
        QCOMPARE(CellsOf(rows), (Cells{DeviceListModel::DefaultCaptions(),
                                       {"一号机", "00-11-22-33-44-55", "192.168.0.9", "4294967295",
                                        StateText(csPending), "eth1"},
                                       {"一号机", "00-11-22-33-44-66", "192.168.0.9", "",
                                        StateText(csFailed), "eth0"}}));
    }
};

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestSheets)
#include "tst_sheets.moc"
