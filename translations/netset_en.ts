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
    <message>
        <source>帮助</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>关于</source>
        <translation>About</translation>
    </message>
    <message>
        <source>关于 网络参数配置工具</source>
        <translation>About Network Parameter Configuration Tool</translation>
    </message>
    <message>
        <source>版本 %1</source>
        <translation>Version %1</translation>
    </message>
    <message>
        <source>使用 Qt %1（LGPL-3.0 许可）</source>
        <translation>Uses Qt %1 (licensed under LGPL-3.0)</translation>
    </message>
    <message>
        <source>许可证：专有软件，保留所有权利，仅供本团队的调试工作站使用。</source>
        <translation>Licence: proprietary, all rights reserved; for the team&apos;s own commissioning stations only.</translation>
    </message>
    <message>
        <source>向网内广播，搜索设备 (F5)</source>
        <translation>Broadcast to the network and search for devices (F5)</translation>
    </message>
    <message>
        <source>通过 TCP 连接一台设备 (F5)</source>
        <translation>Connect to one device over TCP (F5)</translation>
    </message>
    <message>
        <source>清空设备列表 (列表中按 Delete)</source>
        <translation>Clear the device list (Delete in the list)</translation>
    </message>
    <message>
        <source>单个：把右边的参数写入选中的设备；批量：按批量数据写入列表中的设备 (Ctrl+Enter)</source>
        <translation>Single: write the parameters on the right into the selected device; batch: write the listed devices from the batch data (Ctrl+Enter)</translation>
    </message>
    <message>
        <source>退出程序 (Ctrl+Q)</source>
        <translation>End the program (Ctrl+Q)</translation>
    </message>
    <message>
        <source>打开批量数据表：新增、修改、导入、导出、分配 IP</source>
        <translation>Open the batch data table: add, edit, import, export, assign IP addresses</translation>
    </message>
    <message>
        <source>设备报告的名称（只读）</source>
        <translation>The name the device reports (read-only)</translation>
    </message>
    <message>
        <source>设备的 MAC 地址（只读），如 00-11-22-33-44-55</source>
        <translation>The device&apos;s MAC address (read-only), e.g. 00-11-22-33-44-55</translation>
    </message>
    <message>
        <source>设备的新 IP 地址，四段 0-255 的数字，如 192.168.1.222</source>
        <translation>The device&apos;s new IP address, four numbers 0-255, e.g. 192.168.1.222</translation>
    </message>
    <message>
        <source>子网掩码，如 255.255.255.0</source>
        <translation>Subnet mask, e.g. 255.255.255.0</translation>
    </message>
    <message>
        <source>默认网关的 IP 地址，如 192.168.1.1</source>
        <translation>The default gateway&apos;s IP address, e.g. 192.168.1.1</translation>
    </message>
    <message>
        <source>设备端口号，0-65535 的整数</source>
        <translation>Device port, a whole number 0-65535</translation>
    </message>
    <message>
        <source>设备要连接的服务器 IP，可从本机地址中选择，如 192.168.1.100</source>
        <translation>The server IP the device connects to; pick one of this computer&apos;s addresses or type one, e.g. 192.168.1.100</translation>
    </message>
    <message>
        <source>服务器端口号，0-65535 的整数</source>
        <translation>Server port, a whole number 0-65535</translation>
    </message>
    <message>
        <source>设备ID（只读），标签上的条码</source>
        <translation>Device ID (read-only), the barcode on the label</translation>
    </message>
    <message>
        <source>把设备ID复制到剪贴板</source>
        <translation>Copy the device ID to the clipboard</translation>
    </message>
    <message>
        <source>按右边的间隔自动搜索设备</source>
        <translation>Search for devices automatically at the interval on the right</translation>
    </message>
    <message>
        <source>自动搜索的间隔，秒（整数）</source>
        <translation>Interval of the automatic search, seconds (whole number)</translation>
    </message>
    <message>
        <source>列表中的设备数超过右边的数目时，自动打印尚未打印的标签</source>
        <translation>Print the labels not yet printed when the list holds more devices than the number on the right</translation>
    </message>
    <message>
        <source>自动打印的设备数（整数）</source>
        <translation>Number of devices for automatic printing (whole number)</translation>
    </message>
    <message>
        <source>打印列表中尚未打印的设备标签 (Ctrl+P)</source>
        <translation>Print the labels of the listed devices not yet printed (Ctrl+P)</translation>
    </message>
    <message>
        <source>重新打印列表中全部设备的标签</source>
        <translation>Print the labels of every listed device again</translation>
    </message>
    <message>
        <source>清空上面的设备列表</source>
        <translation>Clear the device list above</translation>
    </message>
    <message>
        <source>编辑标签模板 report/print.fr3</source>
        <translation>Edit the label template report/print.fr3</translation>
    </message>
    <message>
        <source>按时间查询、导出打印记录</source>
        <translation>Look up and export the print records by time</translation>
    </message>
    <message>
        <source>要连接的设备的 IP 地址，如 192.168.0.160</source>
        <translation>IP address of the device to connect to, e.g. 192.168.0.160</translation>
    </message>
    <message>
        <source>设备的 TCP 端口号，0-65535 的整数，通常为 502</source>
        <translation>The device&apos;s TCP port, a whole number 0-65535, usually 502</translation>
    </message>
    <message>
        <source>从 .xlsx 或 .csv 文件导入行，与表中的行合并或替换它们</source>
        <translation>Import rows from an .xlsx or .csv file, merged with the table&apos;s rows or replacing them</translation>
    </message>
    <message>
        <source>把表格导出为 .xlsx 或 .csv 文件</source>
        <translation>Export the table to an .xlsx or .csv file</translation>
    </message>
    <message>
        <source>给选中的行从起始地址起按步长分配 IP 地址</source>
        <translation>Give the selected rows IP addresses from a start address in steps</translation>
    </message>
    <message>
        <source>表格的行按设备ID还是按 Mac 地址对应到列表中的设备</source>
        <translation>Whether the table&apos;s rows match the listed devices by device ID or by MAC address</translation>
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
    <message>
        <source>无法打开数据库：%1</source>
        <translation>Cannot open the database: %1</translation>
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
<context>
    <name>AutoSetAssign</name>
    <message>
        <source>起始地址 “%1” 不是有效的 IP 地址</source>
        <translation>Start address “%1” is not a valid IP address</translation>
    </message>
    <message>
        <source>步长应为 1 或更大</source>
        <translation>The step must be 1 or more</translation>
    </message>
    <message>
        <source>子网掩码 “%1” 不是有效的子网掩码</source>
        <translation>Subnet mask “%1” is not a valid subnet mask</translation>
    </message>
    <message>
        <source>“%1” 不是有效的 IP 地址</source>
        <translation>“%1” is not a valid IP address</translation>
    </message>
    <message>
        <source>端口 %1 不在 0 到 65535 之间</source>
        <translation>Port %1 is not between 0 and 65535</translation>
    </message>
    <message>
        <source>没有选中的行</source>
        <translation>No rows are selected</translation>
    </message>
    <message>
        <source>表中没有 ID 为 %1 的行</source>
        <translation>The table has no row with ID %1</translation>
    </message>
    <message>
        <source>ID 为 %1 的行选了两次</source>
        <translation>The row with ID %1 was selected twice</translation>
    </message>
    <message>
        <source>没有子网掩码，无法确定网段：请给出子网掩码</source>
        <translation>Without a subnet mask the network is unknown: give a subnet mask</translation>
    </message>
    <message>
        <source>起始地址 %1 不是网段 %2 中的主机地址</source>
        <translation>Start address %1 is not a host address in network %2</translation>
    </message>
    <message>
        <source>从 %1 起、步长 %2 分配 %3 个地址，会超出网段的最后一个主机 %4</source>
        <translation>%3 addresses from %1 in steps of %2 would go past the network&apos;s last host %4</translation>
    </message>
    <message>
        <source>表中的 %1</source>
        <translation>%1 in the table</translation>
    </message>
    <message>
        <source>列表中的设备 %1</source>
        <translation>listed device %1</translation>
    </message>
    <message>
        <source>%1 的新地址 %2 已被%3使用</source>
        <translation>The new address %2 of %1 is already used by %3</translation>
    </message>
    <message>
        <source>%1 的新地址 %2 是默认网关</source>
        <translation>The new address %2 of %1 is the default gateway</translation>
    </message>
