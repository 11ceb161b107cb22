// The main window with its data module and label report: enrolment, the start-up database check,
// template loading and label printing from the panel.
#include "../labels/LabelTestSupport.h"
#include "FakePrompts.h"
#include "FakeSender.h"
#include "FakeTcpClient.h"
#include "database/untDM.h"
#include "labels/LabelReport.h"
#include "workflow/Unt_Netset.h"
#include "workflow/WriterMode.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Returns the same instant on every call, so nothing the window derives from its clock can differ
// between two runs.
class FixedClock : public IClock
{
public:
    QDateTime Now() const override { return QDateTime(QDate(2024, 5, 6), QTime(10, 0)); }
};

// A whole main window on fakes, with its own home folder under a temporary directory. The fakes,
// the printer and the report are declared before dm and w, so they are built earlier and outlive
// the window that uses them. Tests act through the widgets or Report() and then read the outcome
// back from the fakes or the database.
struct Station
{
    QTemporaryDir Dir;
    FakePrompts prompts;
    FakeSender sender;
    FakeTcpClient tcp;
    FixedClock clock;
    RecordingPrinter printer;
    LabelReport report{&printer};
    std::unique_ptr<TDM> dm;
    std::unique_ptr<Tfrm_NetsetMain> w;

    // The order matters: NETSET_HOME and the copied files must be in place before the data module
    // and the window are built, because both look for their files at construction. Passing false
    // leaves out the database or the template, though the DATA and report folders exist either
    // way.
    explicit Station(bool withDatabase = true, bool withTemplate = true)
    {
        qputenv("NETSET_HOME", Dir.path().toLocal8Bit());
        QDir(Dir.path()).mkpath("DATA");
        QDir(Dir.path()).mkpath("report");
        if (withDatabase)
            QFile::copy(NETSET_BUILD_DIR "/DATA/data_NetSet.db",
                        Dir.filePath("DATA/data_NetSet.db"));
        if (withTemplate)
            QFile::copy(NETSET_BUILD_DIR "/report/print.fr3", Dir.filePath("report/print.fr3"));
        dm = std::make_unique<TDM>(ReadDatabaseSettings());
        w = std::make_unique<Tfrm_NetsetMain>(NetsetServices{.Prompts = prompts,
                                                             .Sender = sender,
                                                             .TcpClient = tcp,
                                                             .Clock = clock,
                                                             .ListenPort = quint16(0),
                                                             .DM = dm.get(),
                                                             .Report = &report});
        w->show();
    }
    // The window holds a plain pointer to the data module, so it goes first. NETSET_HOME is
    // cleared last, when nothing that was set up under it is left.
    ~Station()
    {
        w.reset();
        dm.reset();
        qunsetenv("NETSET_HOME");
    }
    // Searches the window's whole widget tree. An unknown name or a wrong type gives null, which
    // the callers dereference unchecked, so a widget renamed in the form has to be renamed here
    // too.
    template <typename T> T *Get(const char *name)
    {
        return w->findChild<T *>(QLatin1String(name));
    }
    // Hands the session an encoded reply as if the device had just sent it. The id goes into the
    // MAC in hex and into the address in decimal: 123 gives 02-00-00-00-00-7B and 10.0.0.123. Ids
    // must therefore stay within 1 to 255, and repeating an id means the same device again.
    void Report(quint32 id)
    {
        DeviceRecord r;
        r.DevName = "DEV";
        r.MacAddr = QString("02-00-00-00-00-%1").arg(id, 2, 16, QChar('0')).toUpper();
        r.IPAddr = QString("10.0.0.%1").arg(id);
        r.DevID = id;
        w->Session().ProcessReply(EncodeReport(r, "DEV"), r.IPAddr);
    }
    // The print log in order of time, then device, with "r" after a reprint: "5" was printed, "5r"
    // reprinted. The condition is pasted into the SQL as it is, so a bare column name such as
    // RePrint works.
    QStringList Log(const QString &where = "1=1")
    {
        QStringList out;
        QSqlQuery q(dm->Database());
        q.exec("select DevID, RePrint from PrintReport where " + where + " order by dTime, DevID");
        while (q.next())
            out << q.value(0).toString() + (q.value(1).toBool() ? "r" : "");
        return out;
    }
    static QStringList Digits(const PreparedReport &job)
    {
        QStringList out;
        for (int n = 1; n <= 3; ++n) {
            const PreparedItem *item = job.Pages.first().Find(QString("BarCodeMsg%1").arg(n));
            out << (item ? item->Text : "<none>");
        }
        return out;
    }
};

} // namespace

class TestMainWindowLabels : public QObject
{
    Q_OBJECT
private slots:
    void templateDecidesThePrintPanel()
    {
        Station with;
        QVERIFY(with.w->ReportLoaded());
        // isVisible() is also false for a child of a hidden window. The constructor has shown the
        // window, so the answer here depends on the panel itself.
        QVERIFY(with.Get<QFrame>("pnlPrintOpt")->isVisible());
        // This second station points NETSET_HOME at its own folder while the first still lives, so
        // everything asked of the first comes before it.
        Station without(true, false);
        QVERIFY(!without.w->ReportLoaded());
        QVERIFY(!without.Get<QFrame>("pnlPrintOpt")->isVisible());
    }

    void missingDatabaseToldOnceAtStartUp()
    {
        Station s(false);
        QCOMPARE(s.prompts.Messages.size(), 1);
        QVERIFY(s.prompts.Messages.first().contains("data_NetSet.db"));
        s.Report(5); // enrolment fails silently from now on
        QCOMPARE(s.prompts.Messages.size(), 1);
    }

