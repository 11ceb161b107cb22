#include "workflow/Unt_Netset.h"

#include "database/untAutoSetting.h"
#include "database/untDM.h"
#include "labels/DeviceLabels.h"
#include "labels/LabelReport.h"
#include "labels/untfrmPrintReport.h"
#include "workflow/AppSettings.h"
#include "workflow/DeviceListView.h"
#include "workflow/Prompts.h"
#include "workflow/StartupSettings.h"
#include "workflow/WriterMode.h"
#include "workflow/untPublicFunction.h"
#include "workflow/untRes.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <optional>

namespace {

template <typename W> W *Named(W *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

void MakeReadOnlyGrey(QLineEdit *edit)
{
    edit->setReadOnly(true);
    QPalette p = edit->palette();
    p.setColor(QPalette::Base, p.color(QPalette::Window));
    edit->setPalette(p);
}

// The character a key types, as the edit field would receive it; nothing for keys that type
// none. Ctrl+letter types its control code (Ctrl+C 3, Ctrl+V 22, Ctrl+X 24) whatever text the
// platform attaches to it.
std::optional<char16_t> TypedChar(const QKeyEvent *event)
{
    const int key = event->key();
    if ((event->modifiers() & Qt::ControlModifier) && key >= Qt::Key_A && key <= Qt::Key_Z)
        return char16_t(key - Qt::Key_A + 1);
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Delete)
        return std::nullopt;
    const QString text = event->text();
    if (text.isEmpty() || text.at(0).unicode() == 0x7F)
        return std::nullopt;
    return text.at(0).unicode();
}

bool AnyAbove127(const QString &text)
{
    for (QChar c : text)
        if (c.unicode() > 127)
            return true;
    return false;
}

// An input-method commit that the filter refuses: ends the composition without inserting.
bool DropCommit(QObject *target, const QInputMethodEvent *event, bool (*allowed)(char16_t))
{
    const QString commit = event->commitString();
    for (QChar c : commit)
        if (!allowed(c.unicode())) {
            QInputMethodEvent empty;
            QCoreApplication::sendEvent(target, &empty);
            return true;
        }
    return false;
}

bool AsciiOnly(char16_t c)
{
    return c <= 127;
}

} // namespace

Tfrm_NetsetMain::Tfrm_NetsetMain(const NetsetServices &services, QWidget *parent)
    : QMainWindow(parent), FServices(services),
      FCore(services.Prompts, services.Sender, services.TcpClient, services.DM),
      FSession(FCore.Session())
{
    setObjectName(QStringLiteral("frm_NetsetMain"));
    CreateControls();
    connect(&FSession, &NetsetSession::DeviceAdded, this, &Tfrm_NetsetMain::AutoPrintCheck);
    FormCreate();
}

Tfrm_NetsetMain::~Tfrm_NetsetMain()
{
    FormDestroy();
}

