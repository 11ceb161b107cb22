/*
 * Drives TfrmPrintReport through its widgets: records are inserted straight into the database, the
 * window is created and shown, and its list, its exported file and its prompts are checked. init
 * gives each test or data row a fresh folder, database, prompts and clock, and NewWindow builds
 * the window on them. The order matters, because the window takes its date range from the clock
 * when it is created and fills its list when it is shown or the query button is clicked.
 */
#include "FakeClock.h"
#include "FakePrompts.h"
// The print records window driven offscreen over a temporary copy of the shipped SQLite database.

#include "database/SqlRecordModel.h"
#include "database/untDM.h"
#include "labels/untfrmPrintReport.h"
#include "workflow/Prompts.h"
#include "workflow/WriterMode.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>

#include <memory>

namespace {

struct Print
{
    QString Time; // ISO, to the millisecond
    bool Reprint = false;
};

QDateTime At(const QString &iso)
{
    // Text without a zone is read as local time, as are the dates and times taken from the window.
    return QDateTime::fromString(iso, Qt::ISODateWithMs);
}

} // namespace

// Lets a data table hold a list of Print in a column; the macro has to stand outside any
// namespace.
Q_DECLARE_METATYPE(QList<Print>)

class TestPrintReport : public QObject
{
    Q_OBJECT

private:
    // FDir is declared before FDM so that the database object is destroyed first, while its folder
    // still exists.
    std::unique_ptr<QTemporaryDir> FDir;
    std::unique_ptr<TDM> FDM;
    FakePrompts FPrompts;
    FakeClock FClock;

    void Insert(const QList<Print> &prints)
    {
        for (int i = 0; i < prints.size(); ++i) {
            QSqlQuery q(FDM->Database());
            q.prepare(QStringLiteral("insert into PrintReport(DevID,MacAddr,dTime,RePrint)"
                                     "Values(:DevID,:MacAddr,:dTime,:RePrint)"));
            // The id and the last part of the MAC follow the position in the list, so entry 1
            // becomes device 101 with a MAC ending in 1; exportBytes builds its expected rows on
            // this.
            q.bindValue(QStringLiteral(":DevID"), 100 + i);
            q.bindValue(QStringLiteral(":MacAddr"), QStringLiteral("00-11-22-33-44-%1").arg(i));
            q.bindValue(QStringLiteral(":dTime"), At(prints[i].Time));
            q.bindValue(QStringLiteral(":RePrint"), prints[i].Reprint);
            QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        }
    }

    std::unique_ptr<TfrmPrintReport> NewWindow()
    {
        return std::make_unique<TfrmPrintReport>(*FDM, FPrompts, FClock);
    }

    static void SetRange(TfrmPrintReport &w, const QDateTime &start, const QDateTime &end)
    {
        w.dtpBeginDate->setDate(start.date());
        w.dtpBeginTime->setTime(start.time());
        w.dtpEndDate->setDate(end.date());
        w.dtpEndTime->setTime(end.time());
    }

    // The listed print times, top to bottom.
    static QStringList Listed(const TfrmPrintReport &w)
    {
        QStringList times;
        const SqlRecordModel &m = *w.Model();
        for (int row = 0; row < m.rowCount(); ++row)
            times << m.data(m.index(row, m.FieldColumn(QStringLiteral("dTime"))))
                         .toDateTime()
                         .toString(Qt::ISODateWithMs);
        return times;
    }

    QStringList FilesInDir() const
    {
        // QDir name filters ignore case by default, so LOG.XLS is found too, and the trailing star
        // also catches a wrong name such as log.xlsx.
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
        FPrompts = FakePrompts();
        FClock.T = At(QStringLiteral("2024-05-06T15:30:00.000"));
        FDir = std::make_unique<QTemporaryDir>();
        QVERIFY(FDir->isValid());
        qputenv("NETSET_HOME", FDir->path().toUtf8());
        DatabaseSettings settings;
        settings.Path = FDir->filePath(QStringLiteral("data_NetSet.db"));
        QVERIFY(
            QFile::copy(QStringLiteral(NETSET_BUILD_DIR "/DATA/data_NetSet.db"), settings.Path));
        // QFile::copy carries the source's permissions over, so a read-only database would give a
        // copy that cannot be written.
        QFile::setPermissions(settings.Path, QFile::ReadOwner | QFile::WriteOwner);
        FDM = std::make_unique<TDM>(settings);
    }

