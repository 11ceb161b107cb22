#pragma once

#include "workflow/NetsetCore.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <optional>

class IClock;
class LabelReport;
class TDM;
class QueuedDeviceStore;
class CardMenu;
class TAutoSearchTimer;
class TDeviceEditorPanel;
class TfrmPrintReport;
class TConfigLogWindow;
class IDatagramSender;
class IPrompts;
class ITcpClient;
class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTimer;
class QTreeView;

// What the main window works with; tests pass fakes.
struct NetsetServices
{
    IPrompts &Prompts;
    IDatagramSender &Sender;
    ITcpClient &TcpClient;
    const IClock &Clock;
    // The listener's port; unset: ListenPort of NetSet.ini, section Network.
    std::optional<quint16> ListenPort = std::nullopt;
    // Loads the label template at the end of the show sequence; true shows pnlPrintOpt. Unset:
    // Report loads report/print.fr3 from the program folder.
    std::function<bool()> LoadLabelTemplate = {};
    // The data module (batch rows, print log) and the label report; either may be missing.
    TDM *DM = nullptr;
    LabelReport *Report = nullptr;
    // Enrolment and the print log off the window's thread; unset: both through DM.
    QueuedDeviceStore *Store = nullptr;
    // The UDP sender's cards: menu 网卡 and the cards' problems; missing: no such menu.
    UdpSender *Cards = nullptr;
};

class Tfrm_NetsetMain : public QMainWindow
{
    Q_OBJECT
public:
    explicit Tfrm_NetsetMain(const NetsetServices &services, QWidget *parent = nullptr);
    ~Tfrm_NetsetMain() override;

    NetsetSession &Session() { return FSession; }
    QString AppDir() const { return FAppDir; }
    // The selected item of rgSetOptions: 0 单个, 1 批量, -1 none.
    int SetOptionsIndex() const;
    void SetSetOptionsIndex(int index);
    // The row selected in the device list, or -1.
    int SelectedRow() const;

    // Handlers.
    void FormCreate();
    void FormShow();
    void FormClose();
    void FormDestroy();
    void ApplyCaptions();
    void mniCommuniTypeClick();
    // 导出设备列表: every column of the list, state included, into a table file.
    void mniExportDevicesClick();
    // 配置记录: the change history window.
    void mniConfigLogClick();
    void mniExitClick();
    void mniAboutClick();
    void btnExitClick();
    void btnDevQryClick();
    void btnClearClick();
    void btnSetDeviceClick();
    void btnCopyIDClick();
    void btnBatchClick();
    void rgSetOptionsClick();
    void chkAutoSearchClick();
    void edt1Change();
    void tmr1Timer();
    void RzListView1Click();
    void RzListView1ColumnClick(int column);
    void FillEditor();
    void ClearEditors();
    // The last step of the show sequence: true when the label template is loaded.
    bool LoadLabelTemplate();

    // Label printing.
    void PrintLabels(bool reprint);
    void AutoPrintCheck();
    void chkAutoPrintClick();
    void edtAutoPrintChange();
    void btnRePrintIDClick() { PrintLabels(false); }
    void btnRePrintClick() { PrintLabels(true); }
    void btnDesignClick();
    void btnPrintQryClick();
    bool ReportLoaded() const { return FReportLoaded; }
    QString ReportPath() const { return FReportPath; }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void CreateControls();
    QWidget *CreateEditor();
    QWidget *CreatePrintOptions();
    void SetSearchCaption();
    void UpdateClock();
    EditorFields EditorTexts() const;
    EditorCaptions EditorLabelCaptions() const;

    // How long after a broadcast search its replies are taken to be in, for the status bar.
    static constexpr int kSearchSettle = 1500;

    NetsetServices FServices;
    NetsetCore FCore;
    NetsetSession &FSession;
    TDeviceEditorPanel *FEditor;
    QString FAppDir;
    QString FReportPath;
    bool FReportLoaded = false;
    // Created on first use and kept for the run, so it keeps the technician's range.
    QPointer<TfrmPrintReport> frmPrintReport;
    QPointer<TConfigLogWindow> frmConfigLog;
    bool FShown = false;
    TAutoSearchTimer *FAutoSearch;

    QMenu *mniSystem;
    QAction *mniCommuniType;
    QMenu *mniCards;
    CardMenu *FCardMenu = nullptr;
    QAction *mniExit;
    QAction *mniExportDevices;
    QAction *mniConfigLog;
    QMenu *mniHelp;
    QAction *mniAbout;
    QFrame *pnlTop;
    QPushButton *btnDevQry;
    QPushButton *btnClear2;
    QPushButton *btnSetDevice;
    QPushButton *btnExit;
    QTreeView *RzListView1;
    QFrame *pnlSetOptions;
    QGroupBox *rgSetOptions;
    QButtonGroup *FSetOptionsGroup;
    QGroupBox *grpSingle;
    QPushButton *btnBatch;

    QLabel *lblControllerName;
    QLineEdit *Edit5;
    QLabel *lblMacAddr;
    QLineEdit *Edit6;
    QLabel *lblIPAddr;
    QLineEdit *Edit7;
    QLabel *lblSubnetMask;
    QLineEdit *Edit8;
    QLabel *lblDefaultGetway;
    QLineEdit *Edit9;
    QLabel *lblControllerPort;
    QLineEdit *Edit12;
    QLabel *lblServerIP;
    QComboBox *cbbLocalIP;
    QLabel *lblServerPort;
    QLineEdit *Edit13;
    QLabel *lblDeviceID;
    QLineEdit *edtDeviceID;
    QPushButton *btnCopyID;
    QLabel *lblControllerNo;
    QLabel *lblNoteIPFormat;
    QLabel *lblIPCap;
    QLabel *lblIPList;
    QLabel *lblStep;
    QGroupBox *RadioGroup1;
    QButtonGroup *FIPModeGroup;
    QLabel *lblBaudRate;
    QComboBox *ComboBox2;

    QFrame *pnlPrintOpt;
    QCheckBox *chkAutoSearch;
    QLineEdit *edt1;
    QCheckBox *chkAutoPrint;
    QLineEdit *edtAutoPrint;
    QPushButton *btnRePrintID;
    QPushButton *btnRePrint;
    QPushButton *btnClear;
    QPushButton *btnDesign;
    QPushButton *btnPrintQry;
    QTimer *tmr1;

    QLabel *RzStatusPane1;
    QLabel *RzClockStatus1;
    QLabel *RzFieldStatus1;
    QLabel *lblIPConflicts; // "IP 冲突 N 处" while any
    QLabel *RzVersionInfoStatus1;
    QTimer *FClockTimer;
};