    // Three reports from two devices leave two rows: the second report of device 5 updates its
    // row.
    void reportsAreEnrolled()
    {
        Station s;
        s.Report(5);
        s.Report(5);
        s.Report(6);
        QSqlQuery q(s.dm->Database());
        QVERIFY(q.exec("select count(*) from AutoSetNet"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 2);
    }

    // Every third new row prints what waits; 打印 is off meanwhile, 重打 prints all again.
    void automaticAndManualPrinting()
    {
        Station s;
        s.Get<QCheckBox>("chkAutoPrint")->click();
        // Automatic printing takes over the button for waiting labels, while reprinting stays
        // available.
        QVERIFY(!s.Get<QPushButton>("btnRePrintID")->isEnabled());
        QVERIFY(s.Get<QPushButton>("btnRePrint")->isEnabled());
        s.Get<QLineEdit>("edtAutoPrint")->setText("2");
        QCOMPARE(s.Get<QCheckBox>("chkAutoPrint")->text(), QString("每超过2个自动打印"));
        s.Report(5);
        QVERIFY(s.printer.Jobs.isEmpty());
        s.Report(5); // an update, not a new row
        QVERIFY(s.printer.Jobs.isEmpty());
        // The second distinct device sets off the job, which carries both waiting labels. Numbers
        // get a leading zero where needed to make an even count of digits, so 5 prints as 05 and
        // 123 as 0123; the third label stays blank.
        s.Report(123);
        QCOMPARE(s.printer.Jobs.size(), 1);
        QCOMPARE(Station::Digits(s.printer.Jobs.first()), (QStringList{"05", "0123", ""}));
        // Counting starts afresh after a job, so device 7 waits and is missing from the log.
        s.Report(7);
        QCOMPARE(s.printer.Jobs.size(), 1);
        QCOMPARE(s.Log(), (QStringList{"5", "123"}));

        // Switching automatic printing off comes first, since click() does nothing on a disabled
        // button.
        s.Get<QCheckBox>("chkAutoPrint")->click();
        s.Get<QPushButton>("btnRePrintID")->click();
        QCOMPARE(Station::Digits(s.printer.Jobs.last()), (QStringList{"07", "", ""}));
        s.Get<QPushButton>("btnRePrint")->click();
        QCOMPARE(s.printer.Jobs.size(), 3);
        QCOMPARE(Station::Digits(s.printer.Jobs.last()), (QStringList{"05", "0123", "07"}));
        QStringList reprints = s.Log("RePrint");
        // Sorted as text, so the comparison does not depend on the order in which the reprints
        // were logged.
        reprints.sort();
        QCOMPARE(reprints, (QStringList{"123r", "5r", "7r"}));
    }

    // The designer opens on the file as it is now; a template gone meanwhile is said, not hidden.
    void designWithoutTemplate()
    {
        Station s;
        // Removed after the window has started with its template, so the loss can come to light at
        // the click alone.
        QVERIFY(QFile::remove(s.Dir.filePath("report/print.fr3")));
        s.Get<QPushButton>("btnDesign")->click();
        QCOMPARE(s.prompts.Messages.size(), 1);
        QVERIFY(s.prompts.Messages.first().contains("report/print.fr3"));
        QVERIFY(s.Get<QPushButton>("btnDesign")->isEnabled());
    }

    // Printing, exporting the list and a batch with nothing enabled each say what happened.
    void statusSaysWhatWasDone()
    {
        Station s;
        s.Report(5);
        s.Report(6);
        s.Get<QPushButton>("btnRePrintID")->click();
        QCOMPARE(s.prompts.Statuses, QStringList{"已打印 2 张标签"});
        s.Get<QPushButton>("btnRePrintID")->click(); // nothing waits: nothing printed, nothing said
        QCOMPARE(s.prompts.Statuses.size(), 1);

        // The fake's answer to the file dialog, which must be set before the action is triggered.
        s.prompts.SaveName = s.Dir.filePath("devices.csv");
        s.w->findChild<QAction *>("mniExportDevices")->trigger();
        QVERIFY2(s.prompts.Messages.isEmpty(), qPrintable(s.prompts.Messages.join('\n')));
        QVERIFY(QFile::exists(s.prompts.SaveName));
        QCOMPARE(s.prompts.Statuses.last(), "已导出到 " + s.prompts.SaveName);

        QSqlQuery disable(s.dm->Database());
        // The devices stay enrolled but none is enabled, so the batch ends with a status and sends
        // nothing.
        QVERIFY(disable.exec("update AutoSetNet set IsSet = 0"));
        s.w->SetSetOptionsIndex(1);
        s.Get<QPushButton>("btnSetDevice")->click();
        QCOMPARE(s.prompts.Statuses.last(), QString("没有启用的批量数据"));
        QVERIFY(s.prompts.Messages.isEmpty());
        QCOMPARE(s.sender.Sent.size(), 0);
    }

    void failedJobIsShownAndLeavesLabelsWaiting()
    {
        Station s;
        s.Report(1);
        // The first click fails and the second succeeds with FailAt untouched. A label counts as
        // printed once it is logged, so the failed job must leave the log empty for the second
        // click to find device 1 again.
        s.printer.FailAt = 1;
        s.Get<QPushButton>("btnRePrintID")->click();
        QCOMPARE(s.prompts.Messages.size(), 1);
        QVERIFY(s.Log().isEmpty());
        s.Get<QPushButton>("btnRePrintID")->click();
        QCOMPARE(s.Log(), QStringList{"1"});
    }
};

// Supplies the application object that widgets need before the first window is built.
QTEST_MAIN(TestMainWindowLabels)
#include "tst_mainwindow_labels.moc"
