#pragma once

#include <QString>
#include <QStringList>

// The one table of user-visible texts of the main window, its two dialogs and the messages of
// the workflow. Windows take their captions from here when they are created.
namespace untRes {

// Main window
extern const QString sAppTitle;
extern const QString sMenuSystem;
extern const QString sMenuCommuniType;
extern const QString sMenuExit;
extern const QString sBtnDevQry;
extern const QString sBtnDevConnect;
extern const QString sBtnClear2;
extern const QString sBtnSetDevice;
extern const QString sBtnExit;
extern const QStringList sListColumns;
extern const QString sSetOptions;
extern const QString sOptionSingle;
extern const QString sOptionBatch;
extern const QString sBtnBatch;
extern const QString sStatusWelcome;
extern const QString sStatusVersion;

// Parameter editor
extern const QString sGrpSingle;
extern const QString sControllerName;
extern const QString sMacAddr;
extern const QString sIPAddr;
extern const QString sSubnetMask;
extern const QString sDefaultGetway;
extern const QString sServerIP;
extern const QString sServerPort;
extern const QString sControllerPort;
extern const QString sDeviceID;
extern const QString sControllerNo;
extern const QString sBtnCopyID;
extern const QString sNoteIPFormat;
extern const QString sIPCap;
extern const QStringList sStepLines;
extern const QString sIPMode;
extern const QStringList sIPModeItems;
extern const QString sBaudRate;
extern const QStringList sBaudRates;

// The name field's context menu (it offers no cut and no paste)
extern const QString sEditUndo;
extern const QString sEditCopy;
extern const QString sEditDelete;
extern const QString sEditSelectAll;

// Print option panel
extern const QString sChkAutoSearch;
extern const QString sEdt1;
extern const QString sChkAutoPrint;
extern const QString sEdtAutoPrint;
extern const QString sBtnRePrintID;
extern const QString sBtnRePrint;
extern const QString sBtnClear;
extern const QString sBtnDesign;
extern const QString sBtnPrintQry;

// Communication type dialog
extern const QString sCommuniTypeCaption;
extern const QString sCommuniPrompt;
extern const QString sUDP;
extern const QString sTCPIP;
extern const QString sChkNextNo;
extern const QString sBtnOk;
extern const QString sBtnCancel;

// TCP target dialog
extern const QString sTcpConnectCaption;
extern const QString sTcpIPLabel;
extern const QString sTcpIPDefault;
extern const QString sTcpPortLabel;
extern const QString sTcpPortDefault;
extern const QString sTcpBtnOK;
extern const QString sTcpBtnCancel;

// Messages
extern const QString sPortInUse;
extern const QString sSelectDevice;
extern const QString sFieldEmpty; // %1: the label's caption
extern const QString sDataFormatError;
extern const QString sConnectFailed;
extern const QString sCommFailed;
extern const QString sCountFormat; // %1: the number of rows

// Batch data window
extern const QString sAsInsert;
extern const QString sAsEdit;
extern const QString sAsDelete;
extern const QString sAsPost;
extern const QString sAsCancel;
extern const QString sAsRefresh;
extern const QString sAsEnableAll;
extern const QString sAsReverse;
extern const QString sAsDisableAll;
extern const QStringList sAsColumns; // IsSet ... ServerPort
extern const QString sAsChkAutoSet;
extern const QString sAsBindingType;
extern const QStringList sAsBindTypes;
extern const QString sAsClose;
extern const QString sAsBadPort; // %1: the text typed

// Print records window
extern const QString sPrCaption;
extern const QString sPrBeginTime;
extern const QString sPrEndTime;
extern const QString sPrChkReprint;
extern const QString sPrBtnQry;
extern const QString sPrBtnExport;
extern const QString sPrBtnExit;
extern const QStringList sPrColumns; // DevID, MacAddr, dTime
extern const QString sPrExportFilter;

// The help text: every line followed by "\n\r" except the last.
QString StepText();

} // namespace untRes