</context>
<context>
    <name>AutoSetImport</name>
    <message>
        <source>第 %1 行：%2</source>
        <translation>Row %1: %2</translation>
    </message>
    <message>
        <source>%1 %2 应为 1/0、true/false 或 是/否</source>
        <translation>%1 %2 should be 1/0, true/false or 是/否</translation>
    </message>
    <message>
        <source>%1 %2 不是有效的 IP 地址</source>
        <translation>%1 %2 is not a valid IP address</translation>
    </message>
    <message>
        <source>%1 %2 不是有效的子网掩码</source>
        <translation>%1 %2 is not a valid subnet mask</translation>
    </message>
    <message>
        <source>%1 %2 不是 0 到 4294967295 之间的整数</source>
        <translation>%1 %2 is not a whole number from 0 to 4294967295</translation>
    </message>
    <message>
        <source>%1 %2 格式不对（应为 00-11-22-33-44-55）</source>
        <translation>%1 %2 is badly formed (should be 00-11-22-33-44-55)</translation>
    </message>
    <message>
        <source>第 %1 列有数据但没有列名</source>
        <translation>Column %1 holds data but has no name</translation>
    </message>
    <message>
        <source>未知的列名 %1</source>
        <translation>Unknown column name %1</translation>
    </message>
    <message>
        <source>列 %1 出现了两次</source>
        <translation>Column %1 appears twice</translation>
    </message>
    <message>
        <source>第一行应为列名（如 SysID、IPAddr 或 设备名称、IP 地址）</source>
        <translation>The first row should hold the column names (such as SysID, IPAddr or 设备名称, IP 地址)</translation>
    </message>
    <message>
        <source>缺少列 %1（按 Mac 地址绑定）</source>
        <translation>Column %1 is missing (bound by MAC address)</translation>
    </message>
    <message>
        <source>缺少列 %1 或 %2</source>
        <translation>Column %1 or %2 is missing</translation>
    </message>
    <message>
        <source>文件中没有数据行</source>
        <translation>The file has no data rows</translation>
    </message>
    <message>
        <source>无法开始写入 AutoSetNet</source>
        <translation>Cannot start writing AutoSetNet</translation>
    </message>
    <message>
        <source>没有 %1（按 Mac 地址绑定）</source>
        <translation>No %1 (bound by MAC address)</translation>
    </message>
    <message>
        <source>没有 %1，也没有 %2</source>
        <translation>Neither %1 nor %2</translation>
    </message>
    <message>
        <source>%1 与第 %2 行重复</source>
        <translation>%1 repeats row %2</translation>
    </message>
    <message>
        <source>已启用，但 %1 为空</source>
        <translation>Enabled, but %1 is empty</translation>
    </message>
    <message>
        <source>%1 %2 与第 %3 行重复</source>
        <translation>%1 %2 repeats row %3</translation>
    </message>
    <message>
        <source>%1 %2 已是表中另一行（%3）的地址</source>
        <translation>%1 %2 is already the address of another row of the table (%3)</translation>
    </message>
