/*
 * Runs the real main window, Tfrm_NetsetMain, against fake prompts, senders, TCP client and clock,
 * and works it with mouse, keys and menu actions. Every test but the last first makes a Home, so
 * that settings are read from and written to a temporary folder, and then a Window, which creates
 * the real one. Devices are mostly listed by handing an encoded report straight to
 * Session().ProcessReply. Results are read from the widgets, from what the fakes recorded and from
 * the ini file. The last test uses the real prompts instead, answering their modal dialogs from a
 * timer started before the blocking call.
 */
#include "FakeClock.h"
#include "FakePrompts.h"
#include "FakeSender.h"
#include "FakeTcpClient.h"
#include "SampleDevice.h"
#include "database/untDM.h"
#include "link/untFrmTcpConnect.h"
#include "sheets/SheetFile.h"
#include "workflow/IniFile.h"
#include "workflow/Unt_Netset.h"
#include "workflow/WidgetPrompts.h"
#include "workflow/WriterMode.h"
#include "workflow/untFrmCommuniType.h"
#include "workflow/untPublicFunction.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QUdpSocket>

#include <functional>
#include <memory>

namespace {

// Whether any widget has painted yet.
class PaintSeen : public QObject
{
public:
    // A filter on the application object sees the events of every widget, so the test need not
    // know which one paints first.
    PaintSeen() { qApp->installEventFilter(this); }
    ~PaintSeen() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Once set, Seen stays set; later events cannot clear it.
        Seen = Seen || event->type() == QEvent::Paint;
        // False passes the event on to its receiver, so watching does not change what the window
        // does.
        return false;
    }
    bool Seen = false;
};

// Adds a scripted answer to the question for the communication type. A test sets CommConfirm,
// CommChoice and CommNextNo before the question comes, and afterwards reads from the Asked members
// what the dialog would have been pre-set with.
class WindowPrompts : public FakePrompts
{
public:
    bool AskCommType(int *choice, bool *nextNo) override
    {
        // The incoming values are recorded before they are overwritten. Without confirmation the
        // caller's variables stay as they were, as when the dialog is left without OK.
        ++CommAsked;
        AskedChoice = *choice;
        AskedNextNo = *nextNo;
        if (!CommConfirm)
            return false;
        *choice = CommChoice;
        *nextNo = CommNextNo;
        return true;
    }
    int CommAsked = 0;
    // -1 as long as nothing was asked, which no tested type uses.
    int AskedChoice = -1;
    bool AskedNextNo = false;
    // Off by default, so a test that scripts nothing behaves like a user who closes the dialog.
    bool CommConfirm = false;
    int CommChoice = 0;
    bool CommNextNo = false;
};

// A program folder of its own for each test.
struct Home
{
    // The folder and what is in it are deleted together with this object.
    QTemporaryDir Dir;
    // The variable has to be set before a window is made. Tests declare Home ahead of Window, so
    // it is also destroyed after it, and the folder is still there while the window goes down.
    Home() { qputenv("NETSET_HOME", Dir.path().toLocal8Bit()); }
    ~Home() { qunsetenv("NETSET_HOME"); }
    QString Ini() const { return Dir.path() + "/NetSet.ini"; }
    // "Key=Value" lines of section APPSet.
    void Write(const QStringList &lines, const QString &section = "APPSet") const
    {
        // Only the first '=' separates: "A=b=c" writes the value "b=c" under A.
        for (const QString &line : lines)
            IniFile::Write(Ini(), section, line.section('=', 0, 0), line.section('=', 1));
    }
    QString Read(const QString &key) const
    {
        QString v;
        return IniFile::Read(Ini(), "APPSet", key, &v) ? v : QString("<none>");
    }
};

// The fakes and the window under test. Members are destroyed in reverse order, so w, declared
// last, goes before the fakes it was given.
struct Window
{
    WindowPrompts prompts;
    FakeSender sender;
    FakeTcpClient tcp;
    // Gives the window a known time, against which writerModeFromCompanionFile sets its own time
    // stamp.
    FakeClock clock{QDateTime(QDate(2024, 5, 6), QTime(10, 11, 12))};
    // Null unless a test sets it, which has to happen before Show() or Create().
    UdpSender *cards = nullptr;
    std::unique_ptr<Tfrm_NetsetMain> w;

    // listenPort unset: the port of NetSet.ini. The label template "loads" so that the print
    // option panel, and the automatic search on it, can be reached.
    void Create(std::optional<quint16> listenPort = quint16(0))
    {
        // Designated initialisers must keep the order in which NetsetServices declares its fields.
        w = std::make_unique<Tfrm_NetsetMain>(
            NetsetServices{.Prompts = prompts,
                           .Sender = sender,
                           .TcpClient = tcp,
                           .Clock = clock,
                           .ListenPort = listenPort,
                           .LoadLabelTemplate = [] { return true; },
                           .Cards = cards});
    }
    void Show()
    {
        // A test that needs other services makes w itself first; Show() then leaves it alone.
        if (!w)
            Create();
        w->show();
        // Checks on visibility, focus and painting need a window that is really on screen, not
        // just one that was told to show.
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    }
    // Finds a widget by object name and type. A miss ends the whole program through qFatal, which
    // is why callers use the result without a null check.
    template <typename T> T *Get(const char *name) const
    {
        T *child = w->findChild<T *>(QLatin1String(name));
        if (!child)
            qFatal("no child %s", name);
        return child;
    }
    QLineEdit *Edit(const char *name) const { return Get<QLineEdit>(name); }
    QTreeView *List() const { return Get<QTreeView>("RzListView1"); }
    void ClickRow(int row) const
    {
        // Clicks the middle of the first column, with coordinates relative to the viewport, where
        // the view receives its mouse events.
        QTreeView *view = List();
        const QRect r = view->visualRect(view->model()->index(row, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, r.center());
    }
};

// DevName stays empty here, because the name in a report is passed to EncodeReport on its own.
DeviceRecord Device(quint32 id, const QString &ip, const QString &mac)
{
    return SampleDevice({.DevID = id,
                         .DevName = "",
                         .MacAddr = mac,
                         .IPAddr = ip,
                         .Port = 8080,
                         .ServerPort = 502});
}

// Reports share one default MAC, so tests that list two devices at the same time pass a MAC for
// each.
QByteArray Report(quint32 id, const QString &ip, const QString &mac = "00-1A-2B-3C-4D-5E",
                  const QByteArray &name = "ABC")
{
    return EncodeReport(Device(id, ip, mac), name);
}

// Runs action on the next modal dialog as soon as it is up; bounded.
void OnModal(std::function<void(QWidget *)> action)
{
    // Must be called before the dialog is opened: opening it blocks the caller, and the timer then
    // fires from the dialog's own event loop. Actions capture the caller's locals by reference, so
    // the caller has to stay in that blocking call until the action has run.
    auto *timer = new QTimer;
    // Shared because the count must outlive this function, and because a lambda that is not
    // mutable cannot change a captured copy.
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, action] {
        QWidget *modal = QApplication::activeModalWidget();
        // Tries every 10 ms; the 500th try, after about 5 seconds, no longer returns here, so the
        // timer ends itself even if no dialog came up. The action is then not run.
        if (!modal && ++*tries < 500)
            return;
        // Stopped before the action, which may itself run an event loop in which the timer would
        // fire again. deleteLater is used because this code runs from the timer's own signal.
        timer->stop();
        timer->deleteLater();
        if (modal)
            action(modal);
    });
    timer->start(10);
}

