/*
 * Builds the tool's main window and connects its controls to FCore and its session, which search
 * for devices, configure them and keep the list. Set-up has two stages: the constructor creates
 * the controls and opens the listener, while most captions, the saved settings and the label
 * template wait for the first show. Slots pass user actions to FSession, whose signals come back
 * to enable buttons, update the status bar and start automatic printing. List view, editor, export
 * and printing share the session's device model, and the editor and the configure button address
 * it by selected row. Closing saves the settings; destruction detaches the callbacks and shuts the
 * core.
 */
#include "workflow/Unt_Netset.h"

#include "database/ConfigLogWindow.h"
#include "database/QueuedDeviceStore.h"
#include "database/untAutoSetting.h"
#include "database/untDM.h"
#include "labels/DeviceLabels.h"
#include "labels/LabelReport.h"
#include "labels/untfrmPrintReport.h"
#include "sheets/SheetFile.h"
#include "workflow/AppSettings.h"
#include "workflow/AutoSearchTimer.h"
#include "workflow/CardMenu.h"
#include "workflow/DeviceEditorPanel.h"
#include "workflow/DeviceListExport.h"
#include "workflow/DeviceListView.h"
#include "workflow/PrintOptionsPanel.h"
#include "workflow/Prompts.h"
#include "workflow/StartupSettings.h"
#include "workflow/WidgetNaming.h"
#include "workflow/WindowState.h"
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
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStatusBar>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <optional>

// Store takes precedence over DM as the device store; with neither, the core gets a null pointer.
// FSession refers to the session inside FCore, so FCore has to be declared before it in the class.
Tfrm_NetsetMain::Tfrm_NetsetMain(const NetsetServices &services, QWidget *parent)
    : QMainWindow(parent), FServices(services),
      FCore(services.Prompts, services.Sender, services.TcpClient,
            services.Store ? static_cast<IDeviceStore *>(services.Store) : services.DM),
      FSession(FCore.Session())
{
    // The handler captures this window, which is why the destructor takes it off the store again.
    if (services.Store)
        services.Store->SetProblemHandler(
            [this](const QString &text) { FServices.Prompts.ShowMessage(text); });
    setObjectName(QStringLiteral("frm_NetsetMain"));
    CreateControls();
    // Connected before FormCreate opens the listener, so the first device that answers already
    // reaches AutoPrintCheck.
    connect(&FSession, &NetsetSession::DeviceAdded, this, &Tfrm_NetsetMain::AutoPrintCheck);
    FormCreate();
}

// Runs the shutdown while the members and child widgets still exist, since they are destroyed only
// after this body. The store's handler goes last, so it is still in place while FormDestroy runs.
Tfrm_NetsetMain::~Tfrm_NetsetMain()
{
    FormDestroy();
    if (FServices.Store)
        FServices.Store->SetProblemHandler({});
}

