// The change history window (系统 → 配置记录) offscreen over a temporary copy of the shipped
// SQLite database; the save dialog answered through the prompts seam.
#include "FakeClock.h"
#include "FakePrompts.h"
#include "FakeSender.h"
#include "FakeTcpClient.h"
#include "database/ConfigHistory.h"
#include "database/ConfigLogModel.h"
#include "database/ConfigLogWindow.h"
#include "database/untDM.h"
#include "workflow/Translations.h"
#include "workflow/Unt_Netset.h"
#include "workflow/untRes.h"

#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>

#include <memory>

namespace {

// A text without an offset, such as "2024-05-06T15:30:00.000", is read as local time, so under the
// zone set in initTestCase() it means 15:30 in Shanghai. A misspelt text gives an invalid
// date-time, not an error.
QDateTime At(const char *iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs);
}

ConfigLogEntry Entry(int n, const QDateTime &time)
{
    ConfigLogEntry e;
    e.Time = time;
    e.Station = QStringLiteral("line-3");
    e.Mode = n % 2 ? ConfigHistory::ModeBatch() : ConfigHistory::ModeSingle();
    e.Transport = ConfigHistory::TransportUdp();
    e.Card = QStringLiteral("eth1");
    e.MacAddr = QStringLiteral("00-00-00-00-00-%1").arg(n, 2, 10, QLatin1Char('0'));
    e.SysID = e.MacAddr;
    e.DevID = quint32(n);
    e.Before = {QStringLiteral("泵站"),
                QStringLiteral("10.0.0.%1").arg(n),
                QStringLiteral("255.255.255.0"),
                QStringLiteral("10.0.0.254"),
                QStringLiteral("10.0.0.250"),
                502,
                6000};
    // Copied first and changed after, so that the address is the one setting in which the two
    // sides differ.
    e.Sent = e.Before;
    e.Sent.IPAddr = QStringLiteral("10.0.1.%1").arg(n);
    e.State = QStringLiteral("成功");
    return e;
}

} // namespace

class TestConfigLogWindow : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> FDir;
    std::unique_ptr<TDM> FDM;
    FakePrompts FPrompts;
    FakeClock FClock;

    // Numbers the entries from 1 in the order of the times given, not by time. A failed check here
    // returns from this helper only; the failure is recorded, but the calling test runs on.
    void Record(const QList<QDateTime> &times)
    {
        QList<ConfigLogEntry> entries;
        for (int i = 0; i < times.size(); ++i)
            entries << Entry(i + 1, times.at(i));
        QString error;
        QVERIFY2(ConfigHistory(FDM->Database()).Record(entries, &error), qPrintable(error));
    }

    // The window gets references to the fixture's data module, prompts and clock. The tests hold
    // it in a local, so it is gone before cleanup() destroys the data module.
    std::unique_ptr<TConfigLogWindow> NewWindow()
    {
        return std::make_unique<TConfigLogWindow>(*FDM, FPrompts, FClock);
    }

    // The listed times, top to bottom.
    static QStringList Listed(const TConfigLogWindow &w)
    {
        QStringList times;
        for (const ConfigLogEntry &e : w.Model()->Entries())
            times << e.Time.toString(Qt::ISODateWithMs);
        return times;
    }

    // The pattern also catches names such as "history.xls.xls", so a suffix added twice shows up
    // in the list; the database copy does not match it.
    QStringList FilesInDir() const
    {
        return QDir(FDir->path()).entryList({QStringLiteral("*.xls*")}, QDir::Files, QDir::Name);
    }

