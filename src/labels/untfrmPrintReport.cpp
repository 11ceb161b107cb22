/*
 * Builds the print records dialog in code and runs its cycle of query, list and export. Each time
 * the dialog is shown it queries the database with the range and reprint box as they stand, and
 * the result replaces the rows of the model. The export works from that model and asks the
 * database for no new rows, so edits changed after the last query don't affect it. One instance is
 * kept and shown again, which is why the choices of the last use are still there.
 */
#include "labels/untfrmPrintReport.h"

#include "database/SqlRecordModel.h"
#include "database/untDM.h"
#include "labels/CellTextDelegate.h"
#include "labels/RecordRange.h"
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
#include <QTableView>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

// The order fixes the column numbers: kWidths, the ColumnFit rules and the exported columns 0, 1,
// 2 all refer to a field by its place here.
const QStringList kFields = {QStringLiteral("DevID"), QStringLiteral("MacAddr"),
                             QStringLiteral("dTime")};
// One width for each entry of kFields; the loop in FormCreate indexes both with the same i.
const int kWidths[] = {100, 130, 125};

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

    // Hands back the pointer with its own type, so a widget is created, named and stored in its
    // member in one expression.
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
    // Buttons in a QDialog are auto-default unless told otherwise, and Enter pressed in a date or
    // time edit would then click one of them.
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
    // Has to come after setModel: without a model the header has no sections, and a width set for
    // a missing section is ignored.
    for (int i = 0; i < kFields.size(); ++i)
        dbgrd->setColumnWidth(i, kWidths[i]);
    // The widths are the minimum: the time column shows the whole date and time in this font.
    using ColumnFit::Content;
    ColumnFit::Attach(dbgrd, dbgrd->horizontalHeader(),
                      {{0, Content::Number},
                       {1, Content::Mac},
                       {2, Content::Pattern, RecordRange::WidestTimeText()}});
    dbgrd->verticalHeader()->setDefaultSectionSize(dbgrd->fontMetrics().height() + 6);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(pnlTop);
    layout->addWidget(dbgrd, 1);

    // The default range is today, computed once: a window reopened after midnight keeps it.
    RecordRange::Prepare(dtpBeginDate, dtpBeginTime, dtpEndDate, dtpEndTime, FClock.Now().date());

    resize(1009, 612);
    // Centred in the part of the screen that taskbars leave free. The size must be set before
    // this, because size() is what gets aligned.
    if (const QScreen *s = screen())
        setGeometry(
            QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), s->availableGeometry()));
}

void TfrmPrintReport::ShowPrintReport(QPointer<TfrmPrintReport> &instance, TDM &dm,
                                      IPrompts &prompts, const IClock &clock, QWidget *parent)
{
    // The QPointer becomes null by itself when the window is destroyed, so the next call builds a
    // new one instead of using a dead pointer. The other arguments count only at creation; the
    // window keeps references to dm, prompts and clock, which must outlive it.
    if (!instance)
        instance = new TfrmPrintReport(dm, prompts, clock, parent);
    instance->exec();
}

QString TfrmPrintReport::QtFileFilter(const QString &filter)
{
    const QStringList parts = filter.split(u'|');
    QStringList filters;
    // Takes the pieces in pairs; a last piece without a partner is dropped. "Logs|*.xls;*.csv"
    // gives "Logs (*.xls *.csv)", while "Logs (*.xls)|*.xls" keeps its description as it is.
    // Several pairs are joined with ";;", the separator Qt expects.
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
    // "log" becomes "log.xls" and "log.XLS" stays, but "log.csv" becomes "log.csv.xls": another
    // extension is kept as part of the name.
    return chosen.endsWith(extension, Qt::CaseInsensitive) ? chosen : chosen + extension;
}

void TfrmPrintReport::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TfrmPrintReport::FormShow()
{
    // Queries on every show, so a reopened window lists current rows for the range it still holds.
    btnQryClick();
}

void TfrmPrintReport::btnQryClick()
{
    const QDateTime start = RecordRange::Read(dtpBeginDate, dtpBeginTime);
    const QDateTime end = RecordRange::Read(dtpEndDate, dtpEndTime);
    // Starts empty on every click, so SetRecords always replaces the old list and never adds to
    // it.
    QList<QSqlRecord> rows;
    // A failed query lists nothing.
    FDM.QueryPrintRecords(chkReprint->isChecked(), start, end, &rows);
    FModel->SetRecords(rows);
}

void TfrmPrintReport::btnExportClick()
{
    const QString chosen = FPrompts.AskSaveFileName(QtFileFilter(untRes::sPrExportFilter));
    // An empty name means that nothing was chosen; no file is written and no status shown.
    if (chosen.isEmpty())
        return;
    const QString file = ExportFileName(chosen);
    // The status line appears only when ExportGrid reports success, and it names the file with the
    // extension added, not the name as typed.
    if (FDM.ExportGrid(*FModel, TDM::GridColumns(*FModel, {0, 1, 2}), file))
        FPrompts.ShowStatus(untRes::sStatusExported.arg(file));
}

void TfrmPrintReport::btnExitClick()
{
    close();
}