// Creates the widgets mostly without texts, because ApplyCaptions fills them in on the first show.
// The controls must exist before FormCreate, which already uses FEditor.
void Tfrm_NetsetMain::CreateControls()
{
    // Fits a 1366×768 screen with its task bar; the right panel scrolls when the window is lower.
    resize(1024, 700);
    setMinimumSize(640, 480);
    // Centres the window in the area the task bar leaves free, and must follow resize() because
    // rect() supplies the new size. With 1366×728 free at the origin, the centres are (682, 363)
    // and (511, 349), so the window moves to (171, 14).
    if (const QScreen *s = screen())
        move(s->availableGeometry().center() - rect().center());

    mniSystem = Named(menuBar()->addMenu(QString()), "mniSystem");
    mniCommuniType = Named(mniSystem->addAction(QString()), "mniCommuniType");
    mniCards = Named(mniSystem->addMenu(QString()), "mniCards");
    if (FServices.Cards)
        FCardMenu = new CardMenu(mniCards, *FServices.Cards, this);
    // Without a card sender no CardMenu is made, and the empty submenu stays out of sight.
    mniCards->menuAction()->setVisible(FCardMenu != nullptr);
    mniExportDevices = Named(mniSystem->addAction(QString()), "mniExportDevices");
    connect(mniExportDevices, &QAction::triggered, this, &Tfrm_NetsetMain::mniExportDevicesClick);
    mniConfigLog = Named(mniSystem->addAction(QString()), "mniConfigLog");
    // The log is read through DM, so the entry is hidden without one; the slot tests for DM as
    // well.
    mniConfigLog->setVisible(FServices.DM != nullptr);
    connect(mniConfigLog, &QAction::triggered, this, &Tfrm_NetsetMain::mniConfigLogClick);
    mniExit = Named(mniSystem->addAction(QString()), "mniExit");
    connect(mniCommuniType, &QAction::triggered, this, &Tfrm_NetsetMain::mniCommuniTypeClick);
    connect(mniExit, &QAction::triggered, this, &Tfrm_NetsetMain::mniExitClick);
    mniHelp = Named(menuBar()->addMenu(QString()), "mniHelp");
    mniAbout = Named(mniHelp->addAction(QString()), "mniAbout");
    connect(mniAbout, &QAction::triggered, this, &Tfrm_NetsetMain::mniAboutClick);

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
    // The stretch factor gives the list the spare width, while the right panel keeps its fixed
    // one.
    body->addWidget(RzListView1, 1);

    auto *rightScroll = Named(new QScrollArea(central), "pnlRightScroll");
    rightScroll->setWidgetResizable(true);
    rightScroll->setFrameShape(QFrame::NoFrame);
    rightScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab goes through its fields, which it scrolls into view; the area itself is no stop.
    rightScroll->setFocusPolicy(Qt::NoFocus);
    auto *pnlRight = Named(new QWidget(rightScroll), "pnlRight");
    pnlRight->setFixedWidth(330);
    auto *rightLayout = new QVBoxLayout(pnlRight);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    pnlSetOptions = Named(new QFrame(pnlRight), "pnlSetOptions");
    rgSetOptions = Named(new QGroupBox(pnlSetOptions), "rgSetOptions");
    // The button ids 0 and 1 are the option index used throughout: checkedId() yields 0 or 1, or
    // -1 while neither is checked.
    FSetOptionsGroup = Named(new QButtonGroup(rgSetOptions), "rgSetOptionsGroup");
    auto *optionsGrid = new QGridLayout(rgSetOptions);
    for (int i = 0; i < 2; ++i) {
        auto *item = new QRadioButton(rgSetOptions);
        item->setObjectName(QStringLiteral("rgSetOptionsItem%1").arg(i));
        FSetOptionsGroup->addButton(item, i);
        optionsGrid->addWidget(item, 0, i); // two columns
    }
    // idToggled also fires when code checks a button, so the session follows either way. It comes
    // for the button being unchecked too, hence the index is read from the group and not from the
    // signal's arguments.
    connect(FSetOptionsGroup, &QButtonGroup::idToggled, this,
            [this] { FSession.SetSetOption(SetOptionsIndex()); });
    // idClicked comes only from the user; code that changes the option calls rgSetOptionsClick
    // itself to show the matching controls.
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
    rightScroll->setWidget(pnlRight);
    // Leaves room beside the 330 pixel panel for the vertical scroll bar. Otherwise the bar would
    // cover the right edge of the fields, which could not be reached because horizontal scrolling
    // is off. A bar of 17 pixels makes the area 347 wide.
    rightScroll->setFixedWidth(330 + rightScroll->verticalScrollBar()->sizeHint().width());
    body->addWidget(rightScroll);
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
    lblIPConflicts = Named(new QLabel(this), "lblIPConflicts");
    lblIPConflicts->setVisible(false);
    statusBar()->addWidget(lblIPConflicts);
    statusBar()->addWidget(RzVersionInfoStatus1);
    FClockTimer = Named(new QTimer(this), "FClockTimer");
    FClockTimer->setInterval(1000);
    connect(FClockTimer, &QTimer::timeout, this, &Tfrm_NetsetMain::UpdateClock);
    FClockTimer->start();
    // Shows the time at once; the first tick would come only after a second.
    UpdateClock();

    FAutoSearch = new TAutoSearchTimer(this);
    // Borrowed from FAutoSearch: AutoPrintCheck stops it directly and leaves the restart to
    // FAutoSearch->Update.
    tmr1 = FAutoSearch->Timer();
    connect(tmr1, &QTimer::timeout, this, &Tfrm_NetsetMain::tmr1Timer);

    connect(btnDevQry, &QPushButton::clicked, this, &Tfrm_NetsetMain::btnDevQryClick);
    connect(btnClear2, &QPushButton::clicked, this, &Tfrm_NetsetMain::btnClearClick);
    connect(btnSetDevice, &QPushButton::clicked, this, &Tfrm_NetsetMain::btnSetDeviceClick);
    connect(btnExit, &QPushButton::clicked, this, &Tfrm_NetsetMain::btnExitClick);
    // The busy signals are what keeps a second search or set from starting by button, and the
    // shortcuts below look at the same enabled state.
    connect(&FSession, &NetsetSession::SearchBusyChanged, btnDevQry,
            [this](bool busy) { btnDevQry->setEnabled(!busy); });
    connect(&FSession, &NetsetSession::ConfigureBusyChanged, btnSetDevice,
            [this](bool busy) { btnSetDevice->setEnabled(!busy); });
    // Keys: F5 searches, Ctrl+Enter sets, Delete in the list clears it, Ctrl+P prints, Ctrl+Q
    // ends the program.
    // (A button's own shortcut would be replaced whenever its caption changes.)
    connect(new QShortcut(QKeySequence(Qt::Key_F5), this), &QShortcut::activated, btnDevQry,
            [this] {
                if (btnDevQry->isEnabled())
                    btnDevQry->click();
            });
    // Qt treats the main Return key and the keypad's Enter as different keys, so both are
    // registered.
    for (const QKeySequence &keys :
         {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)})
        connect(new QShortcut(keys, this), &QShortcut::activated, btnSetDevice, [this] {
            if (btnSetDevice->isEnabled())
                btnSetDevice->click();
        });
    auto *clearKey = new QShortcut(QKeySequence(Qt::Key_Delete), RzListView1);
    // Limits Delete to the moments when the list itself has the focus. With the default
    // window-wide context, pressing Delete while editing a field could empty the device list.
    clearKey->setContext(Qt::WidgetShortcut);
    connect(clearKey, &QShortcut::activated, btnClear2, &QPushButton::click);
    mniExit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_P), this), &QShortcut::activated, this,
            [this] {
                // The panel is shown only when a label template was loaded, and the button is
                // disabled while automatic printing is on, so the shortcut obeys both conditions.
                if (pnlPrintOpt->isVisible() && btnRePrintID->isEnabled())
                    btnRePrintID->click();
            });
    connect(&FSession, &NetsetSession::CountChanged, RzFieldStatus1,
            [this](int count) { RzFieldStatus1->setText(NetsetSession::CountText(count)); });
    // The label takes up status bar space only while there are conflicts; a count of 0 hides it
    // again.
    connect(&FSession.Devices(), &DeviceListModel::ConflictCountChanged, lblIPConflicts,
            [this](int count) {
                lblIPConflicts->setText(AddressConflicts::StatusText(count));
                lblIPConflicts->setVisible(count > 0);
            });
    // The number is the total since the receiver was made, not the loss of one overflow: after
    // losing 5 and later 3 datagrams the second message says 8.
    connect(&FCore.Receiver(), &UdpReceiver::DatagramsDropped, RzStatusPane1, [this](qint64 n) {
        RzStatusPane1->setText(untRes::sDatagramsDropped.arg(QString::number(n)));
    });
    // A card named but missing or down, or none usable: said once, the other cards still work.
    if (FServices.Cards)
        FServices.Cards->SetProblemHandler(
            [this](const QString &text) { RzStatusPane1->setText(text); });
    // A round of 0 puts the welcome text back, replacing the progress of the last batch. The
    // QString conversion gives both branches of the conditional the same type.
    connect(&FSession, &NetsetSession::BatchRound, RzStatusPane1, [this](int round, int retries) {
        RzStatusPane1->setText(round > 0 ? NetsetSession::RoundText(round, retries)
                                         : QString(untRes::sStatusWelcome));
    });
}

