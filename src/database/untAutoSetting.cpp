/*
 * Runs a modal window that edits the AutoSetNet table in a grid, with a filter, import, export and
 * address assignment. The grid shows FFilter, a proxy over FModel, so cells are mapped to the
 * model before it is touched and back before the cursor moves. The pending edit lives in FModel
 * (State, EditRow, RefusedCell); commands first take over an open cell editor, then post that
 * edit, drop it or refuse to run. FBusy is set while the code itself re-reads rows or moves the
 * cursor, so that CurrentRowChanged does not take this for the user leaving a row.
 */
#include "database/untAutoSetting.h"

#include "database/AutoSetAssign.h"
#include "database/AutoSetDelegate.h"
#include "database/AutoSetExport.h"
#include "database/AutoSetFilter.h"
#include "database/AutoSetImport.h"
#include "database/AutoSetModel.h"
#include "database/untDM.h"
#include "sheets/SheetFile.h"
#include "workflow/ColumnFit.h"
#include "workflow/Prompts.h"
#include "workflow/untRes.h"

#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSet>
#include <QSignalBlocker>
#include <QSqlError>
#include <QSqlRecord>
#include <QSqlTableModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace {

// The grid's columns in display order, with their widths; every other column is hidden.
const QStringList kFields = {
    QStringLiteral("IsSet"),    QStringLiteral("DevName"),    QStringLiteral("DevID"),
    QStringLiteral("DevNo"),    QStringLiteral("MacAddr"),    QStringLiteral("IPAddr"),
    QStringLiteral("Port"),     QStringLiteral("SubnetMask"), QStringLiteral("Gateway"),
    QStringLiteral("ServerIP"), QStringLiteral("ServerPort")};
// Paired with kFields by index, as are sAsColumns and the kinds in FormShow: a field added or
// moved in one has to be added or moved in all four.
const int kWidths[] = {25, 65, 65, 65, 100, 90, 62, 90, 90, 90, 75};

// A file's problems, as many as a message box shows readably, then how many there are.
QString ProblemList(const QString &heading, const QStringList &problems)
{
    // With 25 problems the box shows the first 20 and a last line with 25, the total rather than
    // the 5 left out.
    constexpr int kShown = 20;
    QStringList lines = problems.mid(0, kShown);
    if (problems.size() > kShown)
        lines << QString(untRes::sAsMoreProblems).arg(problems.size());
    return heading.arg(lines.join(u'\n'));
}

} // namespace

// The grid, able to take an open cell editor's text into the row before a command acts on it,
// as a data-aware grid does when its dataset is posted.
class TAutoSetGrid : public QTableView
{
public:
    using QTableView::QTableView;