void Tfrm_NetsetMain::CreateControls()
{
    resize(1024, 760);
    if (const QScreen *s = screen())
        move(s->availableGeometry().center() - rect().center());

    mniSystem = Named(menuBar()->addMenu(QString()), "mniSystem");
    mniCommuniType = Named(mniSystem->addAction(QString()), "mniCommuniType");
    mniExit = Named(mniSystem->addAction(QString()), "mniExit");
    connect(mniCommuniType, &QAction::triggered, this, &Tfrm_NetsetMain::mniCommuniTypeClick);
    connect(mniExit, &QAction::triggered, this, &Tfrm_NetsetMain::mniExitClick);

    auto *central = new QWidget(this);
    auto *mainLayout = new QVBoxLayout(central);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->setSpacing(0);

    pnlTop = Named(new QFrame(central), "pnlTop");
    pnlTop->setFrameShape(QFrame::StyledPanel);
    pnlTop->setFixedHeight(44);
    btnDevQry = Named(new QPushButton(pnlTop), "btnDevQry");
    btnClear2 = Named(new QPushButton(pnlTop), "btnClear2");
    btnSetDevice = Named(new QPushButton(pnlTop), "btnSetDevice");
    btnExit = Named(new QPushButton(pnlTop), "btnExit");
    auto *topLayout = new QHBoxLayout(pnlTop);
    for (QPushButton *b : {btnDevQry, btnClear2, btnSetDevice, btnExit}) {
        b->setMinimumWidth(90);
        topLayout->addWidget(b);
    }
    topLayout->addStretch();
    mainLayout->addWidget(pnlTop);

    auto *body = new QHBoxLayout;
    body->setContentsMargins(4, 4, 4, 4);
    RzListView1 = Named(new QTreeView(central), "RzListView1");
    SetUpDeviceListView(RzListView1, FSession.Devices());
    connect(RzListView1->header(), &QHeaderView::sectionClicked, this,
            &Tfrm_NetsetMain::RzListView1ColumnClick);
    // Every click in the list fills the editor, also one that leaves no row selected.
    RzListView1->viewport()->installEventFilter(this);
    body->addWidget(RzListView1, 1);

    auto *pnlRight = Named(new QWidget(central), "pnlRight");
    pnlRight->setFixedWidth(330);
    auto *rightLayout = new QVBoxLayout(pnlRight);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    pnlSetOptions = Named(new QFrame(pnlRight), "pnlSetOptions");
    rgSetOptions = Named(new QGroupBox(pnlSetOptions), "rgSetOptions");
    FSetOptionsGroup = Named(new QButtonGroup(rgSetOptions), "rgSetOptionsGroup");
    auto *optionsGrid = new QGridLayout(rgSetOptions);
    for (int i = 0; i < 2; ++i) {
        auto *item = new QRadioButton(rgSetOptions);
        item->setObjectName(QStringLiteral("rgSetOptionsItem%1").arg(i));
        FSetOptionsGroup->addButton(item, i);
        optionsGrid->addWidget(item, 0, i); // two columns
    }
    connect(FSetOptionsGroup, &QButtonGroup::idToggled, this,
            [this] { FSession.SetSetOption(SetOptionsIndex()); });
    connect(FSetOptionsGroup, &QButtonGroup::idClicked, this, &Tfrm_NetsetMain::rgSetOptionsClick);
    auto *optionsLayout = new QVBoxLayout(pnlSetOptions);
    optionsLayout->setContentsMargins(0, 0, 0, 0);
    optionsLayout->addWidget(rgSetOptions);
    rightLayout->addWidget(pnlSetOptions);
    rightLayout->addWidget(CreateEditor());
    btnBatch = Named(new QPushButton(pnlRight), "btnBatch");
    btnBatch->setMinimumHeight(40);
    connect(btnBatch, &QPushButton::clicked, this, &Tfrm_NetsetMain::btnBatchClick);
    rightLayout->addWidget(btnBatch);
    rightLayout->addStretch();
    body->addWidget(pnlRight);
    mainLayout->addLayout(body, 1);

    mainLayout->addWidget(CreatePrintOptions());
    setCentralWidget(central);

    RzStatusPane1 = Named(new QLabel(untRes::sStatusWelcome, this), "RzStatusPane1");
    RzClockStatus1 = Named(new QLabel(this), "RzClockStatus1");
    RzFieldStatus1 = Named(new QLabel(this), "RzFieldStatus1");
    RzVersionInfoStatus1 = Named(new QLabel(this), "RzVersionInfoStatus1");
    statusBar()->addWidget(RzStatusPane1, 1);
    statusBar()->addWidget(RzClockStatus1);
    statusBar()->addWidget(RzFieldStatus1);
    statusBar()->addWidget(RzVersionInfoStatus1);
    FClockTimer = Named(new QTimer(this), "FClockTimer");
    FClockTimer->setInterval(1000);
    connect(FClockTimer, &QTimer::timeout, this, &Tfrm_NetsetMain::UpdateClock);
    FClockTimer->start();
    UpdateClock();

    tmr1 = Named(new QTimer(this), "tmr1");
    tmr1->setInterval(FAutoSearchMs);
    connect(tmr1, &QTimer::timeout, this, &Tfrm_NetsetMain::tmr1Timer);

    connect(btnDevQry, &QPushButton::clicked, this, &Tfrm_NetsetMain::btnDevQryClick);
    connect(btnClear2, &QPushButton::clicked, this, &Tfrm_NetsetMain::btnClearClick);
    connect(btnSetDevice, &QPushButton::clicked, this, &Tfrm_NetsetMain::btnSetDeviceClick);
    connect(btnExit, &QPushButton::clicked, this, &Tfrm_NetsetMain::btnExitClick);
    connect(&FSession, &NetsetSession::SearchBusyChanged, btnDevQry,
            [this](bool busy) { btnDevQry->setEnabled(!busy); });
    connect(&FSession, &NetsetSession::ConfigureBusyChanged, btnSetDevice,
            [this](bool busy) { btnSetDevice->setEnabled(!busy); });
    connect(&FSession, &NetsetSession::CountChanged, RzFieldStatus1,
            [this](int count) { RzFieldStatus1->setText(NetsetSession::CountText(count)); });
}