// The panel owns its widgets; the members set here are only shortcuts to them for the rest of the
// window. It is made without a parent and gets one when the caller adds it to the right panel's
// layout, so the result must be put into a layout.
QWidget *Tfrm_NetsetMain::CreateEditor()
{
    FEditor = new TDeviceEditorPanel;
    grpSingle = FEditor;
    lblControllerName = FEditor->lblControllerName;
    Edit5 = FEditor->Edit5;
    lblMacAddr = FEditor->lblMacAddr;
    Edit6 = FEditor->Edit6;
    lblIPAddr = FEditor->lblIPAddr;
    Edit7 = FEditor->Edit7;
    lblSubnetMask = FEditor->lblSubnetMask;
    Edit8 = FEditor->Edit8;
    lblDefaultGetway = FEditor->lblDefaultGetway;
    Edit9 = FEditor->Edit9;
    lblControllerPort = FEditor->lblControllerPort;
    Edit12 = FEditor->Edit12;
    lblServerIP = FEditor->lblServerIP;
    cbbLocalIP = FEditor->cbbLocalIP;
    lblServerPort = FEditor->lblServerPort;
    Edit13 = FEditor->Edit13;
    lblDeviceID = FEditor->lblDeviceID;
    edtDeviceID = FEditor->edtDeviceID;
    btnCopyID = FEditor->btnCopyID;
    lblControllerNo = FEditor->lblControllerNo;
    lblNoteIPFormat = FEditor->lblNoteIPFormat;
    lblIPCap = FEditor->lblIPCap;
    lblIPList = FEditor->lblIPList;
    lblStep = FEditor->lblStep;
    RadioGroup1 = FEditor->RadioGroup1;
    FIPModeGroup = FEditor->FIPModeGroup;
    lblBaudRate = FEditor->lblBaudRate;
    ComboBox2 = FEditor->ComboBox2;
    connect(btnCopyID, &QPushButton::clicked, this, &Tfrm_NetsetMain::btnCopyIDClick);
    return FEditor;
}

