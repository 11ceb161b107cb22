#pragma once

#include "workflow/TableText.h"

#include <QString>
#include <QStringList>

// The one table of user-visible texts of the main window, its two dialogs and the messages of
// the workflow. Windows take their captions from here when they are created. The sources are
// the Chinese texts; each is translated when it is used (translations/netset_en.ts).
namespace untRes {

// Main window
extern const TableText sAppTitle;
extern const TableText sMenuSystem;
extern const TableText sMenuCommuniType;
extern const TableText sMenuExit;
extern const TableText sMenuExportDevices;
extern const TableText sBtnDevQry;
extern const TableText sBtnDevConnect;
extern const TableText sBtnClear2;
extern const TableText sBtnSetDevice;
extern const TableText sBtnExit;
extern const TableTextList sListColumns;
extern const TableText sSetOptions;
extern const TableText sOptionSingle;
extern const TableText sOptionBatch;
extern const TableText sBtnBatch;
extern const TableText sStatusWelcome;
extern const TableText sStatusVersion;

// Help menu and the About box
extern const TableText sMenuHelp;
extern const TableText sMenuAbout;
extern const TableText sAboutCaption;
extern const TableText sAboutVersion; // %1: the version
extern const TableText sAboutQt;      // %1: the version of Qt the program runs with
extern const TableText sAboutLicence;

// Parameter editor
extern const TableText sGrpSingle;
extern const TableText sControllerName;
extern const TableText sMacAddr;
extern const TableText sIPAddr;
extern const TableText sSubnetMask;
extern const TableText sDefaultGetway;
extern const TableText sServerIP;
extern const TableText sServerPort;
extern const TableText sControllerPort;
extern const TableText sDeviceID;
extern const TableText sControllerNo;
extern const TableText sBtnCopyID;
extern const TableText sNoteIPFormat;
extern const TableText sIPCap;
extern const TableTextList sStepLines;
extern const TableText sIPMode;
extern const TableTextList sIPModeItems;
extern const TableText sBaudRate;
extern const QStringList sBaudRates;

// The name field's context menu (it offers no cut and no paste)
extern const TableText sEditUndo;
extern const TableText sEditCopy;
extern const TableText sEditDelete;
extern const TableText sEditSelectAll;

// Print option panel
extern const TableText sChkAutoSearch;
extern const QString sEdt1;
extern const TableText sChkAutoPrint;
extern const QString sEdtAutoPrint;
extern const TableText sBtnRePrintID;
extern const TableText sBtnRePrint;
extern const TableText sBtnClear;
extern const TableText sBtnDesign;
extern const TableText sBtnPrintQry;

// Communication type dialog
extern const TableText sCommuniTypeCaption;
extern const TableText sCommuniPrompt;
extern const TableText sUDP;
extern const TableText sTCPIP;
extern const TableText sChkNextNo;
extern const TableText sBtnOk;
extern const TableText sBtnCancel;

// TCP target dialog
extern const TableText sTcpConnectCaption;
extern const TableText sTcpIPLabel;
extern const QString sTcpIPDefault;
extern const TableText sTcpPortLabel;
extern const QString sTcpPortDefault;
extern const TableText sTcpBtnOK;
extern const TableText sTcpBtnCancel;

// Messages
extern const TableText sPortInUse;
extern const TableText sSelectDevice;
extern const TableText sFieldEmpty; // %1: the label's caption
extern const TableText sDataFormatError;
extern const TableText sDataFormatDetail; // %1: the field's caption and the text that failed
extern const TableText sConnectFailed;
extern const TableText sCommFailed;
extern const TableText sCountFormat;       // %1: the number of rows
extern const TableText sBatchRetry;        // %1 of %2 retry rounds
extern const TableText sCountFormat;       // %1: the number of rows
extern const TableText sBatchMissingField; // %1: the column's name

// What just happened, in the status bar
extern const TableText sStatusPrinted;  // %1: the number of labels
extern const TableText sStatusExported; // %1: the file
extern const TableText sStatusSearched; // %1: the number of devices listed
extern const TableText sStatusNoBatchRows;
extern const TableText sTemplateOpenFailed; // %1: the file, %2: why

// Tooltips: what a button does, what format a field takes
extern const TableText sTipDevQry;
extern const TableText sTipDevConnect;
extern const TableText sTipClear2;
extern const TableText sTipSetDevice;
extern const TableText sTipExit;
extern const TableText sTipBatch;
extern const TableText sTipName;
extern const TableText sTipMac;
extern const TableText sTipIP;
extern const TableText sTipMask;
extern const TableText sTipGateway;
extern const TableText sTipDevicePort;
extern const TableText sTipServerIP;
extern const TableText sTipServerPort;
extern const TableText sTipDeviceID;
extern const TableText sTipCopyID;
extern const TableText sTipAutoSearch;
extern const TableText sTipSearchEvery;
extern const TableText sTipAutoPrint;
extern const TableText sTipPrintEvery;
extern const TableText sTipPrint;
extern const TableText sTipReprint;
extern const TableText sTipClear;
extern const TableText sTipDesign;
extern const TableText sTipPrintQry;
extern const TableText sTipTcpIP;
extern const TableText sTipTcpPort;
extern const TableText sTipAsImport;
extern const TableText sTipAsExport;
extern const TableText sTipAsAssign;
extern const TableText sTipAsBindType;

// Batch data window
extern const TableText sAsInsert;
extern const TableText sAsEdit;
extern const TableText sAsDelete;
extern const TableText sAsPost;
extern const TableText sAsCancel;
extern const TableText sAsRefresh;
extern const TableText sAsEnableAll;
extern const TableText sAsReverse;
extern const TableText sAsDisableAll;
extern const TableTextList sAsColumns; // IsSet ... ServerPort
extern const TableText sAsChkAutoSet;
extern const TableText sAsBindingType;
extern const TableTextList sAsBindTypes;
extern const TableText sAsClose;
extern const TableText sAsBadPort; // %1: the text typed
extern const TableText sAsImport;
extern const TableText sAsExport;
extern const TableText sAsAssign;
extern const TableText sAsFilter;
extern const TableText sAsRowCount;    // %1 rows shown, %2 of them enabled
extern const TableText sAsEditPending; // a command refused while an edit is open
extern const TableText sAsImportMode;
extern const TableText sAsMerge;
extern const TableText sAsReplace;
extern const TableText sAsImported; // %1 added, %2 updated, %3 removed
extern const TableText sAsProblems; // %1: the problems listed, %2: how many there are
extern const TableText sAsMoreProblems;
extern const TableText sAsAssignProblems; // %1: the problems listed
extern const TableText sAsExported;       // %1 rows, %2 the file
extern const TableText sAsSelectRows;
extern const TableText sAsAssigned;         // %1 rows
extern const TableTextList sAsAssignFields; // start, step, mask, gateway, server IP, ports
extern const TableText sAsAssignKeep;

// Print records window
extern const TableText sPrCaption;
extern const TableText sPrBeginTime;
extern const TableText sPrEndTime;
extern const TableText sPrChkReprint;
extern const TableText sPrBtnQry;
extern const TableText sPrBtnExport;
extern const TableText sPrBtnExit;
extern const TableTextList sPrColumns; // DevID, MacAddr, dTime
extern const TableText sPrExportFilter;

// Change history window (系统 → 配置记录); range, buttons and export as the print records window
extern const TableText sMenuConfigLog;
extern const TableText sClCaption;
extern const TableTextList sClColumns; // as ConfigLogModel's columns

// Network cards
extern const TableText sMenuCards;
extern const TableText sCardUnavailable; // %1: the card's name
extern const TableText sNoUsableCard;
extern const TableText sDatagramsDropped; // %1: how many
extern const TableText sTcpOutsideCards;  // %1: the address typed

// The help text: every line followed by "\n\r" except the last.
QString StepText();
// The About box: name, version, Qt's version and the licence.
QString AboutText();

} // namespace untRes
