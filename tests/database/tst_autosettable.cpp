// Tables in and out of AutoSetNet: round trips through CSV and .xlsx, the checks made before
// anything is written, merge and replace, and address ranges. Every case runs on a copy of the
// shipped SQLite database and, when NETSET_TEST_PG is set, on PostgreSQL.

#include "PgTestSettings.h"
#include "database/AutoSetAssign.h"
#include "database/AutoSetColumns.h"
#include "database/AutoSetExport.h"
#include "database/AutoSetImport.h"
#include "database/DbSchema.h"
#include "database/untDM.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace C = AutoSetColumns;

namespace {

// A row as the cases write it: the twelve columns in the grid's order, "" for NULL.
using Row = QStringList;

// An enabled row with every cell filled. The device ID is 2^32 - 1, which does not fit a signed
// 32-bit integer, and the device number looks like a spreadsheet formula but has to come back as
// plain text.
const Row kA{"1",
             "一号机",
             "4294967295",
             "=A1-1",
             "00-11-22-33-44-01",
             "192.168.1.11",
             "502",
             "255.255.255.0",
             "192.168.1.1",
             "192.168.1.2",
             "6000",
             "k1"};
const Row kB{"0", "", "12", "", "00-11-22-33-44-02", "192.168.1.12", "", "", "", "", "", ""};

QString Csv(const QStringList &lines)
{
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

// The field names in the order of the column constants, so that a cell's position in a line equals
// its constant. The with() helper of badRows_data() relies on this.
const QString kHeader = QStringLiteral(
    "IsSet,DevName,DevID,DevNo,MacAddr,IPAddr,Port,SubnetMask,Gateway,ServerIP,ServerPort,SysID");
const QString kGood = QStringLiteral(
    "1,三号机,33,,00-11-22-33-44-33,192.168.1.33,502,255.255.255.0,192.168.1.1,192.168.1.2,6000,");

} // namespace

// The cases put rows into AutoSetNet with Insert(), run an export, an import or an assignment
// through the TDM, and read the table back with Table() to compare whole rows. Where an operation
// must be refused, they check both the exact list of problems and that the table is the same as
// before. init() gives each case an empty-handed start on the current backend, so no case depends
// on rows left by another.
class TestAutoSetTable : public QObject
{
    Q_OBJECT

private:
    // FDM is declared after FDir and so is destroyed first: the connection closes before the
    // directory with the SQLite file is removed.
    std::unique_ptr<QTemporaryDir> FDir;
    DatabaseSettings FSettings;
    std::unique_ptr<TDM> FDM;

    // Writes straight to the table, past the checks of the import, so a case can start from any
    // row. A failed QVERIFY in here leaves only this helper; the calling case is marked as failed
    // but runs on.
    void Insert(const Row &r)
    {
        QSqlQuery q(FDM->Database());
        QStringList holders;
        for (int c = 0; c < C::Count; ++c)
            holders << u':' + C::Field(c);
        // One list serves twice: joined as it is, it gives the placeholders ":IsSet,:DevName,...";
        // with the colons removed, it gives the column names in the same order.
        QVERIFY(q.prepare(QStringLiteral("insert into AutoSetNet(%1)Values(%2)")
                              .arg(QString(holders.join(u',')).remove(u':'), holders.join(u','))));
        for (int c = 0; c < C::Count; ++c) {
            // An empty cell is bound as the column's null and not as an empty text. IsSet is bound
            // as a bool and the two ports as integers; the other columns, DevID included, are
            // bound as text.
            QVariant v = r[c].isEmpty() ? C::Null(c) : QVariant(r[c]);
            if (c == C::IsSet && !r[c].isEmpty())
                v = r[c] == u"1";
            else if ((c == C::Port || c == C::ServerPort) && !r[c].isEmpty())
                v = r[c].toInt();
            q.bindValue(holders[c], v);
        }
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    }