// Works like CreateEditor: the members point into the panel, and the main layout takes the panel
// over.
QWidget *Tfrm_NetsetMain::CreatePrintOptions()
{
    auto *printOptions = new TPrintOptionsPanel;
    pnlPrintOpt = printOptions;
    chkAutoSearch = printOptions->chkAutoSearch;
    edt1 = printOptions->edt1;
    chkAutoPrint = printOptions->chkAutoPrint;
    edtAutoPrint = printOptions->edtAutoPrint;
    btnRePrintID = printOptions->btnRePrintID;
    btnRePrint = printOptions->btnRePrint;
    btnClear = printOptions->btnClear;
    btnDesign = printOptions->btnDesign;
    btnPrintQry = printOptions->btnPrintQry;
    // toggled and textChanged also fire when code changes the control, so timer and captions stay
    // in step without a click.
    connect(chkAutoSearch, &QCheckBox::toggled, this, &Tfrm_NetsetMain::chkAutoSearchClick);
    connect(edt1, &QLineEdit::textChanged, this, &Tfrm_NetsetMain::edt1Change);
    connect(chkAutoPrint, &QCheckBox::toggled, this, &Tfrm_NetsetMain::chkAutoPrintClick);
    connect(edtAutoPrint, &QLineEdit::textChanged, this, &Tfrm_NetsetMain::edtAutoPrintChange);
    connect(btnRePrintID, &QPushButton::clicked, this, &Tfrm_NetsetMain::btnRePrintIDClick);
    connect(btnRePrint, &QPushButton::clicked, this, &Tfrm_NetsetMain::btnRePrintClick);
    // Shares its slot with btnClear2, so both buttons and the Delete key empty the list in the
    // same way.
    connect(btnClear, &QPushButton::clicked, this, &Tfrm_NetsetMain::btnClearClick);
    connect(btnDesign, &QPushButton::clicked, this, &Tfrm_NetsetMain::btnDesignClick);
    connect(btnPrintQry, &QPushButton::clicked, this, &Tfrm_NetsetMain::btnPrintQryClick);
    return printOptions;
}