    // indexWidget also finds the editor open in the current cell, and no other cell is looked at.
    // commitData passes the text on before it returns, so a refusal has already set FRefused when
    // CommitEditor reads it.
    void FinishEditing(bool keep)
    {
        QWidget *editor = indexWidget(currentIndex());
        if (!editor)
            return;
        if (keep)
            commitData(editor);
        // Closed whether kept or not; NoHint keeps the view from opening an editor in a
        // neighbouring cell.
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
};

TfrmAutoSetting::TfrmAutoSetting(TDM &dm, IPrompts &prompts, QWidget *parent)
    : QDialog(parent), FDM(dm), FPrompts(prompts)
{
    FormCreate();
}

TfrmAutoSetting::~TfrmAutoSetting() = default;

void TfrmAutoSetting::FormCreate()
{
    setObjectName(QStringLiteral("frmAutoSetting"));
    setWindowTitle(QString());
    resize(800, 600);
    setModal(true);

    auto named = [](auto *object, const char *name) {
        object->setObjectName(QString::fromLatin1(name));
        return object;
    };
    // Adds to actlst1, so the group has to exist before the first call. The actions made by
    // command below stay outside the group.
    auto action = [&](const char *name, const QString &text, QStyle::StandardPixmap icon) {
        QAction *a = named(new QAction(style()->standardIcon(icon), text, this), name);
        actlst1->addAction(a);
        return a;
    };
    actlst1 = named(new QActionGroup(this), "actlst1");
    actlst1->setExclusionPolicy(QActionGroup::ExclusionPolicy::None);
    DataSetInsert1 = action("DataSetInsert1", untRes::sAsInsert, QStyle::SP_FileIcon);
    DataSetEdit1 = action("DataSetEdit1", untRes::sAsEdit, QStyle::SP_FileDialogContentsView);
    DataSetPost1 = action("DataSetPost1", untRes::sAsPost, QStyle::SP_DialogSaveButton);
    DataSetDelete1 = action("DataSetDelete1", untRes::sAsDelete, QStyle::SP_TrashIcon);
    DataSetCancel1 = action("DataSetCancel1", untRes::sAsCancel, QStyle::SP_DialogCancelButton);
    DataSetRefresh1 = action("DataSetRefresh1", untRes::sAsRefresh, QStyle::SP_BrowserReload);
    auto command = [&](const char *name, const QString &text, QStyle::StandardPixmap icon) {
        return named(new QAction(style()->standardIcon(icon), text, this), name);
    };
    actImport = command("actImport", untRes::sAsImport, QStyle::SP_DialogOpenButton);
    actExport = command("actExport", untRes::sAsExport, QStyle::SP_DriveFDIcon);
    actAssignIP = command("actAssignIP", untRes::sAsAssign, QStyle::SP_ArrowRight);
    actImport->setToolTip(untRes::sTipAsImport);
    actExport->setToolTip(untRes::sTipAsExport);
    actAssignIP->setToolTip(untRes::sTipAsAssign);
    connect(actImport, &QAction::triggered, this, &TfrmAutoSetting::actImportExecute);
    connect(actExport, &QAction::triggered, this, &TfrmAutoSetting::actExportExecute);
    connect(actAssignIP, &QAction::triggered, this, &TfrmAutoSetting::actAssignIPExecute);
    connect(DataSetInsert1, &QAction::triggered, this, &TfrmAutoSetting::DataSetInsert1Execute);
    connect(DataSetEdit1, &QAction::triggered, this, &TfrmAutoSetting::DataSetEdit1Execute);
    connect(DataSetPost1, &QAction::triggered, this, &TfrmAutoSetting::DataSetPost1Execute);
    connect(DataSetDelete1, &QAction::triggered, this, &TfrmAutoSetting::DataSetDelete1Execute);
    connect(DataSetCancel1, &QAction::triggered, this, &TfrmAutoSetting::DataSetCancel1Execute);
    connect(DataSetRefresh1, &QAction::triggered, this, &TfrmAutoSetting::DataSetRefresh1Execute);

    tlb1 = named(new QToolBar(this), "tlb1");
    tlb1->setMovable(false);
    tlb1->setIconSize(QSize(24, 24));
    tlb1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // The button names count from this order: DataSetInsert1 gets ToolButton1, actAssignIP
    // ToolButton9. Reordering the list renames the buttons.
    const QList<QAction *> buttons = {DataSetInsert1, DataSetEdit1,   DataSetDelete1,
                                      DataSetPost1,   DataSetCancel1, DataSetRefresh1,
                                      actImport,      actExport,      actAssignIP};
    for (int i = 0; i < buttons.size(); ++i) {
        auto *button = new QToolButton(tlb1);
        button->setObjectName(QStringLiteral("ToolButton%1").arg(i + 1));
        button->setDefaultAction(buttons[i]);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setIconSize(QSize(24, 24));
        button->setFixedSize(45, 44);
        // No separator before the hidden refresh button: with the one before actImport, two would
        // stand side by side.
        if (i > 0 && buttons[i] != DataSetRefresh1)
            tlb1->addSeparator();
        // Only the tool bar's refresh button is hidden; the action stays in the menu.
        tlb1->addWidget(button)->setVisible(buttons[i] != DataSetRefresh1);
    }

    FGrid = named(new TAutoSetGrid(this), "dbgrd");
    dbgrd = FGrid;
    FModel = new TAutoSetModel(this, FDM.Database());
    // Changes stay in the model's cache until submitAll or revertAll; Post and
    // DataSetCancel1Execute are built on this.
    FModel->setEditStrategy(QSqlTableModel::OnManualSubmit);
    FFilter = new TAutoSetFilter(this);
    FFilter->setSourceModel(FModel);
    dbgrd->setModel(FFilter);
    dbgrd->setItemDelegate(new TAutoSetDelegate(*FModel, dbgrd));
    dbgrd->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    // Several rows are selected for 分配 IP.
    dbgrd->setSelectionMode(QAbstractItemView::ExtendedSelection);
    dbgrd->verticalHeader()->setDefaultSectionSize(dbgrd->fontMetrics().height() + 6);
    connect(dbgrd, &QTableView::clicked, this, &TfrmAutoSetting::dbgrdCellClick);
    // After setModel, which gives the grid a new selection model: a connection made earlier would
    // listen to the old one.
    connect(dbgrd->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TfrmAutoSetting::CurrentRowChanged);
    // The actions depend on the rows of the table, the count label on the rows the filter lets
    // through; hence the signals of two models.
    connect(FModel, &QAbstractItemModel::modelReset, this, &TfrmAutoSetting::UpdateActions);
    connect(FModel, &QAbstractItemModel::rowsInserted, this, &TfrmAutoSetting::UpdateActions);
    connect(FModel, &QAbstractItemModel::rowsRemoved, this, &TfrmAutoSetting::UpdateActions);
    connect(FFilter, &QAbstractItemModel::modelReset, this, &TfrmAutoSetting::UpdateCount);
    connect(FFilter, &QAbstractItemModel::rowsInserted, this, &TfrmAutoSetting::UpdateCount);
    connect(FFilter, &QAbstractItemModel::rowsRemoved, this, &TfrmAutoSetting::UpdateCount);
    connect(FFilter, &QAbstractItemModel::dataChanged, this, &TfrmAutoSetting::UpdateCount);
    connect(FFilter, &QAbstractItemModel::layoutChanged, this, &TfrmAutoSetting::UpdateCount);
    FModel->OnEdited = [this](const QModelIndex &) { UpdateActions(); };
    FModel->OnRefused = [this](const QModelIndex &index, const QString &text) {
        const QString message = untRes::sAsBadPort.arg(text);
        // Kept beyond this call: CommitEditor reads FRefused, while Post and done show FRefusal
        // again when the refused value still stands in the way.
        FRefused = true;
        FRefusal = message;
        UpdateActions();
        // While the window closes, done shows the message itself, and there is no editor to go
        // back to.
        if (FClosing)
            return;
        // After the grid has closed the editor: a box shown from inside its commit would take
        // the focus from the editor and commit the same text again.
        const QPersistentModelIndex cell(index);
        QTimer::singleShot(0, this, [this, cell, text, message] {
            ShowError(message);
            // The row may have gone while the message was shown, and then there is nothing to
            // correct.
            if (!cell.isValid())
                return;
            const QModelIndex shown = FFilter->mapFromSource(cell);
            if (!shown.isValid())
                return;
            // The cell has to be current before it is edited, since FinishEditing looks for the
            // editor in the current cell.
            dbgrd->setCurrentIndex(shown);
            dbgrd->edit(shown);
            // The refused text goes back into the reopened editor, to be corrected rather than
            // typed again.
            if (auto *edit = qobject_cast<QLineEdit *>(dbgrd->indexWidget(shown)))
                edit->setText(text);
        });
    };

    pm1 = named(new QMenu(this), "pm1");
    mniEnA = named(pm1->addAction(untRes::sAsEnableAll), "mniEnA");
    mniReverse = named(pm1->addAction(untRes::sAsReverse), "mniReverse");
    mniDis = named(pm1->addAction(untRes::sAsDisableAll), "mniDis");
    int tag = 0;
    // The tags follow this order: 0 for mniEnA, 1 for mniReverse, 2 for mniDis. mniEnAClick
    // chooses by them, so changing the order here changes what the items do.
    for (QAction *item : {mniEnA, mniReverse, mniDis}) {
        item->setData(tag++);
        connect(item, &QAction::triggered, this, [this, item] { mniEnAClick(item); });
    }
    pm1->addSeparator();
    pm1->addActions({DataSetInsert1, DataSetEdit1, DataSetPost1});
    pm1->addSeparator();
    pm1->addAction(DataSetDelete1);
    pm1->addSeparator();
    pm1->addActions({DataSetCancel1, DataSetRefresh1});
    dbgrd->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(dbgrd, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { pm1->popup(dbgrd->viewport()->mapToGlobal(pos)); });

    pnl1 = named(new QFrame(this), "pnl1");
    pnl1->setFixedHeight(50);
    chkAutoSet = named(new QCheckBox(untRes::sAsChkAutoSet, pnl1), "chkAutoSet");
    chkAutoSet->setStyleSheet(QStringLiteral("QCheckBox { color: #008000; }"));
    lblBindingtype = named(new QLabel(untRes::sAsBindingType, pnl1), "lblBindingtype");
    cbbBindType = named(new QComboBox(pnl1), "cbbBindType");
    cbbBindType->addItems(untRes::sAsBindTypes);
    cbbBindType->setToolTip(untRes::sTipAsBindType);
    btnCancel = named(new QPushButton(untRes::sAsClose, pnl1), "btnCancel");
    // Return in a cell editor must not close the window.
    btnCancel->setAutoDefault(false);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::close);
    auto *bind = new QVBoxLayout;
    bind->setSpacing(0);
    bind->addWidget(lblBindingtype);
    bind->addWidget(cbbBindType);
    auto *bottom = new QHBoxLayout(pnl1);
    bottom->setContentsMargins(8, 2, 8, 2);
    bottom->addWidget(chkAutoSet);
    bottom->addStretch();
    bottom->addLayout(bind);
    bottom->addSpacing(16);
    bottom->addWidget(btnCancel);

