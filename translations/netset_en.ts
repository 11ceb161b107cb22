<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>DeviceState</name>
    <message>
        <source>待配置</source>
        <translation>Pending</translation>
    </message>
    <message>
        <source>配置中</source>
        <translation>Configuring</translation>
    </message>
    <message>
        <source>成功</source>
        <translation>Success</translation>
    </message>
    <message>
        <source>超时</source>
        <translation>Timed out</translation>
    </message>
    <message>
        <source>失败</source>
        <translation>Failed</translation>
    </message>
    <message>
        <source>未绑定</source>
        <translation>Not bound</translation>
    </message>
    <message>
        <source>通讯失败</source>
        <translation>Communication failed</translation>
    </message>
    <message>
        <source>参数相同,无需配置</source>
        <translation>Same parameters, nothing to configure</translation>
    </message>
    <message>
        <source>已验证</source>
        <translation>Verified</translation>
    </message>
    <message>
        <source>验证失败</source>
        <translation>Verification failed</translation>
    </message>
</context>
<context>
    <name>untRes</name>
    <message>
        <source>网络参数配置工具</source>
        <translation>Network Parameter Configuration Tool</translation>
    </message>
    <message>
        <source>系统</source>
        <translation>System</translation>
    </message>
    <message>
        <source>通讯方式</source>
        <translation>Communication type</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>搜索设备</source>
        <translation>Search devices</translation>
    </message>
    <message>
        <source>连接设备</source>
        <translation>Connect device</translation>
    </message>
    <message>
        <source>清空</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Set</translation>
    </message>
    <message>
        <source>设备名称</source>
        <translation>Device name</translation>
    </message>
    <message>
        <source>Mac 地址</source>
        <translation>MAC address</translation>
    </message>
    <message>
        <source>IP 地址</source>
        <translation>IP address</translation>
    </message>
    <message>
        <source>设备ID</source>
        <translation>Device ID</translation>
    </message>
    <message>
        <source>配置状态</source>
        <translation>State</translation>
    </message>
    <message>
        <source>网卡</source>
        <translation>Network card</translation>
    </message>
    <message>
        <source>设置选项</source>
        <translation>Set options</translation>
    </message>
    <message>
        <source>单个</source>
        <translation>Single</translation>
    </message>
    <message>
        <source>批量</source>
        <translation>Batch</translation>
    </message>
    <message>
        <source>批量数据维护</source>
        <translation>Batch data</translation>
    </message>
    <message>
        <source>重试 %1/%2</source>
        <translation>Retry %1/%2</translation>
    </message>
    <message>
        <source>Welcome</source>
        <translation>Welcome</translation>
    </message>
    <message>
        <source>版本</source>
        <translation>Version</translation>
    </message>
    <message>
        <source>参数</source>
        <translation>Parameters</translation>
    </message>
    <message>
        <source>子网掩码</source>
        <translation>Subnet mask</translation>
    </message>
    <message>
        <source>默认网关 </source>
        <translation>Default gateway </translation>
    </message>
    <message>
        <source>服务器IP</source>
        <translation>Server IP</translation>
    </message>
    <message>
        <source>服务器端口号</source>
        <translation>Server port</translation>
    </message>
    <message>
        <source>设备端口号</source>
        <translation>Device port</translation>
    </message>
    <message>
        <source>设备编号</source>
        <translation>Device number</translation>
    </message>
    <message>
        <source>复制</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>设备IP格式：192.168.1.222</source>
        <translation>Device IP format: 192.168.1.222</translation>
    </message>
    <message>
        <source>本机 IP:</source>
        <translation>Local IP:</translation>
    </message>
    <message>
        <source>操作步骤：</source>
        <translation>Steps:</translation>
    </message>
    <message>
        <source>1、把设备接到网内，点击“搜索设备”按钮；</source>
        <translation>1. Connect the device to the network and click “Search devices”;</translation>
    </message>
    <message>
        <source>2、在左边的列表中选择将要配置的设备；</source>
        <translation>2. Select the device to configure in the list on the left;</translation>
    </message>
    <message>
        <source>3、在上方的输入框内输入相关参数；</source>
        <translation>3. Enter its parameters in the fields above;</translation>
    </message>
    <message>
        <source>4、点“设置”按钮，提示“保存成功”即可。</source>
        <translation>4. Click “Set”; it is done when “Saved” is shown.</translation>
    </message>
    <message>
        <source>IP 获取方法</source>
        <translation>IP mode</translation>
    </message>
    <message>
        <source>静态</source>
        <translation>Static</translation>
    </message>
    <message>
        <source>动态</source>
        <translation>Dynamic</translation>
    </message>
    <message>
        <source>串口波特率</source>
        <translation>Serial baud rate</translation>
    </message>
    <message>
        <source>撤消(&amp;U)</source>
        <translation>&amp;Undo</translation>
    </message>
    <message>
        <source>复制(&amp;C)</source>
        <translation>&amp;Copy</translation>
    </message>
    <message>
        <source>删除(&amp;D)</source>
        <translation>&amp;Delete</translation>
    </message>
    <message>
        <source>全选(&amp;A)</source>
        <translation>Select &amp;All</translation>
    </message>
    <message>
        <source>自动搜索频率(秒/次)</source>
        <translation>Auto search every (seconds)</translation>
    </message>
    <message>
        <source>每超过3个自动打印</source>
        <translation>Print automatically after every 3</translation>
    </message>
    <message>
        <source>打印</source>
        <translation>Print</translation>
    </message>
    <message>
        <source>重打</source>
        <translation>Reprint</translation>
    </message>
    <message>
        <source>清空上表</source>
        <translation>Clear list</translation>
    </message>
    <message>
        <source>报表设计</source>
        <translation>Label design</translation>
    </message>
    <message>
        <source>打印记录查询</source>
        <translation>Print records</translation>
    </message>
    <message>
        <source>UDP</source>
        <translation>UDP</translation>
    </message>
    <message>
        <source>TCP/IP</source>
        <translation>TCP/IP</translation>
    </message>
    <message>
        <source>软件启动时不再提示</source>
        <translation>Do not ask at start-up</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>连接</source>
        <translation>Connect</translation>
    </message>
    <message>
        <source>IP</source>
        <translation>IP</translation>
    </message>
    <message>
        <source>端口</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>端口被占用，初始化失败</source>
        <translation>Port in use, initialisation failed</translation>
    </message>
    <message>
        <source>请选择需要设置的设备</source>
        <translation>Select the device to configure</translation>
    </message>
    <message>
        <source> &quot;%1&quot; 不能为空</source>
        <translation> &quot;%1&quot; must not be empty</translation>
    </message>
    <message>
        <source>数据格式错误,请检查</source>
        <translation>Data format error, please check</translation>
    </message>
    <message>
        <source>连接失败,请检查IP及端口设置！</source>
        <translation>Connection failed, check the IP address and port!</translation>
    </message>
    <message>
        <source>通讯失败</source>
        <translation>Communication failed</translation>
    </message>
    <message>
        <source>共%1台</source>
        <translation>%1 devices</translation>
    </message>
    <message>
        <source>无法写入 %1：%2</source>
        <translation>Cannot write %1: %2</translation>
    </message>
    <message>
        <source>保存对报表的修改吗？</source>
        <translation>Save the changes to the report?</translation>
    </message>
    <message>
        <source>已保存</source>
        <translation>Saved</translation>
    </message>
    <message>
        <source>保存失败: </source>
        <translation>Save failed: </translation>
    </message>
    <message>
        <source>无法打开数据库：%1