// ---- life cycle --------------------------------------------------------------------------------

void Tfrm_NetsetMain::FormCreate()
{
    // Off until FormShow has determined the application folder and read the real mode from there.
    FSession.SetWriterMode(false);
    FEditor->WatchNameEdit(); // NameEditWndProc
    // A port given in the services wins over the one in the settings: 50000 there and 65534 in the
    // file opens 50000. The settings are read in either case, because the argument of value_or is
    // evaluated first.
    const quint16 port = FServices.ListenPort.value_or(TransportSettings::Read().ListenPort);
    QString error;
    // A failed open is only reported; the window still comes up.
    if (!FCore.OpenListener(port, &error))
        FServices.Prompts.ShowMessage(untRes::sPortInUse);
}

// Show events can come more than once in a window's life, but the set-up in FormShow must run only
// on the first.
void Tfrm_NetsetMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (FShown)
        return;
    // Set before FormShow, which can open prompts; a show event arriving while one of them is open
    // must not start the set-up again.
    FShown = true;
    FormShow();
}

// The order matters here. ApplyCaptions unchecks both options and puts the plain search caption on
// the button, so the saved option and the caption for the communication type have to be set after
// it.
void Tfrm_NetsetMain::FormShow()
{
    ApplyCaptions();
    FAppDir = GetAppPath();
    FSession.SetWriterMode(ReadWriterMode(FAppDir, FServices.Clock));
    const AppSettings settings = AppSettings::Read();
    // With CommTypeNextPrompted set, the stored type is taken without a question; otherwise the
    // user chooses now.
    if (settings.CommTypeNextPrompted)
        FSession.SetCommType(settings.CommType);
    else
        mniCommuniTypeClick();
    FCore.ApplySettings(settings);
    SetSetOptionsIndex(OptionIndexFromSetting(settings.SetOptions, 2));
    // Told now rather than at the first search.
    if (FServices.Cards && FServices.Cards->Settings().IsLimitedBroadcast())
        FServices.Cards->Cards();
    lblIPList->setText(GetLocalIPList());
    QStringList addresses;
    GetLocalIPList(&addresses);
    // Kept because clear() empties the edit text, and adding items to an empty combo box makes the
    // first one current. Without the steps below, the first local address would replace the server
    // address shown.
    const QString serverIP = cbbLocalIP->currentText();
    cbbLocalIP->clear();
    cbbLocalIP->addItems(addresses);
    cbbLocalIP->setCurrentIndex(-1);
    cbbLocalIP->setEditText(serverIP); // offering addresses chooses none of them
    // Type 1 works with option 0 whatever was stored, and the saved option applied above may have
    // chosen the other one.
    if (FSession.CommType() == 1)
        SetSetOptionsIndex(0);
    SetSearchCaption();
    // Called by hand because checking a button in code does not emit idClicked.
    rgSetOptionsClick();
    // The result also decides in AutoPrintCheck whether automatic printing can be due.
    FReportLoaded = LoadLabelTemplate();
    pnlPrintOpt->setVisible(FReportLoaded);
    WindowState::Restore(this, RzListView1->header());
    // Without its database the tool would find no batch rows and log no labels without a word.
    QString problem;
    if (FServices.DM && !FServices.DM->CheckDatabase(&problem, true))
        FServices.Prompts.ShowMessage(problem);
}