// Goes through the clipboard and Ctrl+V, so the field's own key handling is part of the test.
// Whatever the clipboard held before is lost.
void Paste(QLineEdit *edit, const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
}

} // namespace

// Tests share no window and no settings; what they do share is the application object, with its
// clipboard and its active modal window or popup.
class TestMainWindow : public QObject
{
    Q_OBJECT
private slots:
    void startup_data()
    {
        QTest::addColumn<QStringList>("ini");
        QTest::addColumn<bool>("confirm"); // the dialog, if shown: OK with TCP/IP and the box
        QTest::addColumn<int>("asked");    // -1: no dialog; else the type it was pre-set with
        QTest::addColumn<bool>("askedNextNo");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("commType");
        QTest::addColumn<int>("option");
        QTest::addColumn<bool>("optionsPanel");
        QTest::addColumn<bool>("autoEnrol");
        QTest::addColumn<int>("bindType");
        QTest::addColumn<QStringList>("written"); // after closing

        const QString udp = "搜索设备", tcp = "连接设备";
        // With no settings at all nothing is asked. Closing then writes the defaults, but no
        // communication type, since nobody confirmed one.
        QTest::newRow("first start")
            << QStringList() << false << -1 << false << udp << 0 << 0 << true << true << 0
            << QStringList{"AutoBiud=-1", "BindType=0", "SetOptions=0", "CommuniType=<none>",
                           "CommuniTypeNextPrompted=<none>"};
        // Of the values tried, only 0 brings up the dialog; True, -1 and 5 in the next rows keep
        // it away. Left without OK, the 0 stays in the file, so the question comes again at the
        // next start.
        QTest::newRow("prompt 0, left without OK")
            << QStringList{"CommuniTypeNextPrompted=0"} << false << 0 << false << udp << 0 << 0
            << true << true << 0 << QStringList{"CommuniType=<none>", "CommuniTypeNextPrompted=0"};
        QTest::newRow("prompt True")
            << QStringList{"CommuniTypeNextPrompted=True"} << false << -1 << false << udp << 0 << 0
            << true << true << 0 << QStringList();
        QTest::newRow("prompt -1") << QStringList{"CommuniTypeNextPrompted=-1"} << false << -1
                                   << false << udp << 0 << 0 << true << true << 0 << QStringList();
        QTest::newRow("prompt 5") << QStringList{"CommuniTypeNextPrompted=5"} << false << -1
                                  << false << udp << 0 << 0 << true << true << 0 << QStringList();
        // Confirming TCP/IP hides the options panel and puts the option back to 0, although the
        // file said 1; closing then writes SetOptions=0.
        QTest::newRow("TCP/IP confirmed")
            << QStringList{"CommuniTypeNextPrompted=0", "SetOptions=1"} << true << 0 << false << tcp
            << 1 << 0 << false << true << 0
            << QStringList{"CommuniTypeNextPrompted=-1", "CommuniType=1", "SetOptions=0"};
        // The same type read from the file, without a dialog, leaves the options panel visible,
        // unlike in the row above. The option still falls back from 1 to 0.
        QTest::newRow("next start after TCP/IP")
            << QStringList{"CommuniTypeNextPrompted=-1", "CommuniType=1", "SetOptions=1"} << false
            << -1 << false << tcp << 1 << 0 << true << true << 0 << QStringList{"SetOptions=0"};
        // Type 2 is kept as 2, while the button reads as it does for type 0.
        QTest::newRow("CommuniType 2 from file")
            << QStringList{"CommuniTypeNextPrompted=-1", "CommuniType=2"} << false << -1 << false
            << udp << 2 << 0 << true << true << 0 << QStringList();
        QTest::newRow("CommuniType 2, left without OK")
            << QStringList{"CommuniTypeNextPrompted=0", "CommuniType=2"} << false << 2 << false
            << udp << 2 << 0 << true << true << 0 << QStringList{"CommuniType=2"};
        // There are two options, 0 and 1, so 5 is brought down to 1. In the next row -3 is brought
        // up to -1, which selects neither.
        QTest::newRow("SetOptions 5") << QStringList{"SetOptions=5"} << false << -1 << false << udp
                                      << 0 << 1 << true << true << 0 << QStringList{"SetOptions=1"};
        QTest::newRow("SetOptions -3")
            << QStringList{"SetOptions=-3"} << false << -1 << false << udp << 0 << -1 << true
            << true << 0 << QStringList{"SetOptions=-1"};
        // 257 comes out as 1, which is its low byte, and 1 is what closing writes back.
        QTest::newRow("AutoBiud 0, BindType 257")
            << QStringList{"AutoBiud=0", "BindType=257"} << false << -1 << false << udp << 0 << 0
            << true << false << 1 << QStringList{"AutoBiud=0", "BindType=1"};
    }
    void startup()
    {
        QFETCH(QStringList, ini);
        QFETCH(bool, confirm);
        QFETCH(int, asked);
        QFETCH(bool, askedNextNo);
        QFETCH(QString, caption);
        QFETCH(int, commType);
        QFETCH(int, option);
        QFETCH(bool, optionsPanel);
        QFETCH(bool, autoEnrol);
        QFETCH(int, bindType);
        QFETCH(QStringList, written);
        Home home;
        home.Write(ini);
        Window f;
        // Scripted before Show(), because the question is asked while the window starts up.
        f.prompts.CommConfirm = confirm;
        f.prompts.CommChoice = 1;
        f.prompts.CommNextNo = true;
        f.Show();

        QCOMPARE(f.prompts.CommAsked, asked < 0 ? 0 : 1);
        if (asked >= 0) {
            QCOMPARE(f.prompts.AskedChoice, asked);
            QCOMPARE(f.prompts.AskedNextNo, askedNextNo);
        }
        QCOMPARE(f.Get<QPushButton>("btnDevQry")->text(), caption);
        QCOMPARE(int(f.w->Session().CommType()), commType);
        QCOMPARE(f.w->SetOptionsIndex(), option);
        QCOMPARE(f.w->Session().SetOption(), option);
        QCOMPARE(f.Get<QWidget>("pnlSetOptions")->isVisible(), optionsPanel);
        // The single-device fields belong to option 0 alone; the batch button goes with every
        // other value, -1 included.
        QCOMPARE(f.Get<QWidget>("grpSingle")->isVisible(), option == 0);
        QCOMPARE(f.Get<QWidget>("btnBatch")->isVisible(), option != 0);
        QCOMPARE(f.w->Session().AutoEnrol(), autoEnrol);
        QCOMPARE(int(f.w->Session().BindType()), bindType);
        QVERIFY(f.prompts.Messages.isEmpty());

        // Checked before close(), which does write. Starting up may only read, or the file would
        // already be there.
        if (ini.isEmpty())
            QVERIFY(!QFile::exists(home.Ini())); // the first write creates it
        // Closing saves the settings. Each row lists only the keys it cares about, so others may
        // be written unnoticed.
        f.w->close();
        for (const QString &kv : written)
            QCOMPARE(home.Read(kv.section('=', 0, 0)), kv.section('=', 1));
    }

