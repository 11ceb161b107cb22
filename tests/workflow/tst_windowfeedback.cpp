/*
 * Drives the main window and its dialogs with simulated keys, focus changes and timers, and checks
 * what a user gets in answer: field texts, column widths, status lines, icons, tooltips and focus
 * order. Home must be built before Window, as it points NETSET_HOME at an empty temporary folder.
 * Window puts fakes behind the main window, so tests read what was sent or prompted from the
 * fakes' records instead of from dialogs that would block. Expected texts are Chinese because no
 * translation is installed here.
 */
#include "FakeClock.h"
#include "FakePrompts.h"
#include "FakeSender.h"
#include "FakeTcpClient.h"
#include "database/untFrmAssignIP.h"
#include "labels/LabelDesigner.h"
#include "link/untFrmTcpConnect.h"
#include "workflow/ApplicationIcon.h"
#include "workflow/BatchPreviewDialog.h"
#include "workflow/ColumnFit.h"
#include "workflow/Unt_Netset.h"
#include "workflow/WidgetPrompts.h"
#include "workflow/untFrmCommuniType.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <memory>

namespace {

// Keeps a test away from the settings of the machine it runs on. Declared first, it is destroyed
// last, so the folder outlives the window that uses it.
struct Home
{
    QTemporaryDir Dir;
    Home() { qputenv("NETSET_HOME", Dir.path().toLocal8Bit()); }
    ~Home() { qunsetenv("NETSET_HOME"); }
};

// The main window with fakes in place of its surroundings and no database module passed. The
// window works on the very fakes held here, which is why a test can read prompts and sender after
// an action.
struct Window
{
    FakePrompts prompts;
    FakeSender sender;
    FakeTcpClient tcp;
    FakeClock clock{QDateTime(QDate(2024, 5, 6), QTime(10, 11, 12))};
    // Declared after the fakes on purpose: members are destroyed in reverse order, so the window
    // goes first and never outlives an object it refers to.
    std::unique_ptr<Tfrm_NetsetMain> w;
    Window()
    {
        w = std::make_unique<Tfrm_NetsetMain>(
            NetsetServices{.Prompts = prompts,
                           .Sender = sender,
                           .TcpClient = tcp,
                           .Clock = clock,
                           .ListenPort = quint16(0),
                           .LoadLabelTemplate = [] { return true; }});
        w->show();
        w->activateWindow();
        // Keyboard focus belongs to the active window, so focus checks and shortcuts mean little
        // before activation.
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
    }
    // Finds a child by both type and object name. A missing one ends the program with its name, so
    // callers may use the result without a null check. Renaming a widget therefore shows up here.
    template <typename T> T *Get(const char *name) const
    {
        T *child = w->findChild<T *>(QLatin1String(name));
        if (!child)
            qFatal("no child %s", name);
        return child;
    }
};

} // namespace