%2</source>
        <translation>Cannot open the database: %1
%2</translation>
    </message>
    <message>
        <source>每超过%1个自动打印</source>
        <translation>Print automatically every %1</translation>
    </message>
    <message>
        <source>没有打印机</source>
        <translation>No printer</translation>
    </message>
    <message>
        <source>没有可打印的页面</source>
        <translation>No page to print</translation>
    </message>
    <message>
        <source>无法写入 %1</source>
        <translation>Cannot write %1</translation>
    </message>
    <message>
        <source>没有默认打印机</source>
        <translation>No default printer</translation>
    </message>
    <message>
        <source>找不到打印机 &quot;%1&quot;</source>
        <translation>Printer &quot;%1&quot; not found</translation>
    </message>
    <message>
        <source>没有可打印的内容</source>
        <translation>Nothing to print</translation>
    </message>
    <message>
        <source>无法创建临时文件夹</source>
        <translation>Cannot create a temporary folder</translation>
    </message>
    <message>
        <source>无法为打印机 &quot;%1&quot; 生成打印内容</source>
        <translation>Cannot render the print job for printer &quot;%1&quot;</translation>
    </message>
    <message>
        <source>无法连接打印服务: %1</source>
        <translation>Cannot reach the print service: %1</translation>
    </message>
    <message>
        <source>打印机 &quot;%1&quot;: %2</source>
        <translation>Printer &quot;%1&quot;: %2</translation>
    </message>
    <message>
        <source>数据格式错误,请检查：%1</source>
        <translation>Data format error, please check: %1</translation>
    </message>
    <message>
        <source>批量数据表缺少字段 &quot;%1&quot;</source>
        <translation>The batch data table has no column &quot;%1&quot;</translation>
    </message>
    <message>
        <source>已打印 %1 张标签</source>
        <translation>%1 labels printed</translation>
    </message>
    <message>
        <source>已导出到 %1</source>
        <translation>Exported to %1</translation>
    </message>
    <message>
        <source>搜索完成，共 %1 台</source>
        <translation>Search done, %1 devices</translation>
    </message>
    <message>
        <source>没有启用的批量数据</source>
        <translation>No enabled batch rows</translation>
    </message>
    <message>
        <source>无法打开标签模板 %1