    // Reads the table back in the form of Row, so that it can be compared with the rows a case
    // wrote. A read error is only logged, and whatever was read is still returned.
    QList<Row> Table()
    {
        QSqlDatabase db = FDM->Database();
        QList<C::StoredRow> stored;
        QString error;
        if (!C::ReadRows(db, true, &stored, &error))
            qWarning() << error;
        QList<Row> rows;
        for (const C::StoredRow &s : stored) {
            Row r;
            // toBool() brings both backends to one form, "1" or "0", however the driver delivers
            // the flag. An invalid value skips that step, since toBool() would turn it into "0"
            // and hide that the cell was empty.
            for (int c = 0; c < C::Count; ++c)
                r << (c == C::IsSet && s.V[c].isValid() ? QString::number(s.V[c].toBool())
                                                        : s.V[c].toString());
            rows << r;
        }
        return rows;
    }

    // The file is closed when f goes out of scope, so its bytes are written out before the caller
    // opens the path. If the file cannot be opened, the path is returned all the same and the
    // import that follows has to report it.
    QString Write(const QString &name, const QByteArray &bytes)
    {
        const QString path = FDir->filePath(name);
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
        return path;
    }

    // Passes the text through a real file, in UTF-8 without a byte order mark. Each call
    // overwrites the same in.csv, so a case can import several times.
    AutoSetImport::Outcome Import(const QString &csv, AutoSetImport::Mode mode, quint8 bindType = 0,
                                  bool dryRun = false)
    {
        return AutoSetImport::ImportFile(*FDM, Write(QStringLiteral("in.csv"), csv.toUtf8()), mode,
                                         bindType, dryRun);
    }

private slots:
    // Global data: Qt Test runs every case, with each of its own data rows, once per backend named
    // here. init() reads the value with QFETCH_GLOBAL.
    void initTestCase_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::newRow("sqlite") << QStringLiteral("sqlite");
        QTest::newRow("postgresql") << QStringLiteral("postgresql");
    }

    void init()
    {
        QFETCH_GLOBAL(QString, backend);
        // The old connection must close first, because assigning the new directory on the next
        // line deletes the old one together with its database file.
        FDM.reset();
        // PostgreSQL runs need the directory too: the exported files and the ones made by Write()
        // go there.
        FDir = std::make_unique<QTemporaryDir>();
        QVERIFY(FDir->isValid());
        if (backend == u"sqlite") {
            FSettings = DatabaseSettings();
            FSettings.Path = FDir->filePath(QStringLiteral("data_NetSet.db"));
            QVERIFY(QFile::copy(QStringLiteral(NETSET_BUILD_DIR "/DATA/data_NetSet.db"),
                                FSettings.Path));
            // QFile::copy() carries the permissions over, so a copy of a read-only file could not
            // be written to without this.
            QFile::setPermissions(FSettings.Path, QFile::ReadOwner | QFile::WriteOwner);
        } else {
            const QString conninfo = qEnvironmentVariable("NETSET_TEST_PG");
            // A skip in init() skips the case itself, so a run without a server reports these
            // cases as skipped and not as failed.
            if (conninfo.isEmpty())
                QSKIP("NETSET_TEST_PG is not set: no PostgreSQL test server");
            FSettings = PostgresSettings(conninfo);
        }
        FDM = std::make_unique<TDM>(FSettings);
        QString message;
        QVERIFY2(FDM->CheckDatabase(&message), qPrintable(message));
        // The SQLite file is a new copy each time, but the PostgreSQL database outlives the case.
        // Its tables are dropped and created again, so whatever else they held is lost: the server
        // must be one kept for tests.
        if (backend != u"sqlite") {
            QSqlDatabase db = FDM->Database();
            QSqlQuery q(db);
            // Without this the server sends a notice for every table that "drop table if exists"
            // does not find.
            q.exec(QStringLiteral("set client_min_messages = warning"));
            QVERIFY(
                q.exec(QStringLiteral("drop table if exists AutoSetNet, PrintReport, ConfigLog")));
            QString error;
            QVERIFY2(CreateSchema(db, &error), qPrintable(error));
        }
    }