    edtFilter = named(new QLineEdit(tlb1), "edtFilter");
    edtFilter->setPlaceholderText(untRes::sAsFilter);
    edtFilter->setClearButtonEnabled(true);
    edtFilter->setMaximumWidth(220);
    connect(edtFilter, &QLineEdit::textChanged, this, &TfrmAutoSetting::edtFilterChange);
    lblCount = named(new QLabel(tlb1), "lblCount");
    lblCount->setContentsMargins(8, 0, 8, 0);
    auto *spacer = new QWidget(tlb1);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    tlb1->addWidget(spacer);
    tlb1->addWidget(edtFilter);
    tlb1->addWidget(lblCount);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tlb1);
    layout->addWidget(dbgrd, 1);
    layout->addWidget(pnl1);
    UpdateActions();
}

// autoEnrol and bindType are both input and result, written back once the window has closed. The
// form lives on the stack for that time, and listed is handed over before exec because the
// assignment uses it.
void TfrmAutoSetting::ShowAutoSetting(bool &autoEnrol, quint8 &bindType, TDM &dm, IPrompts &prompts,
                                      QWidget *parent, const QList<DeviceRecord> &listed)
{
    TfrmAutoSetting form(dm, prompts, parent);
    form.SetListedDevices(listed);
    form.chkAutoSet->setChecked(autoEnrol);
    // A type past the end of the list leaves the box empty (-1). With four entries, a bindType of
    // 9 shows nothing and stays 9 unless the user picks one.
    form.cbbBindType->setCurrentIndex(bindType < form.cbbBindType->count() ? bindType : -1);
    form.exec();
    // Whatever closed the window, both settings are taken over.
    autoEnrol = form.chkAutoSet->isChecked();
    if (form.cbbBindType->currentIndex() >= 0)
        bindType = quint8(form.cbbBindType->currentIndex());
}