// Needs FAppDir, which FormShow sets just before. The path is joined without a separator, so
// FAppDir has to end in one: "C:/tool/" gives "C:/tool/report/print.fr3".
bool Tfrm_NetsetMain::LoadLabelTemplate()
{
    // Set even when the services bring their own loader, since btnDesignClick opens this path.
    FReportPath = FAppDir + QStringLiteral("report/print.fr3");
    if (FServices.LoadLabelTemplate)
        return FServices.LoadLabelTemplate();
    // Stops at the first condition that fails, so LoadFromFile is not tried without a report
    // object or for a missing file.
    return FServices.Report && QFileInfo::exists(FReportPath) &&
           FServices.Report->LoadFromFile(FReportPath);
}

// Prints labels for the session's devices and passes along a function that logs them. The log goes
// to Store if there is one, otherwise to DM; with neither, the function stays empty.
void Tfrm_NetsetMain::PrintLabels(bool reprint)
{
    if (!FServices.Report)
        return;
    PrintJobLogFn log;
    if (FServices.Store) {
        // Hands the records over and reports success at once. A problem of the store reaches the
        // user through the handler set in the constructor, not through this result.
        log = [store = FServices.Store](const QList<DeviceRecord> &records, bool again, QString *) {
            store->AddPrintRecords(records, again);
            return true;
        };
    } else if (FServices.DM) {
        log = [dm = FServices.DM](const QList<DeviceRecord> &records, bool again, QString *error) {
            return dm->AddPrintRecords(records, again, error);
        };
    }
    const PrintLabelsResult result =
        PrintDeviceLabels(*FServices.Report, FSession.Devices(), log, reprint, &FServices.Prompts);
    // Count and error are tested separately, so a run that printed 3 labels and then failed
    // reports both.
    if (result.Labels > 0)
        FServices.Prompts.ShowStatus(untRes::sStatusPrinted.arg(QString::number(result.Labels)));
    if (!result.Ok)
        FServices.Prompts.ShowMessage(result.Error);
}

// Runs for each device added. AutoPrintDue weighs the loaded template, the check box, the number
// typed in and the devices listed so far.
void Tfrm_NetsetMain::AutoPrintCheck()
{
    if (!AutoPrintDue(FReportLoaded, chkAutoPrint->isChecked(), edtAutoPrint->text(),
                      FSession.Devices().Count()))
        return;
    // Pauses the automatic search so that no tick starts a new one during printing. Update then
    // sets the timer according to the check box, so it does not come back on when the box is
    // clear.
    tmr1->stop();
    PrintLabels(false);
    FAutoSearch->Update(chkAutoSearch->isChecked());
}

void Tfrm_NetsetMain::chkAutoPrintClick()
{
    // Reprinting by hand is available only while automatic printing is off; Ctrl+P tests this same
    // button.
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
    // Stays disabled until loading and designing have returned, so a second press cannot start the
    // designer on top of the first.
    btnDesign->setEnabled(false);
    // The designer works on the file as it is now; a missing file leaves the report empty, and
    // the technician is told why nothing opens.
    QString error;
    if (FServices.Report->LoadFromFile(FReportPath, &error))
        FServices.Report->DesignReport();
    else
        FServices.Prompts.ShowMessage(QString(untRes::sTemplateOpenFailed).arg(FReportPath, error));
    btnDesign->setEnabled(true);
}

void Tfrm_NetsetMain::btnPrintQryClick()
{
    if (FServices.DM)
        TfrmPrintReport::ShowPrintReport(frmPrintReport, *FServices.DM, FServices.Prompts,
                                         FServices.Clock, this);
}

// Reached from the exit button, the menu and Ctrl+Q as well, since they all call close(). The
// event is accepted in every case, so saving cannot hold the window open.
void Tfrm_NetsetMain::closeEvent(QCloseEvent *event)
{
    FormClose();
    event->accept();
}

void Tfrm_NetsetMain::FormClose()
{
    WindowState::Save(this, RzListView1->header());
    AppSettings settings;
    settings.AutoEnrol = FSession.AutoEnrol();
    settings.BindType = FSession.BindType();
    settings.SetOptions = SetOptionsIndex();
    settings.Write();
}

