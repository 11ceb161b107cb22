#include "workflow/untRes.h"

namespace untRes {

const QString sAppTitle = QStringLiteral("网络参数配置工具");
const QString sMenuSystem = QStringLiteral("系统");
const QString sMenuCommuniType = QStringLiteral("通讯方式");
const QString sMenuExit = QStringLiteral("退出");
const QString sBtnDevQry = QStringLiteral("搜索设备");
const QString sBtnDevConnect = QStringLiteral("连接设备");
const QString sBtnClear2 = QStringLiteral("清空");
const QString sBtnSetDevice = QStringLiteral("设置");
const QString sBtnExit = QStringLiteral("退出");
const QStringList sListColumns = {QStringLiteral("设备名称"), QStringLiteral("Mac 地址"),
                                  QStringLiteral("IP 地址"), QStringLiteral("设备ID"),
                                  QStringLiteral("配置状态")};
const QString sSetOptions = QStringLiteral("设置选项");
const QString sOptionSingle = QStringLiteral("单个");
const QString sOptionBatch = QStringLiteral("批量");
const QString sBtnBatch = QStringLiteral("批量数据维护");
const QString sStatusWelcome = QStringLiteral("Welcome");
const QString sStatusVersion = QStringLiteral("版本") + u' ' + QStringLiteral("2.9.6");

const QString sGrpSingle = QStringLiteral("参数");
const QString sControllerName = QStringLiteral("设备名称");
const QString sMacAddr = QStringLiteral("Mac 地址");
const QString sIPAddr = QStringLiteral("IP 地址");
const QString sSubnetMask = QStringLiteral("子网掩码");
const QString sDefaultGetway = QStringLiteral("默认网关 "); // the trailing blank is shown
const QString sServerIP = QStringLiteral("服务器IP");
const QString sServerPort = QStringLiteral("服务器端口号");
const QString sControllerPort = QStringLiteral("设备端口号");
const QString sDeviceID = QStringLiteral("设备ID");
const QString sControllerNo = QStringLiteral("设备编号");
const QString sBtnCopyID = QStringLiteral("复制");
const QString sNoteIPFormat = QStringLiteral("设备IP格式：192.168.1.222");
const QString sIPCap = QStringLiteral("本机 IP:");
const QStringList sStepLines = {
    QStringLiteral("操作步骤："),
    QStringLiteral("1、把设备接到网内，点击“搜索设备”按钮；"),
    QStringLiteral("2、在左边的列表中选择将要配置的设备；"),
    QStringLiteral("3、在上方的输入框内输入相关参数；"),
    QStringLiteral("4、点“设置”按钮，提示“保存成功”即可。"),
};
const QString sIPMode = QStringLiteral("IP 获取方法");
const QStringList sIPModeItems = {QStringLiteral("静态"), QStringLiteral("动态")};
const QString sBaudRate = QStringLiteral("串口波特率");
const QStringList sBaudRates = {"1200",  "2400",  "4800",  "9600",
                                "19200", "38400", "57600", "115200"};

const QString sEditUndo = QStringLiteral("撤消(&U)");
const QString sEditCopy = QStringLiteral("复制(&C)");
const QString sEditDelete = QStringLiteral("删除(&D)");
const QString sEditSelectAll = QStringLiteral("全选(&A)");

const QString sChkAutoSearch = QStringLiteral("自动搜索频率(秒/次)");
const QString sEdt1 = QStringLiteral("2");
const QString sChkAutoPrint = QStringLiteral("每超过3个自动打印");
const QString sEdtAutoPrint = QStringLiteral("3");
const QString sBtnRePrintID = QStringLiteral("打印");
const QString sBtnRePrint = QStringLiteral("重打");
const QString sBtnClear = QStringLiteral("清空上表");
const QString sBtnDesign = QStringLiteral("报表设计");
const QString sBtnPrintQry = QStringLiteral("打印记录查询");

const QString sCommuniTypeCaption = QStringLiteral("通讯方式");
const QString sCommuniPrompt = QStringLiteral("通讯方式");
const QString sUDP = QStringLiteral("UDP");
const QString sTCPIP = QStringLiteral("TCP/IP");
const QString sChkNextNo = QStringLiteral("软件启动时不再提示");
const QString sBtnOk = QStringLiteral("确定");
const QString sBtnCancel = QStringLiteral("取消");

const QString sTcpConnectCaption = QStringLiteral("连接");
const QString sTcpIPLabel = QStringLiteral("IP");
const QString sTcpIPDefault = QStringLiteral("192.168.0.160");
const QString sTcpPortLabel = QStringLiteral("端口");
const QString sTcpPortDefault = QStringLiteral("502");
const QString sTcpBtnOK = QStringLiteral("连接");
const QString sTcpBtnCancel = QStringLiteral("取消");

const QString sPortInUse = QStringLiteral("端口被占用，初始化失败");
const QString sSelectDevice = QStringLiteral("请选择需要设置的设备");
const QString sFieldEmpty = QStringLiteral(" \"%1\" 不能为空");
const QString sDataFormatError = QStringLiteral("数据格式错误,请检查");
const QString sConnectFailed = QStringLiteral("连接失败,请检查IP及端口设置！");
const QString sCommFailed = QStringLiteral("通讯失败");
const QString sCountFormat = QStringLiteral("共%1台");

const QString sAsInsert = QStringLiteral("新增");
const QString sAsEdit = QStringLiteral("修改");
const QString sAsDelete = QStringLiteral("删除");
const QString sAsPost = QStringLiteral("保存");
const QString sAsCancel = QStringLiteral("取消");
const QString sAsRefresh = QStringLiteral("刷新");
const QString sAsEnableAll = QStringLiteral("启用所有");
const QString sAsReverse = QStringLiteral("反选");
const QString sAsDisableAll = QStringLiteral("禁用所有");
const QStringList sAsColumns = {
    QStringLiteral("启用"),       QStringLiteral("设备名称"),    QStringLiteral("设备ID"),
    QStringLiteral("设备标记"),   QStringLiteral("Mac 地址"),    QStringLiteral("IP 地址"),
    QStringLiteral("设备端口号"), QStringLiteral("子网掩码"),    QStringLiteral("默认网关 "),
    QStringLiteral("服务器IP"),   QStringLiteral("服务器端口号")};
const QString sAsChkAutoSet = QStringLiteral("“搜索设备”时，若有新设备，自动加入上面表格中");
const QString sAsBindingType = QStringLiteral("绑定类型");
const QStringList sAsBindTypes = {QStringLiteral("设备ID"), QStringLiteral("Mac 地址")};
const QString sAsClose = QStringLiteral("关闭");
const QString sAsBadPort = QStringLiteral("'%1' 不是有效的端口号 (0-65535)");

const QString sPrCaption = QStringLiteral("打印记录查询");
const QString sPrBeginTime = QStringLiteral("开始时间");
const QString sPrEndTime = QStringLiteral("结束时间");
const QString sPrChkReprint = QStringLiteral("重打标签");
const QString sPrBtnQry = QStringLiteral("查询");
const QString sPrBtnExport = QStringLiteral("导出");
const QString sPrBtnExit = QStringLiteral("关闭");
const QStringList sPrColumns = {QStringLiteral("设备ID号"), QStringLiteral("Mac地址"),
                                QStringLiteral("打印时间")};
const QString sPrExportFilter = QStringLiteral("Excel文件(*.xls)|*.xls");

QString StepText()
{
    // The separator is line feed then carriage return, in that order.
    return sStepLines.join(QStringLiteral("\n\r"));
}

} // namespace untRes