</context>
<context>
    <name>LabelDesignerDialog</name>
    <message>
        <source>报表设计</source>
        <translation>Label design</translation>
    </message>
    <message>
        <source>粗体</source>
        <translation>Bold</translation>
    </message>
    <message>
        <source>左</source>
        <translation>Left</translation>
    </message>
    <message>
        <source>居中</source>
        <translation>Centre</translation>
    </message>
    <message>
        <source>右</source>
        <translation>Right</translation>
    </message>
    <message>
        <source>两端</source>
        <translation>Justify</translation>
    </message>
    <message>
        <source>上</source>
        <translation>Top</translation>
    </message>
    <message>
        <source>下</source>
        <translation>Bottom</translation>
    </message>
    <message>
        <source>名称</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>宽</source>
        <translation>Width</translation>
    </message>
    <message>
        <source>高</source>
        <translation>Height</translation>
    </message>
    <message>
        <source>文本</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>字体</source>
        <translation>Font</translation>
    </message>
    <message>
        <source>字号</source>
        <translation>Size</translation>
    </message>
    <message>
        <source>水平对齐</source>
        <translation>Horizontal alignment</translation>
    </message>
    <message>
        <source>垂直对齐</source>
        <translation>Vertical alignment</translation>
    </message>
    <message>
        <source>添加文本</source>
        <translation>Add text</translation>
    </message>
    <message>
        <source>添加条码</source>
        <translation>Add barcode</translation>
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
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>预览</source>
        <translation>Preview</translation>
    </message>
</context>
</TS>