QWidget *Tfrm_NetsetMain::CreateEditor()
{
    grpSingle = Named(new QGroupBox, "grpSingle");
    auto *grid = new QGridLayout(grpSingle);
    int row = 0;
    auto addRow = [&](QLabel *label, QWidget *field) {
        grid->addWidget(label, row, 0);
        grid->addWidget(field, row, 1);
        ++row;
    };
    auto edit = [&](const char *name) { return Named(new QLineEdit(grpSingle), name); };
    auto label = [&](const char *name) { return Named(new QLabel(grpSingle), name); };

    lblControllerName = label("lblControllerName");
    Edit5 = edit("Edit5");
    Edit5->setMaxLength(15);
    MakeReadOnlyGrey(Edit5);
    Edit5->setAcceptDrops(false);
    addRow(lblControllerName, Edit5);
    lblMacAddr = label("lblMacAddr");
    Edit6 = edit("Edit6");
    MakeReadOnlyGrey(Edit6);
    addRow(lblMacAddr, Edit6);
    lblIPAddr = label("lblIPAddr");
    Edit7 = edit("Edit7");
    addRow(lblIPAddr, Edit7);
    lblSubnetMask = label("lblSubnetMask");
    Edit8 = edit("Edit8");
    addRow(lblSubnetMask, Edit8);
    lblDefaultGetway = label("lblDefaultGetway");
    Edit9 = edit("Edit9");
    addRow(lblDefaultGetway, Edit9);
    lblControllerPort = label("lblControllerPort");
    Edit12 = edit("Edit12");
    addRow(lblControllerPort, Edit12);
    lblServerIP = label("lblServerIP");
    cbbLocalIP = Named(new QComboBox(grpSingle), "cbbLocalIP");
    cbbLocalIP->setEditable(true);
    cbbLocalIP->setInsertPolicy(QComboBox::NoInsert);
    addRow(lblServerIP, cbbLocalIP);
    lblServerPort = label("lblServerPort");
    Edit13 = edit("Edit13");
    addRow(lblServerPort, Edit13);
    lblDeviceID = label("lblDeviceID");
    edtDeviceID = edit("edtDeviceID");
    MakeReadOnlyGrey(edtDeviceID);
    addRow(lblDeviceID, edtDeviceID);
    btnCopyID = Named(new QPushButton(grpSingle), "btnCopyID");
    grid->addWidget(btnCopyID, row++, 1, Qt::AlignRight);
    connect(btnCopyID, &QPushButton::clicked, this, &Tfrm_NetsetMain::btnCopyIDClick);

    for (QLineEdit *e : {Edit7, Edit8, Edit9, Edit12, Edit13})
        e->installEventFilter(this);

    // Never shown, yet they feed IPMode and BaudIndex of the frame.
    lblControllerNo = label("lblControllerNo");
    lblControllerNo->setVisible(false);
    RadioGroup1 = Named(new QGroupBox(untRes::sIPMode, grpSingle), "RadioGroup1");
    FIPModeGroup = Named(new QButtonGroup(RadioGroup1), "RadioGroup1Group");
    auto *ipModeLayout = new QHBoxLayout(RadioGroup1);
    for (int i = 0; i < untRes::sIPModeItems.size(); ++i) {
        auto *item = new QRadioButton(untRes::sIPModeItems.at(i), RadioGroup1);
        FIPModeGroup->addButton(item, i);
        ipModeLayout->addWidget(item);
    }
    FIPModeGroup->button(0)->setChecked(true);
    RadioGroup1->setVisible(false);
    lblBaudRate = Named(new QLabel(untRes::sBaudRate, grpSingle), "lblBaudRate");
    lblBaudRate->setVisible(false);
    ComboBox2 = Named(new QComboBox(grpSingle), "ComboBox2");
    ComboBox2->addItems(untRes::sBaudRates);
    ComboBox2->setCurrentIndex(0);
    ComboBox2->setVisible(false);

    lblNoteIPFormat = label("lblNoteIPFormat");
    grid->addWidget(lblNoteIPFormat, row++, 0, 1, 2);
    lblIPCap = label("lblIPCap");
    lblIPList = label("lblIPList");
    lblIPList->setWordWrap(true);
    grid->addWidget(lblIPCap, row, 0);
    grid->addWidget(lblIPList, row++, 1);
    lblStep = label("lblStep");
    lblStep->setWordWrap(true);
    grid->addWidget(lblStep, row++, 0, 1, 2);
    return grpSingle;
}

