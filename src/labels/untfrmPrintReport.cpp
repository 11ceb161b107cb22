#include "labels/untfrmPrintReport.h"

#include "database/SqlRecordModel.h"
#include "database/untDM.h"
#include "workflow/ColumnFit.h"
#include "workflow/Prompts.h"
#include "workflow/WriterMode.h"
#include "workflow/untRes.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDateTime>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

const QStringList kFields = {QStringLiteral("DevID"), QStringLiteral("MacAddr"),
                             QStringLiteral("dTime")};
const int kWidths[] = {100, 130, 125};

// Cells as the export writes them: a time as the short date and the long time of the locale.
class TCellTextDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QString displayText(const QVariant &value, const QLocale &) const override
    {
        return TDM::CellText(value);
    }
};

} // namespace

TfrmPrintReport::TfrmPrintReport(TDM &dm, IPrompts &prompts, const IClock &clock, QWidget *parent)
    : QDialog(parent), FDM(dm), FPrompts(prompts), FClock(clock), FModel(new SqlRecordModel(this))
{
    FormCreate();
}

TfrmPrintReport::~TfrmPrintReport() = default;

void TfrmPrintReport::FormCreate()
{
    setObjectName(QStringLiteral("frmPrintReport"));
    setWindowTitle(untRes::sPrCaption);
    setModal(true);

    auto named = [](auto *object, const char *name) {
        object->setObjectName(QString::fromLatin1(name));
        return object;
    };
    pnlTop = named(new QFrame(this), "pnlTop");
    lblBegin = named(new QLabel(untRes::sPrBeginTime, pnlTop), "lblBegin");
    dtpBeginDate = named(new QDateEdit(pnlTop), "dtpBeginDate");
    dtpBeginTime = named(new QTimeEdit(pnlTop), "dtpBeginTime");
    lblEnd = named(new QLabel(untRes::sPrEndTime, pnlTop), "lblEnd");
    dtpEndDate = named(new QDateEdit(pnlTop), "dtpEndDate");
    dtpEndTime = named(new QTimeEdit(pnlTop), "dtpEndTime");
    chkReprint = named(new QCheckBox(untRes::sPrChkReprint, pnlTop), "chkReprint");
    btnQry = named(new QPushButton(untRes::sPrBtnQry, pnlTop), "btnQry");
    btnExport = named(new QPushButton(untRes::sPrBtnExport, pnlTop), "btnExport");
    btnExit = named(new QPushButton(untRes::sPrBtnExit, pnlTop), "btnExit");
    for (QDateEdit *date : {dtpBeginDate, dtpEndDate})
        date->setCalendarPopup(true);
    for (QTimeEdit *time : {dtpBeginTime, dtpEndTime})
        time->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    btnQry->setAutoDefault(false);
    btnExport->setAutoDefault(false);
    btnExit->setAutoDefault(false);
    connect(btnQry, &QPushButton::clicked, this, &TfrmPrintReport::btnQryClick);
    connect(btnExport, &QPushButton::clicked, this, &TfrmPrintReport::btnExportClick);
    connect(btnExit, &QPushButton::clicked, this, &TfrmPrintReport::btnExitClick);

    auto *top = new QHBoxLayout(pnlTop);
    for (QWidget *w :
         std::initializer_list<QWidget *>{lblBegin, dtpBeginDate, dtpBeginTime, lblEnd, dtpEndDate,
                                          dtpEndTime, chkReprint, btnQry, btnExport, btnExit})
        top->addWidget(w);
    top->addStretch();

    dbgrd = named(new QTableView(this), "dbgrd");
    FModel->SetColumns(kFields);
    for (int i = 0; i < kFields.size(); ++i)
        FModel->setHeaderData(i, Qt::Horizontal, untRes::sPrColumns.value(i));
    dbgrd->setModel(FModel);
    dbgrd->setItemDelegate(new TCellTextDelegate(dbgrd));
    for (int i = 0; i < kFields.size(); ++i)
        dbgrd->setColumnWidth(i, kWidths[i]);
    // The widths are the minimum: the time column shows the whole date and time in this font.
    using ColumnFit::Content;
    ColumnFit::Attach(
        dbgrd, dbgrd->horizontalHeader(),
        {{0, Content::Number},
         {1, Content::Mac},
         {2, Content::Pattern, TDM::CellText(QDateTime(QDate(2088, 12, 28), QTime(18, 58, 58)))}});
    dbgrd->verticalHeader()->setDefaultSectionSize(dbgrd->fontMetrics().height() + 6);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(pnlTop);
    layout->addWidget(dbgrd, 1);

    // The default range is today, computed once: a window reopened after midnight keeps it.
    const QDate today = FClock.Now().date();
    dtpEndDate->setDate(today);
    dtpBeginDate->setDate(today);
    // The edit keeps the milliseconds its format does not show, so the day ends at .999.
    dtpEndTime->setTime(QTime(23, 59, 59, 999));
    dtpBeginTime->setTime(QTime(0, 0));

    resize(1009, 612);
    if (const QScreen *s = screen())
        setGeometry(
            QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), s->availableGeometry()));
}

void TfrmPrintReport::ShowPrintReport(QPointer<TfrmPrintReport> &instance, TDM &dm,
                                      IPrompts &prompts, const IClock &clock, QWidget *parent)
{
    if (!instance)
        instance = new TfrmPrintReport(dm, prompts, clock, parent);
    instance->exec();
}

QString TfrmPrintReport::QtFileFilter(const QString &filter)
{
    const QStringList parts = filter.split(u'|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString description = parts[i];
        const QString patterns = QString(parts[i + 1]).replace(u';', u' ');
        // Qt reads the patterns from the parentheses; a description that shows them is enough.
        filters << (description.contains(u'(' + patterns + u')')
                        ? description
                        : description + QStringLiteral(" (") + patterns + u')');
    }
    return filters.join(QStringLiteral(";;"));
}

QString TfrmPrintReport::ExportFileName(const QString &chosen)
{
    const QString extension = QStringLiteral(".xls");
    return chosen.endsWith(extension, Qt::CaseInsensitive) ? chosen : chosen + extension;
}

void TfrmPrintReport::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TfrmPrintReport::FormShow()
{
    btnQryClick();
}

void TfrmPrintReport::btnQryClick()
{
    const QDateTime start(dtpBeginDate->date(), dtpBeginTime->time());
    const QDateTime end(dtpEndDate->date(), dtpEndTime->time());
    QList<QSqlRecord> rows;
    // A failed query lists nothing.
    FDM.QueryPrintRecords(chkReprint->isChecked(), start, end, &rows);
    FModel->SetRecords(rows);
}

void TfrmPrintReport::btnExportClick()
{
    const QString chosen = FPrompts.AskSaveFileName(QtFileFilter(untRes::sPrExportFilter));
    if (chosen.isEmpty())
        return;
    const QString file = ExportFileName(chosen);
    if (FDM.ExportGrid(*FModel, TDM::GridColumns(*FModel, {0, 1, 2}), file))
        FPrompts.ShowStatus(untRes::sStatusExported.arg(file));
}

void TfrmPrintReport::btnExitClick()
{
    close();
}
