/*
 * A suite that checks what the window shows and what it writes, each against the other. For each
 * backend, init() gives a test a new temporary directory, data module and prompt double; helpers
 * fill AutoSetNet with plain SQL, and Open() shows a window on it. The test then works through
 * actions, cell editors, keys or mouse, and reads the table back with a separate query. The prompt
 * double is shared state: the test stores the answers before it triggers a command and reads the
 * messages afterwards. Windows are locals of the tests, so they are gone before cleanup() drops
 * the data module they were given.
 */
#include "FakePrompts.h"
// The batch data window driven offscreen over a temporary copy of the shipped SQLite database and,
// when NETSET_TEST_PG names a throwaway PostgreSQL database, over that one too.

#include "PgTestSettings.h"
#include "database/AutoSetAssign.h"
#include "database/DbSchema.h"
#include "database/untAutoSetting.h"
#include "database/untDM.h"
#include "sheets/SheetFile.h"
#include "workflow/Prompts.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlTableModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <memory>

namespace {

struct Row
{
    QString IPAddr;
    bool IsSet = false;
    QString DevNo = QString();
};

// Which of the six actions are enabled, in table order.
QString EnabledActions(const TfrmAutoSetting &w)
{
    QStringList names;
    // The order of this list is the order of the names in the result, so expected strings such as
    // "Insert Edit Delete Refresh" must follow it.
    for (QAction *a : {w.DataSetInsert1, w.DataSetEdit1, w.DataSetPost1, w.DataSetDelete1,
                       w.DataSetCancel1, w.DataSetRefresh1}) {
        if (a->isEnabled())
            names << a->objectName().mid(7).chopped(1); // "DataSetInsert1" -> "Insert"
    }
    // With no action enabled this is an empty string, which is what the "no database" case
    // expects.
    return names.join(u' ');
}

} // namespace

// QtTest runs the private slots as tests, so helpers belong in the plain private section. The
// members are destroyed in reverse order, which closes the data module before the directory with
// its database file is removed.
class TestAutoSetting : public QObject
{
    Q_OBJECT

private:
    // Holds the SQLite copy and the import and export files of the current test; replaced by
    // init(), which removes the previous directory.
    std::unique_ptr<QTemporaryDir> FDir;
    // Kept after init() so that a test can change the path and build another data module from it,
    // as actionStates() does.
    DatabaseSettings FSettings;
    std::unique_ptr<TDM> FDM;
    // Handed to the window by reference, so answers set after Open() still reach it.
    FakePrompts FPrompts;
    // Backend of the current run, for the places where the two differ: the trigger syntax and the
    // missing file case.
    bool FPostgres = false;

    // A failed QVERIFY2 returns from this helper only. The calling test is marked as failed but
    // carries on with its next statement.
    void Exec(const QString &statement)
    {
        QSqlQuery q(FDM->Database());
        QVERIFY2(q.exec(statement), qPrintable(q.lastError().text()));
    }

    // All rows share one identity and differ in address, IsSet and DevNo. IDs grow in the order
    // given while the grid sorts addresses downwards, so rows passed with descending addresses
    // have the same positions in the grid and in Column().
    void Insert(const QList<Row> &rows)
    {
        for (const Row &r : rows) {
            QSqlQuery q(FDM->Database());
            // Subnet mask, gateway and server columns are left out and stay NULL; several tests
            // compare against that "null".
            q.prepare(QStringLiteral(
                "insert into AutoSetNet(IsSet,DevName,DevID,MacAddr,IPAddr,Port,DevNo)"
                "Values(:IsSet,'NS-100','7','00-11-22-33-44-55',:IPAddr,502,:DevNo)"));
            q.bindValue(QStringLiteral(":IsSet"), r.IsSet);
            q.bindValue(QStringLiteral(":IPAddr"), r.IPAddr);
            q.bindValue(QStringLiteral(":DevNo"), r.DevNo);
            QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        }
    }

    // Rows of distinct devices: name, device ID, MAC, IP, enabled.
    void InsertDevices(const QStringList &rows)
    {
        for (const QString &row : rows) {
            const QStringList v = row.split(u'|');
            QSqlQuery q(FDM->Database());
            q.prepare(
                QStringLiteral("insert into AutoSetNet(IsSet,DevName,DevID,MacAddr,IPAddr,"
                               "Port,SubnetMask) Values(:s,:n,:d,:m,:i,502,'255.255.255.0')"));
            q.bindValue(QStringLiteral(":n"), v[0]);
            q.bindValue(QStringLiteral(":d"), v[1]);
            q.bindValue(QStringLiteral(":m"), v[2]);
            q.bindValue(QStringLiteral(":i"), v[3]);
            // Only the text "1" enables the row.
            q.bindValue(QStringLiteral(":s"), v[4] == u"1");
            QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        }
    }

    // Returns the full path, or a null string if the file can't be opened or takes fewer bytes
    // than given. The QFile closes when it leaves scope, so the text is written out before the
    // caller can use the path.
    QString WriteFile(const QString &name, const QByteArray &text)
    {
        const QString path = FDir->filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
            return QString();
        return path;
    }

    // "DevID=IPAddr" of every row, by device ID.
    QStringList IdsAndIPs()
    {
        QStringList out;
        // Two queries, but both are ordered by ID, so the same index in both lists means the same
        // row.
        const QStringList ids = Column("DevID");
        const QStringList ips = Column("IPAddr");
        for (int i = 0; i < ids.size(); ++i)
            out << ids[i] + u'=' + ips.value(i);
        // Sorting makes the result independent of row IDs, which differ once an import has deleted
        // rows and added them again. It is a text sort, where "10=" would come before "2="; the
        // expected lists use one-digit device IDs.
        out.sort();
        return out;
    }