QWidget *Tfrm_NetsetMain::CreatePrintOptions()
{
    pnlPrintOpt = Named(new QFrame, "pnlPrintOpt");
    pnlPrintOpt->setFrameShape(QFrame::StyledPanel);
    pnlPrintOpt->setFixedHeight(90);
    auto button = [&](const char *name, const QString &text) {
        auto *b = Named(new QPushButton(text, pnlPrintOpt), name);
        b->setMinimumWidth(90);
        return b;
    };
    chkAutoSearch = Named(new QCheckBox(untRes::sChkAutoSearch, pnlPrintOpt), "chkAutoSearch");
    edt1 = Named(new QLineEdit(untRes::sEdt1, pnlPrintOpt), "edt1");
    edt1->setMaximumWidth(50);
    chkAutoPrint = Named(new QCheckBox(untRes::sChkAutoPrint, pnlPrintOpt), "chkAutoPrint");
    edtAutoPrint = Named(new QLineEdit(untRes::sEdtAutoPrint, pnlPrintOpt), "edtAutoPrint");
    edtAutoPrint->setMaximumWidth(50);
    btnRePrintID = button("btnRePrintID", untRes::sBtnRePrintID);
    btnRePrint = button("btnRePrint", untRes::sBtnRePrint);
    btnClear = button("btnClear", untRes::sBtnClear);
    btnDesign = button("btnDesign", untRes::sBtnDesign);
    btnPrintQry = button("btnPrintQry", untRes::sBtnPrintQry);

    auto *layout = new QHBoxLayout(pnlPrintOpt);
    layout->addWidget(chkAutoSearch);
    layout->addWidget(edt1);
    layout->addSpacing(20);
    auto *autoPrint = new QVBoxLayout;
    autoPrint->addWidget(chkAutoPrint);
    autoPrint->addWidget(edtAutoPrint);
    layout->addLayout(autoPrint);
    layout->addWidget(btnRePrintID);
    auto *reprint = new QVBoxLayout;
    reprint->addWidget(btnClear);
    reprint->addWidget(btnRePrint);
    layout->addLayout(reprint);
    layout->addWidget(btnDesign);
    layout->addWidget(btnPrintQry);
    layout->addStretch();

    connect(chkAutoSearch, &QCheckBox::toggled, this, &Tfrm_NetsetMain::chkAutoSearchClick);
    connect(edt1, &QLineEdit::textChanged, this, &Tfrm_NetsetMain::edt1Change);
    connect(chkAutoPrint, &QCheckBox::toggled, this, &Tfrm_NetsetMain::chkAutoPrintClick);
    connect(edtAutoPrint, &QLineEdit::textChanged, this, &Tfrm_NetsetMain::edtAutoPrintChange);
    connect(btnRePrintID, &QPushButton::clicked, this, &Tfrm_NetsetMain::btnRePrintIDClick);
    connect(btnRePrint, &QPushButton::clicked, this, &Tfrm_NetsetMain::btnRePrintClick);
    connect(btnClear, &QPushButton::clicked, this, &Tfrm_NetsetMain::btnClearClick);
    connect(btnDesign, &QPushButton::clicked, this, &Tfrm_NetsetMain::btnDesignClick);
    connect(btnPrintQry, &QPushButton::clicked, this, &Tfrm_NetsetMain::btnPrintQryClick);
    return pnlPrintOpt;
}