    // ExportFile() and ImportFile() are given no format, only a path, so the name decides which
    // one is used.
    void roundTrip_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("csv") << "table.csv";
        QTest::newRow("xlsx") << "table.xlsx";
    }

    void roundTrip()
    {
        QFETCH(QString, name);
        Row quoted = kA;
        // A leading blank, a comma, quotes and a line break in one cell: each is lost or splits
        // the row if the writer does not quote it or the reader trims it.
        quoted[C::DevName] = QStringLiteral(" 网关, \"二号\"\r\n第二行");
        // The copy of kA needs its own device ID, MAC and IP address, or the import would refuse
        // it as a duplicate.
        quoted[C::DevID] = QStringLiteral("7");
        quoted[C::MacAddr] = QStringLiteral("00-11-22-33-44-07");
        quoted[C::IPAddr] = QStringLiteral("192.168.1.7");
        for (const Row &r : {kA, kB, quoted})
            Insert(r);
        const QList<Row> before = Table();
        QString error;
        const QString path = FDir->filePath(name);
        QVERIFY2(AutoSetExport::ExportFile(*FDM, path, &error), qPrintable(error));
        // Into an emptied table: what comes back is only what the file carried.
        QVERIFY(QSqlQuery(FDM->Database()).exec(QStringLiteral("delete from AutoSetNet")));
        // Replace is used on a table that is already empty, so all three rows count as added.
        const auto outcome = AutoSetImport::ImportFile(*FDM, path, AutoSetImport::Mode::Replace, 0);
        QVERIFY2(outcome.Ok, qPrintable(outcome.Problems.join(u'\n') + outcome.Error));
        QCOMPARE(outcome.Added, 3);
        // Whole rows are compared, so the NULL cells of kB and the formula-like text of kA must
        // return unchanged as well.
        QCOMPARE(Table(), before);
    }

    // Checks the bytes of the file, which a round trip cannot do: a reader that accepts several
    // forms would also accept a file without the mark.
    void exportedCsvIsExcels()
    {
        Insert(kA);
        QString error;
        const QString path = FDir->filePath(QStringLiteral("t.csv"));
        QVERIFY(AutoSetExport::ExportFile(*FDM, path, &error));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        // One header and one row make two line ends. The equal count of bare LF characters below
        // proves that none stands without its CR.
        QCOMPARE(bytes.count("\r\n"), 2);
        QCOMPARE(bytes.count('\n'), 2);
        QVERIFY(bytes.contains(QStringLiteral("启用,设备名称,设备ID").toUtf8()));
    }

    void importsFilesOfOtherWriters_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("name");
        // Captions instead of field names, in another order than the grid's and without DevNo and
        // SysID. The caption of the gateway ends in a blank, which the import has to ignore when
        // it matches names.
        const QString captions =
            QStringLiteral("IP 地址,Mac 地址,设备ID,启用,设备名称,设备端口号,子网掩码,默认网关 "
                           ",服务器IP,服务器端口号");
        const QString row =
            QStringLiteral("192.168.1.11,00-11-22-33-44-01,4294967295,是,一号机,502,"
                           "255.255.255.0,192.168.1.1,192.168.1.2,6000");
        QTest::newRow("Excel CSV: BOM, CRLF, captions")
            << QByteArray("\xEF\xBB\xBF") + Csv({captions, row}).toUtf8() << "in.csv";
        QStringEncoder gbk("GBK");
        // This file has no byte order mark, no line end after its last row and semicolons between
        // cells, so encoding and separator must be found from the content alone.
        QTest::newRow("GBK, semicolons, LF")
            << QByteArray(gbk.encode(QString(captions + u'\n' + row).replace(u',', u';')))
            << "in.csv";
        QFile fixture(QStringLiteral(NETSET_FIXTURES "/sheets/openpyxl.xlsx"));
        QVERIFY(fixture.open(QIODevice::ReadOnly));
        QTest::newRow("openpyxl") << fixture.readAll() << "in.xlsx";
    }

    // Replace starts from an empty table here, so Table() shows just what the import made of the
    // file.
    void importsFilesOfOtherWriters()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, name);
        const auto outcome =
            AutoSetImport::ImportFile(*FDM, Write(name, bytes), AutoSetImport::Mode::Replace, 0);
        QVERIFY2(outcome.Ok, qPrintable(outcome.Problems.join(u'\n') + outcome.Error));
        const QList<Row> rows = Table();
        QVERIFY(!rows.isEmpty());
        if (name.endsWith(u".xlsx")) {
            QCOMPARE(rows.size(), 3);
            // The fixture's MAC is in lower case: stored as devices report it.
            QCOMPARE(rows[2][C::MacAddr], QStringLiteral("00-1A-2B-3C-4D-01"));
            QCOMPARE(rows[2][C::DevID], QStringLiteral("4294967295"));
            QCOMPARE(rows[1][C::IsSet], QStringLiteral("0"));
            QCOMPARE(rows[1][C::DevNo], QStringLiteral("B-2"));
            QCOMPARE(rows[0][C::DevName], QString());
        } else {
            // Both CSV variants must lead to the same row. DevNo and SysID, which the files lack,
            // stay empty, and the word for yes is stored as "1".
            QCOMPARE(rows, (QList<Row>{{"1", "一号机", "4294967295", "", "00-11-22-33-44-01",
                                        "192.168.1.11", "502", "255.255.255.0", "192.168.1.1",
                                        "192.168.1.2", "6000", ""}}));
        }
    }

    // MACs as files hold them: one stored form, or refused.
    void normalMac_data()
    {
        // An empty result stands for a refused text, which is also what an empty text gives.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stored");
        QTest::newRow("stored form") << "00-1A-2B-3C-4D-5E"
                                     << "00-1A-2B-3C-4D-5E";
        QTest::newRow("lower case") << "00-1a-2b-3c-4d-ef"
                                    << "00-1A-2B-3C-4D-EF";
        QTest::newRow("colons") << "00:1a:2B:3c:4D:5e"
                                << "00-1A-2B-3C-4D-5E";
        QTest::newRow("blanks around") << " \t00-11-22-33-44-55 "
                                       << "00-11-22-33-44-55";
        QTest::newRow("five pieces") << "00-11-22-33-44"
                                     << "";
        QTest::newRow("not hex") << "00-11-22-33-44-5G"
                                 << "";
        QTest::newRow("separators mixed") << "00-11:22-33-44-55"
                                          << "";
        // The text has 17 characters like a correct MAC, so a check of the total length would let
        // it through; the length of each piece has to be checked.
        QTest::newRow("pieces of other lengths") << "0-11-22-33-44-555"
                                                 << "";
        QTest::newRow("dots") << "00.11.22.33.44.55"
                              << "";
        QTest::newRow("empty") << ""
                               << "";
    }

    // NormalMac() is called directly, without a file or a table, so these rows test the spelling
    // rules alone.
    void normalMac()
    {
        QFETCH(QString, text);
        QFETCH(QString, stored);
        QCOMPARE(AutoSetImport::NormalMac(text), stored);
    }

    void badRows_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("bindType");
        QTest::addColumn<QStringList>("problems");
        auto good = [](int n) {
            return QStringLiteral("1,机%1,%1,,00-11-22-33-44-%2,192.168.1.%1,502,255.255.255.0,"
                                  "192.168.1.1,192.168.1.2,6000,")
                .arg(n)
                .arg(n, 2, 10, QChar(u'0'));
        };
        // Changes one cell of a good row, so the expected problem can come only from that cell.
        // Splitting at commas works because no cell of good() contains one.
        auto with = [&](int n, int column, const QString &value) {
            QStringList cells = good(n).split(u',');
            cells[column] = value;
            return cells.join(u',');
        };
        QTest::newRow("address piece over 255")
            << QStringList{kHeader, good(40), with(41, C::IPAddr, "192.168.1.256")} << 0
            << QStringList{"第 3 行：IP 地址 “192.168.1.256” 不是有效的 IP 地址"};
        QTest::newRow("address of three pieces")
            << QStringList{kHeader, with(40, C::Gateway, "192.168.1")} << 0
            << QStringList{"第 2 行：默认网关 “192.168.1” 不是有效的 IP 地址"};
        // Every piece is a valid number, but the one bits of the mask are not in one run from the
        // left.
        QTest::newRow("mask with a hole")
            << QStringList{kHeader, with(40, C::SubnetMask, "255.0.255.0")} << 0
            << QStringList{"第 2 行：子网掩码 “255.0.255.0” 不是有效的子网掩码"};
        QTest::newRow("port over 65535")
            << QStringList{kHeader, with(40, C::ServerPort, "65536")} << 0
            << QStringList{"第 2 行：服务器端口号 '65536' 不是有效的端口号 (0-65535)"};
        // 4294967296 is 2^32, one more than the ID kA holds.
        QTest::newRow("device ID over 32 bits")
            << QStringList{kHeader, with(40, C::DevID, "4294967296")} << 0
            << QStringList{"第 2 行：设备ID “4294967296” 不是 0 到 4294967295 之间的整数"};
        QTest::newRow("MAC of five pieces")
            << QStringList{kHeader, with(40, C::MacAddr, "00-11-22-33-44")} << 0
            << QStringList{"第 2 行：Mac 地址 “00-11-22-33-44” 格式不对（应为 00-11-22-33-44-55）"};
        QTest::newRow("IsSet not a yes or no")
            << QStringList{kHeader, with(40, C::IsSet, "maybe")} << 0
            << QStringList{"第 2 行：启用 “maybe” 应为 1/0、true/false 或 是/否"};
        // A device ID of 0 counts as none. With the MAC cut out as well, nothing is left to
        // identify the row.
        QTest::newRow("no key, bind type 0")
            << QStringList{kHeader, with(40, C::DevID, "0").replace("00-11-22-33-44-40", "")} << 0
            << QStringList{"第 2 行：没有 设备ID，也没有 Mac 地址"};
        // Bind type 1 identifies rows by MAC, so the valid device ID 41 does not help.
        QTest::newRow("no MAC, bind type 1")
            << QStringList{kHeader, good(40), with(41, C::MacAddr, "")} << 1
            << QStringList{"第 3 行：没有 Mac 地址（按 Mac 地址绑定）"};
        QTest::newRow("one key twice") << QStringList{kHeader, good(40), with(41, C::DevID, "40")}
                                       << 0 << QStringList{"第 3 行：设备ID 40 与第 2 行重复"};
        QTest::newRow("one MAC twice under bind type 1")
            << QStringList{kHeader, good(40), "", with(41, C::MacAddr, "00:11:22:33:44:40")} << 1
            << QStringList{"第 4 行：Mac 地址 00-11-22-33-44-40 与第 2 行重复"};
        QTest::newRow("one IP twice")
            << QStringList{kHeader, good(40), with(41, C::IPAddr, "192.168.1.40")} << 0
            << QStringList{"第 3 行：IP 地址 192.168.1.40 与第 2 行重复"};
        // The address belongs to kB, which device ID 40 does not match. In a merge kB stays in the
        // table, so both rows would hold 192.168.1.12.
        QTest::newRow("IP of a row the import does not touch")
            << QStringList{kHeader, with(40, C::IPAddr, "192.168.1.12")} << 0
            << QStringList{"第 2 行：IP 地址 192.168.1.12 已是表中另一行（设备ID 12）的地址"};
        QTest::newRow("enabled row without a gateway")
            << QStringList{kHeader, with(40, C::Gateway, "")} << 0
            << QStringList{"第 2 行：已启用，但 “默认网关” 为空"};
        // The field name and the caption mean the same column, so the second one is a repeat. Both
        // header problems are reported together.
        QTest::newRow("unknown and doubled columns")
            << QStringList{"IPAddr,备注,IP 地址,MacAddr", "192.168.1.50,x,,00-11-22-33-44-50"} << 0
            << QStringList{"第 1 行：未知的列名 “备注”", "第 1 行：列 “IP 地址” 出现了两次"};
        QTest::newRow("header only")
            << QStringList{kHeader} << 0 << QStringList{"第 2 行：文件中没有数据行"};
        QTest::newRow("no key column") << QStringList{"IPAddr", "192.168.1.50"} << 0
                                       << QStringList{"第 1 行：缺少列 “设备ID” 或 “Mac 地址”"};
        QTest::newRow("every problem of every row, in row order")
            << QStringList{kHeader, with(40, C::Port, "x"), good(41),
                           with(42, C::IPAddr, "1.2.3").replace(",42,", ",41,")}
            << 0
            << QStringList{"第 2 行：设备端口号 'x' 不是有效的端口号 (0-65535)",
                           "第 4 行：IP 地址 “1.2.3” 不是有效的 IP 地址",
                           "第 4 行：设备ID 41 与第 3 行重复"};
    }

    // Runs the same file through merge and replace: apart from the collision with a stored row,
    // the checks must give the same problems in both modes.
    void badRows()
    {
        QFETCH(QStringList, lines);
        QFETCH(int, bindType);
        QFETCH(QStringList, problems);
        Insert(kA);
        Insert(kB);
        const QList<Row> before = Table();
        for (auto mode : {AutoSetImport::Mode::Merge, AutoSetImport::Mode::Replace}) {
            // The row already in the table collides only when it stays (merge).
            if (mode == AutoSetImport::Mode::Replace &&
                QTest::currentDataTag() == QByteArray("IP of a row the import does not touch"))
                continue;
            const auto outcome = Import(Csv(lines), mode, quint8(bindType));
            QVERIFY(!outcome.Ok);
            // Error stays empty because the file was read and judged; what is wrong with its rows
            // belongs in Problems.
            QVERIFY2(outcome.Error.isEmpty(), qPrintable(outcome.Error));
            // QCOMPARE reports only the first difference of two lists, so the whole list is logged
            // before it fails.
            if (outcome.Problems != problems)
                qWarning() << outcome.Problems;
            QCOMPARE(outcome.Problems, problems);
            QCOMPARE(Table(), before);
        }
    }

    // An empty list in the column "after" means that the import must be refused and the table left
    // alone.
    void mergeAndReplace_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("bindType");
        QTest::addColumn<QList<Row>>("after");
        // The file: B by its device ID with a new IP and port and an empty MAC cell (columns it
        // lacks stay, an empty cell empties), and a new row.
        Row bMerged = kB;
        bMerged[C::IPAddr] = QStringLiteral("192.168.1.20");
        bMerged[C::Port] = QStringLiteral("503");
        bMerged[C::MacAddr] = QString();
        // The second line of the file has no device ID. Under bind type 0 its MAC is enough for it
        // to be accepted, and it becomes a new row.
        Row added{"0", "", "", "", "00-11-22-33-44-21", "192.168.1.21", "504", "", "", "", "", ""};
        Row bNew{"0", "", "12", "", "", "192.168.1.20", "503", "", "", "", "", ""};
        // The rows are listed in the order Table() must return them: the one without a device ID
        // first, then 12, then 4294967295.
        QTest::newRow("merge by device ID")
            << int(AutoSetImport::Mode::Merge) << 0 << QList<Row>{added, bMerged, kA};
        // kA is not in the file and disappears. Both old rows count as removed, B too, although
        // the file holds its device ID.
        QTest::newRow("replace") << int(AutoSetImport::Mode::Replace) << 0
                                 << QList<Row>{added, bNew};
        // Under bind type 1 B's row has no MAC in the file, and the file's MAC row is new.
        QTest::newRow("merge by MAC: a row without MAC has no key")
            << int(AutoSetImport::Mode::Merge) << 1 << QList<Row>{};
    }

    void mergeAndReplace()
    {
        QFETCH(int, mode);
        QFETCH(int, bindType);
        QFETCH(QList<Row>, after);
        Insert(kA);
        Insert(kB);
        const QList<Row> before = Table();
        const QString file = Csv({"DevID,IPAddr,MacAddr,Port,IsSet", "12,192.168.1.20,,503,0",
                                  ",192.168.1.21,00-11-22-33-44-21,504,否"});
        // The dry run comes first, on the same table as the real one, so its answer and its counts
        // can be compared with what the import then does. The table must still be unchanged after
        // it.
        const auto dry = Import(file, AutoSetImport::Mode(mode), quint8(bindType), true);
        QCOMPARE(Table(), before);
        const auto outcome = Import(file, AutoSetImport::Mode(mode), quint8(bindType));
        QCOMPARE(dry.Ok, outcome.Ok);
        // The refused case ends here, since there are no counts to compare.
        if (after.isEmpty()) {
            QVERIFY(!outcome.Ok);
            QCOMPARE(Table(), before);
            return;
        }
        QVERIFY2(outcome.Ok, qPrintable(outcome.Problems.join(u'\n') + outcome.Error));
        QCOMPARE(Table(), after);
        QCOMPARE(dry.Added, outcome.Added);
        QCOMPARE(dry.Updated, outcome.Updated);
        QCOMPARE(outcome.Removed, mode == int(AutoSetImport::Mode::Replace) ? 2 : 0);
    }

    // The file holds only the key and one other column. The MAC in colons must find the stored one
    // in dashes, and every cell of kA except the name must keep its value.
    void mergeByMacUpdatesTheRow()
    {
        Insert(kA);
        const auto outcome = Import(Csv({"Mac 地址,设备名称", "00:11:22:33:44:01,改名"}),
                                    AutoSetImport::Mode::Merge, 1);
        QVERIFY2(outcome.Ok, qPrintable(outcome.Problems.join(u'\n')));
        Row renamed = kA;
        renamed[C::DevName] = QStringLiteral("改名");
        QCOMPARE(Table(), QList<Row>{renamed});
    }

    void assign_data()
    {
        QTest::addColumn<QList<int>>("selection"); // indexes into the rows inserted
        QTest::addColumn<QString>("from");
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QStringList>("listedIPs");
        QTest::addColumn<QStringList>("addresses"); // IPAddr of rows 0..3 afterwards
        QTest::addColumn<QStringList>("problems");
        // The addresses the four rows start with, expected again wherever the assignment is
        // refused.
        const QStringList untouched{"10.0.0.1", "10.0.0.2", "10.0.0.3", "10.0.0.4"};
        // Addresses follow the order of the selection, not that of the table: row 2 gets .10, row
        // 0 gets .11 and row 1 gets .12.
        QTest::newRow("fill in the given order")
            << QList<int>{2, 0, 1} << "192.168.5.10" << 1 << "255.255.255.0" << QStringList{}
            << QStringList{"192.168.5.11", "192.168.5.12", "192.168.5.10", "10.0.0.4"}
            << QStringList{};
        QTest::newRow("step") << QList<int>{0, 1, 2, 3} << "192.168.5.1" << 10 << ""
                              << QStringList{}
                              << QStringList{"192.168.5.1", "192.168.5.11", "192.168.5.21",
                                             "192.168.5.31"}
                              << QStringList{};
        QTest::newRow("last host reached exactly")
            << QList<int>{0, 1} << "192.168.5.253" << 1 << "255.255.255.0" << QStringList{}
            << QStringList{"192.168.5.253", "192.168.5.254", "10.0.0.3", "10.0.0.4"}
            << QStringList{};
        QTest::newRow("past the last host")
            << QList<int>{0, 1, 2} << "192.168.5.253" << 1 << "255.255.255.0" << QStringList{}
            << untouched
            << QStringList{"从 192.168.5.253 起、步长 1 分配 3 个地址，会超出网段的最后一个主机 "
                           "192.168.5.254"};
        QTest::newRow("past the last host of a /28 by the step")
            << QList<int>{0, 1} << "192.168.5.1" << 14 << "255.255.255.240" << QStringList{}
            << untouched
            << QStringList{"从 192.168.5.1 起、步长 14 分配 2 个地址，会超出网段的最后一个主机 "
                           "192.168.5.14"};
        // The range .3 and .4 belongs to rows 2 and 3, which are not selected and so keep their
        // addresses. Each collision is reported on its own.
        QTest::newRow("held by a row outside the selection")
            << QList<int>{0, 1} << "10.0.0.3" << 1 << "255.0.0.0" << QStringList{} << untouched
            << QStringList{"设备ID 1 的新地址 10.0.0.3 已被表中的 设备ID 3使用",
                           "设备ID 2 的新地址 10.0.0.4 已被表中的 设备ID 4使用"};
        // Rows 0 and 1 swap addresses. The check must use the addresses held after the assignment,
        // or each row would block the other.
        QTest::newRow("held by a selected row: it moves too")
            << QList<int>{1, 0} << "10.0.0.1" << 1 << "255.0.0.0" << QStringList{}
            << QStringList{"10.0.0.2", "10.0.0.1", "10.0.0.3", "10.0.0.4"} << QStringList{};
        // The address is free in the table, but a device with ID 99, which matches no row, is
        // using it.
        QTest::newRow("held by a listed device")
            << QList<int>{0} << "10.0.0.9" << 1 << "255.0.0.0" << QStringList{"10.0.0.9"}
            << untouched
            << QStringList{"设备ID 1 的新地址 10.0.0.9 已被列表中的设备 设备ID 99使用"};
        QTest::newRow("the gateway")
            << QList<int>{0} << "192.168.1.1" << 1 << "" << QStringList{} << untouched
            << QStringList{"设备ID 1 的新地址 192.168.1.1 是默认网关"};
        QTest::newRow("start is the network address")
            << QList<int>{0} << "192.168.5.0" << 1 << "" << QStringList{} << untouched
            << QStringList{"起始地址 192.168.5.0 不是网段 192.168.5.0 中的主机地址"};
    }

    void assign()
    {
        QFETCH(QList<int>, selection);
        QFETCH(QString, from);
        QFETCH(int, step);
        QFETCH(QString, mask);
        QFETCH(QStringList, listedIPs);
        QFETCH(QStringList, addresses);
        QFETCH(QStringList, problems);
        // Four rows that differ only in device ID, MAC and address. All of them have port 502,
        // which the check at the end relies on.
        for (int i = 0; i < 4; ++i) {
            Row r = kA;
            r[C::DevID] = QString::number(i + 1);
            r[C::MacAddr] = QStringLiteral("00-11-22-33-44-0%1").arg(i + 1);
            r[C::IPAddr] = QStringLiteral("10.0.0.%1").arg(i + 1);
            Insert(r);
        }
        QList<QVariant> ids;
        {
            QSqlQuery q(FDM->Database());
            QVERIFY(q.exec(QStringLiteral("select ID from AutoSetNet order by ID")));
            QList<QVariant> all;
            while (q.next())
                all << q.value(0);
            // The IDs are passed in the order of the selection, since that order decides which row
            // gets which address.
            for (int i : selection)
                ids << all[i];
        }
        QList<DeviceRecord> listed;
        for (const QString &ip : listedIPs) {
            DeviceRecord d;
            d.DevID = 99;
            d.IPAddr = ip;
            listed << d;
        }
        // A listed device bound to a selected row does not block its own row.
        DeviceRecord own;
        own.DevID = 1;
        own.IPAddr = QStringLiteral("192.168.5.12");
        listed << own;
        AddressAssignment a;
        a.From = from;
        a.Step = step;
        a.Mask = mask;
        // A port other than the 502 of the rows, set in every case, shows which rows were written.
        a.Port = 600;
        const auto outcome = AutoSetAssign::Assign(*FDM, ids, a, listed, 0);
        if (outcome.Problems != problems)
            qWarning() << outcome.Problems;
        QCOMPARE(outcome.Problems, problems);
        QCOMPARE(outcome.Ok, problems.isEmpty());
        QStringList after, ports;
        QSqlQuery q(FDM->Database());
        QVERIFY(q.exec(QStringLiteral("select IPAddr, Port from AutoSetNet order by ID")));
        while (q.next()) {
            after << q.value(0).toString();
            ports << q.value(1).toString();
        }
        QCOMPARE(after, addresses);
        // Only selected rows of an accepted assignment take the new port. After a refusal all four
        // must still have 502, so nothing was written in part.
        for (int i = 0; i < 4; ++i)
            QCOMPARE(ports[i], problems.isEmpty() && selection.contains(i) ? QStringLiteral("600")
                                                                           : QStringLiteral("502"));
    }
};

// The cases use files and databases but no window, so a core application is enough.
QTEST_GUILESS_MAIN(TestAutoSetTable)
#include "tst_autosettable.moc"
