/*
 * Holds the texts of the user interface as named constants, so that windows take their captions,
 * tooltips and messages from one place. Texts to be translated are marked for Qt's translation
 * tools under the context untRes, while plain QString constants hold values such as default
 * entries. Column titles and choices are arrays wrapped in a list, in which position matters.
 * StepText and AboutText join several of the constants into one block of text when they are
 * called.
 */
#include "workflow/untRes.h"

namespace untRes {

// QT_TRANSLATE_NOOP only marks the literal for lupdate and yields it unchanged; it translates
// nothing itself. The Chinese text is also the key of its translation, so changing even one
// character here leaves the existing translation without a match until the translation files are
// updated. The argument must stay a literal, or lupdate cannot find it.
const TableText sAppTitle{QT_TRANSLATE_NOOP("untRes", "网络参数配置工具")};
const TableText sMenuSystem{QT_TRANSLATE_NOOP("untRes", "系统")};
const TableText sMenuCommuniType{QT_TRANSLATE_NOOP("untRes", "通讯方式")};
const TableText sMenuExit{QT_TRANSLATE_NOOP("untRes", "退出")};
const TableText sMenuExportDevices{QT_TRANSLATE_NOOP("untRes", "导出设备列表")};
const TableText sBtnDevQry{QT_TRANSLATE_NOOP("untRes", "搜索设备")};
const TableText sBtnDevConnect{QT_TRANSLATE_NOOP("untRes", "连接设备")};
const TableText sBtnClear2{QT_TRANSLATE_NOOP("untRes", "清空")};
const TableText sBtnSetDevice{QT_TRANSLATE_NOOP("untRes", "设置")};
const TableText sBtnExit{QT_TRANSLATE_NOOP("untRes", "退出")};
// The items carry no identifier, so position alone tells them apart: 设备名称 is 0, 配置状态 is 4 and 网卡
// is 5. Inserting an item in the middle shifts the index of those after it.
const TableText kListColumns[] = {TableText{QT_TRANSLATE_NOOP("untRes", "设备名称")},
                                  TableText{QT_TRANSLATE_NOOP("untRes", "Mac 地址")},
                                  TableText{QT_TRANSLATE_NOOP("untRes", "IP 地址")},
                                  TableText{QT_TRANSLATE_NOOP("untRes", "设备ID")},
                                  TableText{QT_TRANSLATE_NOOP("untRes", "配置状态")},
                                  TableText{QT_TRANSLATE_NOOP("untRes", "网卡")}};
const TableTextList sListColumns{kListColumns};
const TableText sSetOptions{QT_TRANSLATE_NOOP("untRes", "设置选项")};
const TableText sOptionSingle{QT_TRANSLATE_NOOP("untRes", "单个")};
const TableText sOptionBatch{QT_TRANSLATE_NOOP("untRes", "批量")};
const TableText sBtnBatch{QT_TRANSLATE_NOOP("untRes", "批量数据维护")};
const TableText sStatusWelcome{QT_TRANSLATE_NOOP("untRes", "Welcome")};
// The number is passed apart from the marked text, so the translation key stays 版本 and a new
// number needs no new translation.
const TableText sStatusVersion{QT_TRANSLATE_NOOP("untRes", "版本"), " 2.9.6"};

const TableText sMenuHelp{QT_TRANSLATE_NOOP("untRes", "帮助")};
const TableText sMenuAbout{QT_TRANSLATE_NOOP("untRes", "关于")};
const TableText sAboutCaption{QT_TRANSLATE_NOOP("untRes", "关于 网络参数配置工具")};
// AboutText fills %1 here with NETSET_VERSION, and in the next text with the version of Qt. A
// translation may move the placeholder but must keep it, or the number is lost.
const TableText sAboutVersion{QT_TRANSLATE_NOOP("untRes", "版本 %1")};
const TableText sAboutQt{QT_TRANSLATE_NOOP("untRes", "使用 Qt %1（LGPL-3.0 许可）")};
const TableText sAboutLicence{
    QT_TRANSLATE_NOOP("untRes", "许可证：专有软件，保留所有权利，仅供本团队的调试工作站使用。")};

const TableText sGrpSingle{QT_TRANSLATE_NOOP("untRes", "参数")};
const TableText sControllerName{QT_TRANSLATE_NOOP("untRes", "设备名称")};
const TableText sMacAddr{QT_TRANSLATE_NOOP("untRes", "Mac 地址")};
const TableText sIPAddr{QT_TRANSLATE_NOOP("untRes", "IP 地址")};
const TableText sSubnetMask{QT_TRANSLATE_NOOP("untRes", "子网掩码")};
// The blank is also part of the translation key. The gateway title in kAsColumns has it too and
// shares this entry, whereas the one in kAsAssignFields has none and needs a translation of its
// own.
const TableText sDefaultGetway{
    QT_TRANSLATE_NOOP("untRes", "默认网关 ")}; // the trailing blank is shown
const TableText sServerIP{QT_TRANSLATE_NOOP("untRes", "服务器IP")};
const TableText sServerPort{QT_TRANSLATE_NOOP("untRes", "服务器端口号")};
const TableText sControllerPort{QT_TRANSLATE_NOOP("untRes", "设备端口号")};
const TableText sDeviceID{QT_TRANSLATE_NOOP("untRes", "设备ID")};
const TableText sControllerNo{QT_TRANSLATE_NOOP("untRes", "设备编号")};
const TableText sBtnCopyID{QT_TRANSLATE_NOOP("untRes", "复制")};
const TableText sNoteIPFormat{QT_TRANSLATE_NOOP("untRes", "设备IP格式：192.168.1.222")};
const TableText sIPCap{QT_TRANSLATE_NOOP("untRes", "本机 IP:")};
// StepText joins these lines. The step numbers are typed into the texts, so a step added in the
// middle means renumbering the later ones. The quoted button names repeat sBtnDevQry and
// sBtnSetDevice and have to change along with them.
const TableText kStepLines[] = {
    TableText{QT_TRANSLATE_NOOP("untRes", "操作步骤：")},
    TableText{QT_TRANSLATE_NOOP("untRes", "1、把设备接到网内，点击“搜索设备”按钮；")},
    TableText{QT_TRANSLATE_NOOP("untRes", "2、在左边的列表中选择将要配置的设备；")},
    TableText{QT_TRANSLATE_NOOP("untRes", "3、在上方的输入框内输入相关参数；")},
    TableText{QT_TRANSLATE_NOOP("untRes", "4、点“设置”按钮，提示“保存成功”即可。")},
};
const TableTextList sStepLines{kStepLines};
const TableText sIPMode{QT_TRANSLATE_NOOP("untRes", "IP 获取方法")};
// Index 0 is static, 1 is dynamic.
const TableText kIPModeItems[] = {TableText{QT_TRANSLATE_NOOP("untRes", "静态")},
                                  TableText{QT_TRANSLATE_NOOP("untRes", "动态")}};
const TableTextList sIPModeItems{kIPModeItems};
const TableText sBaudRate{QT_TRANSLATE_NOOP("untRes", "串口波特率")};
// Digits read the same in every language, so these are plain strings without a translation mark.
// The rates ascend, with 9600 at index 3. A QStringList is built at program start, so a static
// initialiser in another source file must not rely on it being filled already.
const QStringList sBaudRates = {"1200",  "2400",  "4800",  "9600",
                                "19200", "38400", "57600", "115200"};

// Qt takes the letter after & as the keyboard mnemonic and does not show the & itself. It stands
// in parentheses because the Chinese words contain no Latin letter to underline. U, C, D and A
// differ from one another; translations should keep the four distinct so that each key picks one
// entry.
const TableText sEditUndo{QT_TRANSLATE_NOOP("untRes", "撤消(&U)")};
const TableText sEditCopy{QT_TRANSLATE_NOOP("untRes", "复制(&C)")};
const TableText sEditDelete{QT_TRANSLATE_NOOP("untRes", "删除(&D)")};
const TableText sEditSelectAll{QT_TRANSLATE_NOOP("untRes", "全选(&A)")};

const TableText sChkAutoSearch{QT_TRANSLATE_NOOP("untRes", "自动搜索频率(秒/次)")};
const QString sEdt1 = QStringLiteral("2");
// The 3 in this label is fixed text and not a placeholder, so it does not follow a change to
// sEdtAutoPrint below.
const TableText sChkAutoPrint{QT_TRANSLATE_NOOP("untRes", "每超过3个自动打印")};
const QString sEdtAutoPrint = QStringLiteral("3");
const TableText sBtnRePrintID{QT_TRANSLATE_NOOP("untRes", "打印")};
const TableText sBtnRePrint{QT_TRANSLATE_NOOP("untRes", "重打")};
const TableText sBtnClear{QT_TRANSLATE_NOOP("untRes", "清空上表")};
const TableText sBtnDesign{QT_TRANSLATE_NOOP("untRes", "报表设计")};
const TableText sBtnPrintQry{QT_TRANSLATE_NOOP("untRes", "打印记录查询")};

// This caption, the prompt below and sMenuCommuniType have the same context and source text, so
// they share one translation entry. To word one of them differently in another language, its
// source text has to differ or be given a disambiguation.
const TableText sCommuniTypeCaption{QT_TRANSLATE_NOOP("untRes", "通讯方式")};
const TableText sCommuniPrompt{QT_TRANSLATE_NOOP("untRes", "通讯方式")};
const TableText sUDP{QT_TRANSLATE_NOOP("untRes", "UDP")};
const TableText sTCPIP{QT_TRANSLATE_NOOP("untRes", "TCP/IP")};
const TableText sChkNextNo{QT_TRANSLATE_NOOP("untRes", "软件启动时不再提示")};
const TableText sBtnOk{QT_TRANSLATE_NOOP("untRes", "确定")};
const TableText sBtnCancel{QT_TRANSLATE_NOOP("untRes", "取消")};

const TableText sTcpConnectCaption{QT_TRANSLATE_NOOP("untRes", "连接")};
const TableText sTcpIPLabel{QT_TRANSLATE_NOOP("untRes", "IP")};
// A default entry, not a translatable text. The tooltip sTipTcpIP quotes the same address as its
// example, and sTipTcpPort names the default port 502, so a new default means editing the tooltip
// as well.
const QString sTcpIPDefault = QStringLiteral("192.168.0.160");
const TableText sTcpPortLabel{QT_TRANSLATE_NOOP("untRes", "端口")};
const QString sTcpPortDefault = QStringLiteral("502");
const TableText sTcpBtnOK{QT_TRANSLATE_NOOP("untRes", "连接")};
const TableText sTcpBtnCancel{QT_TRANSLATE_NOOP("untRes", "取消")};

const TableText sPortInUse{QT_TRANSLATE_NOOP("untRes", "端口被占用，初始化失败")};
const TableText sSelectDevice{QT_TRANSLATE_NOOP("untRes", "请选择需要设置的设备")};
// The quotation marks set the inserted field name off from the sentence: with IP 地址 put in, the
// text reads "IP 地址" 不能为空, after a leading blank that belongs to the text.
const TableText sFieldEmpty{QT_TRANSLATE_NOOP("untRes", " \"%1\" 不能为空")};
const TableText sDataFormatError{QT_TRANSLATE_NOOP("untRes", "数据格式错误,请检查")};
const TableText sConnectFailed{QT_TRANSLATE_NOOP("untRes", "连接失败,请检查IP及端口设置！")};
const TableText sCommFailed{QT_TRANSLATE_NOOP("untRes", "通讯失败")};
const TableText sCountFormat{QT_TRANSLATE_NOOP("untRes", "共%1台")};
// Two numbers separated by a slash: with 2 and 3 the text reads 重试 2/3. QString::arg replaces the
// lowest-numbered placeholder first, so the values must be given in the order of their numbers,
// wherever a translation places them.
const TableText sBatchRetry{QT_TRANSLATE_NOOP("untRes", "重试 %1/%2")};
// The longer form of sDataFormatError, with room for a detail after a full-width colon. The two
// are separate translation keys, so a change of wording has to be made in both.
const TableText sDataFormatDetail{QT_TRANSLATE_NOOP("untRes", "数据格式错误,请检查：%1")};
const TableText sBatchMissingField{QT_TRANSLATE_NOOP("untRes", "批量数据表缺少字段 \"%1\"")};

const TableText sStatusPrinted{QT_TRANSLATE_NOOP("untRes", "已打印 %1 张标签")};
const TableText sStatusExported{QT_TRANSLATE_NOOP("untRes", "已导出到 %1")};
const TableText sStatusSearched{QT_TRANSLATE_NOOP("untRes", "搜索完成，共 %1 台")};
const TableText sStatusNoBatchRows{QT_TRANSLATE_NOOP("untRes", "没有启用的批量数据")};
// %1 follows the words for the label template, and %2 starts a line of its own, so a long second
// text does not run on from the first. When a value may itself contain a percent sign, as a file
// path can, passing both to QString::arg in one call keeps it from being taken for a placeholder.
const TableText sTemplateOpenFailed{QT_TRANSLATE_NOOP("untRes", "无法打开标签模板 %1\n%2")};

// The keys in parentheses here and in the tooltips below are only text; nothing in these constants
// binds them. Whoever changes a shortcut must change its tooltip too. F5 is named twice, for the
// broadcast search and for the TCP connection.
const TableText sTipDevQry{QT_TRANSLATE_NOOP("untRes", "向网内广播，搜索设备 (F5)")};
const TableText sTipDevConnect{QT_TRANSLATE_NOOP("untRes", "通过 TCP 连接一台设备 (F5)")};
const TableText sTipClear2{QT_TRANSLATE_NOOP("untRes", "清空设备列表 (列表中按 Delete)")};
const TableText sTipSetDevice{QT_TRANSLATE_NOOP(
    "untRes", "单个：把右边的参数写入选中的设备；批量：按批量数据写入列表中的设备 (Ctrl+Enter)")};
const TableText sTipExit{QT_TRANSLATE_NOOP("untRes", "退出程序 (Ctrl+Q)")};
const TableText sTipBatch{
    QT_TRANSLATE_NOOP("untRes", "打开批量数据表：新增、修改、导入、导出、分配 IP")};
const TableText sTipName{QT_TRANSLATE_NOOP("untRes", "设备报告的名称（只读）")};
const TableText sTipMac{
    QT_TRANSLATE_NOOP("untRes", "设备的 MAC 地址（只读），如 00-11-22-33-44-55")};
const TableText sTipIP{
    QT_TRANSLATE_NOOP("untRes", "设备的新 IP 地址，四段 0-255 的数字，如 192.168.1.222")};
const TableText sTipMask{QT_TRANSLATE_NOOP("untRes", "子网掩码，如 255.255.255.0")};
const TableText sTipGateway{QT_TRANSLATE_NOOP("untRes", "默认网关的 IP 地址，如 192.168.1.1")};
// The range 0-65535 is that of a 16-bit port number. It is written out again in sTipServerPort,
// sTipTcpPort and sAsBadPort, so the four texts have to agree.
const TableText sTipDevicePort{QT_TRANSLATE_NOOP("untRes", "设备端口号，0-65535 的整数")};
const TableText sTipServerIP{
    QT_TRANSLATE_NOOP("untRes", "设备要连接的服务器 IP，可从本机地址中选择，如 192.168.1.100")};
const TableText sTipServerPort{QT_TRANSLATE_NOOP("untRes", "服务器端口号，0-65535 的整数")};
const TableText sTipDeviceID{QT_TRANSLATE_NOOP("untRes", "设备ID（只读），标签上的条码")};
const TableText sTipCopyID{QT_TRANSLATE_NOOP("untRes", "把设备ID复制到剪贴板")};
const TableText sTipAutoSearch{QT_TRANSLATE_NOOP("untRes", "按右边的间隔自动搜索设备")};
const TableText sTipSearchEvery{QT_TRANSLATE_NOOP("untRes", "自动搜索的间隔，秒（整数）")};
// The wording says more than the number, not at least: with 3 entered, it promises printing once a
// fourth device is listed.
const TableText sTipAutoPrint{
    QT_TRANSLATE_NOOP("untRes", "列表中的设备数超过右边的数目时，自动打印尚未打印的标签")};
const TableText sTipPrintEvery{QT_TRANSLATE_NOOP("untRes", "自动打印的设备数（整数）")};
const TableText sTipPrint{QT_TRANSLATE_NOOP("untRes", "打印列表中尚未打印的设备标签 (Ctrl+P)")};
const TableText sTipReprint{QT_TRANSLATE_NOOP("untRes", "重新打印列表中全部设备的标签")};
const TableText sTipClear{QT_TRANSLATE_NOOP("untRes", "清空上面的设备列表")};
// The relative path of the template is written into the text, so moving or renaming that file
// means editing this tooltip and its translations.
const TableText sTipDesign{QT_TRANSLATE_NOOP("untRes", "编辑标签模板 report/print.fr3")};
const TableText sTipPrintQry{QT_TRANSLATE_NOOP("untRes", "按时间查询、导出打印记录")};
const TableText sTipTcpIP{QT_TRANSLATE_NOOP("untRes", "要连接的设备的 IP 地址，如 192.168.0.160")};
const TableText sTipTcpPort{
    QT_TRANSLATE_NOOP("untRes", "设备的 TCP 端口号，0-65535 的整数，通常为 502")};
const TableText sTipAsImport{
    QT_TRANSLATE_NOOP("untRes", "从 .xlsx 或 .csv 文件导入行，与表中的行合并或替换它们")};
const TableText sTipAsExport{QT_TRANSLATE_NOOP("untRes", "把表格导出为 .xlsx 或 .csv 文件")};
const TableText sTipAsAssign{
    QT_TRANSLATE_NOOP("untRes", "给选中的行从起始地址起按步长分配 IP 地址")};
// The two keys named here are the items of kAsBindTypes, in the same order.
const TableText sTipAsBindType{
    QT_TRANSLATE_NOOP("untRes", "表格的行按设备ID还是按 Mac 地址对应到列表中的设备")};

const TableText sAsInsert{QT_TRANSLATE_NOOP("untRes", "新增")};
const TableText sAsEdit{QT_TRANSLATE_NOOP("untRes", "修改")};
const TableText sAsDelete{QT_TRANSLATE_NOOP("untRes", "删除")};
const TableText sAsPost{QT_TRANSLATE_NOOP("untRes", "保存")};
const TableText sAsCancel{QT_TRANSLATE_NOOP("untRes", "取消")};
const TableText sAsRefresh{QT_TRANSLATE_NOOP("untRes", "刷新")};
const TableText sAsEnableAll{QT_TRANSLATE_NOOP("untRes", "启用所有")};
const TableText sAsReverse{QT_TRANSLATE_NOOP("untRes", "反选")};
const TableText sAsDisableAll{QT_TRANSLATE_NOOP("untRes", "禁用所有")};
// The order differs from sListColumns: here 设备ID is 2 and Mac 地址 is 4, there they are 3 and 1. An
// index for one table must not be used for the other.
const TableText kAsColumns[] = {TableText{QT_TRANSLATE_NOOP("untRes", "启用")},
                                TableText{QT_TRANSLATE_NOOP("untRes", "设备名称")},
                                TableText{QT_TRANSLATE_NOOP("untRes", "设备ID")},
                                TableText{QT_TRANSLATE_NOOP("untRes", "设备标记")},
                                TableText{QT_TRANSLATE_NOOP("untRes", "Mac 地址")},
                                TableText{QT_TRANSLATE_NOOP("untRes", "IP 地址")},
                                TableText{QT_TRANSLATE_NOOP("untRes", "设备端口号")},
                                TableText{QT_TRANSLATE_NOOP("untRes", "子网掩码")},
                                TableText{QT_TRANSLATE_NOOP("untRes", "默认网关 ")},
                                TableText{QT_TRANSLATE_NOOP("untRes", "服务器IP")},
                                TableText{QT_TRANSLATE_NOOP("untRes", "服务器端口号")}};
const TableTextList sAsColumns{kAsColumns};
// The full-width quotation marks are ordinary characters in the literal and need no escaping. The
// name between them repeats sBtnDevQry.
const TableText sAsChkAutoSet{
    QT_TRANSLATE_NOOP("untRes", "“搜索设备”时，若有新设备，自动加入上面表格中")};
const TableText sAsBindingType{QT_TRANSLATE_NOOP("untRes", "绑定类型")};
// Index 0 binds by device ID, 1 by MAC address; swapping the items would turn the meaning of an
// index round.
const TableText kAsBindTypes[] = {TableText{QT_TRANSLATE_NOOP("untRes", "设备ID")},
                                  TableText{QT_TRANSLATE_NOOP("untRes", "Mac 地址")}};
const TableTextList sAsBindTypes{kAsBindTypes};
const TableText sAsClose{QT_TRANSLATE_NOOP("untRes", "关闭")};
// The quotes make stray blanks or an empty entry visible: 70000 gives '70000' 不是有效的端口号 (0-65535).
const TableText sAsBadPort{QT_TRANSLATE_NOOP("untRes", "'%1' 不是有效的端口号 (0-65535)")};
const TableText sAsImport{QT_TRANSLATE_NOOP("untRes", "导入")};
const TableText sAsExport{QT_TRANSLATE_NOOP("untRes", "导出")};
const TableText sAsAssign{QT_TRANSLATE_NOOP("untRes", "分配 IP")};
const TableText sAsFilter{QT_TRANSLATE_NOOP("untRes", "查找：名称、MAC、设备ID 或 IP")};
// %1 is the total and %2 the enabled rows among them, so 10 and 4 give 共 10 行，启用 4 行.
const TableText sAsRowCount{QT_TRANSLATE_NOOP("untRes", "共 %1 行，启用 %2 行")};
const TableText sAsEditPending{QT_TRANSLATE_NOOP("untRes", "请先保存或取消正在编辑的行")};
// Explains the two choices labelled by sAsMerge and sAsReplace and begins each half with that
// label, so the words must stay the same in all three texts. Merging updates the rows whose
// binding key is already present and adds the others; replacing drops the rows that are not in the
// file.
const TableText sAsImportMode{QT_TRANSLATE_NOOP(
    "untRes", "合并：已有的行按绑定键更新，其余的行新增；替换：表格只保留文件中的行。")};
const TableText sAsMerge{QT_TRANSLATE_NOOP("untRes", "合并")};
const TableText sAsReplace{QT_TRANSLATE_NOOP("untRes", "替换")};
// The numbers are added, updated and deleted rows, in that order: 2, 5 and 0 report two new rows,
// five updated and none deleted. Mixing up the arguments would still give a plausible sentence, so
// check their order.
const TableText sAsImported{
    QT_TRANSLATE_NOOP("untRes", "导入完成：新增 %1 行，更新 %2 行，删除 %3 行")};
// This text states that no row at all was imported, so it fits only an import that is given up as
// a whole. The next one says the same of assigning addresses. In both, the problems start on a
// line of their own.
const TableText sAsProblems{QT_TRANSLATE_NOOP("untRes", "文件有误，未导入任何行：\n%1")};
const TableText sAsAssignProblems{QT_TRANSLATE_NOOP("untRes", "未分配任何地址：\n%1")};
// Begins with an ellipsis because it closes a shortened list; %1 is the total number of problems,
// not the number left out.
const TableText sAsMoreProblems{QT_TRANSLATE_NOOP("untRes", "…共 %1 处")};
const TableText sAsExported{QT_TRANSLATE_NOOP("untRes", "已导出 %1 行到 %2")};
const TableText sAsSelectRows{QT_TRANSLATE_NOOP("untRes", "请先选择要分配 IP 的行")};
const TableText sAsAssigned{QT_TRANSLATE_NOOP("untRes", "已为 %1 行分配 IP 地址")};
// Positions 0 and 1 hold the start address and the step, and 2 to 6 the values that sAsAssignKeep
// speaks of: a field left empty keeps what each row already has.
const TableText kAsAssignFields[] = {TableText{QT_TRANSLATE_NOOP("untRes", "起始地址")},
                                     TableText{QT_TRANSLATE_NOOP("untRes", "步长")},
                                     TableText{QT_TRANSLATE_NOOP("untRes", "子网掩码")},
                                     TableText{QT_TRANSLATE_NOOP("untRes", "默认网关")},
                                     TableText{QT_TRANSLATE_NOOP("untRes", "服务器IP")},
                                     TableText{QT_TRANSLATE_NOOP("untRes", "设备端口号")},
                                     TableText{QT_TRANSLATE_NOOP("untRes", "服务器端口号")}};
const TableTextList sAsAssignFields{kAsAssignFields};
const TableText sAsAssignKeep{QT_TRANSLATE_NOOP("untRes", "空着的项各行保持原值")};

const TableText sPrCaption{QT_TRANSLATE_NOOP("untRes", "打印记录查询")};
const TableText sPrBeginTime{QT_TRANSLATE_NOOP("untRes", "开始时间")};
const TableText sPrEndTime{QT_TRANSLATE_NOOP("untRes", "结束时间")};
const TableText sPrChkReprint{QT_TRANSLATE_NOOP("untRes", "重打标签")};
const TableText sPrBtnQry{QT_TRANSLATE_NOOP("untRes", "查询")};
const TableText sPrBtnExport{QT_TRANSLATE_NOOP("untRes", "导出")};
const TableText sPrBtnExit{QT_TRANSLATE_NOOP("untRes", "关闭")};
// Mac地址 is written without a blank here, unlike Mac 地址 in the device list, which makes it a
// separate translation key.
const TableText kPrColumns[] = {TableText{QT_TRANSLATE_NOOP("untRes", "设备ID号")},
                                TableText{QT_TRANSLATE_NOOP("untRes", "Mac地址")},
                                TableText{QT_TRANSLATE_NOOP("untRes", "打印时间")}};
const TableTextList sPrColumns{kPrColumns};
// The bar separates the description from the file pattern. A translation may change the words but
// must leave the bar and both *.xls in place.
const TableText sPrExportFilter{QT_TRANSLATE_NOOP("untRes", "Excel文件(*.xls)|*.xls")};

const TableText sMenuConfigLog{QT_TRANSLATE_NOOP("untRes", "配置记录")};
const TableText sClCaption{QT_TRANSLATE_NOOP("untRes", "配置记录")};
// The old values stand at 7 to 13 and the new ones at 14 to 20 in the same order, so a field's new
// value is seven columns after its old one: 原IP地址 is 8 and 新IP地址 is 15. A field added to one group
// has to be added to the other at the same place to keep this distance.
const TableText kClColumns[] = {TableText{QT_TRANSLATE_NOOP("untRes", "时间")},
                                TableText{QT_TRANSLATE_NOOP("untRes", "工作站")},
                                TableText{QT_TRANSLATE_NOOP("untRes", "方式")},
                                TableText{QT_TRANSLATE_NOOP("untRes", "通讯")},
                                TableText{QT_TRANSLATE_NOOP("untRes", "网卡")},
                                TableText{QT_TRANSLATE_NOOP("untRes", "Mac地址")},
                                TableText{QT_TRANSLATE_NOOP("untRes", "设备ID")},
                                TableText{QT_TRANSLATE_NOOP("untRes", "原设备名称")},
                                TableText{QT_TRANSLATE_NOOP("untRes", "原IP地址")},
                                TableText{QT_TRANSLATE_NOOP("untRes", "原子网掩码")},
                                TableText{QT_TRANSLATE_NOOP("untRes", "原默认网关")},
                                TableText{QT_TRANSLATE_NOOP("untRes", "原服务器IP")},
                                TableText{QT_TRANSLATE_NOOP("untRes", "原设备端口号")},
                                TableText{QT_TRANSLATE_NOOP("untRes", "原服务器端口号")},
                                TableText{QT_TRANSLATE_NOOP("untRes", "新设备名称")},
                                TableText{QT_TRANSLATE_NOOP("untRes", "新IP地址")},
                                TableText{QT_TRANSLATE_NOOP("untRes", "新子网掩码")},
                                TableText{QT_TRANSLATE_NOOP("untRes", "新默认网关")},
                                TableText{QT_TRANSLATE_NOOP("untRes", "新服务器IP")},
                                TableText{QT_TRANSLATE_NOOP("untRes", "新设备端口号")},
                                TableText{QT_TRANSLATE_NOOP("untRes", "新服务器端口号")},
                                TableText{QT_TRANSLATE_NOOP("untRes", "结果")}};
const TableTextList sClColumns{kClColumns};

const TableText sMenuCards{QT_TRANSLATE_NOOP("untRes", "网卡")};
const TableText sCardUnavailable{QT_TRANSLATE_NOOP("untRes", "网卡 %1 不可用")};
// The text names what makes a card usable: connected, able to broadcast and with IPv4. If the rule
// for choosing cards changes, this explanation has to follow.
const TableText sNoUsableCard{
    QT_TRANSLATE_NOOP("untRes", "没有可用的网卡（需要已连接、支持广播的 IPv4 网卡）")};
const TableText sDatagramsDropped{QT_TRANSLATE_NOOP("untRes", "接收队列已满，已丢弃 %1 个数据包")};
// The message promises that pressing connect once more will still try the address, so whatever
// shows it must treat the first press as a warning and let the second through.
const TableText sTcpOutsideCards{QT_TRANSLATE_NOOP(
    "untRes", "%1 不在本机任何网卡的子网内，无法直接通过 TCP 连接；再按一次连接仍会尝试")};

// The separator goes between lines only, so the five lines get four separators and the text ends
// without one.
QString StepText()
{
    // The separator is line feed then carriage return, in that order.
    return sStepLines.join(QStringLiteral("\n\r"));
}

QString AboutText()
{
    // The texts are put together anew on each call. qVersion() gives the version of the Qt library
    // running now, which can be newer than the one the program was built with. The four parts
    // become four lines, with no line feed after the licence.
    return QStringList{sAppTitle, sAboutVersion.arg(QStringLiteral(NETSET_VERSION)),
                       sAboutQt.arg(QString::fromLatin1(qVersion())), sAboutLicence}
        .join(u'\n');
}

} // namespace untRes