// ---- life cycle --------------------------------------------------------------------------------

void Tfrm_NetsetMain::FormCreate()
{
    FSession.SetWriterMode(false);
    Edit5->installEventFilter(this); // NameEditWndProc
    const quint16 port = FServices.ListenPort.value_or(TransportSettings::Read().ListenPort);
    QString error;
    if (!FCore.OpenListener(port, &error))
        FServices.Prompts.ShowMessage(untRes::sPortInUse);
}

void Tfrm_NetsetMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (FShown)
        return;
    FShown = true;
    FormShow();
}

void Tfrm_NetsetMain::FormShow()
{
    ApplyCaptions();
    FAppDir = GetAppPath();
    FSession.SetWriterMode(ReadWriterMode(FAppDir, FServices.Clock));
    const AppSettings settings = AppSettings::Read();
    if (settings.CommTypeNextPrompted)
        FSession.SetCommType(settings.CommType);
    else
        mniCommuniTypeClick();
    FCore.ApplySettings(settings);
    SetSetOptionsIndex(OptionIndexFromSetting(settings.SetOptions, 2));
    lblIPList->setText(GetLocalIPList());
    QStringList addresses;
    GetLocalIPList(&addresses);
    const QString serverIP = cbbLocalIP->currentText();
    cbbLocalIP->clear();
    cbbLocalIP->addItems(addresses);
    cbbLocalIP->setCurrentIndex(-1);
    cbbLocalIP->setEditText(serverIP); // offering addresses chooses none of them
    if (FSession.CommType() == 1)
        SetSetOptionsIndex(0);
    SetSearchCaption();
    rgSetOptionsClick();
    FReportLoaded = LoadLabelTemplate();
    pnlPrintOpt->setVisible(FReportLoaded);
    // Without its database the tool would find no batch rows and log no labels without a word.
    QString problem;
    if (FServices.DM && !FServices.DM->CheckDatabase(&problem))
        FServices.Prompts.ShowMessage(problem);
}

bool Tfrm_NetsetMain::LoadLabelTemplate()
{
    FReportPath = FAppDir + QStringLiteral("report/print.fr3");
    if (FServices.LoadLabelTemplate)
        return FServices.LoadLabelTemplate();
    return FServices.Report && QFileInfo::exists(FReportPath) &&
           FServices.Report->LoadFromFile(FReportPath);
}

void Tfrm_NetsetMain::PrintLabels(bool reprint)
{
    if (!FServices.Report)
        return;
    DeviceListLabelRows rows(FSession.Devices());
    TDM *dm = FServices.DM;
    const PrintLabelsResult result =
        ::PrintLabels(*FServices.Report, rows, reprint, [dm](const DeviceRecord &r, bool again) {
            if (dm)
                dm->AddPrintRecord(r, again);
        });
    if (!result.Ok)
        FServices.Prompts.ShowMessage(result.Error);
}

void Tfrm_NetsetMain::AutoPrintCheck()
{
    if (!AutoPrintDue(FReportLoaded, chkAutoPrint->isChecked(), edtAutoPrint->text(),
                      FSession.Devices().Count()))
        return;
    tmr1->stop();
    PrintLabels(false);
    UpdateAutoSearchTimer();
}

void Tfrm_NetsetMain::chkAutoPrintClick()
{
    btnRePrintID->setEnabled(!chkAutoPrint->isChecked());
}

void Tfrm_NetsetMain::edtAutoPrintChange()
{
    chkAutoPrint->setText(AutoPrintCaption(edtAutoPrint->text()));
}

void Tfrm_NetsetMain::btnDesignClick()
{
    if (!FServices.Report)
        return;
    btnDesign->setEnabled(false);
    // The designer works on the file as it is now; a missing file leaves the report empty, and
    // the technician is told why nothing opens.
    QString error;
    if (FServices.Report->LoadFromFile(FReportPath, &error))
        FServices.Report->DesignReport();
    else
        FServices.Prompts.ShowMessage(
            QStringLiteral("无法打开标签模板 %1\n%2").arg(FReportPath, error));
    btnDesign->setEnabled(true);
}