%2</source>
        <translation>Cannot open the label template %1
%2</translation>
    </message>
    <message>
        <source>新增</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>修改</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>刷新</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>启用所有</source>
        <translation>Enable all</translation>
    </message>
    <message>
        <source>反选</source>
        <translation>Invert</translation>
    </message>
    <message>
        <source>禁用所有</source>
        <translation>Disable all</translation>
    </message>
    <message>
        <source>启用</source>
        <translation>Enabled</translation>
    </message>
    <message>
        <source>设备标记</source>
        <translation>Device tag</translation>
    </message>
    <message>
        <source>“搜索设备”时，若有新设备，自动加入上面表格中</source>
        <translation>Add new devices found by “Search devices” to the table above</translation>
    </message>
    <message>
        <source>绑定类型</source>
        <translation>Bind by</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>&apos;%1&apos; 不是有效的端口号 (0-65535)</source>
        <translation>&apos;%1&apos; is not a valid port number (0-65535)</translation>
    </message>
    <message>
        <source>导出设备列表</source>
        <translation>Export device list</translation>
    </message>
    <message>
        <source>导入</source>
        <translation>Import</translation>
    </message>
    <message>
        <source>分配 IP</source>
        <translation>Assign IP</translation>
    </message>
    <message>
        <source>查找：名称、MAC、设备ID 或 IP</source>
        <translation>Find: name, MAC, device ID or IP</translation>
    </message>
    <message>
        <source>共 %1 行，启用 %2 行</source>
        <translation>%1 rows, %2 enabled</translation>
    </message>
    <message>
        <source>请先保存或取消正在编辑的行</source>
        <translation>Save or cancel the row being edited first</translation>
    </message>
    <message>
        <source>合并：已有的行按绑定键更新，其余的行新增；替换：表格只保留文件中的行。</source>
        <translation>Merge: rows whose key is in the table update it, the others are added. Replace: the table keeps the file&apos;s rows only.</translation>
    </message>
    <message>
        <source>合并</source>
        <translation>Merge</translation>
    </message>
    <message>
        <source>替换</source>
        <translation>Replace</translation>
    </message>
    <message>
        <source>导入完成：新增 %1 行，更新 %2 行，删除 %3 行</source>
        <translation>Imported: %1 rows added, %2 updated, %3 removed</translation>
    </message>
    <message>
        <source>文件有误，未导入任何行：
