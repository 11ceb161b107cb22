/*
 * Lists the history entries of a chosen time range and exports the listed rows to a file.
 * FormCreate builds the controls and sets the range to the current day; each show of the window
 * and the query button then run btnQryClick, which reads the range and replaces the model's rows.
 * The export works on those rows without querying again, so a range changed but not yet queried
 * has no effect on it.
 */
#include "database/ConfigLogWindow.h"

#include "database/ConfigHistory.h"
#include "database/ConfigLogModel.h"
#include "database/untDM.h"
#include "labels/CellTextDelegate.h"
#include "labels/RecordRange.h"
#include "labels/untfrmPrintReport.h"
#include "workflow/ColumnFit.h"
#include "workflow/Prompts.h"
#include "workflow/WriterMode.h"
#include "workflow/untRes.h"

#include <QDateEdit>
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

// The data module, prompts and clock are kept as references and must outlive the window. The model
// belongs to the window and goes with it.
TConfigLogWindow::TConfigLogWindow(TDM &dm, IPrompts &prompts, const IClock &clock, QWidget *parent)
    : QDialog(parent), FDM(dm), FPrompts(prompts), FClock(clock), FModel(new ConfigLogModel(this))
{
    FormCreate();
}

TConfigLogWindow::~TConfigLogWindow() = default;

void TConfigLogWindow::FormCreate()
{
    setObjectName(QStringLiteral("frmConfigLog"));
    setWindowTitle(untRes::sClCaption);
    setModal(true);

    // Returns the object with its own type, so it can be created, named and assigned in one
    // expression.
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
    btnQry = named(new QPushButton(untRes::sPrBtnQry, pnlTop), "btnQry");
    btnExport = named(new QPushButton(untRes::sPrBtnExport, pnlTop), "btnExport");
    btnExit = named(new QPushButton(untRes::sPrBtnExit, pnlTop), "btnExit");
    // Push buttons in a dialog are auto-default from the start; without this, Enter in a date or
    // time field could press one of them.
    for (QPushButton *b : {btnQry, btnExport, btnExit})
        b->setAutoDefault(false);
    connect(btnQry, &QPushButton::clicked, this, &TConfigLogWindow::btnQryClick);
    connect(btnExport, &QPushButton::clicked, this, &TConfigLogWindow::btnExportClick);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::close);

    auto *top = new QHBoxLayout(pnlTop);
    for (QWidget *w :
         std::initializer_list<QWidget *>{lblBegin, dtpBeginDate, dtpBeginTime, lblEnd, dtpEndDate,
                                          dtpEndTime, btnQry, btnExport, btnExit})
        top->addWidget(w);
    top->addStretch();

    dbgrd = named(new QTableView(this), "dbgrd");
    dbgrd->setModel(FModel);
    dbgrd->setItemDelegate(new TCellTextDelegate(dbgrd));
    dbgrd->setSelectionBehavior(QAbstractItemView::SelectRows);
    using ColumnFit::Content;
    using M = ConfigLogModel;
    // Tells the column fitting what each column holds. The groups of 3, 7, 8 and 4 cover the
    // model's 22 columns, so a column added to ConfigLogModel belongs in one of them too.
    QList<ColumnFit::Column> fit{{M::colTime, Content::Pattern, RecordRange::WidestTimeText()},
                                 {M::colMac, Content::Mac},
                                 {M::colDevID, Content::Number}};
    for (int c : {M::colStation, M::colMode, M::colTransport, M::colCard, M::colOldName,
                  M::colNewName, M::colState})
        fit.append({c, Content::Text});
    for (int c : {M::colOldIP, M::colOldMask, M::colOldGateway, M::colOldServerIP, M::colNewIP,
                  M::colNewMask, M::colNewGateway, M::colNewServerIP})
        fit.append({c, Content::IPv4});
    for (int c : {M::colOldPort, M::colOldServerPort, M::colNewPort, M::colNewServerPort})
        fit.append({c, Content::Port});
    ColumnFit::Attach(dbgrd, dbgrd->horizontalHeader(), fit);
    // Row height follows the font: a font 16 pixels high gives rows of 22.
    dbgrd->verticalHeader()->setDefaultSectionSize(dbgrd->fontMetrics().height() + 6);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(pnlTop);
    layout->addWidget(dbgrd, 1);

    // Today, computed once: a window reopened after midnight keeps its day.
    RecordRange::Prepare(dtpBeginDate, dtpBeginTime, dtpEndDate, dtpEndTime, FClock.Now().date());

    // The size must be set first, because the centring below uses size(). Without a screen the
    // window keeps its default position.
    resize(1009, 612);
    if (const QScreen *s = screen())
        setGeometry(
            QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), s->availableGeometry()));
}

void TConfigLogWindow::ShowConfigLog(QPointer<TConfigLogWindow> &instance, TDM &dm,
                                     IPrompts &prompts, const IClock &clock, QWidget *parent)
{
    // A QPointer turns null when the parent deletes the window, so the next call creates a new one
    // instead of using a dead pointer.
    if (!instance)
        instance = new TConfigLogWindow(dm, prompts, clock, parent);
    instance->exec();
}

void TConfigLogWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Runs on reopening as well, so entries recorded in the meantime appear although the range
    // fields keep their values.
    btnQryClick();
}

void TConfigLogWindow::btnQryClick()
{
    // Stays empty when the query fails, and is handed to the model all the same, so rows of an
    // earlier range do not remain under the new one. The empty MAC asks for all devices.
    QList<ConfigLogEntry> entries;
    // A failed query lists nothing.
    ConfigHistory(FDM.Database())
        .Query(RecordRange::Read(dtpBeginDate, dtpBeginTime),
               RecordRange::Read(dtpEndDate, dtpEndTime), QString(), &entries);
    FModel->SetEntries(std::move(entries));
}

void TConfigLogWindow::btnExportClick()
{
    const QString chosen =
        FPrompts.AskSaveFileName(TfrmPrintReport::QtFileFilter(untRes::sPrExportFilter));
    // An empty name means that no file was chosen.
    if (chosen.isEmpty())
        return;
    // The name written to can differ from the one chosen, so the status text shows this one.
    const QString file = TfrmPrintReport::ExportFileName(chosen);
    QString error;
    // Success goes to the status line only, while a failure shows its error text as a message.
    if (FDM.ExportGrid(*FModel, TDM::GridColumns(*FModel, ConfigLogModel::AllColumns()), file,
                       &error))
        FPrompts.ShowStatus(untRes::sStatusExported.arg(file));
    else
        FPrompts.ShowMessage(error);
}