void Tfrm_NetsetMain::btnPrintQryClick()
{
    if (FServices.DM)
        TfrmPrintReport::ShowPrintReport(frmPrintReport, *FServices.DM, FServices.Prompts,
                                         FServices.Clock, this);
}

void Tfrm_NetsetMain::closeEvent(QCloseEvent *event)
{
    FormClose();
    event->accept();
}

void Tfrm_NetsetMain::FormClose()
{
    AppSettings settings;
    settings.AutoEnrol = FSession.AutoEnrol();
    settings.BindType = FSession.BindType();
    settings.SetOptions = SetOptionsIndex();
    settings.Write();
}

void Tfrm_NetsetMain::FormDestroy()
{
    FCore.Close();
    FSession.RemoveDevices();
}

void Tfrm_NetsetMain::ApplyCaptions()
{
    lblStep->setText(untRes::StepText());
    lblIPCap->setText(untRes::sIPCap);
    btnClear2->setText(untRes::sBtnClear2);
    setWindowTitle(untRes::sAppTitle);
    btnCopyID->setText(untRes::sBtnCopyID);
    btnDevQry->setText(untRes::sBtnDevQry);
    btnSetDevice->setText(untRes::sBtnSetDevice);
    btnExit->setText(untRes::sBtnExit);
    FSession.Devices().SetColumnCaptions(untRes::sListColumns);
    lblDeviceID->setText(untRes::sDeviceID);
    lblControllerNo->setText(untRes::sControllerNo);
    lblControllerName->setText(untRes::sControllerName);
    lblMacAddr->setText(untRes::sMacAddr);
    lblIPAddr->setText(untRes::sIPAddr);
    lblSubnetMask->setText(untRes::sSubnetMask);
    lblDefaultGetway->setText(untRes::sDefaultGetway);
    lblServerIP->setText(untRes::sServerIP);
    lblServerPort->setText(untRes::sServerPort);
    lblNoteIPFormat->setText(untRes::sNoteIPFormat);
    lblControllerPort->setText(untRes::sControllerPort);
    mniExit->setText(untRes::sMenuExit);
    mniCommuniType->setText(untRes::sMenuCommuniType);
    mniSystem->setTitle(untRes::sMenuSystem);
    RzVersionInfoStatus1->setText(untRes::sStatusVersion);
    grpSingle->setTitle(untRes::sGrpSingle);
    rgSetOptions->setTitle(untRes::sSetOptions);
    FSetOptionsGroup->button(0)->setText(untRes::sOptionSingle);
    FSetOptionsGroup->button(1)->setText(untRes::sOptionBatch);
    SetSetOptionsIndex(-1);
    btnBatch->setText(untRes::sBtnBatch);
}

// ---- communication type, options ---------------------------------------------------------------

void Tfrm_NetsetMain::SetSearchCaption()
{
    btnDevQry->setText(FSession.CommType() == 1 ? untRes::sBtnDevConnect : untRes::sBtnDevQry);
}

void Tfrm_NetsetMain::mniCommuniTypeClick()
{
    FSession.RemoveDevices();
    FSession.SetCommType(SelectCommType(FServices.Prompts));
    SetSearchCaption();
    if (FSession.CommType() == 1) {
        SetSetOptionsIndex(0);
        pnlSetOptions->setVisible(false);
        rgSetOptionsClick();
    } else {
        pnlSetOptions->setVisible(true);
    }
}

int Tfrm_NetsetMain::SetOptionsIndex() const
{
    return FSetOptionsGroup->checkedId();
}

void Tfrm_NetsetMain::SetSetOptionsIndex(int index)
{
    if (QAbstractButton *item = FSetOptionsGroup->button(index)) {
        item->setChecked(true);
    } else {
        // An exclusive group cannot be emptied by unchecking its checked button.
        FSetOptionsGroup->setExclusive(false);
        for (QAbstractButton *b : FSetOptionsGroup->buttons())
            b->setChecked(false);
        FSetOptionsGroup->setExclusive(true);
    }
    FSession.SetSetOption(SetOptionsIndex());
}