    // Drops the database object before the next init replaces FDir, which deletes the old folder
    // with the file in it.
    void cleanup() { FDM.reset(); }

    void defaultRangeIsTodayComputedOnce()
    {
        Insert({{"2024-05-05T23:59:59.999"},
                {"2024-05-06T00:00:00.000"},
                {"2024-05-06T23:59:59.999"},
                {"2024-05-07T00:00:00.000"}});
        auto w = NewWindow();
        QCOMPARE(QDateTime(w->dtpBeginDate->date(), w->dtpBeginTime->time()),
                 At("2024-05-06T00:00:00.000"));
        QCOMPARE(QDateTime(w->dtpEndDate->date(), w->dtpEndTime->time()),
                 At("2024-05-06T23:59:59.999"));
        QCOMPARE(w->size(), QSize(1009, 612));
        QVERIFY(!w->chkReprint->isChecked());
        // Showing runs the query: the whole of today, to its last millisecond.
        w->show();
        QCOMPARE(Listed(*w), (QStringList{"2024-05-06T00:00:00.000", "2024-05-06T23:59:59.999"}));

        // Shown again after midnight: still the day the window was created on.
        w->hide();
        FClock.T = At(QStringLiteral("2024-05-07T08:00:00.000"));
        w->show();
        QCOMPARE(w->dtpBeginDate->date(), QDate(2024, 5, 6));
        QCOMPARE(Listed(*w), (QStringList{"2024-05-06T00:00:00.000", "2024-05-06T23:59:59.999"}));
    }

    void query_data()
    {
        QTest::addColumn<QList<Print>>("prints");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<bool>("reprint");
        QTest::addColumn<QStringList>("listed");
        const QString start = QStringLiteral("2024-05-06T10:00:00.000");
        const QString end = QStringLiteral("2024-05-06T11:00:00.000");
        // One record on each end and one a millisecond beyond each. The later end is inserted
        // before the earlier one, so the expected order cannot come from the order of insertion.
        const QList<Print> edges = {{"2024-05-06T09:59:59.999"},
                                    {"2024-05-06T11:00:00.000"},
                                    {"2024-05-06T10:00:00.000"},
                                    {"2024-05-06T11:00:00.001"}};
        QTest::newRow("both ends inclusive, oldest first")
            << edges << start << end << false << QStringList{start, end};
        QTest::newRow("start after end lists nothing")
            << edges << end << start << false << QStringList{};
        // The tick box picks one kind or the other; it does not add reprints to first prints.
        const QList<Print> mixed = {{"2024-05-06T10:10:00.000", false},
                                    {"2024-05-06T10:20:00.000", true}};
        QTest::newRow("unticked: first prints only")
            << mixed << start << end << false << QStringList{"2024-05-06T10:10:00.000"};
        QTest::newRow("ticked: reprints only")
            << mixed << start << end << true << QStringList{"2024-05-06T10:20:00.000"};
    }

    void query()
    {
        QFETCH(QList<Print>, prints);
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(bool, reprint);
        QFETCH(QStringList, listed);
        Insert(prints);
        auto w = NewWindow();
        w->show();
        SetRange(*w, At(start), At(end));
        w->chkReprint->setChecked(reprint);
        // Showing the window has already run a query over the default range. The click runs it
        // again with the range and tick box set above.
        QTest::mouseClick(w->btnQry, Qt::LeftButton);
        QCOMPARE(Listed(*w), listed);
    }

    void keptAndQueriedOnEveryShowing()
    {
        // AddPrintRecord is given no time, so the window's day is set from the real clock for the
        // added record to fall in its range.
        FClock.T = QDateTime::currentDateTime();
        QPointer<TfrmPrintReport> instance;
        QWidget owner;
        QList<int> counts;
        // Has to be called before ShowPrintReport, which does not return until the window is
        // closed. The zero timer fires inside that modal loop, counts the rows and clicks the exit
        // button; without it the call would wait for the guard.
        auto closeOnceShown = [&] {
            QTimer::singleShot(0, this, [&] {
                QVERIFY(instance && instance->isVisible());
                counts << instance->Model()->rowCount();
                if (counts.size() == 1) {
                    // A label printed while the window is open does not change its list.
                    DeviceRecord device;
                    device.DevID = 9;
                    QVERIFY(FDM->AddPrintRecord(device, false));
                    QCOMPARE(instance->Model()->rowCount(), 0);
                }
                QTest::mouseClick(instance->btnExit, Qt::LeftButton);
            });
        };
        // Bounds the modal waits.
        QTimer guard;
        connect(&guard, &QTimer::timeout, this, [] {
            if (QWidget *modal = QApplication::activeModalWidget())
                modal->close();
        });
        guard.start(10000);

        closeOnceShown();
        TfrmPrintReport::ShowPrintReport(instance, *FDM, FPrompts, FClock, &owner);
        const TfrmPrintReport *first = instance;
        closeOnceShown();
        TfrmPrintReport::ShowPrintReport(instance, *FDM, FPrompts, FClock, &owner);
        QCOMPARE(instance.data(), first);
        // The first showing found no records. The one added meanwhile appears only at the second,
        // because each showing runs the query again on the same window.
        QCOMPARE(counts, (QList<int>{0, 1}));
    }