    void captions_data()
    {
        // Holds the object name, by which the test looks the object up; the row's own name only
        // labels the output.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        // The line ends are LF followed by CR, and the comparison is exact, so that order has to
        // be kept.
        QTest::newRow("lblStep")
            << "lblStep"
            << "操作步骤：\n\r1、把设备接到网内，点击“搜索设备”按钮；\n\r2、在左边的列表中选择将要"
               "配置的设备；\n\r"
               "3、在上方的输入框内输入相关参数；\n\r4、点“设置”按钮，提示“保存成功”即可。";
        QTest::newRow("lblDefaultGetway") << "lblDefaultGetway"
                                          << "默认网关 ";
        QTest::newRow("lblMacAddr") << "lblMacAddr"
                                    << "Mac 地址";
        QTest::newRow("lblIPCap") << "lblIPCap"
                                  << "本机 IP:";
        QTest::newRow("lblNoteIPFormat") << "lblNoteIPFormat"
                                         << "设备IP格式：192.168.1.222";
        QTest::newRow("lblControllerNo") << "lblControllerNo"
                                         << "设备编号";
        QTest::newRow("btnClear2") << "btnClear2"
                                   << "清空";
        QTest::newRow("btnSetDevice") << "btnSetDevice"
                                      << "设置";
        QTest::newRow("btnBatch") << "btnBatch"
                                  << "批量数据维护";
        QTest::newRow("btnClear") << "btnClear"
                                  << "清空上表";
        QTest::newRow("chkAutoSearch") << "chkAutoSearch"
                                       << "自动搜索频率(秒/次)";
        // The default number of seconds for the automatic search, as text. autoSearchInterval
        // expects the same 2 seconds when the text is no number.
        QTest::newRow("edt1") << "edt1"
                              << "2";
        QTest::newRow("grpSingle") << "grpSingle"
                                   << "参数";
        QTest::newRow("rgSetOptions") << "rgSetOptions"
                                      << "设置选项";
        QTest::newRow("option 0") << "rgSetOptionsItem0"
                                  << "单个";
        QTest::newRow("option 1") << "rgSetOptionsItem1"
                                  << "批量";
        QTest::newRow("mniSystem") << "mniSystem"
                                   << "系统";
        QTest::newRow("mniCommuniType") << "mniCommuniType"
                                        << "通讯方式";
        QTest::newRow("version") << "RzVersionInfoStatus1"
                                 << "版本 2.9.6";
        QTest::newRow("welcome") << "RzStatusPane1"
                                 << "Welcome";
    }
    void captions()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        Home home;
        Window f;
        f.Show();
        // Looked up as plain QObject, because the table mixes widgets, menus and menu actions.
        QObject *o = f.w->findChild<QObject *>(name);
        QVERIFY(o);
        // Group boxes and menus carry their caption in "title"; the others in the table have it in
        // "text".
        const char *property = qobject_cast<QGroupBox *>(o) ? "title"
                               : qobject_cast<QMenu *>(o)   ? "title"
                                                            : "text";
        QCOMPARE(o->property(property).toString(), text);
        QCOMPARE(f.w->windowTitle(), QString("网络参数配置工具"));
        QCOMPARE(f.List()->model()->headerData(1, Qt::Horizontal).toString(), QString("Mac 地址"));
    }

    void writerModeFromCompanionFile()
    {
        Home home;
        // The stamp is 10:11:10 and the window's fake clock stands at 10:11:12, so it is two
        // seconds old. With the real clock the result would depend on the day the test runs.
        IniFile::Write(home.Dir.path() + "/QiroCfg.ini", "QiroAppSet", "SerachWriterTime",
                       "2024-05-06T10:11:10");
        Window f;
        f.Show();
        QVERIFY(f.w->Session().WriterMode());
        // The folder ends in a slash, so file names can be appended to it directly.
        QCOMPARE(f.w->AppDir(), home.Dir.path() + u'/');
    }

    void commTypeFromMenu()
    {
        Home home;
        Window f;
        f.Show();
        // Puts a row in the list, so that the count of 0 below shows the change of type emptied
        // it.
        f.w->Session().ProcessReply(Report(1, "10.0.0.1"), "10.0.0.1");
        f.prompts.CommConfirm = true;
        f.prompts.CommChoice = 1;
        f.Get<QAction>("mniCommuniType")->trigger();
        QCOMPARE(f.w->Session().Devices().Count(), 0);
        QCOMPARE(f.Get<QPushButton>("btnDevQry")->text(), QString("连接设备"));
        QVERIFY(!f.Get<QWidget>("pnlSetOptions")->isVisible());
        // Under TCP/IP the options panel goes, but the single-device fields stay: one device can
        // still be set.
        QVERIFY(f.Get<QWidget>("grpSingle")->isVisible());
        f.prompts.CommChoice = 0;
        f.Get<QAction>("mniCommuniType")->trigger();
        QCOMPARE(f.Get<QPushButton>("btnDevQry")->text(), QString("搜索设备"));
        QVERIFY(f.Get<QWidget>("pnlSetOptions")->isVisible());
        // The choice is in the file straight away, without the window being closed.
        QCOMPARE(home.Read("CommuniType"), QString("0"));
    }

    // The text is taken as seconds. "abc" and "" give the default of 2000 ms, while 0 and -1 are
    // valid numbers that keep the timer from starting.
    void autoSearchInterval_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("active");
        QTest::addColumn<int>("interval");
        QTest::newRow("abc") << "abc" << true << 2000;
        QTest::newRow("empty") << "" << true << 2000;
        QTest::newRow("5") << "5" << true << 5000;
        QTest::newRow("0") << "0" << false << 0;
        QTest::newRow("-1") << "-1" << false << 0;
    }
    void autoSearchInterval()
    {
        QFETCH(QString, text);
        QFETCH(bool, active);
        QFETCH(int, interval);
        Home home;
        Window f;
        f.Show();
        auto *timer = f.Get<QTimer>("tmr1");
        QVERIFY(!timer->isActive());
        // Set before the box is ticked, as the test expects ticking to start the timer with this
        // text.
        f.Edit("edt1")->setText(text);
        QTest::mouseClick(f.Get<QCheckBox>("chkAutoSearch"), Qt::LeftButton);
        QCOMPARE(timer->isActive(), active);
        // In rows with an inactive timer the expected 0 is only a filler and is not compared.
        if (active)
            QCOMPARE(timer->interval(), interval);
        QTest::mouseClick(f.Get<QCheckBox>("chkAutoSearch"), Qt::LeftButton);
        QVERIFY(!timer->isActive());
    }

    void autoSearchTick_data()
    {
        // Written as "kind:object name", or "modal:" with the kind of modality; empty when nothing
        // is in the way.
        QTest::addColumn<QString>("blocked"); // what stops the button from taking the focus
        QTest::addColumn<int>("searches");
        QTest::newRow("free") << "" << 1;
        QTest::newRow("button disabled") << "disabled:btnDevQry" << 0;
        QTest::newRow("button hidden") << "hidden:btnDevQry" << 0;
        QTest::newRow("panel disabled") << "disabled:pnlTop" << 0;
        QTest::newRow("panel hidden") << "hidden:pnlTop" << 0;
        // A modal window (the batch progress, a message box, the batch data window) keeps the
        // main window from taking input, as the search button's focus test expects.
        QTest::newRow("window-modal dialog open") << "modal:window" << 0;
        QTest::newRow("application-modal dialog open") << "modal:application" << 0;
    }
    void autoSearchTick()
    {
        QFETCH(QString, blocked);
        QFETCH(int, searches);
        Home home;
        Window f;
        f.Show();
        // A child of the main window, since window modality blocks only the windows a dialog
        // belongs to.
        QDialog dialog(f.w.get());
        if (blocked.startsWith("modal")) {
            dialog.setWindowModality(blocked.endsWith("window") ? Qt::WindowModal
                                                                : Qt::ApplicationModal);
            dialog.show();
            // The dialog must really be up before the tick, or the window might not be blocked
            // yet.
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        } else if (!blocked.isEmpty()) {
            QWidget *widget = f.Get<QWidget>(blocked.section(':', 1).toLatin1().constData());
            if (blocked.startsWith("disabled"))
                widget->setEnabled(false);
            else
                widget->setVisible(false);
        }
        // Calls the timer's handler directly: no waiting, and exactly one tick per row.
        f.w->tmr1Timer();
        QCOMPARE(f.sender.Sent.size(), searches);
        if (searches)
            QCOMPARE(f.sender.Sent.first(), SearchRequest());
    }

    // The timer really presses the button, and the button is free again afterwards.
    void autoSearchRuns()
    {
        Home home;
        Window f;
        f.Show();
        f.Edit("edt1")->setText("1");
        f.Get<QCheckBox>("chkAutoSearch")->setChecked(true);
        // The interval is one second, so 3 seconds leave room for a slow machine. The wait ends at
        // the first search, well before a second one is due.
        QTRY_COMPARE_WITH_TIMEOUT(f.sender.Sent.size(), 1, 3000);
        // Unticked at once, so no further search starts while the button is checked.
        f.Get<QCheckBox>("chkAutoSearch")->setChecked(false);
        QVERIFY(f.Get<QPushButton>("btnDevQry")->isEnabled());
    }

    void editorChecks_data()
    {
        QTest::addColumn<bool>("select");
        QTest::addColumn<QStringList>("edits"); // "Field=text"; "paste:Field=text" pastes
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("sent");

        // The start of every format message; the field's caption and the rejected text follow it.
        const QString format = "数据格式错误,请检查";
        QTest::newRow("no selection")
            << false << QStringList() << QStringList{"请选择需要设置的设备"} << false;
        // Two fields are empty but one message is expected: checking stops at the first problem,
        // and the MAC comes before the IP.
        QTest::newRow("MAC and IP empty") << true << QStringList{"Edit6=", "Edit7="}
                                          << QStringList{" \"Mac 地址\" 不能为空"} << false;
        // Blanks count as empty, not as a badly formed address.
        QTest::newRow("IP blank") << true << QStringList{"Edit7=  "}
                                  << QStringList{" \"IP 地址\" 不能为空"} << false;
        QTest::newRow("gateway empty")
            << true << QStringList{"Edit9="} << QStringList{" \"默认网关 \" 不能为空"} << false;
        // The box offers local addresses in its list, yet none of them is taken in place of the
        // empty text.
        QTest::newRow("server IP empty, addresses offered")
            << true << QStringList{"cbbLocalIP="} << QStringList{" \"服务器IP\" 不能为空"} << false;
        QTest::newRow("server port empty")
            << true << QStringList{"Edit13="} << QStringList{" \"服务器端口号\" 不能为空"} << false;
        QTest::newRow("as listed") << true << QStringList() << QStringList() << true;
        // The name may be empty, unlike the other fields; the frame then carries a single space,
        // as the expected bytes below show.
        QTest::newRow("empty name") << true << QStringList{"Edit5="} << QStringList() << true;
        // The message names the field and the text that failed.
        QTest::newRow("192.168..1") << true << QStringList{"Edit7=192.168..1"}
                                    << QStringList{format + "：IP 地址 \"192.168..1\""} << false;
        QTest::newRow("192.168.1.300")
            << true << QStringList{"Edit8=192.168.1.300"}
            << QStringList{format + "：子网掩码 \"192.168.1.300\""} << false;
        // A port has 16 bits, so 65535 is the highest that fits.
        QTest::newRow("port 70000") << true << QStringList{"Edit12=70000"}
                                    << QStringList{format + "：设备端口号 \"70000\""} << false;
        // Pasted, because typed letters never reach this field; see keyFilters. The check before
        // sending has to catch what gets past the key filter.
        QTest::newRow("pasted abc") << true << QStringList{"Edit12=", "paste:Edit12=abc"}
                                    << QStringList{format + "：设备端口号 \"abc\""} << false;
    }
    void editorChecks()
    {
        QFETCH(bool, select);
        QFETCH(QStringList, edits);
        QFETCH(QStringList, messages);
        QFETCH(bool, sent);
        Home home;
        Window f;
        f.Show();
        f.w->Session().ProcessReply(Report(12345, "192.168.1.50"), "192.168.1.50");
        f.Get<QComboBox>("cbbLocalIP")->addItems({"10.9.8.7", "10.9.8.6"});
        if (select) {
            f.ClickRow(0);
            QCOMPARE(f.Edit("Edit7")->text(), QString("192.168.1.50"));
            QCOMPARE(f.Get<QComboBox>("cbbLocalIP")->currentText(), QString("192.168.1.10"));
        }
        for (const QString &e : edits) {
            const bool paste = e.startsWith("paste:");
            // The field name is what stands before the first '=', less the "paste:" mark.
            const QString field = e.section('=', 0, 0).remove("paste:");
            const QString text = e.section('=', 1);
            QWidget *w = f.Get<QWidget>(field.toLatin1().constData());
            // Only the server IP is a combo box; setEditText changes its text without choosing an
            // entry from the list.
            if (auto *combo = qobject_cast<QComboBox *>(w)) {
                combo->setEditText(text);
            } else if (paste) {
                Paste(static_cast<QLineEdit *>(w), text);
                QCOMPARE(static_cast<QLineEdit *>(w)->text(),
                         text); // pasted text enters unfiltered
            } else {
                static_cast<QLineEdit *>(w)->setText(text);
            }
        }
        QTest::mouseClick(f.Get<QPushButton>("btnSetDevice"), Qt::LeftButton);
        QCOMPARE(f.prompts.Messages, messages);
        QCOMPARE(f.sender.Sent.size(), sent ? 1 : 0);
        if (!sent)
            return;
        // Sending only marks the row as pending; no reply has come in yet.
        QCOMPARE(f.w->Session().Devices().Row(0).Record.State, quint8(csPending));
        // The frame is spelled out by hand rather than built with the program's encoder for it, so
        // a mistake there cannot hide in both sides of the comparison.
        QByteArray expected = FramePreamble();
        const bool named = !edits.contains("Edit5=");
        // The second byte agrees with the length of the name: 3 for "ABC", 0 for an empty one.
        expected += QByteArray::fromHex(named ? "04 03" : "04 00");
        // The name takes 15 bytes whatever its length, filled up with zero bytes.
        expected += named ? QByteArray("ABC").leftJustified(15, '\0')
                          : QByteArray(" ").leftJustified(15, '\0');
        expected += QByteArray::fromHex("00"           // IPMode
                                        "001A2B3C4D5E" // Mac
                                        "C0A80132 FFFFFF00 C0A80101 C0A8010A"
                                        "1F90 01F6" // ports 8080, 502
                                        "00");      // Flags
        expected += QByteArray(63, '\0');
        expected += QByteArray::fromHex("00 00000000"); // BaudIndex, reserved
        // Compared as hex text, so a failure prints readable bytes.
        QCOMPARE(f.sender.Sent.first().toHex(' '), expected.toHex(' '));
    }

    void keyFilters_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("initial");
        QTest::addColumn<QList<int>>("keys"); // keys that type no character, sent first
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("result");
        // Address fields let digits and dots through; the letter is dropped and the typing around
        // it goes on.
        QTest::newRow("letter in Edit7") << "Edit7"
                                         << "" << QList<int>() << "1a2"
                                         << ""
                                         << "12";
        QTest::newRow("dot in Edit7") << "Edit7"
                                      << "" << QList<int>() << "1.2"
                                      << ""
                                      << "1.2";
        QTest::newRow("Edit8, Edit9 alike") << "Edit9"
                                            << "" << QList<int>() << "9-z."
                                            << ""
                                            << "9.";
        // Port fields take digits only, so the dot that Edit7 accepts is dropped here.
        QTest::newRow("dot in Edit12") << "Edit12"
                                       << "" << QList<int>() << "8.0"
                                       << ""
                                       << "80";
        QTest::newRow("letter in Edit13") << "Edit13"
                                          << "" << QList<int>() << "5x0 "
                                          << ""
                                          << "50";
        // Editing keys must pass the filter. From "123", Home and Delete leave "23"; End, Left and
        // Backspace remove the 2 and leave "3" with the cursor in front. Then x is dropped and 9
        // goes in, giving "93".
        QTest::newRow("keys that type nothing")
            << "Edit7"
            << "123"
            << QList<int>{Qt::Key_Home, Qt::Key_Delete, Qt::Key_End, Qt::Key_Left,
                          Qt::Key_Backspace}
            << "x9"
            << ""
            << "93";
        // The filter looks at typed keys, not at the text: pasting "a.b" after the 1 keeps it
        // whole.
        QTest::newRow("paste unfiltered") << "Edit12"
                                          << "1" << QList<int>() << ""
                                          << "a.b"
                                          << "1a.b";
    }
    void keyFilters()
    {
        QFETCH(QString, field);
        QFETCH(QString, initial);
        QFETCH(QList<int>, keys);
        QFETCH(QString, typed);
        QFETCH(QString, pasted);
        QFETCH(QString, result);
        Home home;
        Window f;
        f.Show();
        QLineEdit *edit = f.Edit(field.toLatin1().constData());
        edit->setText(initial);
        for (int key : keys)
            QTest::keyClick(edit, Qt::Key(key));
        // Sent one by one as key presses, the only way in that the filter looks at; setText above
        // passes it by.
        QTest::keyClicks(edit, typed);
        if (!pasted.isEmpty())
            Paste(edit, pasted);
        QCOMPARE(edit->text(), result);
    }

    // The name filter holds even if the field is made editable.
    void nameEditFilter()
    {
        Home home;
        Window f;
        f.Show();
        QLineEdit *edit = f.Edit("Edit5");
        QVERIFY(edit->isReadOnly());
        QCOMPARE(edit->maxLength(), 15);
        // A read-only field refuses input by itself, so it is opened to see the filter alone at
        // work.
        edit->setReadOnly(false);
        QTest::keyClicks(edit, "ab");
        // Key 0 with a text stands for a character that has no key code of its own.
        QKeyEvent wide(QEvent::KeyPress, 0, Qt::NoModifier, "中");
        QApplication::sendEvent(edit, &wide);
        // Input methods deliver finished text in an event of their own and not as a key press, so
        // this way in needs its own check.
        QInputMethodEvent commit;
        commit.setCommitString("名");
        QApplication::sendEvent(edit, &commit);
        QCOMPARE(edit->text(), QString("ab"));
        Paste(edit, "xy");
        // Shift+Insert is the other common shortcut for pasting and must be refused as well.
        QTest::keyClick(edit, Qt::Key_Insert, Qt::ShiftModifier);
        QCOMPARE(edit->text(), QString("ab"));
        edit->selectAll();
        // Everything is selected, so a cut that got through would leave the field empty.
        QTest::keyClick(edit, Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(edit->text(), QString("ab"));
        // The selection is still there after the refused cut, so one Backspace removes the whole
        // text.
        QTest::keyClick(edit, Qt::Key_Backspace); // other editing goes on
        QCOMPARE(edit->text(), QString());

        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(2, 2),
                                    edit->mapToGlobal(QPoint(2, 2)));
        // The menu opens without blocking, so it can be fetched as the active popup right after
        // the event.
        QApplication::sendEvent(edit, &menuEvent);
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu);
        QStringList names;
        // Actions are told apart by object name, which does not change with the language as their
        // captions do.
        for (QAction *a : menu->actions())
            names << a->objectName();
        // Closed before the checks, so that one that fails does not leave a popup open for the
        // next test.
        menu->close();
        QVERIFY(names.contains("edit-copy"));
        QVERIFY(!names.contains("edit-cut"));
        QVERIFY(!names.contains("edit-paste"));
    }

    void copyDeviceID()
    {
        Home home;
        Window f;
        f.Show();
        f.w->Session().ProcessReply(Report(4242, "192.168.1.50"), "192.168.1.50");
        f.ClickRow(0);
        // Emptied first, so the ID found afterwards can only have come from the button.
        QGuiApplication::clipboard()->clear();
        QTest::mouseClick(f.Get<QPushButton>("btnCopyID"), Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("4242"));
    }

    // A click that leaves no row selected empties the editor.
    void clickOutsideRowsClears()
    {
        Home home;
        Window f;
        f.Show();
        f.w->Session().ProcessReply(Report(4242, "192.168.1.50"), "192.168.1.50");
        f.ClickRow(0);
        QCOMPARE(f.Edit("edtDeviceID")->text(), QString("4242"));
        // The selection is removed in code; the click in the empty space, 5 pixels above the lower
        // edge, is what has to empty the fields.
        f.List()->clearSelection();
        QTest::mouseClick(f.List()->viewport(), Qt::LeftButton, {},
                          QPoint(10, f.List()->viewport()->height() - 5));
        QCOMPARE(f.Edit("edtDeviceID")->text(), QString());
        QCOMPARE(f.Edit("Edit7")->text(), QString());
    }

    void failedRowsRed()
    {
        Home home;
        Window f;
        f.Show();
        f.w->Session().ProcessReply(Report(1, "10.0.0.1", "00-00-00-00-00-01"), "10.0.0.1");
        f.w->Session().ProcessReply(Report(2, "10.0.0.2", "00-00-00-00-00-02"), "10.0.0.2");
        f.w->Session().Devices().SetRowState(0, csFailed);
        QTreeView *view = f.List();
        // What was painted is checked, not the model's role, so the view's drawing of failed rows
        // is tested too.
        const QImage image = view->viewport()->grab().toImage();
        // Counts the clearly red pixels of a row, from its first column to the state column. The
        // thresholds allow for smoothed letter edges, which are not pure red.
        auto redPixels = [&](int row) {
            const QRect r = view->visualRect(view->model()->index(row, DeviceListModel::colState))
                                .united(view->visualRect(view->model()->index(row, 0)))
                                .intersected(image.rect());
            int n = 0;
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    // The condition counts as 1 or 0.
                    n += c.red() > 200 && c.green() < 80 && c.blue() < 80;
                }
            return n;
        };
        // A few dozen pixels of text are enough whatever the font, while the row that did not fail
        // must not have a single one.
        QVERIFY(redPixels(0) > 10);
        QCOMPARE(redPixels(1), 0);
    }

    // 系统 → 导出设备列表: every column of the list, the state's text included.
    void exportDeviceList()
    {
        Home home;
        Window f;
        f.Show();
        f.w->Session().ProcessReply(Report(1, "10.0.0.1", "00-00-00-00-00-01"), "10.0.0.1");
        f.w->Session().ProcessReply(Report(2, "10.0.0.2", "00-00-00-00-00-02"), "10.0.0.2");
        // One state is changed, so that the file must show the state's text and not its number.
        f.w->Session().Devices().SetRowState(1, csFailed);
        // The fake's answer to the question for a file name.
        f.prompts.SaveName = home.Dir.filePath("list.xlsx");
        f.Get<QAction>("mniExportDevices")->trigger();
        QCOMPARE(f.prompts.Filters, QStringList{SheetFile::FileFilter()});
        QVERIFY(f.prompts.Messages.isEmpty());
        SheetRows rows;
        QString error;
        QVERIFY2(SheetFile::Read(f.prompts.SaveName, &rows, &error), qPrintable(error));
        // The captions and two devices.
        QCOMPARE(rows.size(), 3);
        QStringList captions;
        // Taken from the model's headers, so the file has to match the list column by column, in
        // the same order.
        for (int c = 0; c < DeviceListModel::ColumnCount; ++c)
            captions << f.w->Session().Devices().headerData(c, Qt::Horizontal).toString();
        QCOMPARE(rows[0].Cells, captions);
        QCOMPARE(rows[1].Cells.value(DeviceListModel::colIP), QStringLiteral("10.0.0.1"));
        QCOMPARE(rows[2].Cells.value(DeviceListModel::colMac), QStringLiteral("00-00-00-00-00-02"));
        QCOMPARE(rows[2].Cells.value(DeviceListModel::colState), QStringLiteral("失败"));

        // A file that cannot be written is reported.
        f.prompts.SaveName = home.Dir.filePath("no/such/folder/list.csv");
        // The folder does not exist, so the file cannot be created; exactly one message is
        // expected, as the first export gave none.
        f.Get<QAction>("mniExportDevices")->trigger();
        QCOMPARE(f.prompts.Messages.size(), 1);
    }

    // Sorting is by the model, ascending on every click: the view does not toggle it.
    void headerClickSortsAscending()
    {
        Home home;
        Window f;
        f.Show();
        f.w->Session().ProcessReply(Report(99, "10.0.0.2", "00-00-00-00-00-02"), "10.0.0.2");
        f.w->Session().ProcessReply(Report(100, "10.0.0.1", "00-00-00-00-00-01"), "10.0.0.1");
        QHeaderView *header = f.List()->header();
        // Five pixels inside the ID column, in the coordinates of the header's viewport.
        const QPoint idColumn(header->sectionViewportPosition(DeviceListModel::colDevID) + 5, 5);
        for (int click = 0; click < 2; ++click) {
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, idColumn);
            // IDs sort as text, so "100" comes before "99". If the second click turned the order
            // round, 99 would be on top.
            QCOMPARE(f.List()->model()->index(0, DeviceListModel::colDevID).data().toString(),
                     QString("100"));
        }
    }

    void listenerPortTaken()
    {
        Home home;
        QUdpSocket holder;
        // Port 0 lets the system choose a free port, and DontShareAddress keeps others from
        // binding it as well, so the window's own attempt has to fail.
        QVERIFY(holder.bind(QHostAddress::AnyIPv4, 0, QUdpSocket::DontShareAddress));
        home.Write({"BroadcastAddress=127.0.0.1", "DevicePort=45533",
                    QString("ListenPort=%1").arg(holder.localPort())},
                   "Network");
        Window f;
        // With no port passed in, the window takes the one written to the ini file above, which
        // holder occupies.
        f.Create(std::nullopt);
        // The message comes while the window is being created, before Show(); the start then goes
        // on and the window opens as usual.
        QCOMPARE(f.prompts.Messages, QStringList{"端口被占用，初始化失败"});
        f.Show();
        QVERIFY(f.w->isVisible());
        QCOMPARE(f.w->windowTitle(), QString("网络参数配置工具"));
    }

    // A database that does not open is said at start-up, once the window has shown.
    void missingDatabaseSaidAfterTheWindowShows()
    {
        Home home;
        DatabaseSettings settings;
        settings.Path = home.Dir.filePath("DATA/absent.db");
        // Declared before f, so it outlives the window that is given its address.
        TDM dm(settings);
        Window f;
        // Made by hand instead of through Create(), which passes no database.
        f.w = std::make_unique<Tfrm_NetsetMain>(NetsetServices{.Prompts = f.prompts,
                                                               .Sender = f.sender,
                                                               .TcpClient = f.tcp,
                                                               .Clock = f.clock,
                                                               .ListenPort = quint16(0),
                                                               .DM = &dm});
        PaintSeen paints;
        bool painted = false;
        // Notes at the moment of the message whether anything was painted; looking only afterwards
        // could not tell which came first.
        f.prompts.OnMessage = [&] { painted = paints.Seen; };
        f.w->show();
        // show() itself must not bring up the message. It comes later from the event loop, which
        // QTRY_COMPARE keeps running.
        QVERIFY(f.prompts.Messages.isEmpty());
        QTRY_COMPARE(f.prompts.Messages.size(), 1);
        QVERIFY2(f.prompts.Messages[0].startsWith(u"无法打开数据库："),
                 qPrintable(f.prompts.Messages[0]));
        QVERIFY(f.prompts.Messages[0].contains(settings.Description()));
        QVERIFY(painted);
    }

    void tcpSearchListsOneDevice()
    {
        Home home;
        // Type 1 is stored and the question is switched off, so the window starts in TCP/IP mode
        // without a dialog.
        home.Write({"CommuniTypeNextPrompted=-1", "CommuniType=1"});
        Window f;
        f.Show();
        f.w->Session().ProcessReply(Report(7, "10.0.0.7"), "10.0.0.7"); // emptied by the search
        f.prompts.Host = "127.0.0.1";
        f.prompts.Port = 5020;
        // The reply the fake client will hand out once the search has been sent to it.
        f.tcp.Arrivals << Report(12345, "192.168.1.50");
        QCOMPARE(f.Get<QPushButton>("btnDevQry")->text(), QString("连接设备"));
        // The whole search runs within the click, so its results can be checked straight away.
        QTest::mouseClick(f.Get<QPushButton>("btnDevQry"), Qt::LeftButton);
        QCOMPARE(f.prompts.Asked, 1);
        QCOMPARE(f.tcp.Connects, QStringList{"127.0.0.1:5020"});
        QCOMPARE(f.tcp.Written, QList<QByteArray>{SearchRequest()});
        QCOMPARE(f.List()->model()->rowCount(), 1);
        QCOMPARE(f.List()->model()->index(0, DeviceListModel::colDevID).data().toString(),
                 QString("12345"));
        QCOMPARE(f.Get<QLabel>("RzFieldStatus1")->text(), QString("共1台"));
        QVERIFY(f.prompts.Messages.isEmpty());
        // Nothing may go out through the other sender when the type is TCP/IP.
        QVERIFY(f.sender.Sent.isEmpty());
        QVERIFY(f.Get<QPushButton>("btnDevQry")->isEnabled());
    }

    // 系统 → 网卡: the usable cards as boxes, the setting written; problems in the status bar.
    void cardsMenu()
    {
        Home home;
        TransportSettings transport;
        // eth1 is among the cards supplied below and eth9 is not, so the start-up text must name
        // eth9.
        transport.Interfaces = {"eth1", "eth9"};
        // The cards come from this function and not from the machine, so the test gives the same
        // result everywhere.
        UdpSender cards(transport, [] {
            QList<InterfaceInfo> list;
            for (const auto &[name, ip] :
                 {std::pair{"eth0", "10.77.0.1"}, {"eth1", "10.77.128.1"}}) {
                InterfaceInfo i;
                i.Name = i.HumanName = name;
                i.Up = i.Running = i.CanBroadcast = true;
                i.Addresses << InterfaceAddress{QHostAddress(ip), QHostAddress("255.255.255.0"),
                                                QHostAddress()};
                list << i;
            }
            return list;
        });
        Window f;
        f.cards = &cards;
        f.Show();
        QCOMPARE(f.Get<QLabel>("RzStatusPane1")->text(), QString("网卡 eth9 不可用"));
        auto *menu = f.Get<QMenu>("mniCards");
        QCOMPARE(menu->title(), QString("网卡"));
        // Stands in for opening the menu, after which the entries for the cards are looked up.
        emit menu->aboutToShow();
        QAction *eth0 = f.Get<QAction>("mniCard_eth0");
        QAction *eth1 = f.Get<QAction>("mniCard_eth1");
        QCOMPARE(eth0->text(), QString("eth0 (10.77.0.1)"));
        QVERIFY(!eth0->isChecked());
        QVERIFY(eth1->isChecked());
        // eth1 is the only usable card that is ticked, so unticking it is refused. eth9 stays in
        // the setting although it is absent, and so is not lost if that card comes back.
        eth1->trigger(); // the last ticked card stays
        QVERIFY(eth1->isChecked());
        QCOMPARE(cards.Interfaces(), (QStringList{"eth1", "eth9"}));
        eth0->trigger();
        QCOMPARE(cards.Interfaces(), (QStringList{"eth0", "eth1", "eth9"}));
        QString written;
        QVERIFY(IniFile::Read(home.Ini(), "Network", "Interfaces", &written));
        QCOMPARE(written, QString("eth0, eth1, eth9"));

        // No usable card at all: said, and the window still opens.
        UdpSender none(TransportSettings(), [] { return QList<InterfaceInfo>{}; });
        Window g;
        // A second window on the same Home, with its own fakes and a sender that finds no cards.
        g.cards = &none;
        g.Show();
        QVERIFY(g.w->isVisible());
        QCOMPARE(g.Get<QLabel>("RzStatusPane1")->text(), NoUsableCardText());
    }

    // The real prompts: message box, the two dialogs, the wait cursor.
    void widgetPrompts()
    {
        WidgetPrompts prompts;
        QString title;
        int buttons = 0;
        // Set up before ShowMessage, which blocks until the box is closed.
        OnModal([&](QWidget *w) {
            auto *box = qobject_cast<QMessageBox *>(w);
            // Any other dialog is closed at once, so the test fails on the checks below instead of
            // hanging.
            if (!box)
                return static_cast<QDialog *>(w)->reject();
            title = box->windowTitle();
            buttons = int(box->buttons().size());
            box->accept();
        });
        prompts.ShowMessage("通讯失败");
        QCOMPARE(title, QString("网络参数配置工具"));
        QCOMPARE(buttons, 1);

        // Type 2 has no button of its own here; the dialog is expected to show it as UDP.
        int choice = 2;
        bool nextNo = true;
        bool preUDP = false, preChecked = false, cancelVisible = true;
        OnModal([&](QWidget *w) {
            auto *d = qobject_cast<TFrmCommuniType *>(w);
            if (!d)
                return static_cast<QDialog *>(w)->reject();
            preUDP = d->rbUDP->isChecked();
            preChecked = d->chkNextNo->isChecked();
            // Read while the dialog is open, since isVisible() is false for anything in a closed
            // window.
            cancelVisible = d->btnCancel->isVisible();
            d->rbTCPIP->setChecked(true);
            d->chkNextNo->setChecked(false);
            d->btnOk->click();
        });
        QVERIFY(prompts.AskCommType(&choice, &nextNo));
        QVERIFY(preUDP && preChecked && !cancelVisible);
        QCOMPARE(choice, 1);
        QCOMPARE(nextNo, false);
        OnModal([](QWidget *w) { static_cast<QDialog *>(w)->reject(); }); // the close box
        QVERIFY(!prompts.AskCommType(&choice, &nextNo));

        QString shownHost, shownPort;
        OnModal([&](QWidget *w) {
            auto *d = qobject_cast<TFrmTcpConnect *>(w);
            if (!d)
                return static_cast<QDialog *>(w)->reject();
            shownHost = d->edtTcpIP->text();
            shownPort = d->edtPort->text();
            // With an empty card list, OK goes through at the first press and does not depend on
            // the network of the machine.
            d->Cards = [] { return QList<NetworkCard>{}; };
            d->edtTcpIP->setText(" 10.0.0.5");
            d->edtPort->setText("abc");
            d->btnOK->click();
        });
        QString host;
        int port = 0;
        QVERIFY(prompts.AskTcpTarget(&host, &port));
        QCOMPARE(shownHost, QString("192.168.0.160"));
        QCOMPARE(shownPort, QString("502"));
        QCOMPARE(host, QString(" 10.0.0.5")); // as typed
        // "abc" is no port, so the default 502 is handed back; the host, by contrast, keeps even
        // its leading blank.
        QCOMPARE(port, 502);
        OnModal([&](QWidget *w) {
            auto *d = static_cast<TFrmTcpConnect *>(w);
            shownHost = d->edtTcpIP->text();
            d->btnCancel->click();
        });
        QVERIFY(!prompts.AskTcpTarget(&host, &port));
        QCOMPARE(shownHost, QString(" 10.0.0.5")); // the same dialog, kept for the run

        // An address no card can reach is said at once; pressing again still tries.
        bool openAfterFirst = false;
        QString note;
        OnModal([&](QWidget *w) {
            auto *d = static_cast<TFrmTcpConnect *>(w);
            d->Cards = [] {
                InterfaceInfo card;
                card.Name = "eth1";
                card.Up = card.Running = card.CanBroadcast = true;
                card.Addresses << InterfaceAddress{QHostAddress("10.77.128.1"),
                                                   QHostAddress("255.255.192.0"), QHostAddress()};
                return UsableCards({card});
            };
            d->edtTcpIP->setText("192.168.0.160");
            d->btnOK->click();
            // Recorded between the two presses: the first must leave the dialog open with the note
            // showing, the second closes it with OK.
            openAfterFirst = d->isVisible();
            note = d->lblNote->isVisible() ? d->lblNote->text() : QString();
            d->btnOK->click();
        });
        QVERIFY(prompts.AskTcpTarget(&host, &port));
        QVERIFY(openAfterFirst);
        QVERIFY2(note.startsWith("192.168.0.160 "), qPrintable(note));
        QCOMPARE(host, QString("192.168.0.160"));

        // Does not block, so the progress dialog can be fetched right after the call.
        QVERIFY(prompts.ShowProgress(1, 3, "10.0.0.1 (1)"));
        auto *progress = qobject_cast<QProgressDialog *>(QApplication::activeModalWidget());
        QVERIFY(progress);
        progress->cancel();
        // A cancel is reported by the next call returning false, which is how the caller learns
        // that it should stop.
        QVERIFY(!prompts.ShowProgress(2, 3, "10.0.0.2 (2)"));
        prompts.EndProgress();
        QVERIFY(!QApplication::activeModalWidget());

        prompts.SetBusy(true);
        QVERIFY(QApplication::overrideCursor());
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        prompts.SetBusy(false);
        // Override cursors form a stack in Qt. Switching off once too often has to be harmless,
        // and no wait cursor may be left.
        prompts.SetBusy(false);
        QVERIFY(!QApplication::overrideCursor());
    }
};

// Widgets need a full QApplication, which this macro creates before the tests run.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