%1</source>
        <translation>The file has errors; no row was imported:
%1</translation>
    </message>
    <message>
        <source>未分配任何地址：
%1</source>
        <translation>No address was assigned:
%1</translation>
    </message>
    <message>
        <source>…共 %1 处</source>
        <translation>… %1 problems in all</translation>
    </message>
    <message>
        <source>已导出 %1 行到 %2</source>
        <translation>%1 rows exported to %2</translation>
    </message>
    <message>
        <source>请先选择要分配 IP 的行</source>
        <translation>Select the rows to assign addresses to first</translation>
    </message>
    <message>
        <source>已为 %1 行分配 IP 地址</source>
        <translation>Addresses assigned to %1 rows</translation>
    </message>
    <message>
        <source>起始地址</source>
        <translation>Start address</translation>
    </message>
    <message>
        <source>步长</source>
        <translation>Step</translation>
    </message>
    <message>
        <source>默认网关</source>
        <translation>Default gateway</translation>
    </message>
    <message>
        <source>空着的项各行保持原值</source>
        <translation>Rows keep their own value of a field left empty</translation>
    </message>
    <message>
        <source>开始时间</source>
        <translation>From</translation>
    </message>
    <message>
        <source>结束时间</source>
        <translation>To</translation>
    </message>
    <message>
        <source>重打标签</source>
        <translation>Reprinted labels</translation>
    </message>
    <message>
        <source>查询</source>
        <translation>Query</translation>
    </message>
    <message>
        <source>导出</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>设备ID号</source>
        <translation>Device ID</translation>
    </message>
    <message>
        <source>Mac地址</source>
        <translation>MAC address</translation>
    </message>
    <message>
        <source>打印时间</source>
        <translation>Printed at</translation>
    </message>
    <message>
        <source>Excel文件(*.xls)|*.xls</source>
        <translation>Excel files (*.xls)|*.xls</translation>
    </message>
    <message>
        <source>配置记录</source>
        <translation>Configuration log</translation>
    </message>
    <message>
        <source>时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>工作站</source>
        <translation>Station</translation>
    </message>
    <message>
        <source>方式</source>
        <translation>Mode</translation>
    </message>
    <message>
        <source>通讯</source>
        <translation>Link</translation>
    </message>
    <message>
        <source>原设备名称</source>
        <translation>Old device name</translation>
    </message>
    <message>
        <source>原IP地址</source>
        <translation>Old IP address</translation>
    </message>
    <message>
        <source>原子网掩码</source>
        <translation>Old subnet mask</translation>
    </message>
    <message>
        <source>原默认网关</source>
        <translation>Old gateway</translation>
    </message>
    <message>
        <source>原服务器IP</source>
        <translation>Old server IP</translation>
    </message>
    <message>
        <source>原设备端口号</source>
        <translation>Old device port</translation>
    </message>
    <message>
        <source>原服务器端口号</source>
        <translation>Old server port</translation>
    </message>
    <message>
        <source>新设备名称</source>
        <translation>New device name</translation>
    </message>
    <message>
        <source>新IP地址</source>
        <translation>New IP address</translation>
    </message>
    <message>
        <source>新子网掩码</source>
        <translation>New subnet mask</translation>
    </message>
    <message>
        <source>新默认网关</source>
        <translation>New gateway</translation>
    </message>
    <message>
        <source>新服务器IP</source>
        <translation>New server IP</translation>
    </message>
    <message>
        <source>新设备端口号</source>
        <translation>New device port</translation>
    </message>
    <message>
        <source>新服务器端口号</source>
        <translation>New server port</translation>
    </message>
    <message>
        <source>结果</source>
        <translation>Result</translation>
    </message>
    <message>
        <source>网卡 %1 不可用</source>
        <translation>Network card %1 is not available</translation>
    </message>
    <message>
        <source>没有可用的网卡（需要已连接、支持广播的 IPv4 网卡）</source>
        <translation>No usable network card (one that is connected, broadcast capable and has an IPv4 address)</translation>
    </message>
    <message>
        <source>接收队列已满，已丢弃 %1 个数据包</source>
        <translation>Receive queue full, %1 datagrams dropped</translation>
    </message>
    <message>
        <source>%1 不在本机任何网卡的子网内，无法直接通过 TCP 连接；再按一次连接仍会尝试</source>
        <translation>%1 is outside the subnet of every network card of this computer, so TCP cannot reach it directly; press Connect again to try anyway</translation>
    </message>