    // The database refuses to update a row whose DevNo becomes "locked".
    void AddRefusingTrigger()
    {
        // Both forms raise the same text, which the tests look for in the message. They fire on
        // update only, so Insert() can still add a row marked "locked"; after that every update
        // that leaves the mark in place is refused.
        if (FPostgres) {
            Exec(QStringLiteral(
                "create function refuse_locked() returns trigger as $$ begin if NEW.DevNo = "
                "'locked' then raise exception 'row is locked'; end if; return NEW; end $$ "
                "language plpgsql"));
            Exec(QStringLiteral("create trigger refuse before update on AutoSetNet for each row "
                                "execute function refuse_locked()"));
        } else {
            Exec(QStringLiteral("create trigger refuse before update on AutoSetNet when "
                                "NEW.DevNo = 'locked' begin select raise(abort, 'row is "
                                "locked'); end"));
        }
    }

    // Column values of the table, oldest row first.
    QStringList Column(const QString &field)
    {
        QStringList values;
        // Reads through a query of its own and not through the window's model, so edits that are
        // not yet posted don't appear here.
        QSqlQuery q(FDM->Database());
        // On failure the error text becomes the only value, so the caller's comparison fails and
        // prints the cause.
        if (!q.exec(QStringLiteral("select * from AutoSetNet order by ID")))
            return {q.lastError().text()};
        while (q.next()) {
            const QVariant v = q.value(field);
            // NULL becomes the word "null" to keep it apart from an empty string. IsSet goes
            // through bool so that it reads "0" or "1" whether the driver returns a number or a
            // boolean.
            values << (v.isNull() ? QStringLiteral("null")
                       : field.compare(u"IsSet", Qt::CaseInsensitive) == 0
                           ? QString::number(v.toBool())
                           : v.toString());
        }
        return values;
    }

    // The window must be shown, because clicks and cell rectangles need a grid that has been laid
    // out. A test that replaces FDM has to do so before calling this.
    std::unique_ptr<TfrmAutoSetting> Open()
    {
        auto w = std::make_unique<TfrmAutoSetting>(*FDM, FPrompts);
        w->show();
        return w;
    }

    // The row is the position on screen, which changes when a re-read sorts the table or the
    // filter hides rows. Make a new index after either instead of keeping an old one.
    static QModelIndex Cell(const TfrmAutoSetting &w, int row, const char *field)
    {
        // The grid shows the table through its filter.
        return w.dbgrd->model()->index(row, w.FieldColumn(QString::fromLatin1(field)));
    }

    // Types text into a cell through its editor and leaves it with Return.
    static void Type(TfrmAutoSetting &w, const QModelIndex &cell, const QString &text)
    {
        w.dbgrd->setCurrentIndex(cell);
        // Opens an editor only if the cell's flags allow editing; otherwise indexWidget() returns
        // null and the check below fails.
        w.dbgrd->edit(cell);
        auto *edit = qobject_cast<QLineEdit *>(w.dbgrd->indexWidget(cell));
        QVERIFY(edit);
        // Select the old value first, so that the typed text replaces it.
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
        // The view deletes a closed editor later, from the event loop, so wait until it is gone.
        // Return puts the text into the model but doesn't post the row: the window is still in its
        // editing state afterwards.
        QTRY_VERIFY(!w.dbgrd->indexWidget(cell));
    }

    static void Click(TfrmAutoSetting &w, const QModelIndex &cell)
    {
        // The rectangle is in viewport coordinates, hence the click on the viewport and not on the
        // grid. Nothing scrolls here, so the cell must already be in view.
        const QRect rect = w.dbgrd->visualRect(cell);
        QVERIFY(rect.isValid());
        QTest::mouseClick(w.dbgrd->viewport(), Qt::LeftButton, {}, rect.center());
    }

    // The IP addresses as the grid shows them, top to bottom.
    static QStringList ShownIPs(const TfrmAutoSetting &w)
    {
        QStringList ips;
        // Counts the rows of the filtered model, so rows hidden by the filter are left out.
        for (int row = 0; row < w.dbgrd->model()->rowCount(); ++row)
            ips << Cell(w, row, "IPAddr").data().toString();
        return ips;
    }

private slots:
    // Global data: QtTest runs every test once for each of these rows, and init() picks the row up
    // with QFETCH_GLOBAL.
    void initTestCase_data()
    {
        QTest::addColumn<bool>("postgres");
        QTest::newRow("sqlite") << false;
        QTest::newRow("postgresql") << true;
    }