// The card sender comes from outside and its handler writes to this window's status pane, so it is
// detached first. The core is closed before the devices are removed, so that a late reply cannot
// fill the list again.
void Tfrm_NetsetMain::FormDestroy()
{
    if (FServices.Cards)
        FServices.Cards->SetProblemHandler({});
    FCore.Close();
    FSession.RemoveDevices();
}

// Besides setting texts it resets the option choice, so a caller must select an option afterwards,
// as FormShow does.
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
    mniExportDevices->setText(untRes::sMenuExportDevices);
    mniConfigLog->setText(untRes::sMenuConfigLog);
    mniCommuniType->setText(untRes::sMenuCommuniType);
    mniCards->setTitle(untRes::sMenuCards);
    mniSystem->setTitle(untRes::sMenuSystem);
    mniHelp->setTitle(untRes::sMenuHelp);
    mniAbout->setText(untRes::sMenuAbout);
    RzVersionInfoStatus1->setText(untRes::sStatusVersion);
    grpSingle->setTitle(untRes::sGrpSingle);
    rgSetOptions->setTitle(untRes::sSetOptions);
    FSetOptionsGroup->button(0)->setText(untRes::sOptionSingle);
    FSetOptionsGroup->button(1)->setText(untRes::sOptionBatch);
    SetSetOptionsIndex(-1);
    btnBatch->setText(untRes::sBtnBatch);
    btnClear2->setToolTip(untRes::sTipClear2);
    btnSetDevice->setToolTip(untRes::sTipSetDevice);
    btnExit->setToolTip(untRes::sTipExit);
    btnBatch->setToolTip(untRes::sTipBatch);
}

// ---- communication type, options ---------------------------------------------------------------

void Tfrm_NetsetMain::SetSearchCaption()
{
    // Type 1 is the TCP connection, where the button connects to a device; the other types search
    // by datagram. Has to run after each change of the type.
    btnDevQry->setText(FSession.CommType() == 1 ? untRes::sBtnDevConnect : untRes::sBtnDevQry);
    btnDevQry->setToolTip(FSession.CommType() == 1 ? untRes::sTipDevConnect : untRes::sTipDevQry);
}