void Tfrm_NetsetMain::rgSetOptionsClick()
{
    const bool single = SetOptionsIndex() == 0;
    grpSingle->setVisible(single);
    btnBatch->setVisible(!single);
}

void Tfrm_NetsetMain::btnBatchClick()
{
    if (FServices.DM) {
        bool autoEnrol = FSession.AutoEnrol();
        quint8 bindType = FSession.BindType();
        TfrmAutoSetting::ShowAutoSetting(autoEnrol, bindType, *FServices.DM, FServices.Prompts,
                                         this);
        FSession.SetAutoEnrol(autoEnrol);
        FSession.SetBindType(bindType);
    }
}

// ---- automatic search --------------------------------------------------------------------------

void Tfrm_NetsetMain::chkAutoSearchClick()
{
    UpdateAutoSearchTimer();
}

void Tfrm_NetsetMain::edt1Change()
{
    FAutoSearchMs = AutoSearchIntervalMs(edt1->text());
    UpdateAutoSearchTimer();
}

void Tfrm_NetsetMain::UpdateAutoSearchTimer()
{
    // A QTimer of 0 ms would fire continuously; the interval 0 means no ticks.
    if (FAutoSearchMs > 0)
        tmr1->setInterval(FAutoSearchMs);
    if (chkAutoSearch->isChecked() && FAutoSearchMs > 0)
        tmr1->start();
    else
        tmr1->stop();
}

void Tfrm_NetsetMain::tmr1Timer()
{
    // Pressed only when it could take the focus: a running search has disabled it, and a modal
    // window (a message box, a dialog, the batch progress) keeps input from the main window.
    for (QWidget *w = btnDevQry; w; w = w->parentWidget())
        if (!w->isVisible() || !w->isEnabled())
            return;
    if (QApplication::activeModalWidget())
        return;
    btnDevQry->click();
}