QSqlTableModel *TfrmAutoSetting::Model() const
{
    return FModel;
}

// The column in FModel, or -1 for an unknown field. The same numbers are used on FFilter and the
// grid, so the filter has to leave the columns as the model has them.
int TfrmAutoSetting::FieldColumn(const QString &name) const
{
    return FModel->fieldIndex(name);
}

bool TfrmAutoSetting::Editing() const
{
    return FModel->Editing();
}

void TfrmAutoSetting::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

// Opens the table at the first show, not in the constructor. FShown keeps a later show event from
// reading and laying out everything again. With the database closed or the select refused, FOpen
// does not become true and the commands stay disabled.
void TfrmAutoSetting::FormShow()
{
    if (FShown)
        return;
    FShown = true;
    QSqlDatabase db = FDM.Database();
    if (db.isOpen()) {
        FBusy = true;
        // The order matters: setTable loads the field list that FindColumns and FieldColumn look
        // in, and the sort has to be set before select builds its statement.
        FModel->setTable(TDM::TableName(db, QStringLiteral("AutoSetNet")));
        FModel->FindColumns();
        // Text order, as "order by IPAddr desc": 192.168.0.9 comes before 192.168.0.10.
        FModel->setSort(FieldColumn(QStringLiteral("IPAddr")), Qt::DescendingOrder);
        FOpen = FModel->select();
        // The model may load a large result in portions. The filter, the row count and the search
        // for an ID see loaded rows alone, so all of them are fetched.
        while (FOpen && FModel->canFetchMore())
            FModel->fetchMore();
        FFilter->SetColumns(
            {FieldColumn(QStringLiteral("DevName")), FieldColumn(QStringLiteral("MacAddr")),
             FieldColumn(QStringLiteral("DevID")), FieldColumn(QStringLiteral("IPAddr"))},
            FModel->IsSetColumn);
        FBusy = false;
    }
    if (FOpen) {
        QHeaderView *header = dbgrd->horizontalHeader();
        header->setMinimumSectionSize(16);
        // Hides everything first, so a table column that kFields does not list, such as the ID,
        // stays out of sight but can still be read.
        for (int c = 0; c < FModel->columnCount(); ++c)
            dbgrd->setColumnHidden(c, true);
        for (int i = 0; i < kFields.size(); ++i) {
            const int c = FieldColumn(kFields[i]);
            if (c < 0)
                continue;
            dbgrd->setColumnHidden(c, false);
            // Moves the column on screen alone; its number in the model stays. Going up from 0,
            // each move takes a column from further right, so those already placed keep their
            // positions.
            header->moveSection(header->visualIndex(c), i);
            FModel->setHeaderData(c, Qt::Horizontal, untRes::sAsColumns.value(i));
            dbgrd->setColumnWidth(c, kWidths[i]);
        }
        // The widths above are the minimum: addresses and numbers get the room their widest
        // text needs in the grid's font, names what the rows hold.
        using ColumnFit::Content;
        // Same order as kFields. The first entry is a filler for the check box column, which the
        // loop below skips.
        const Content kinds[] = {Content::Text, Content::Text, Content::Number, Content::Text,
                                 Content::Mac,  Content::IPv4, Content::Port,   Content::IPv4,
                                 Content::IPv4, Content::IPv4, Content::Port};
        QList<ColumnFit::Column> columns;
        for (int i = 1; i < kFields.size(); ++i) // the check box column keeps its width
            if (const int c = FieldColumn(kFields[i]); c >= 0)
                columns.append({c, kinds[i]});
        ColumnFit::Attach(dbgrd, header, columns);
        if (FModel->rowCount() > 0)
            SetCurrentCell(FModel->index(0, FieldColumn(QStringLiteral("DevName"))));
    }
    UpdateActions();
    UpdateCount();
}