</context>
<context>
    <name>QueuedDeviceStore</name>
    <message>
        <source>数据库忙或无法连接：%1
%2</source>
        <translation>Database busy or unreachable: %1
%2</translation>
    </message>
</context>
<context>
    <name>TDM</name>
    <message>
        <source>数据库只读：%1
%2</source>
        <translation>Database is read-only: %1
%2</translation>
    </message>
</context>
<context>
    <name>AddressConflicts</name>
    <message>
        <source>IP 地址冲突：与 %1 等相同</source>
        <translation>IP address conflict: same as %1 and others</translation>
    </message>
    <message>
        <source>IP 地址冲突：与 %1 相同</source>
        <translation>IP address conflict: same as %1</translation>
    </message>
    <message>
        <source>IP 冲突 %1 处</source>
        <translation>IP conflicts: %1</translation>
    </message>
    <message>
        <source>IP 地址 %1 已被设备 %2 等使用，仍要设置吗？</source>
        <translation>IP address %1 is already used by device %2 and others. Set it anyway?</translation>
    </message>
    <message>
        <source>IP 地址 %1 已被设备 %2 使用，仍要设置吗？</source>
        <translation>IP address %1 is already used by device %2. Set it anyway?</translation>
    </message>
</context>
<context>
    <name>WriteVerification</name>
    <message>
        <source>%1 写入 %2，设备报告 %3</source>
        <translation>%1 written %2, device reports %3</translation>
    </message>
    <message>
        <source>验证失败：</source>
        <translation>Verification failed: </translation>
    </message>
    <message>
        <source>验证失败：设备在时限内未报告</source>
        <translation>Verification failed: the device did not report in time</translation>
    </message>
</context>
<context>
    <name>BatchPlan</name>
    <message>
        <source>未启用</source>
        <translation>Row disabled</translation>
    </message>
    <message>
        <source>列表中没有此设备</source>
        <translation>No listed device</translation>
    </message>
    <message>
        <source>已成功</source>
        <translation>Already successful</translation>
    </message>
    <message>
        <source>参数不变</source>
        <translation>Unchanged</translation>
    </message>
    <message>
        <source>数据格式错误</source>
        <translation>Invalid data</translation>
    </message>
    <message>
        <source>%1 与 %2 将被设置为同一 IP 地址 %3</source>
        <translation>%1 and %2 would both be given IP address %3</translation>
    </message>
    <message>
        <source>%1 将被设置为 IP 地址 %2，该地址已被设备 %3 使用</source>
        <translation>%1 would be given IP address %2, which device %3 already uses</translation>
    </message>
</context>
<context>
    <name>TBatchPreviewDialog</name>
    <message>
        <source>批量设置预览</source>
        <translation>Batch preview</translation>
    </message>
    <message>
        <source>将设置 %1 台设备</source>
        <translation>%1 device(s) will be written</translation>
    </message>
    <message>
        <source>设备</source>
        <translation>Device</translation>
    </message>
    <message>
        <source>字段</source>
        <translation>Field</translation>
    </message>
    <message>
        <source>原值</source>
        <translation>Old</translation>
    </message>
    <message>
        <source>新值</source>
        <translation>New</translation>
    </message>
</context>
</TS>