void Tfrm_NetsetMain::UpdateClock()
{
    RzClockStatus1->setText(FServices.Clock.Now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

// ---- buttons -----------------------------------------------------------------------------------

void Tfrm_NetsetMain::btnExitClick()
{
    mniExitClick();
}

void Tfrm_NetsetMain::mniExitClick()
{
    close();
}

void Tfrm_NetsetMain::btnDevQryClick()
{
    FSession.SendSearch();
}

void Tfrm_NetsetMain::btnClearClick()
{
    FSession.RemoveDevices();
}

void Tfrm_NetsetMain::btnSetDeviceClick()
{
    FSession.ConfigureClicked(SelectedRow(), EditorTexts(), EditorLabelCaptions());
}

void Tfrm_NetsetMain::btnCopyIDClick()
{
    edtDeviceID->selectAll();
    edtDeviceID->copy();
}

// ---- device list and editor --------------------------------------------------------------------

int Tfrm_NetsetMain::SelectedRow() const
{
    const QModelIndexList rows = RzListView1->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void Tfrm_NetsetMain::RzListView1Click()
{
    FillEditor();
}

void Tfrm_NetsetMain::RzListView1ColumnClick(int column)
{
    FSession.Devices().SortByColumn(column);
}

void Tfrm_NetsetMain::FillEditor()
{
    ClearEditors();
    const int row = SelectedRow();
    if (row < 0)
        return;
    const EditorFields f = FSession.FillEditor(row);
    Edit5->setText(f.Name);
    Edit6->setText(f.Mac);
    Edit7->setText(f.IP);
    edtDeviceID->setText(f.DeviceID);
    Edit8->setText(f.Mask);
    Edit9->setText(f.Gateway);
    cbbLocalIP->setEditText(f.ServerIP);
    Edit12->setText(f.DevicePort);
    Edit13->setText(f.ServerPort);
}

void Tfrm_NetsetMain::ClearEditors()
{
    for (QLineEdit *e : {Edit5, Edit6, Edit7, Edit8, Edit9, Edit12, Edit13, edtDeviceID})
        e->clear();
    cbbLocalIP->setEditText(QString());
    ComboBox2->setCurrentIndex(0);
}

EditorFields Tfrm_NetsetMain::EditorTexts() const
{
    EditorFields f;
    f.Name = Edit5->text();
    f.Mac = Edit6->text();
    f.IP = Edit7->text();
    f.Mask = Edit8->text();
    f.Gateway = Edit9->text();
    f.ServerIP = cbbLocalIP->currentText();
    f.DevicePort = Edit12->text();
    f.ServerPort = Edit13->text();
    f.DeviceID = edtDeviceID->text();
    f.IPModeIndex = FIPModeGroup->checkedId();
    f.BaudIndex = ComboBox2->currentIndex();
    return f;
}

EditorCaptions Tfrm_NetsetMain::EditorLabelCaptions() const
{
    // The empty-field message quotes the labels as they read now.
    EditorCaptions c;
    c.Mac = lblMacAddr->text();
    c.IP = lblIPAddr->text();
    c.Mask = lblSubnetMask->text();
    c.Gateway = lblDefaultGetway->text();
    c.ServerIP = lblServerIP->text();
    c.DevicePort = lblControllerPort->text();
    c.ServerPort = lblServerPort->text();
    return c;
}

// ---- input rules -------------------------------------------------------------------------------

bool Tfrm_NetsetMain::IPKeyFilter(char16_t key)
{
    return key == 3 || key == 8 || key == 22 || key == 24 || key == u'.' ||
           (key >= u'0' && key <= u'9');
}

bool Tfrm_NetsetMain::PortKeyFilter(char16_t key)
{
    return key != u'.' && IPKeyFilter(key);
}

QMenu *Tfrm_NetsetMain::CreateNameEditMenu()
{
    // Built here rather than from the standard menu, whose actions carry no names to filter by.
    auto *menu = new QMenu(Edit5);
    const bool editable = !Edit5->isReadOnly();
    const bool selected = Edit5->hasSelectedText();
    QLineEdit *edit = Edit5;
    auto add = [&](const QString &text, const char *name, bool enabled,
                   const std::function<void()> &run) {
        QAction *a = menu->addAction(text);
        a->setObjectName(QLatin1String(name));
        a->setEnabled(enabled);
        connect(a, &QAction::triggered, edit, run);
    };
    add(untRes::sEditUndo, "edit-undo", editable && edit->isUndoAvailable(),
        [edit] { edit->undo(); });
    menu->addSeparator();
    add(untRes::sEditCopy, "edit-copy", selected, [edit] { edit->copy(); });
    add(untRes::sEditDelete, "edit-delete", editable && selected, [edit] { edit->del(); });
    menu->addSeparator();
    add(untRes::sEditSelectAll, "select-all", !edit->text().isEmpty(),
        [edit] { edit->selectAll(); });
    return menu;
}

bool Tfrm_NetsetMain::NameEditWndProc(QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->matches(QKeySequence::Cut) || key->matches(QKeySequence::Paste))
            return true;
        const std::optional<char16_t> c = TypedChar(key);
        return c && AnyAbove127(key->text());
    }
    case QEvent::InputMethod:
        return DropCommit(Edit5, static_cast<QInputMethodEvent *>(event), AsciiOnly);
    case QEvent::ContextMenu: {
        QMenu *menu = CreateNameEditMenu();
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(static_cast<QContextMenuEvent *>(event)->globalPos());
        return true;
    }
    case QEvent::MouseButtonRelease:
        // The middle button pastes the X11 selection.
        return static_cast<QMouseEvent *>(event)->button() == Qt::MiddleButton;
    default:
        return false;
    }
}

bool Tfrm_NetsetMain::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Edit5)
        return NameEditWndProc(event);
    if (watched == RzListView1->viewport()) {
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            RzListView1Click();
        return false;
    }
    const bool address = watched == Edit7 || watched == Edit8 || watched == Edit9;
    const bool port = watched == Edit12 || watched == Edit13;
    if (!address && !port)
        return QMainWindow::eventFilter(watched, event);
    bool (*allowed)(char16_t) = address ? IPKeyFilter : PortKeyFilter;
    if (event->type() == QEvent::KeyPress) {
        const std::optional<char16_t> c = TypedChar(static_cast<QKeyEvent *>(event));
        return c && !allowed(*c);
    }
    if (event->type() == QEvent::InputMethod)
        return DropCommit(watched, static_cast<QInputMethodEvent *>(event), allowed);
    return false;
}