// Closing, accepting and rejecting the dialog all pass through here, so a pending edit is dealt
// with whichever way the window goes.
void TfrmAutoSetting::done(int result)
{
    // Values typed but not yet posted are not lost by closing; refused ones are reported and
    // dropped, since the window closes in any case.
    FClosing = true;
    // OnRefused showed nothing because FClosing is set, so the reason is shown here before the
    // edit is dropped.
    if (!CommitEditor()) {
        ShowError(FRefusal);
        DataSetCancel1Execute();
    } else if (Editing() && !Post()) {
        // Post has already shown why it failed; what remains is to drop the edit.
        DataSetCancel1Execute();
    }
    FClosing = false;
    QDialog::done(result);
}

// Works out every command's state afresh from FOpen, the edit state and the row count. State and
// EditRow are plain fields that signal nothing, so code that changes them calls this afterwards.
void TfrmAutoSetting::UpdateActions()
{
    const bool editing = Editing();
    DataSetInsert1->setEnabled(FOpen);
    DataSetEdit1->setEnabled(FOpen && !editing);
    DataSetPost1->setEnabled(FOpen && editing);
    DataSetCancel1->setEnabled(FOpen && editing);
    // Counts the table's rows, not the filtered ones; DataSetDelete1Execute itself checks that
    // there is a current row.
    DataSetDelete1->setEnabled(FOpen && FModel->rowCount() > 0);
    DataSetRefresh1->setEnabled(FOpen);
    actImport->setEnabled(FOpen);
    actExport->setEnabled(FOpen);
    actAssignIP->setEnabled(FOpen && FModel->rowCount() > 0);
    edtFilter->setEnabled(FOpen);
}

void TfrmAutoSetting::UpdateCount()
{
    lblCount->setText(
        QString(untRes::sAsRowCount).arg(FFilter->rowCount()).arg(FFilter->EnabledCount()));
}

// The current cell in FModel's numbering. Without one the index is invalid and its row is -1,
// which callers test for or raise to 0.
QModelIndex TfrmAutoSetting::CurrentCell() const
{
    return FFilter->mapToSource(dbgrd->currentIndex());
}

void TfrmAutoSetting::SetCurrentCell(const QModelIndex &cell)
{
    dbgrd->setCurrentIndex(FFilter->mapFromSource(cell));
}

// For changes made to the table through FDM, behind the model's back, as import and assignment do.
// Nothing ties the old row numbers to the new rows, so the cursor goes to the first row and keeps
// its column.
void TfrmAutoSetting::Reread()
{
    FBusy = true;
    FModel->select();
    while (FModel->canFetchMore())
        FModel->fetchMore();
    FModel->EndEdit();
    GoTo(0, -1);
    FBusy = false;
    UpdateActions();
    UpdateCount();
}

// True means the command must not run: silently when the table is not open, with a message when an
// edit is pending. Import, export and assignment work through FDM and know nothing of values still
// held in the model.
bool TfrmAutoSetting::RefuseWhileEditing()
{
    if (!FOpen)
        return true;
    // The open editor is taken over first, so text still being typed also counts as an edit.
    if (CommitEditor() && !Editing())
        return false;
    ShowError(untRes::sAsEditPending);
    return true;
}

void TfrmAutoSetting::ShowError(const QString &text)
{
    FPrompts.ShowMessage(text);
}

// True when no editor is open or its text was accepted. FRefused is cleared first, so it tells of
// this commit alone; a value refused earlier is found by Post through RefusedCell.
bool TfrmAutoSetting::CommitEditor()
{
    FRefused = false;
    FGrid->FinishEditing(true);
    return !FRefused;
}

// Takes a row of FModel, not of the grid. A negative column keeps the current one, or DevName when
// no cell is current.
void TfrmAutoSetting::GoTo(int row, int column)
{
    if (column < 0)
        column = dbgrd->currentIndex().isValid() ? dbgrd->currentIndex().column()
                                                 : FieldColumn(QStringLiteral("DevName"));
    // Keeps the cursor in the table after rows went away: with the last of five rows deleted, row
    // 4 becomes 3. An empty table gives -1 and the cursor is left alone.
    row = qMin(row, FModel->rowCount() - 1);
    if (row < 0)
        return;
    QModelIndex shown = FFilter->mapFromSource(FModel->index(row, column));
    // A row the filter hides: the first row shown instead.
    if (!shown.isValid())
        shown = FFilter->index(0, column);
    if (shown.isValid()) {
        dbgrd->setCurrentIndex(shown);
        // Also when the row kept its index: the re-read may have scrolled the grid away.
        dbgrd->scrollTo(shown);
    }
}