private slots:
    void initTestCase()
    {
        // A zone far from UTC, so local time and UTC cannot be mistaken for each other.
        qputenv("TZ", "Asia/Shanghai");
    }

    void init()
    {
        // Drops the save name, messages and statuses left by the test before, which the checks on
        // counts depend on.
        FPrompts = FakePrompts();
        // In the middle of the afternoon on purpose: a default range that stopped at the present
        // moment would miss the entry at 23:59:59.999.
        FClock.T = At("2024-05-06T15:30:00.000");
        FDir = std::make_unique<QTemporaryDir>();
        QVERIFY(FDir->isValid());
        qputenv("NETSET_HOME", FDir->path().toUtf8());
        DatabaseSettings settings;
        settings.Path = FDir->filePath(QStringLiteral("data_NetSet.db"));
        QVERIFY(
            QFile::copy(QStringLiteral(NETSET_BUILD_DIR "/DATA/data_NetSet.db"), settings.Path));
        // QFile::copy takes the permissions over from its source, so a write-protected shipped
        // file would give a copy that Record() cannot write to.
        QFile::setPermissions(settings.Path, QFile::ReadOwner | QFile::WriteOwner);
        FDM = std::make_unique<TDM>(settings);
    }

    void cleanup()
    {
        // The data module goes while its folder still exists; FDir is replaced, and the old folder
        // deleted, only by the next init().
        FDM.reset();
        qunsetenv("NETSET_HOME");
    }

    // Shown, the window lists the whole of today (the clock's day) to its last millisecond.
    void defaultRangeIsToday()
    {
        // Two pairs, each one millisecond apart across a midnight: a bound that is off by a single
        // millisecond gains or loses an entry.
        Record({At("2024-05-05T23:59:59.999"), At("2024-05-06T00:00:00.000"),
                At("2024-05-06T23:59:59.999"), At("2024-05-07T00:00:00.000")});
        auto w = NewWindow();
        QCOMPARE(w->windowTitle(), QStringLiteral("配置记录"));
        // No click on the query button follows: showing the window must be enough to fill the
        // list.
        w->show();
        QCOMPARE(Listed(*w), (QStringList{"2024-05-06T00:00:00.000", "2024-05-06T23:59:59.999"}));
        QCOMPARE(w->dtpBeginTime->displayFormat(), QStringLiteral("HH:mm:ss"));
    }

    // Each row is to be read against the four entries rangeFilter() records: 22:00 on the 5th,
    // then 08:00, 10:00 and 12:00 on the 6th.
    void rangeFilter_data()
    {
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("end");
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("bounds included")
            << At("2024-05-06T08:00:00.000") << At("2024-05-06T12:00:00.000")
            << QStringList{"2024-05-06T08:00:00.000", "2024-05-06T10:00:00.000",
                           "2024-05-06T12:00:00.000"};
        // Both bounds move inwards by one second, which drops 08:00 and 12:00 and leaves 10:00.
        QTest::newRow("one second inside")
            << At("2024-05-06T08:00:01.000") << At("2024-05-06T11:59:59.000")
            << QStringList{"2024-05-06T10:00:00.000"};
        // The start has the later time of day, 20:00 against 09:00. Only a comparison of date and
        // time taken together keeps 22:00 on the 5th; comparing the two parts separately would
        // lose it.
        QTest::newRow("across midnight")
            << At("2024-05-05T20:00:00.000") << At("2024-05-06T09:00:00.000")
            << QStringList{"2024-05-05T22:00:00.000", "2024-05-06T08:00:00.000"};
        // The bounds are not swapped: the list is simply empty.
        QTest::newRow("start after end")
            << At("2024-05-06T12:00:00.000") << At("2024-05-06T08:00:00.000") << QStringList{};
    }
    void rangeFilter()
    {
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, end);
        QFETCH(QStringList, listed);
        // Recorded out of order: listed oldest first.
        Record({At("2024-05-06T12:00:00.000"), At("2024-05-05T22:00:00.000"),
                At("2024-05-06T08:00:00.000"), At("2024-05-06T10:00:00.000")});
        auto w = NewWindow();
        w->show();
        // The window opens on today's range, so all four editors are set before the query; nothing
        // is compared until the click.
        w->dtpBeginDate->setDate(start.date());
        w->dtpBeginTime->setTime(start.time());
        w->dtpEndDate->setDate(end.date());
        w->dtpEndTime->setTime(end.time());
        QTest::mouseClick(w->btnQry, Qt::LeftButton);
        QCOMPARE(Listed(*w), listed);
    }

    // The export: the save dialog with the print log's filter, ".xls" added, every column in the
    // print log's tab-separated GBK form.
    void exportWritesTheListedRows()
    {
        // The third entry belongs to the next day. It is in the database but not in the list, so
        // it must not reach the file either.
        Record({At("2024-05-06T08:00:00.000"), At("2024-05-06T09:30:15.000"),
                At("2024-05-07T09:00:00.000")});
        auto w = NewWindow();
        w->show();
        FPrompts.SaveName = FDir->filePath(QStringLiteral("history"));
        QTest::mouseClick(w->btnExport, Qt::LeftButton);
        QCOMPARE(FPrompts.Filters, QStringList{QStringLiteral("Excel文件(*.xls)")});
        QCOMPARE(FilesInDir(), QStringList{QStringLiteral("history.xls")});
        QVERIFY(FPrompts.Messages.isEmpty());
        QFile file(FDir->filePath(QStringLiteral("history.xls")));
        QVERIFY(file.open(QIODevice::ReadOnly));

        // The titles come from the model itself; the startsWith check below ties them to literal
        // texts, so that wrong headers cannot agree with themselves on both sides.
        QString text;
        for (int c = 0; c < ConfigLogModel::ColumnCount; ++c)
            text += w->Model()->headerData(c, Qt::Horizontal).toString() + u'\t';
        text += u'\r';
        QVERIFY(text.startsWith(QStringLiteral("时间\t工作站\t方式\t")));
        const char *times[] = {"2024-05-06T08:00:00.000", "2024-05-06T09:30:15.000"};
        for (int n = 1; n <= 2; ++n)
            text +=
                QStringLiteral("%1\tline-3\t%2\tUDP\teth1\t00-00-00-00-00-0%3\t%3\t泵站\t10.0.0.%3"
                               "\t255.255.255.0\t10.0.0.254\t10.0.0.250\t502\t6000\t泵站\t"
                               "10.0.1.%3\t255.255.255.0\t10.0.0.254\t10.0.0.250\t502\t6000\t"
                               "成功\t\r")
                    .arg(TDM::CellText(At(times[n - 1])), n % 2 ? "批量" : "单个")
                    .arg(n);
        text += QStringLiteral("\r\n");
        QStringEncoder gbk("GBK");
        // Compared as bytes, so a different encoding, a byte-order mark or a converted line end
        // would fail too.
        QCOMPARE(file.readAll(), QByteArray(gbk.encode(text)));
        QCOMPARE(FPrompts.Statuses.size(), 1);
    }

    void cancelledOrFailedExport()
    {
        Record({At("2024-05-06T08:00:00.000")});
        auto w = NewWindow();
        w->show();
        // An empty name is how the prompts answer a cancelled save dialog.
        FPrompts.SaveName.clear();
        // A name made from nothing (".xls") would land in the working folder.
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(FDir->path()));
        QTest::mouseClick(w->btnExport, Qt::LeftButton);
        // Put back before the checks, because a failing check returns from the test and would
        // leave the process in a folder that is about to be deleted.
        QDir::setCurrent(previous);
        // Hidden files are listed as well, since on Unix a file called ".xls" counts as hidden.
        QCOMPARE(QDir(FDir->path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("data_NetSet.db")});
        QVERIFY(FPrompts.Messages.isEmpty());

        // The parent folders do not exist, so the file cannot be created. This must give one
        // message and no status; the prompts were not reset in between, so the status check covers
        // the cancelled export too.
        FPrompts.SaveName = FDir->filePath(QStringLiteral("no/such/folder/history"));
        QTest::mouseClick(w->btnExport, Qt::LeftButton);
        QCOMPARE(FPrompts.Messages.size(), 1);
        QVERIFY(FPrompts.Statuses.isEmpty());
    }

    // In English the window's captions and the export's column titles are English.
    void englishCaptions()
    {
        Translations translations;
        // Installed before the window is made, so that its captions are already looked up in
        // English.
        QVERIFY(translations.Install(QStringLiteral("en")));
        auto w = NewWindow();
        QCOMPARE(w->windowTitle(), QStringLiteral("Configuration log"));
        QCOMPARE(w->btnExport->text(), QString(untRes::sPrBtnExport));
        // The comparison above would also hold if both sides had stayed Chinese; this one rules
        // that out.
        QVERIFY(w->btnExport->text() != QStringLiteral("导出"));
        const QList<TGridColumn> columns =
            TDM::GridColumns(*w->Model(), ConfigLogModel::AllColumns());
        QCOMPARE(columns.first().Title, QStringLiteral("Time"));
        QCOMPARE(columns.last().Title, QStringLiteral("Result"));
        // The other tests compare Chinese captions, so the language is set back.
        translations.Install(QStringLiteral("zh"));
    }

    // The main window makes it on first use of its menu item, not at start-up, and keeps it.
    void mainWindowMakesItOnFirstUse()
    {
        FakeSender sender;
        FakeTcpClient tcp;
        Tfrm_NetsetMain main(NetsetServices{.Prompts = FPrompts,
                                            .Sender = sender,
                                            .TcpClient = tcp,
                                            .Clock = FClock,
                                            .ListenPort = quint16(0),
                                            .LoadLabelTemplate = [] { return false; },
                                            .DM = FDM.get()});
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QVERIFY(main.findChildren<TConfigLogWindow *>().isEmpty());
        auto *item = main.findChild<QAction *>(QStringLiteral("mniConfigLog"));
        QVERIFY(item && item->isVisible());
        QCOMPARE(item->text(), QStringLiteral("配置记录"));

        QList<TConfigLogWindow *> shown;
        // The window is modal, so trigger() does not return until it closes. The zero timer is
        // therefore queued beforehand: it fires inside the modal loop, notes the window and closes
        // it.
        auto closeOnceShown = [&] {
            QTimer::singleShot(0, this, [&] {
                if (auto *w = qobject_cast<TConfigLogWindow *>(QApplication::activeModalWidget())) {
                    shown << w;
                    w->close();
                }
            });
        };
        // Bounds the modal waits.
        QTimer guard;
        // If the zero timer finds no modal history window, nothing else would end the loop. After
        // ten seconds this closes whatever is modal, and the count below fails instead of the test
        // hanging.
        connect(&guard, &QTimer::timeout, this, [] {
            if (QWidget *modal = QApplication::activeModalWidget())
                modal->close();
        });
        guard.start(10000);
        closeOnceShown();
        item->trigger();
        closeOnceShown();
        item->trigger();
        QCOMPARE(shown.size(), 2);
        // The same pointer twice shows that the second use reopened the first window; the child
        // count confirms that no other was made.
        QCOMPARE(shown.at(0), shown.at(1));
        QCOMPARE(main.findChildren<TConfigLogWindow *>().size(), 1);
    }
};

// Widgets need a QApplication, which this macro creates.
QTEST_MAIN(TestConfigLogWindow)
#include "tst_configlogwindow.moc"