    // Runs before every test and every data row, so no rows, answers or messages carry over. The
    // tests rely on AutoSetNet being empty at this point.
    void init()
    {
        QFETCH_GLOBAL(bool, postgres);
        FPostgres = postgres;
        FPrompts = FakePrompts();
        FDir = std::make_unique<QTemporaryDir>();
        QVERIFY(FDir->isValid());
        // Set before a data module is created, so code that reads the variable from then on gets
        // this test's directory.
        qputenv("NETSET_HOME", FDir->path().toUtf8());
        if (!postgres) {
            FSettings = DatabaseSettings();
            FSettings.Path = FDir->filePath(QStringLiteral("data_NetSet.db"));
            QVERIFY(QFile::copy(QStringLiteral(NETSET_BUILD_DIR "/DATA/data_NetSet.db"),
                                FSettings.Path));
            // QFile::copy() also copies the permissions, so a read-only source would give a
            // database that refuses every write.
            QFile::setPermissions(FSettings.Path, QFile::ReadOwner | QFile::WriteOwner);
            FDM = std::make_unique<TDM>(FSettings);
            return;
        }
        const QString conninfo = qEnvironmentVariable("NETSET_TEST_PG");
        // Without a server the test counts as skipped, not failed. FDM is still empty then, and
        // resetting it in cleanup() does nothing.
        if (conninfo.isEmpty())
            QSKIP("NETSET_TEST_PG is not set: no PostgreSQL test server (scripts/pg-test-server)");
        FSettings = PostgresSettings(conninfo);
        FDM = std::make_unique<TDM>(FSettings);
        QString message;
        // Checked before the first statement, so a connection problem is reported with its own
        // message.
        QVERIFY2(FDM->CheckDatabase(&message), qPrintable(message));
        // Hides the notices PostgreSQL sends when "if exists" or "if not exists" finds nothing to
        // do.
        Exec(QStringLiteral("set client_min_messages = warning"));
        // A schema of its own: the data module's tests share the database and may run meanwhile.
        Exec(QStringLiteral("create schema if not exists tst_autosetting"));
        // Must come before the drops below: unqualified names resolve through the search path, so
        // this confines them to the test's own schema. The setting belongs to the session and so
        // lasts as long as this connection.
        Exec(QStringLiteral("set search_path to tst_autosetting"));
        // The table goes first and takes its trigger with it. PostgreSQL refuses to drop
        // refuse_locked while a trigger still uses it.
        Exec(QStringLiteral("drop table if exists AutoSetNet, PrintReport, ConfigLog"));
        Exec(QStringLiteral("drop function if exists refuse_locked"));
        QSqlDatabase db = FDM->Database();
        QString error;
        QVERIFY2(CreateSchema(db, &error), qPrintable(error));
    }

    // Closes the database after each test, before the next init() removes the directory the file
    // is in.
    void cleanup() { FDM.reset(); }

    void layoutAndRowOrder()
    {
        Insert({{"192.168.0.10"}, {"10.0.0.1"}, {"192.168.0.9"}});
        auto w = Open();
        // Compared as text, not as addresses.
        QCOMPARE(ShownIPs(*w), (QStringList{"192.168.0.9", "192.168.0.10", "10.0.0.1"}));

        // The widths are the minimum; a column is wider when its content needs it.
        QStringList columns;
        const QHeaderView *header = w->dbgrd->horizontalHeader();
        // One value for each of the eleven visible columns, in the order they appear.
        // columns.size() is the number of visible columns already passed and so the index of the
        // current one; a further visible column needs a further value here.
        const int minimum[] = {25, 65, 65, 65, 100, 90, 62, 90, 90, 90, 75};
        // Goes by visual position because the order on screen need not be that of the table.
        // Hidden sections, ID among them, are passed over.
        for (int visual = 0; visual < header->count(); ++visual) {
            const int logical = header->logicalIndex(visual);
            if (!header->isSectionHidden(logical)) {
                QVERIFY(header->sectionSize(logical) >= minimum[columns.size()]);
                // PostgreSQL folds unquoted names to lower case, so lower-casing lets one expected
                // list serve both backends.
                columns << QStringLiteral("%1|%2").arg(
                    w->Model()->record().fieldName(logical).toLower(),
                    w->Model()->headerData(logical, Qt::Horizontal).toString());
            }
        }
        QCOMPARE(header->sectionSize(header->logicalIndex(0)), 25);
        // The space at the end of the gateway caption belongs to the caption.
        QCOMPARE(columns,
                 (QStringList{"isset|启用", "devname|设备名称", "devid|设备ID", "devno|设备标记",
                              "macaddr|Mac 地址", "ipaddr|IP 地址", "port|设备端口号",
                              "subnetmask|子网掩码", "gateway|默认网关 ", "serverip|服务器IP",
                              "serverport|服务器端口号"}));
        QCOMPARE(w->dbgrd->currentIndex(), Cell(*w, 0, "DevName"));

        QStringList buttons;
        for (auto *b : w->tlb1->findChildren<QToolButton *>()) {
            // A tool bar also has an internal extension button without a default action; this
            // leaves it and hidden buttons out.
            if (b->isVisibleTo(w.get()) && b->defaultAction()) {
                buttons << b->text();
                QCOMPARE(b->size(), QSize(45, 44));
            }
        }
        // No button for DataSetRefresh1 is expected here, although the action exists and can be
        // enabled.
        QCOMPARE(buttons,
                 (QStringList{"新增", "修改", "删除", "保存", "取消", "导入", "导出", "分配 IP"}));
        QCOMPARE(w->cbbBindType->count(), 2);
        QCOMPARE(w->cbbBindType->itemText(1), QStringLiteral("Mac 地址"));
        QCOMPARE(w->size(), QSize(800, 600));
    }

    void clickTogglesIsSetAndWritesAtOnce()
    {
        Insert({{"10.0.0.2", false}, {"10.0.0.1", true}});
        auto w = Open();
        // Row 0 shows 10.0.0.2, the first row in the table.
        QCOMPARE(w->lblCount->text(), QStringLiteral("共 2 行，启用 1 行"));
        // No save follows the click. IsSet goes from 0,1 to 1,1 in the table, and the second click
        // on the same cell takes it back to 0,1.
        Click(*w, Cell(*w, 0, "IsSet"));
        QCOMPARE(Column("IsSet"), (QStringList{"1", "1"}));
        QCOMPARE(w->lblCount->text(), QStringLiteral("共 2 行，启用 2 行"));
        // The click leaves the clicked row current but moves to its DevName cell, and no edit
        // stays open.
        QCOMPARE(w->dbgrd->currentIndex(), Cell(*w, 0, "DevName"));
        QVERIFY(!w->Editing());
        Click(*w, Cell(*w, 0, "IsSet"));
        QCOMPARE(Column("IsSet"), (QStringList{"0", "1"}));
        Click(*w, Cell(*w, 1, "IsSet"));
        QCOMPARE(Column("IsSet"), (QStringList{"0", "0"}));
        QCOMPARE(w->lblCount->text(), QStringLiteral("共 2 行，启用 0 行"));
        QCOMPARE(w->dbgrd->currentIndex(), Cell(*w, 1, "DevName"));
        QVERIFY(FPrompts.Messages.isEmpty());
    }