// Writes the pending edit and puts the cursor on the row with the ID goTo, or on the written row
// when goTo is null. True also when nothing was pending. On false the edit is still open, so the
// user can correct or cancel it.
bool TfrmAutoSetting::Post(const QVariant &goTo, int column)
{
    if (!Editing())
        return true;
    // A refused value holds the edit open until it is corrected or cancelled.
    if (FModel->RefusedCell.isValid()) {
        ShowError(FRefusal);
        return false;
    }
    // Taken now, since the re-read in submitAll can lose the grid's current cell.
    if (column < 0 && dbgrd->currentIndex().isValid())
        column = dbgrd->currentIndex().column();
    const bool inserting = FModel->State == TAutoSetModel::TState::Insert;
    // A new row gets its ID when it is written, so it is found by comparison: with 1, 2 and 5
    // before and 1, 2, 5 and 6 after, the new row is 6.
    QSet<qlonglong> before;
    if (inserting) {
        for (const QVariant &id : FModel->AllIds())
            before.insert(id.toLongLong());
    }
    // Read before submitAll, because EditRow may point at a different row once the rows are read
    // again.
    const QVariant edited = inserting ? QVariant() : FModel->IdOfRow(FModel->EditRow);
    FBusy = true;
    const bool ok = FModel->submitAll();
    FBusy = false;
    // Neither EndEdit nor revertAll here: the values stay in the model and can be posted again.
    if (!ok) {
        UpdateActions();
        ShowError(FModel->lastError().text());
        return false;
    }
    QVariant posted = edited;
    if (inserting) {
        for (const QVariant &id : FModel->AllIds()) {
            if (!id.isNull() && !before.contains(id.toLongLong())) {
                posted = id;
                break;
            }
        }
    }
    FModel->EndEdit();
    // submitAll re-read the rows: find the row again.
    FBusy = true;
    GoTo(qMax(FModel->RowOfId(goTo.isNull() ? posted : goTo), 0), column);
    FBusy = false;
    UpdateActions();
    return true;
}

void TfrmAutoSetting::CurrentRowChanged(const QModelIndex &shownCurrent,
                                        const QModelIndex &shownPrevious)
{
    // The code is moving the cursor or re-reading; posting from here would start a second submit
    // inside the first.
    if (FBusy)
        return;
    const QModelIndex current = FFilter->mapToSource(shownCurrent);
    const QModelIndex previous = FFilter->mapToSource(shownPrevious);
    UpdateActions();
    // Moving between cells of the edited row keeps the edit open; leaving some other row does not
    // concern it.
    if (!Editing() || !previous.isValid() || previous.row() != FModel->EditRow ||
        current.row() == previous.row())
        return;
    // Leaving the edited row posts it, as a dataset does when its cursor moves.
    const QVariant target = FModel->IdOfRow(current.row());
    // The target goes by ID, not by row number: posting a changed IPAddr sorts the rows anew, and
    // the row clicked may end up elsewhere.
    if (Post(target.isNull() ? QVariant() : target, current.column()))
        return;
    // The post failed, so the cursor returns to the edited row. This waits for the event loop,
    // because the selection is still in the middle of its change; the persistent index follows the
    // row until then.
    const QPersistentModelIndex back = FModel->index(FModel->EditRow, previous.column());
    QTimer::singleShot(0, this, [this, back] {
        if (back.isValid())
            SetCurrentCell(back);
    });
}

// Makes a click on the IsSet column flip the box; clicks in other columns do nothing here.
void TfrmAutoSetting::dbgrdCellClick(const QModelIndex &shown)
{
    const QModelIndex index = FFilter->mapToSource(shown);
    if (!FOpen || !index.isValid() || index.column() != FModel->IsSetColumn)
        return;
    // An editor open elsewhere is taken over first; a refused text leaves the box as it is.
    if (!CommitEditor())
        return;
    const QModelIndex cell = FModel->index(index.row(), FModel->IsSetColumn);
    // The value before the click: a box holding true is written as false.
    const bool value = FModel->data(cell, Qt::EditRole).toBool();
    // Written at once; the cursor leaves the check box for the name.
    if (!Editing()) {
        FBusy = true;
        const bool written = FModel->WriteIsSet(index.row(), !value);
        FBusy = false;
        if (written) {
            GoTo(index.row(), FieldColumn(QStringLiteral("DevName")));
            UpdateActions();
            return;
        }
    }
    // Refused (or another edit pending): posted as an edit, which shows why and keeps it open.
    if (!FModel->setData(cell, !value, Qt::EditRole))
        return;
    // The null ID keeps the cursor on the posted row, and the column moves to DevName as after a
    // direct write.
    Post(QVariant(), FieldColumn(QStringLiteral("DevName")));
}