class TestWindowFeedback : public QObject
{
    Q_OBJECT
private slots:
    // Select all, undo and redo reach the field and insert nothing; letters are still refused.
    void editingKeysPass_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("initial");
        QTest::addColumn<QString>("before"); // typed before the keys
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("after"); // typed after them
        QTest::addColumn<QString>("result");
        QTest::newRow("select all, then type over") << "Edit7"
                                                    << "127.0.1.3"
                                                    << "" << QStringList{"Ctrl+A"} << "127.0.1.50"
                                                    << "127.0.1.50";
        QTest::newRow("select all in a port") << "Edit12"
                                              << "502"
                                              << "" << QStringList{"Ctrl+A"} << "9000"
                                              << "9000";
        // The field goes from "1.2" to "1.23" by typing and back to "1.2" by undo. The initial
        // text stays, because setText starts a fresh undo history.
        QTest::newRow("undo") << "Edit8"
                              << "1.2"
                              << "3" << QStringList{"Ctrl+Z"} << ""
                              << "1.2";
        QTest::newRow("undo, redo") << "Edit9"
                                    << "1.2"
                                    << "3" << QStringList{"Ctrl+Z", "Ctrl+Y"} << ""
                                    << "1.23";
        // The second key sequence for redo: "50" becomes "502", undo gives "50", redo gives "502"
        // again.
        QTest::newRow("undo, Ctrl+Shift+Z") << "Edit13"
                                            << "50"
                                            << "2" << QStringList{"Ctrl+Z", "Ctrl+Shift+Z"} << ""
                                            << "502";
        // From "1a" only the 1 is taken. Ctrl+A selects it, the b is refused, and the 2 replaces
        // the selection, which leaves "2". Without the selection the result would be "12".
        QTest::newRow("letters still refused") << "Edit7"
                                               << ""
                                               << "1a" << QStringList{"Ctrl+A"} << "b2"
                                               << "2";
    }
    void editingKeysPass()
    {
        QFETCH(QString, field);
        QFETCH(QString, initial);
        QFETCH(QString, before);
        QFETCH(QStringList, keys);
        QFETCH(QString, after);
        QFETCH(QString, result);
        Home home;
        Window f;
        auto *edit = f.Get<QLineEdit>(field.toLatin1().constData());
        edit->setText(initial);
        // Focus given by setFocus does not select the text, unlike focus by Tab, and setText left
        // the cursor at the end, so the keys that follow are appended.
        edit->setFocus();
        QTest::keyClicks(edit, before);
        // PortableText makes "Ctrl+A" mean the same whatever the language of the system.
        for (const QString &k : keys)
            QTest::keySequence(edit, QKeySequence(k, QKeySequence::PortableText));
        QTest::keyClicks(edit, after);
        QCOMPARE(edit->text(), result);
    }

    // A MAC, an address, an ID and a time are never cut, whatever the font size.
    void columnsFitTheirContent_data()
    {
        QTest::addColumn<int>("pixelSize");
        for (int size : {9, 12, 16, 24, 32}) // 32: twice the usual size, as on a 2× screen
            QTest::newRow(qPrintable(QString("%1 px").arg(size))) << size;
    }
    void columnsFitTheirContent()
    {
        QFETCH(int, pixelSize);
        QStandardItemModel model(0, 5);
        QTableView view;
        QFont font = view.font();
        font.setPixelSize(pixelSize);
        view.setFont(font);
        view.setModel(&model);
        // The starting width is far too small for these texts, so passing the check below has to
        // be the work of ColumnFit. The widths can be set only once the model is there, as a
        // header without a model has no sections.
        for (int c = 0; c < 5; ++c)
            view.setColumnWidth(c, 40);
        using ColumnFit::Content;
        const QString time = "2026-12-20 18:08:08";
        // Attached while the model is still empty, so the columns must also fit a row that arrives
        // afterwards, as devices do in the running program. Content::Pattern takes a sample text
        // to measure by.
        ColumnFit::Attach(&view, view.horizontalHeader(),
                          {{0, Content::Mac},
                           {1, Content::IPv4},
                           {2, Content::Number},
                           {3, Content::Pattern, time},
                           {4, Content::Text}});
        // Long values of their kinds: four three-digit groups for the address, and the largest
        // unsigned 32-bit number for the ID.
        model.appendRow({new QStandardItem("0D-6D-DD-0D-6D-DD"),
                         new QStandardItem("255.255.255.255"), new QStandardItem("4294967295"),
                         new QStandardItem(time), new QStandardItem("A rather long name")});
        const QFontMetrics metrics(font);
        for (int c = 0; c < 5; ++c) {
            const QString text = model.item(0, c)->text();
            // The 6 pixels are room beyond the bare text, since a cell has margins and a width
            // equal to the text would still cut it.
            QVERIFY2(view.columnWidth(c) >= metrics.horizontalAdvance(text) + 6,
                     qPrintable(QString("%1: %2 < %3")
                                    .arg(text)
                                    .arg(view.columnWidth(c))
                                    .arg(metrics.horizontalAdvance(text))));
        }
        // Never narrower than the width set.
        view.setColumnWidth(0, 900);
        // A new row gives ColumnFit cause to fit again. The short "x" needs far less than 900
        // pixels, and the width set by hand must survive.
        model.appendRow(new QStandardItem("x"));
        QCOMPARE(view.columnWidth(0), 900);
    }

    // The main list's last column takes the rest of the window.
    void lastColumnStretches()
    {
        Home home;
        Window f;
        QVERIFY(f.Get<QTreeView>("RzListView1")->header()->stretchLastSection());
    }

    // F5 sends exactly one request. The fake sender brings no replies, so once the wait for them
    // is over the status reports 0 devices. The comparison is with the whole list, so any
    // additional status line would fail it as well.
    void statusAfterSearch()
    {
        Home home;
        Window f;
        QTest::keyClick(f.w.get(), Qt::Key_F5);
        QCOMPARE(f.sender.Sent.size(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(f.prompts.Statuses, QStringList{"搜索完成，共 0 台"}, 4000);
    }

    // Uses the real WidgetPrompts, as the fake only records. The label is declared first so that
    // it outlives the prompts object that was given its address.
    void statusPaneShowsWhatHappened()
    {
        QLabel pane;
        WidgetPrompts prompts;
        prompts.SetStatusPane(&pane);
        prompts.ShowStatus("已打印 6 张标签");
        QCOMPARE(pane.text(), QString("已打印 6 张标签"));
    }

    // The icon is derived from the wording alone. The second row holds both a failure and a
    // request to check something and must still be Critical, while a format error with the same
    // request is a Warning. A text that matches no such wording is Information, so rewording a
    // message can change its icon.
    void messageIcons_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("icon");
        QTest::newRow("comm failed") << "通讯失败" << int(QMessageBox::Critical);
        QTest::newRow("connect failed")
            << "连接失败,请检查IP及端口设置！" << int(QMessageBox::Critical);
        QTest::newRow("database") << "无法打开数据库：x" << int(QMessageBox::Critical);
        QTest::newRow("format") << "数据格式错误,请检查" << int(QMessageBox::Warning);
        QTest::newRow("select") << "请选择需要设置的设备" << int(QMessageBox::Warning);
        QTest::newRow("done") << "已保存" << int(QMessageBox::Information);
    }
    void messageIcons()
    {
        QFETCH(QString, text);
        QFETCH(int, icon);
        QCOMPARE(int(WidgetPrompts::MessageIcon(text)), icon);
    }

    // The TCP dialog opens, also the second time, in its address field.
    void tcpDialogFocusesItsFirstField()
    {
        WidgetPrompts prompts;
        for (int round = 0; round < 2; ++round) {
            bool focused = false;
            // AskTcpTarget blocks until its dialog closes, so the check is scheduled beforehand
            // and runs inside the dialog's own event loop, where activeModalWidget finds it.
            QTimer::singleShot(200, [&] {
                auto *d = qobject_cast<TFrmTcpConnect *>(QApplication::activeModalWidget());
                if (!d)
                    return;
                // The address must also be selected as a whole, so that typing replaces it.
                focused =
                    d->edtTcpIP->hasFocus() && d->edtTcpIP->selectedText() == d->edtTcpIP->text();
                // Leaves the focus on the port before closing. The second round then shows that
                // the address field is focused anew and not merely where the focus was last.
                d->edtPort->setFocus();
                d->reject();
            });
            QString host;
            int port = 0;
            // Rejecting the dialog makes the call return false, so the host and port here are not
            // used.
            QVERIFY(!prompts.AskTcpTarget(&host, &port));
            QVERIFY2(focused, qPrintable(QString("round %1").arg(round)));
        }
    }

    // The icon is there at every size a window manager asks for, and drawn (not blank).
    void applicationIcon()
    {
        const QIcon icon = ApplicationIcon();
        QVERIFY(!icon.isNull());
        for (int size : {16, 24, 32, 48, 64, 128, 256}) {
            QVERIFY2(icon.availableSizes().contains(QSize(size, size)),
                     qPrintable(QString::number(size)));
            const QImage image = icon.pixmap(size).toImage();
            QCOMPARE(image.size(), QSize(size, size));
            // The rounded square's blue, in the middle of its upper edge.
            const QColor edge = image.pixelColor(size / 2, size / 8);
            QVERIFY2(edge.alpha() == 255 && edge.blue() > edge.red(), qPrintable(edge.name()));
        }
    }

    // Read on first use, the icon draws exactly what Qt's own icon of the same files draws, in
    // every mode and state, at the sizes it has and at sizes in between or beyond them.
    void applicationIconAsFromFiles_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("state");
        QTest::newRow("normal") << int(QIcon::Normal) << int(QIcon::Off);
        QTest::newRow("disabled") << int(QIcon::Disabled) << int(QIcon::Off);
        QTest::newRow("active") << int(QIcon::Active) << int(QIcon::Off);
        QTest::newRow("selected, on") << int(QIcon::Selected) << int(QIcon::On);
    }
    void applicationIconAsFromFiles()
    {
        QFETCH(int, mode);
        QFETCH(int, state);
        QIcon fromFiles;
        // The reference icon: the same image files given to a plain QIcon, against which
        // ApplicationIcon is compared size by size.
        for (int size : {16, 24, 32, 48, 64, 128, 256})
            fromFiles.addFile(QString(":/icons/netset-%1.png").arg(size), QSize(size, size));
        const QIcon icon = ApplicationIcon();
        const auto m = QIcon::Mode(mode);
        const auto s = QIcon::State(state);
        QCOMPARE(icon.availableSizes(m, s), fromFiles.availableSizes(m, s));
        // 16, 32 and 256 exist as files, 20 and 100 lie between two of them, and 300 is beyond the
        // largest, so scaling and the choice of file are compared too.
        for (int size : {16, 20, 32, 100, 256, 300}) {
            const QSize wanted(size, size);
            QCOMPARE(icon.actualSize(wanted, m, s), fromFiles.actualSize(wanted, m, s));
            QCOMPARE(icon.pixmap(wanted, m, s).toImage(), fromFiles.pixmap(wanted, m, s).toImage());
            QImage drawn(wanted, QImage::Format_ARGB32_Premultiplied);
            QImage expected = drawn;
            // A new QImage has undefined pixels. Without the same fill on both, whatever the icon
            // does not cover could differ by chance.
            drawn.fill(Qt::transparent);
            expected.fill(Qt::transparent);
            {
                // The inner block ends both painters before the images are compared.
                QPainter a(&drawn), b(&expected);
                icon.paint(&a, QRect(QPoint(), wanted), Qt::AlignCenter, m, s);
                fromFiles.paint(&b, QRect(QPoint(), wanted), Qt::AlignCenter, m, s);
            }
            QVERIFY2(drawn == expected, qPrintable(QString::number(size)));
        }
    }

    // 帮助 → 关于 names the program, its version, the Qt it runs on and the licence.
    void aboutBox()
    {
        Home home;
        Window f;
        auto *about = f.w->findChild<QAction *>("mniAbout");
        QVERIFY(about);
        QCOMPARE(about->text(), QString("关于"));
        QCOMPARE(f.w->findChild<QMenu *>("mniHelp")->title(), QString("帮助"));
        // The text goes to the fake prompts, so no modal box opens and the test runs on.
        about->trigger();
        QCOMPARE(f.prompts.Titles, QStringList{"关于 网络参数配置工具"});
        const QString text = f.prompts.Messages.value(0);
        // NETSET_VERSION is joined to the literal at compile time, whereas qVersion() gives the Qt
        // loaded at run time, which can differ from the one built against.
        for (const QString &part : {QString("网络参数配置工具"), QString("版本 " NETSET_VERSION),
                                    QString("Qt ") + qVersion(), QString("许可证")})
            QVERIFY2(text.contains(part), qPrintable(part + " not in " + text));
    }

    // Every button, check box and field a technician can reach says what it does.
    void everyControlHasATooltip()
    {
        Home home;
        Window f;
        QStringList missing;
        // Counts the controls examined. If the panels were renamed or hidden and the filter let
        // nothing through, the missing list would be empty too, so a minimum of 20 is demanded
        // below.
        int checked = 0;
        for (const char *panel : {"pnlTop", "grpSingle", "pnlPrintOpt"}) {
            for (QWidget *w : f.Get<QWidget>(panel)->findChildren<QWidget *>()) {
                const bool control = qobject_cast<QAbstractButton *>(w) ||
                                     qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w);
                // An editable combo box's own line edit shares its box's tooltip.
                if (!control || !w->isVisibleTo(f.w.get()) ||
                    qobject_cast<QComboBox *>(w->parent()))
                    continue;
                ++checked;
                if (w->toolTip().isEmpty())
                    missing << w->objectName();
            }
        }
        QVERIFY(checked >= 20);
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(", ")));
        QVERIFY(f.Get<QLineEdit>("Edit7")->toolTip().contains("192.168.1.222"));
        QVERIFY(f.Get<QPushButton>("btnDevQry")->toolTip().contains("F5"));
        TFrmTcpConnect tcp;
        QVERIFY(tcp.edtTcpIP->toolTip().contains("192.168.0.160"));
        QVERIFY(tcp.edtPort->toolTip().contains("65535"));
    }

    // Tab goes through the window top to bottom: the buttons, the list, the editor's fields in
    // their rows, then the print panel left to right and, in a column, top to bottom.
    void tabOrder()
    {
        Home home;
        Window f;
        QWidget *first = f.Get<QWidget>("btnDevQry");
        first->setFocus();
        QStringList order{first->objectName()};
        // The walk ends when the focus is back at the first button. The limit of 60 stops it if
        // the chain loops without passing that button again.
        for (int i = 0; i < 60; ++i) {
            // The key goes to whichever widget has the focus at the moment, just as a real Tab
            // would.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget *now = QApplication::focusWidget();
            if (!now || now == first)
                break;
            order << now->objectName();
        }
        // Object names in the order visited. A control added to the window, or one that starts
        // enabled or disabled differently, changes this list even when the order of the rest is
        // untouched.
        const QStringList expected{"btnDevQry",    "btnClear2",     "btnSetDevice",
                                   "btnExit",      "RzListView1",   "rgSetOptionsItem0",
                                   "Edit5",        "Edit6",         "Edit7",
                                   "Edit8",        "Edit9",         "Edit12",
                                   "cbbLocalIP",   "Edit13",        "edtDeviceID",
                                   "btnCopyID",    "chkAutoSearch", "edt1",
                                   "chkAutoPrint", "edtAutoPrint",  "btnRePrintID",
                                   "btnClear",     "btnRePrint",    "btnDesign",
                                   "btnPrintQry"};
        // Joined to single strings, so a failure prints the orders themselves and not just the
        // first index that differs.
        QCOMPARE(order.join(u' '), expected.join(u' '));
    }

    // A dialog opens with its first field focused.
    void dialogsFocusTheirFirstField()
    {
        // Returns a name in every case. The bracketed ones match no widget, so a failure tells an
        // inactive dialog from one without focus.
        auto focusedOnShow = [](QDialog &d) {
            d.show();
            d.activateWindow();
            if (!QTest::qWaitForWindowActive(&d))
                return QString("<not active>");
            QWidget *w = QApplication::focusWidget();
            return w ? w->objectName() : QString("<none>");
        };
        TFrmAssignIP assign;
        QCOMPARE(focusedOnShow(assign), QString("edtFrom"));
        TFrmCommuniType communi;
        QCOMPARE(focusedOnShow(communi), QString("rbUDP"));
        LabelReport report;
        QVERIFY(report.LoadFromFile(NETSET_BUILD_DIR "/report/print.fr3"));
        LabelDesignerDialog designer(report);
        // With nothing selected its fields are off: the first thing to do is add an object.
        QCOMPARE(focusedOnShow(designer), QString("btnAddText"));
        // An empty plan is enough: the focus must land on tvPlan even with no rows to show.
        TBatchPreviewDialog preview(BatchPlan{});
        QCOMPARE(focusedOnShow(preview), QString("tvPlan"));
    }

    // Ctrl+Q ends the program, Delete in the list clears it.
    void shortcuts()
    {
        Home home;
        Window f;
        QTreeView *list = f.Get<QTreeView>("RzListView1");
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Delete);
        QCOMPARE(f.w->Session().Devices().Count(), 0);
        QTest::keyClick(f.w.get(), Qt::Key_Q, Qt::ControlModifier);
        // Polled, so that a close carried out through the event loop is seen too.
        QTRY_VERIFY(!f.w->isVisible());
    }
};

// The tests need a QApplication for their widgets, which this macro creates in a widgets build.
QTEST_MAIN(TestWindowFeedback)
#include "tst_windowfeedback.moc"