    // The extension .xls is appended unless the name already ends in it, in either case: LOG.XLS
    // stays, log.xlsx becomes log.xlsx.xls.
    void exportFileName_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("written");
        QTest::newRow("no extension") << "log"
                                      << "log.xls";
        QTest::newRow("already .xls") << "log.xls"
                                      << "log.xls";
        QTest::newRow("upper case") << "LOG.XLS"
                                    << "LOG.XLS";
        QTest::newRow("another extension") << "log.xlsx"
                                           << "log.xlsx.xls";
    }

    void exportFileName()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        auto w = NewWindow();
        w->show();
        FPrompts.SaveName = FDir->filePath(chosen);
        QTest::mouseClick(w->btnExport, Qt::LeftButton);
        QCOMPARE(FPrompts.Filters, QStringList{QStringLiteral("Excel文件(*.xls)")});
        QCOMPARE(FilesInDir(), QStringList{written});
        QVERIFY(FPrompts.Messages.isEmpty());
        QCOMPARE(FPrompts.Statuses, QStringList{"已导出到 " + FDir->filePath(written)});
    }

    void exportBytes_data()
    {
        QTest::addColumn<QList<Print>>("prints");
        QTest::newRow("empty list: header only") << QList<Print>{};
        QTest::newRow("two records")
            << QList<Print>{{"2024-05-06T08:00:00.000"}, {"2024-05-06T09:30:15.250"}};
    }

    void exportBytes()
    {
        QFETCH(QList<Print>, prints);
        Insert(prints);
        auto w = NewWindow();
        w->show();
        FPrompts.SaveName = FDir->filePath(QStringLiteral("log"));
        QTest::mouseClick(w->btnExport, Qt::LeftButton);
        QFile file(FDir->filePath(QStringLiteral("log.xls")));
        QVERIFY(file.open(QIODevice::ReadOnly));

        // Each cell is followed by a tab, each line ends in a lone CR, and a CR LF closes the
        // file. An empty list therefore gives the header, its CR and then CR LF.
        QString text = QStringLiteral("设备ID号\tMac地址\t打印时间\t\r");
        for (int i = 0; i < prints.size(); ++i)
            text += QStringLiteral("%1\t00-11-22-33-44-%2\t%3\t\r")
                        .arg(100 + i)
                        .arg(i)
                        .arg(TDM::CellText(At(prints[i].Time)));
        text += QStringLiteral("\r\n");
        QStringEncoder gbk("GBK");
        QCOMPARE(file.readAll(), QByteArray(gbk.encode(text)));
    }

    void cancelledSaveExportsNothing()
    {
        Insert({{"2024-05-06T08:00:00.000"}});
        auto w = NewWindow();
        w->show();
        FPrompts.SaveName.clear();
        // A name made from nothing (".xls") would land in the working folder.
        const QString previous = QDir::currentPath();
        // The working folder is moved to the watched one so that a stray file would be seen there.
        // It belongs to the whole process, so it is put back right after the click.
        QVERIFY(QDir::setCurrent(FDir->path()));
        QTest::mouseClick(w->btnExport, Qt::LeftButton);
        QDir::setCurrent(previous);
        QCOMPARE(FPrompts.Filters.size(), 1);
        QVERIFY(FPrompts.Statuses.isEmpty());
        // Hidden files are listed as well, since on Unix a name that starts with a dot is left out
        // otherwise.
        QCOMPARE(QDir(FDir->path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("data_NetSet.db")});
    }
};

QTEST_MAIN(TestPrintReport)
#include "tst_printreport.moc"