// Sets IsSet in all rows by the item's tag: 0 enables, 2 disables, anything else inverts. A
// pending edit is posted first, and if that fails nothing is changed.
void TfrmAutoSetting::mniEnAClick(QAction *item)
{
    if (!FOpen || !item)
        return;
    const int tag = item->data().toInt();
    if (!CommitEditor() || (Editing() && !Post()))
        return;
    const QModelIndex current = dbgrd->currentIndex();
    const int column = FModel->IsSetColumn;
    const auto how = tag == 0   ? TAutoSetModel::TSetAll::Enable
                     : tag == 2 ? TAutoSetModel::TSetAll::Disable
                                : TAutoSetModel::TSetAll::Invert;
    int refused = -1;
    QString error;
    FBusy = true;
    const bool ok = FModel->SetAllIsSet(how, &refused, &error);
    // IsSet does not move rows: the current row is found again by its place.
    const int row = refused >= 0 ? refused : qMax(current.row(), 0);
    // Rows may be loaded in portions, so more are fetched until the wanted row is there or no more
    // come.
    while (FModel->rowCount() <= row && FModel->canFetchMore())
        FModel->fetchMore();
    FBusy = false;
    if (!ok && refused >= 0) {
        // As posting that row did: its value stays pending with the reason shown.
        const QModelIndex cell = FModel->index(refused, column);
        const bool now = FModel->data(cell, Qt::EditRole).toBool();
        // Puts back the value the menu item asked for: true for tag 0, false for 2, for 1 the
        // opposite of what the row holds. The user then corrects the row and posts it, or cancels.
        FModel->setData(cell, tag == 0 ? true : tag == 2 ? false : !now, Qt::EditRole);
        GoTo(refused, current.isValid() ? current.column() : -1);
        UpdateActions();
        ShowError(error);
        return;
    }
    GoTo(row, current.isValid() ? current.column() : -1);
    UpdateActions();
    // A failure that names no row has no value to keep pending, so the message is all there is.
    if (!ok)
        ShowError(error);
}

void TfrmAutoSetting::DataSetInsert1Execute()
{
    // One row is edited at a time: the pending edit has to be written before another begins, and a
    // refusal stops the insert.
    if (!FOpen || !CommitEditor() || (Editing() && !Post()))
        return;
    // The new row is empty: no filter would show it.
    if (!edtFilter->text().isEmpty())
        edtFilter->clear();
    // The new row goes in above the current one, or at 0 when no cell is current.
    const int row = qMax(CurrentCell().row(), 0);
    FBusy = true;
    FModel->insertRow(row);
    // The new row holds one value at least, so that posting it inserts a row.
    FModel->setData(FModel->index(row, FModel->IsSetColumn), false, Qt::EditRole);
    // Marks the row as new: Post then looks for the ID it was given, and deleting it becomes a
    // cancel.
    FModel->State = TAutoSetModel::TState::Insert;
    FModel->EditRow = row;
    GoTo(row, -1);
    FBusy = false;
    UpdateActions();
}

// Opens the edit before a value has changed, which enables post and cancel at once.
void TfrmAutoSetting::DataSetEdit1Execute()
{
    const QModelIndex current = CurrentCell();
    if (!FOpen || Editing() || !current.isValid())
        return;
    FModel->State = TAutoSetModel::TState::Edit;
    FModel->EditRow = current.row();
    UpdateActions();
    // A cell that is not editable gets no editor, but the row's edit is open all the same.
    if (FModel->flags(current) & Qt::ItemIsEditable)
        dbgrd->edit(dbgrd->currentIndex());
}

// The editor's text goes into the row before the post, or the typed value would be missing from
// what is written. False when either step is refused.
bool TfrmAutoSetting::DataSetPost1Execute()
{
    return CommitEditor() && Post();
}

// Drops the editor's text without committing it, then all unsubmitted changes. The row number is
// noted first because reverting an insert removes the row; the cursor then lands on the one that
// takes its place.
void TfrmAutoSetting::DataSetCancel1Execute()
{
    FGrid->FinishEditing(false);
    const int row = CurrentCell().row();
    FBusy = true;
    FModel->revertAll();
    FModel->EndEdit();
    // A leftover refused cell would make Post turn down the next edit as well.
    FModel->RefusedCell = QPersistentModelIndex();
    GoTo(row, -1);
    FBusy = false;
    UpdateActions();
}

void TfrmAutoSetting::DataSetDelete1Execute()
{
    if (!FOpen)
        return;
    // Deleting a row being inserted only drops it.
    if (FModel->State == TAutoSetModel::TState::Insert) {
        DataSetCancel1Execute();
        return;
    }
    // Pending changes are dropped, not posted, before the row is deleted.
    if (Editing())
        DataSetCancel1Execute();
    const int row = CurrentCell().row();
    if (row < 0)
        return;
    FBusy = true;
    // Under manual submit removeRow just marks the row; submitAll deletes it in the database and
    // reads the rows again.
    bool ok = FModel->removeRow(row) && FModel->submitAll();
    const QString error = FModel->lastError().text();
    // Takes the mark off again, or the next submitAll would repeat the failed delete.
    if (!ok)
        FModel->revertAll();
    // The same number now belongs to the next row: after deleting row 2 the cursor stands on the
    // former row 3.
    GoTo(row, -1);
    FBusy = false;
    UpdateActions();
    if (!ok)
        ShowError(error);
}

void TfrmAutoSetting::DataSetRefresh1Execute()
{
    if (!FOpen || !CommitEditor() || (Editing() && !Post()))
        return;
    const QModelIndex current = CurrentCell();
    // The ID finds the row again wherever the re-read puts it; if it is gone, the cursor goes to
    // the first row.
    const QVariant id = FModel->IdOfRow(current.row());
    FBusy = true;
    FModel->select();
    while (FModel->canFetchMore())
        FModel->fetchMore();
    GoTo(qMax(FModel->RowOfId(id), 0), current.column());
    FBusy = false;
    UpdateActions();
}