    void popupCommands_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QList<bool>>("before");
        QTest::addColumn<QStringList>("after");
        // On an empty table the command must end without a message and with a count of zero.
        QTest::newRow("反选, no rows") << "mniReverse" << QList<bool>{} << QStringList{};
        QTest::newRow("反选 inverts each row once")
            << "mniReverse" << QList<bool>{true, false, true} << QStringList{"0", "1", "0"};
        QTest::newRow("启用所有") << "mniEnA" << QList<bool>{false, true, false}
                                  << QStringList{"1", "1", "1"};
        QTest::newRow("禁用所有") << "mniDis" << QList<bool>{true, false, true}
                                  << QStringList{"0", "0", "0"};
    }

    void popupCommands()
    {
        QFETCH(QString, item);
        QFETCH(QList<bool>, before);
        QFETCH(QStringList, after);
        QList<Row> rows;
        for (int i = 0; i < before.size(); ++i)
            rows << Row{QStringLiteral("10.0.0.%1").arg(9 - i), before[i]};
        Insert(rows);
        auto w = Open();
        auto *action = w->findChild<QAction *>(item);
        QVERIFY(action);
        // findChild() would find the action anywhere in the window; this checks that the popup
        // menu offers it.
        QVERIFY(w->pm1->actions().contains(action));
        action->trigger();
        QCOMPARE(Column("IsSet"), after);
        // The count is derived from the expected values: 0,1,0 must read as 3 rows with 1 enabled.
        QCOMPARE(w->lblCount->text(), QStringLiteral("共 %1 行，启用 %2 行")
                                          .arg(after.size())
                                          .arg(after.count(QStringLiteral("1"))));
        QVERIFY(!w->Editing());
        QVERIFY(FPrompts.Messages.isEmpty());
    }

    void popupCommandPostsEachRowOnItsOwn()
    {
        // Shown top to bottom: .9, .8 (its update refused), .7.
        Insert({{"10.0.0.9", false}, {"10.0.0.8", false, "locked"}, {"10.0.0.7", false}});
        AddRefusingTrigger();
        auto w = Open();
        w->mniReverse->trigger();
        // The row before the refused one stays written; the run stops at the refusal.
        QCOMPARE(Column("IsSet"), (QStringList{"1", "0", "0"}));
        QCOMPARE(FPrompts.Messages.size(), 1);
        QVERIFY2(FPrompts.Messages.first().contains(u"row is locked"),
                 qPrintable(FPrompts.Messages.first()));
        // The refused row is left in its edit, with the inverted value still unsaved, while the
        // row after it has not been touched.
        QVERIFY(w->Editing());
    }

    void insertedRowTakesAddressesButNoIdentity()
    {
        Insert({{"10.0.0.1", true}});
        auto w = Open();
        QCOMPARE(EnabledActions(*w), QStringLiteral("Insert Edit Delete Refresh"));
        w->DataSetInsert1->trigger();
        QVERIFY(w->Editing());
        QCOMPARE(EnabledActions(*w), QStringLiteral("Insert Post Delete Cancel Refresh"));
        // Takes the place of the new row from the grid and doesn't assume that it is added at the
        // top or the bottom.
        const int row = w->dbgrd->currentIndex().row();
        for (const char *field : {"DevName", "DevID", "MacAddr"}) {
            QVERIFY2(!(Cell(*w, row, field).flags() & Qt::ItemIsEditable), field);
            // Both ways are checked: the flags stop the view from opening an editor, but setData()
            // can be called without asking for them.
            QVERIFY(!w->dbgrd->model()->setData(Cell(*w, row, field), QStringLiteral("x")));
        }
        Type(*w, Cell(*w, row, "IPAddr"), QStringLiteral("10.0.0.5"));
        Type(*w, Cell(*w, row, "Port"), QStringLiteral("503"));
        // 65535 is the highest port number; refusedChangeKeepsTheEditOpen() covers 65536.
        Type(*w, Cell(*w, row, "ServerPort"), QStringLiteral("65535"));
        w->DataSetPost1->trigger();
        QVERIFY2(FPrompts.Messages.isEmpty(), qPrintable(FPrompts.Messages.join(u'\n')));
        QVERIFY(!w->Editing());
        // Column() goes by ID, so the new row comes second here even though the grid shows it
        // first.
        QCOMPARE(Column("IPAddr"), (QStringList{"10.0.0.1", "10.0.0.5"}));
        QCOMPARE(Column("Port"), (QStringList{"502", "503"}));
        QCOMPARE(Column("ServerPort"), (QStringList{"null", "65535"}));
        QCOMPARE(Column("DevName"), (QStringList{"NS-100", "null"}));
        // The posted row stays current although the re-read moved it to the top.
        QCOMPARE(Cell(*w, w->dbgrd->currentIndex().row(), "IPAddr").data().toString(),
                 QStringLiteral("10.0.0.5"));
    }

    // After 保存 the edited row stays current, found again by its ID, and in view, although the
    // re-read sorted it from the bottom of a long table to the top.
    void savedRowStaysCurrentAndInView()
    {
        QList<Row> rows;
        for (int i = 0; i < 200; ++i)
            rows << Row{QStringLiteral("10.0.%1.%2").arg(i / 100).arg(i % 100 + 10)};
        Insert(rows);
        auto w = Open();
        const int last = w->dbgrd->model()->rowCount() - 1;
        QCOMPARE(last, 199);
        // The address is about to change, so the ID is what proves later that the current row is
        // still the same one.
        const QVariant id = Cell(*w, last, "ID").data();
        Type(*w, Cell(*w, last, "IPAddr"), QStringLiteral("9.9.9.9"));
        w->DataSetPost1->trigger();
        QVERIFY2(FPrompts.Messages.isEmpty(), qPrintable(FPrompts.Messages.join(u'\n')));
        const QModelIndex current = w->dbgrd->currentIndex();
        QCOMPARE(current.row(), 0);
        QCOMPARE(Cell(*w, current.row(), "ID").data(), id);
        // The column is kept too, so the user stays in the cell just edited.
        QCOMPARE(current.column(), w->FieldColumn(QStringLiteral("IPAddr")));
        QVERIFY(w->dbgrd->viewport()->rect().contains(w->dbgrd->visualRect(current)));

        // And back to the bottom, where the grid must scroll to follow it.
        Type(*w, current, QStringLiteral("1.1.1.1"));
        w->DataSetPost1->trigger();
        const QModelIndex moved = w->dbgrd->currentIndex();
        QCOMPARE(moved.row(), 199);
        QCOMPARE(Cell(*w, moved.row(), "ID").data(), id);
        QVERIFY(w->dbgrd->viewport()->rect().contains(w->dbgrd->visualRect(moved)));
    }

    void refusedChangeKeepsTheEditOpen_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        // The message column holds the part to look for. For a bad port it is the refused text in
        // quotes, so the user can see which input was meant.
        QTest::newRow("text in Port") << "Port"
                                      << "abc"
                                      << "'abc'";
        QTest::newRow("Port out of range") << "Port"
                                           << "65536"
                                           << "'65536'";
        QTest::newRow("negative ServerPort") << "ServerPort"
                                             << "-1"
                                             << "'-1'";
        // This value is valid text for its column and fails only when the trigger refuses the
        // update.
        QTest::newRow("refused by the database") << "DevNo"
                                                 << "locked"
                                                 << "row is locked";
    }

    void refusedChangeKeepsTheEditOpen()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, message);
        Insert({{"10.0.0.1", true, "mark"}});
        AddRefusingTrigger();
        auto w = Open();
        // Read before typing, as the table must still hold this value after the refusal and after
        // the cancel.
        const QStringList before = Column(field);
        Type(*w, Cell(*w, 0, qPrintable(field)), text);
        w->DataSetPost1->trigger();
        // Waits, since the message may come only once the event loop has run. The test doesn't fix
        // whether typing or posting brings it up.
        QTRY_VERIFY(!FPrompts.Messages.isEmpty());
        QVERIFY2(FPrompts.Messages.first().contains(message),
                 qPrintable(FPrompts.Messages.first()));
        QVERIFY(w->Editing());
        QCOMPARE(EnabledActions(*w), QStringLiteral("Insert Post Delete Cancel Refresh"));
        QCOMPARE(Column(field), before);

        w->DataSetCancel1->trigger();
        QVERIFY(!w->Editing());
        QCOMPARE(Column(field), before);
        // EditRole gives the value itself and not its display text. NULL is turned into the word
        // "null" as in Column(), which the ServerPort case needs because Insert() leaves that
        // column unset.
        const QVariant shown = Cell(*w, 0, qPrintable(field)).data(Qt::EditRole);
        QCOMPARE(shown.isNull() ? QStringLiteral("null") : shown.toString(), before.first());
    }

    void leavingAnEditedRowPostsIt()
    {
        Insert({{"10.0.0.2"}, {"10.0.0.1"}});
        auto w = Open();
        Type(*w, Cell(*w, 0, "SubnetMask"), QStringLiteral("255.255.0.0"));
        QVERIFY(w->Editing());
        // The typed mask is in the grid but not yet in the table.
        QCOMPARE(Column("SubnetMask"), (QStringList{"null", "null"}));
        // Moving to another row is what posts the edit. The cell moved to must stay current, so
        // the post must not send the user back to the edited row. SubnetMask plays no part in the
        // sort order, so row 1 is still the same row.
        w->dbgrd->setCurrentIndex(Cell(*w, 1, "Gateway"));
        QVERIFY(!w->Editing());
        QCOMPARE(Column("SubnetMask"), (QStringList{"255.255.0.0", "null"}));
        QCOMPARE(w->dbgrd->currentIndex(), Cell(*w, 1, "Gateway"));
    }

    void deleteRemovesTheCurrentRowAtOnce()
    {
        Insert({{"10.0.0.2"}, {"10.0.0.1"}});
        auto w = Open();
        w->dbgrd->setCurrentIndex(Cell(*w, 1, "DevNo"));
        w->DataSetDelete1->trigger();
        // Read straight after the trigger: deleting needs no save to reach the table.
        QCOMPARE(Column("IPAddr"), (QStringList{"10.0.0.2"}));
        QCOMPARE(ShownIPs(*w), (QStringList{"10.0.0.2"}));
        QVERIFY(FPrompts.Messages.isEmpty());
    }

    void actionStates_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("enabled");
        QTest::newRow("no database") << "no database"
                                     << "";
        // An empty table still allows Edit; only Delete needs a row.
        QTest::newRow("no rows") << "no rows"
                                 << "Insert Edit Refresh";
        QTest::newRow("rows") << "rows"
                              << "Insert Edit Delete Refresh";
        QTest::newRow("editing") << "editing"
                                 << "Insert Post Delete Cancel Refresh";
    }

    void actionStates()
    {
        QFETCH(QString, situation);
        QFETCH(QString, enabled);
        if (situation == u"no database") {
            if (FPostgres)
                QSKIP("the missing file case is SQLite's");
            // Replaces the module that init() opened on the copied file. It has to happen before
            // Open(), which hands the module to the window.
            FSettings.Path = FDir->filePath(QStringLiteral("missing.db"));
            FDM = std::make_unique<TDM>(FSettings);
        }
        if (situation == u"rows" || situation == u"editing")
            Insert({{"10.0.0.1"}});
        auto w = Open();
        if (situation == u"editing")
            w->DataSetEdit1->trigger();
        QCOMPARE(EnabledActions(*w), enabled);
        if (situation == u"no database") {
            // A missing database gives an empty window and no message, not a failure to open.
            QCOMPARE(w->Model()->rowCount(), 0);
            QVERIFY(FPrompts.Messages.isEmpty());
        }
    }

    void closingTakesBothSettingsOver_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("autoBefore");
        QTest::addColumn<int>("bindBefore");
        // Six rows: both directions for each way of closing. The names tell the state at the end:
        // "on and by MAC" starts from false and 0 and must finish as true and 1.
        for (const char *how : {"关闭", "close box", "Escape"}) {
            QTest::addRow("%s, on and by MAC", how) << how << false << 0;
            QTest::addRow("%s, off and by ID", how) << how << true << 1;
        }
    }

    void closingTakesBothSettingsOver()
    {
        QFETCH(QString, how);
        QFETCH(bool, autoBefore);
        QFETCH(int, bindBefore);
        bool autoEnrol = autoBefore;
        quint8 bindType = quint8(bindBefore);
        bool seen = false;
        // ShowAutoSetting() below returns only when the window is closed, so the work inside the
        // window is queued first and runs from the window's own event loop.
        QTimer::singleShot(0, this, [&] {
            TfrmAutoSetting *w = nullptr;
            // ShowAutoSetting() doesn't hand out the window it makes, so look for it among the
            // visible top-level widgets.
            for (QWidget *top : QApplication::topLevelWidgets()) {
                if (top->isVisible() && qobject_cast<TfrmAutoSetting *>(top))
                    w = static_cast<TfrmAutoSetting *>(top);
            }
            // Returns from the lambda only. The window then stays open until the guard timer
            // closes it.
            QVERIFY(w);
            // Only recorded here and checked after the call, because a failed check at this point
            // would leave the window open.
            seen = w->chkAutoSet->isChecked() == autoBefore &&
                   w->cbbBindType->currentIndex() == bindBefore;
            w->chkAutoSet->setChecked(!autoBefore);
            // The index is 0 or 1, so this picks the other entry.
            w->cbbBindType->setCurrentIndex(1 - bindBefore);
            if (how == u"关闭")
                QTest::mouseClick(w->btnCancel, Qt::LeftButton);
            else if (how == u"Escape")
                QTest::keyClick(w, Qt::Key_Escape);
            else
                w->close();
        });
        // Never hang the run on a window left open.
        QTimer guard;
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, this, [] {
            if (QWidget *modal = QApplication::activeModalWidget())
                modal->close();
        });
        guard.start(10000);
        TfrmAutoSetting::ShowAutoSetting(autoEnrol, bindType, *FDM, FPrompts);
        // A single-shot timer is inactive once it has fired, so this shows that the window closed
        // by the way under test and not through the guard.
        QVERIFY(guard.isActive());
        QVERIFY(seen);
        QCOMPARE(autoEnrol, !autoBefore);
        QCOMPARE(int(bindType), 1 - bindBefore);
    }

    void importMergesOrReplaces_data()
    {
        QTest::addColumn<int>("choice");
        QTest::addColumn<QStringList>("table");
        QTest::addColumn<QString>("message");
        // The table holds devices 1 and 2 and the file 2 and 3. Merging updates 2, adds 3 and
        // keeps 1; replacing deletes both old rows and adds both from the file, so device 2 counts
        // as new there.
        QTest::newRow("merge") << int(IPrompts::ImportChoice::Merge)
                               << QStringList{"1=10.0.0.1", "2=10.0.0.22", "3=10.0.0.3"}
                               << "导入完成：新增 1 行，更新 1 行，删除 0 行";
        QTest::newRow("replace") << int(IPrompts::ImportChoice::Replace)
                                 << QStringList{"2=10.0.0.22", "3=10.0.0.3"}
                                 << "导入完成：新增 2 行，更新 0 行，删除 2 行";
    }

    void importMergesOrReplaces()
    {
        QFETCH(int, choice);
        QFETCH(QStringList, table);
        QFETCH(QString, message);
        InsertDevices({"A|1|00-00-00-00-00-01|10.0.0.1|1", "B|2|00-00-00-00-00-02|10.0.0.2|0"});
        auto w = Open();
        // Excel's CSV: BOM, semicolons, CRLF, the grid's captions.
        FPrompts.OpenName = WriteFile("rows.csv", "\xEF\xBB\xBF设备ID;IP 地址;设备名称;启用\r\n"
                                                  "2;10.0.0.22;B;否\r\n3;10.0.0.3;C;0\r\n");
        // The test data carries the choice as an int, so it is cast back here. The file's columns
        // are in another order than the grid's, so they have to be matched by caption.
        FPrompts.Import = IPrompts::ImportChoice(choice);
        w->actImport->trigger();
        QCOMPARE(FPrompts.Messages, QStringList{message});
        QCOMPARE(IdsAndIPs(), table);
        // The grid shows the table as it is now.
        QCOMPARE(w->dbgrd->model()->rowCount(), table.size());
        QVERIFY(ShownIPs(*w).contains("10.0.0.22"));
        // Both rows in the file are disabled, one as 否 and one as 0. Only device 1 is enabled, and
        // only a merge keeps it, so the comparison yields 1 for merge and 0 for replace.
        QCOMPARE(w->lblCount->text(), QStringLiteral("共 %1 行，启用 %2 行")
                                          .arg(table.size())
                                          .arg(choice == int(IPrompts::ImportChoice::Merge)));
    }

    void importWithBadRowsWritesNothing()
    {
        InsertDevices({"A|1|00-00-00-00-00-01|10.0.0.1|1"});
        auto w = Open();
        QByteArray text = "IsSet,DevID,IPAddr\n0,5,10.0.0.5\n";
        for (int i = 0; i < 25; ++i)
            text += "0," + QByteArray::number(100 + i) + ",10.0.0.300\n";
        FPrompts.OpenName = WriteFile("bad.csv", text);
        FPrompts.Import = IPrompts::ImportChoice::Replace;
        w->actImport->trigger();
        // The good row is not written either, and the old row is still there although replacing
        // was chosen: the file is taken whole or not at all.
        QCOMPARE(IdsAndIPs(), QStringList{"1=10.0.0.1"});
        QCOMPARE(FPrompts.Messages.size(), 1);
        const QStringList lines = FPrompts.Messages[0].split(u'\n');
        // A heading, the first 20 problems with their spreadsheet row numbers, the total.
        QCOMPARE(lines.size(), 22);
        QVERIFY2(lines[1].startsWith("第 3 行："), qPrintable(lines[1]));
        QVERIFY2(lines[20].startsWith("第 22 行："), qPrintable(lines[20]));
        QCOMPARE(lines[21], QStringLiteral("…共 25 处"));

        // Cancelling the question writes nothing either.
        FPrompts.Messages.clear();
        FPrompts.OpenName = WriteFile("good.csv", "IsSet,DevID,IPAddr\n0,5,10.0.0.5\n");
        FPrompts.Import = IPrompts::ImportChoice::Cancel;
        w->actImport->trigger();
        QCOMPARE(IdsAndIPs(), QStringList{"1=10.0.0.1"});
        QVERIFY(FPrompts.Messages.isEmpty());
    }

    void exportWritesTheTable()
    {
        InsertDevices({"A|1|00-00-00-00-00-01|10.0.0.1|1", "B|2|00-00-00-00-00-02|10.0.0.2|0"});
        auto w = Open();
        FPrompts.SaveName = FDir->filePath("out.xlsx");
        w->actExport->trigger();
        QCOMPARE(FPrompts.Filters, QStringList{SheetFile::FileFilter()});
        QCOMPARE(FPrompts.Messages, QStringList{"已导出 2 行到 " + FPrompts.SaveName});
        SheetRows rows;
        QString error;
        QVERIFY2(SheetFile::Read(FPrompts.SaveName, &rows, &error), qPrintable(error));
        // The caption row and two devices. Cells follow the visible columns, counted from 0: the
        // name is cell 1 and the address cell 5.
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0].Cells.value(1), QStringLiteral("设备名称"));
        // The grid's order: IP text descending.
        QCOMPARE(rows[1].Cells.value(5), QStringLiteral("10.0.0.2"));
        QCOMPARE(rows[2].Cells.value(1), QStringLiteral("A"));
    }

    // Import, export and 分配 IP leave a pending edit alone, and say why.
    void tableCommandsRefusedWhileEditing()
    {
        InsertDevices({"A|1|00-00-00-00-00-01|10.0.0.1|1"});
        auto w = Open();
        Type(*w, Cell(*w, 0, "DevNo"), "typed");
        QVERIFY(w->Editing());
        // Every answer is filled in, so a command that went ahead by mistake would have something
        // to work with and would leave a trace that the checks below find.
        FPrompts.OpenName = WriteFile("rows.csv", "DevID,IPAddr\n1,10.0.0.9\n");
        FPrompts.Import = IPrompts::ImportChoice::Replace;
        FPrompts.SaveName = FDir->filePath("out.csv");
        AddressAssignment assignment;
        assignment.From = "10.0.0.50";
        FPrompts.Assignment = assignment;
        for (QAction *a : {w->actImport, w->actExport, w->actAssignIP}) {
            FPrompts.Messages.clear();
            a->trigger();
            QCOMPARE(FPrompts.Messages, QStringList{"请先保存或取消正在编辑的行"});
        }
        // The refusal comes before any question: no file dialog was opened and no assignment was
        // asked for.
        QCOMPARE(FPrompts.Filters, QStringList());
        QCOMPARE(FPrompts.AssignAsked, 0);
        QVERIFY(!QFile::exists(FPrompts.SaveName));
        QCOMPARE(IdsAndIPs(), QStringList{"1=10.0.0.1"});
        QVERIFY(w->Editing());
    }

    void assignFillsSelectedRowsOrRefuses_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("listedIP");
        QTest::addColumn<QStringList>("table");
        QTest::addColumn<QString>("message");
        const QStringList before{"1=10.0.0.3", "2=10.0.0.2", "3=10.0.0.1"};
        QTest::newRow("fill") << "10.0.0.100"
                              << "10.0.0.104"
                              << QStringList{"1=10.0.0.100", "2=10.0.0.2", "3=10.0.0.102"}
                              << "已为 2 行分配 IP 地址";
        QTest::newRow("past the last host") << "10.0.0.253"
                                            << "" << before << "10.0.0.254";
        // Here the second address is taken, and again neither row is written.
        QTest::newRow("a listed device has it") << "10.0.0.100"
                                                << "10.0.0.102" << before << "10.0.0.102";
    }

    void assignFillsSelectedRowsOrRefuses()
    {
        QFETCH(QString, from);
        QFETCH(QString, listedIP);
        QFETCH(QStringList, table);
        QFETCH(QString, message);
        // Shown as 10.0.0.3, 10.0.0.2, 10.0.0.1: rows 0 and 2 are devices 1 and 3.
        InsertDevices({"A|1|00-00-00-00-00-01|10.0.0.3|1", "B|2|00-00-00-00-00-02|10.0.0.2|1",
                       "C|3|00-00-00-00-00-03|10.0.0.1|1"});
        auto w = Open();
        DeviceRecord other;
        // Its ID and MAC match no row in the table, so its address counts as belonging to another
        // device.
        other.DevID = 9;
        other.MacAddr = "00-00-00-00-00-09";
        other.IPAddr = listedIP;
        if (!listedIP.isEmpty())
            w->SetListedDevices({other});
        QItemSelectionModel *selection = w->dbgrd->selectionModel();
        // Drops any selection left from opening the window, so that just the two chosen rows take
        // part.
        selection->clearSelection();
        // The lower row is selected first on purpose: device 1 in row 0 must still get the first
        // address, so the grid's order counts and not the order of selection.
        selection->select(Cell(*w, 2, "IPAddr"), QItemSelectionModel::Select);
        selection->select(Cell(*w, 0, "IPAddr"), QItemSelectionModel::Select);
        AddressAssignment assignment;
        assignment.From = from;
        // The step applies from one selected row to the next. Row 1 lies between them but is not
        // selected, so it uses up no address.
        assignment.Step = 2;
        FPrompts.Assignment = assignment;
        w->actAssignIP->trigger();
        QCOMPARE(FPrompts.AssignAsked, 1);
        QCOMPARE(IdsAndIPs(), table);
        QCOMPARE(FPrompts.Messages.size(), 1);
        QVERIFY2(FPrompts.Messages[0].contains(message), qPrintable(FPrompts.Messages[0]));
        if (table.contains("1=10.0.0.100"))
            QCOMPARE(ShownIPs(*w), (QStringList{"10.0.0.2", "10.0.0.102", "10.0.0.100"}));
    }

    void filterNarrowsTheGridAndCounts_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("count");
        QTest::newRow("nothing") << ""
                                 << QStringList{"10.0.1.9", "10.0.0.3", "10.0.0.2", "10.0.0.1"}
                                 << "共 4 行，启用 2 行";
        // Matches Pump-1 and PUMP-2. The label counts the rows shown and not the whole table, so
        // it reads 2 rows with 1 enabled.
        QTest::newRow("name, any case")
            << "pump" << QStringList{"10.0.1.9", "10.0.0.2"} << "共 2 行，启用 1 行";
        // The stored MAC is 00-00-00-0A-0B-02, so neither the separator nor the case may matter.
        QTest::newRow("MAC with colons")
            << "0a:0b" << QStringList{"10.0.0.3"} << "共 1 行，启用 0 行";
        QTest::newRow("device ID") << "4711" << QStringList{"10.0.0.1"} << "共 1 行，启用 1 行";
        QTest::newRow("IP") << "10.0.1." << QStringList{"10.0.1.9"} << "共 1 行，启用 0 行";
        QTest::newRow("none") << "zzz" << QStringList{} << "共 0 行，启用 0 行";
    }

    void filterNarrowsTheGridAndCounts()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, shown);
        QFETCH(QString, count);
        InsertDevices(
            {"Pump-1|11|00-00-00-00-00-01|10.0.0.2|1", "Valve|12|00-00-00-0A-0B-02|10.0.0.3|0",
             "Fan|4711|00-00-00-00-00-03|10.0.0.1|1", "PUMP-2|13|00-00-00-00-00-04|10.0.1.9|0"});
        auto w = Open();
        // Keys go in one at a time without Return, so the filter has to follow the typing by
        // itself.
        QTest::keyClicks(w->edtFilter, typed);
        QCOMPARE(ShownIPs(*w), shown);
        QCOMPARE(w->lblCount->text(), count);
        // Clearing the box shows every row again, in the table's order.
        w->edtFilter->clear();
        QCOMPARE(ShownIPs(*w), (QStringList{"10.0.1.9", "10.0.0.3", "10.0.0.2", "10.0.0.1"}));
    }

    // Under a filter, commands still act on the rows shown.
    void filteredRowsKeepTheirCommands()
    {
        InsertDevices(
            {"Pump|11|00-00-00-00-00-01|10.0.0.2|0", "Fan|12|00-00-00-00-00-02|10.0.0.1|0"});
        auto w = Open();
        QTest::keyClicks(w->edtFilter, "fan");
        QCOMPARE(ShownIPs(*w), QStringList{"10.0.0.1"});
        // Fan is row 0 under the filter but the second row in the table. The change must land on
        // Fan, which is why the values expected next are 0,1.
        Click(*w, Cell(*w, 0, "IsSet"));
        QCOMPARE(Column("IsSet"), (QStringList{"0", "1"}));
        QCOMPARE(w->lblCount->text(), QStringLiteral("共 1 行，启用 1 行"));
        Type(*w, Cell(*w, 0, "DevNo"), "F1");
        // Calls the handler directly for its result, which must be true when the row was posted.
        QVERIFY(w->DataSetPost1Execute());
        QCOMPARE(Column("DevNo"), (QStringList{"null", "F1"}));
        // Must delete the row shown and not the one at the same position in the unfiltered table,
        // so Pump remains.
        w->DataSetDelete1Execute();
        QCOMPARE(Column("DevName"), QStringList{"Pump"});
        QVERIFY(FPrompts.Messages.isEmpty());
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc output is included after it
// because the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_MAIN(TestAutoSetting)
#include "tst_autosetting.moc"