// Empties the list before asking, so devices found over the previous type do not remain under the
// new one. FormShow also uses it for the first choice.
void Tfrm_NetsetMain::mniCommuniTypeClick()
{
    FSession.RemoveDevices();
    FSession.SetCommType(SelectCommType(FServices.Prompts));
    SetSearchCaption();
    if (FSession.CommType() == 1) {
        // Over TCP option 0 is forced and the choice hidden. Another type only shows the choice
        // again and keeps the option that is checked.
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

// Accepts an index without a button as "none": -1 matches no id, so both buttons are unchecked.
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
    // Needed besides the idToggled connection: checking a button that is already checked emits
    // nothing, yet the session must still get the index.
    FSession.SetSetOption(SetOptionsIndex());
}

void Tfrm_NetsetMain::rgSetOptionsClick()
{
    // Only index 0 shows the editor; 1 and also -1, with nothing checked, show the batch button
    // instead.
    const bool single = SetOptionsIndex() == 0;
    grpSingle->setVisible(single);
    btnBatch->setVisible(!single);
}

void Tfrm_NetsetMain::btnBatchClick()
{
    if (FServices.DM) {
        // The batch window works on local copies, and what they hold when it returns goes back to
        // the session, from where FormClose saves it. The listed devices are passed as copied
        // records.
        bool autoEnrol = FSession.AutoEnrol();
        quint8 bindType = FSession.BindType();
        QList<DeviceRecord> listed;
        for (int i = 0; i < FSession.Devices().Count(); ++i)
            listed << FSession.Devices().Row(i).Record;
        TfrmAutoSetting::ShowAutoSetting(autoEnrol, bindType, *FServices.DM, FServices.Prompts,
                                         this, listed);
        FSession.SetAutoEnrol(autoEnrol);
        FSession.SetBindType(bindType);
    }
}

// ---- automatic search --------------------------------------------------------------------------

void Tfrm_NetsetMain::chkAutoSearchClick()
{
    FAutoSearch->Update(chkAutoSearch->isChecked());
}

void Tfrm_NetsetMain::edt1Change()
{
    FAutoSearch->SetIntervalText(edt1->text(), chkAutoSearch->isChecked());
}

void Tfrm_NetsetMain::tmr1Timer()
{
    // Goes through the button, so an automatic search takes the same path as one started by hand.
    if (TAutoSearchTimer::MayPress(btnDevQry))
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

void Tfrm_NetsetMain::mniAboutClick()
{
    FServices.Prompts.ShowAbout(untRes::sAboutCaption, untRes::AboutText());
}

void Tfrm_NetsetMain::mniExportDevicesClick()
{
    const QString file = FServices.Prompts.AskSaveFileName(SheetFile::FileFilter());
    // An empty name means no file was chosen, so nothing is written or reported.
    if (file.isEmpty())
        return;
    QString error;
    if (DeviceListExport::ExportFile(FSession.Devices(), file, &error))
        FServices.Prompts.ShowStatus(untRes::sStatusExported.arg(file));
    else
        FServices.Prompts.ShowMessage(error);
}

void Tfrm_NetsetMain::mniConfigLogClick()
{
    if (FServices.DM)
        TConfigLogWindow::ShowConfigLog(frmConfigLog, *FServices.DM, FServices.Prompts,
                                        FServices.Clock, this);
}

// Starts a search and reports the number of devices once the answers can be in. When SendSearch
// returns false, no count is shown.
void Tfrm_NetsetMain::btnDevQryClick()
{
    if (!FSession.SendSearch())
        return;
    // Over TCP the answer is in when SendSearch returns; broadcast replies come in for a while.
    auto done = [this] {
        // The count is read when this runs, not when the button was pressed, so replies that came
        // in meanwhile are included.
        FServices.Prompts.ShowStatus(
            untRes::sStatusSearched.arg(QString::number(FSession.Devices().Count())));
    };
    if (FSession.CommType() == 1)
        done();
    else
        QTimer::singleShot(kSearchSettle, this, done);
}

void Tfrm_NetsetMain::btnClearClick()
{
    FSession.RemoveDevices();
}

void Tfrm_NetsetMain::btnSetDeviceClick()
{
    // The row can be -1 when nothing is selected; it is passed on unchanged and left to the
    // session to handle.
    FSession.ConfigureClicked(SelectedRow(), EditorTexts(), EditorLabelCaptions());
}

void Tfrm_NetsetMain::btnCopyIDClick()
{
    // QLineEdit copies only the selected text, so the whole ID has to be selected first.
    edtDeviceID->selectAll();
    edtDeviceID->copy();
}

// ---- device list and editor --------------------------------------------------------------------

int Tfrm_NetsetMain::SelectedRow() const
{
    // Returns the first selected row, or -1 for none. The number holds only until the list is
    // sorted or changed, so it is fetched anew for each use.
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
    // Cleared before the row is checked, so a click on the empty part of the list leaves an empty
    // editor and not the previous device's values.
    ClearEditors();
    const int row = SelectedRow();
    if (row < 0)
        return;
    FEditor->ShowFields(FSession.FillEditor(row));
}

void Tfrm_NetsetMain::ClearEditors()
{
    FEditor->Clear();
}

EditorFields Tfrm_NetsetMain::EditorTexts() const
{
    return FEditor->Texts();
}

EditorCaptions Tfrm_NetsetMain::EditorLabelCaptions() const
{
    return FEditor->Captions();
}

// Watches the list's viewport because mouse events go there and not to the view itself. Only the
// release of the left button fills the editor.
bool Tfrm_NetsetMain::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == RzListView1->viewport()) {
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            RzListView1Click();
        // Returning false lets the view handle the event as usual; true would swallow it.
        return false;
    }
    return QMainWindow::eventFilter(watched, event);
}