// Asks for the file, then for replace or merge; cancelling either question leaves the table
// untouched.
void TfrmAutoSetting::actImportExecute()
{
    if (RefuseWhileEditing())
        return;
    const QString file = FPrompts.AskOpenFileName(SheetFile::FileFilter());
    if (file.isEmpty())
        return;
    const IPrompts::ImportChoice choice = FPrompts.AskImportMode();
    if (choice == IPrompts::ImportChoice::Cancel)
        return;
    const auto mode = choice == IPrompts::ImportChoice::Replace ? AutoSetImport::Mode::Replace
                                                                : AutoSetImport::Mode::Merge;
    // The bind type chosen in this window goes along; an empty box counts as 0.
    const AutoSetImport::Outcome out =
        AutoSetImport::ImportFile(FDM, file, mode, quint8(qMax(cbbBindType->currentIndex(), 0)));
    if (!out.Ok) {
        // A general error is shown as it is; without one the outcome's list of problems is shown,
        // shortened by ProblemList.
        ShowError(out.Error.isEmpty() ? ProblemList(untRes::sAsProblems, out.Problems) : out.Error);
        return;
    }
    // The import went through FDM, so the model still holds the old rows until they are read
    // again.
    Reread();
    ShowError(QString(untRes::sAsImported).arg(out.Added).arg(out.Updated).arg(out.Removed));
}

void TfrmAutoSetting::actExportExecute()
{
    if (RefuseWhileEditing())
        return;
    const QString file = FPrompts.AskSaveFileName(SheetFile::FileFilter());
    if (file.isEmpty())
        return;
    QString error;
    // Neither the filter nor the selection is passed on; the count in the message below is
    // likewise that of the whole table.
    if (!AutoSetExport::ExportFile(FDM, file, &error)) {
        ShowError(error);
        return;
    }
    ShowError(QString(untRes::sAsExported).arg(FModel->rowCount()).arg(file));
}

void TfrmAutoSetting::actAssignIPExecute()
{
    if (RefuseWhileEditing())
        return;
    // The selection consists of cells, so a row can come up several times. Cells in rows 4, 2 and
    // 4 are sorted to 2, 4, 4 and cut to 2, 4; unique drops neighbours alone, hence the sort
    // first.
    QList<int> rows;
    for (const QModelIndex &cell : dbgrd->selectionModel()->selectedIndexes())
        rows << FFilter->mapToSource(cell).row();
    // With nothing selected the current row stands in for the selection.
    if (rows.isEmpty() && CurrentCell().isValid())
        rows << CurrentCell().row();
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // The rows are passed on by ID, in the order of the table, whatever order they were selected
    // in.
    QList<QVariant> ids;
    for (int row : rows)
        if (row >= 0)
            ids << FModel->IdOfRow(row);
    if (ids.isEmpty()) {
        ShowError(untRes::sAsSelectRows);
        return;
    }
    AddressAssignment assignment;
    // The first chosen row's address is the proposed start, which the prompt can change.
    assignment.From =
        FModel->index(rows.first(), FieldColumn(QStringLiteral("IPAddr"))).data().toString();
    if (!FPrompts.AskAddressAssignment(&assignment))
        return;
    const AutoSetAssign::Outcome out = AutoSetAssign::Assign(
        FDM, ids, assignment, FListed, quint8(qMax(cbbBindType->currentIndex(), 0)));
    if (!out.Ok) {
        ShowError(out.Error.isEmpty() ? ProblemList(untRes::sAsAssignProblems, out.Problems)
                                      : out.Error);
        return;
    }
    // The addresses were written through FDM, and new ones can change the sort order, so all rows
    // are read again.
    Reread();
    ShowError(QString(untRes::sAsAssigned).arg(out.Addresses.size()));
}

void TfrmAutoSetting::edtFilterChange(const QString &text)
{
    // Nothing to do when the filter already has this text.
    if (!FOpen || text == FFilter->Text())
        return;
    // Narrowing the rows leaves the edited one, which posts it; a refused post keeps the rows.
    if (!CommitEditor() || (Editing() && !Post())) {
        // Puts the box back to the text the filter still uses; the blocker keeps this from calling
        // the slot again.
        const QSignalBlocker block(edtFilter);
        edtFilter->setText(FFilter->Text());
        return;
    }
    // Held as a cell of FModel, whose numbering does not change with the filter as the grid's
    // does.
    const QModelIndex current = CurrentCell();
    FBusy = true;
    FFilter->SetText(text);
    // The cursor stays on its row while the filter shows it, else it goes to the first row shown;
    // with no rows there is nowhere to put it.
    if (current.isValid() && FFilter->mapFromSource(current).isValid())
        SetCurrentCell(current);
    else if (FFilter->rowCount() > 0)
        dbgrd->setCurrentIndex(FFilter->index(0, FieldColumn(QStringLiteral("DevName"))));
    FBusy = false;
    UpdateActions();
    UpdateCount();
}
