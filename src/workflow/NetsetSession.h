#pragma once

#include "link/TcpLink.h"
#include "link/Unt_NetType.h"
#include "workflow/DeviceListModel.h"

#include <QObject>
#include <QSqlRecord>
#include <QTimer>

#include <functional>

class IPrompts;
class IDatagramSender;

// The texts of the single-device editor, as the technician left them.
struct EditorFields
{
    QString Name;        // Edit5
    QString Mac;         // Edit6
    QString IP;          // Edit7
    QString Mask;        // Edit8
    QString Gateway;     // Edit9
    QString ServerIP;    // cbbLocalIP
    QString DevicePort;  // Edit12
    QString ServerPort;  // Edit13
    QString DeviceID;    // edtDeviceID
    int IPModeIndex = 0; // RadioGroup1
    int BaudIndex = 0;   // ComboBox2
};

// The captions of the editor's labels; the empty-field message quotes them.
struct EditorCaptions
{
    QString Mac = QStringLiteral("Mac 地址");
    QString IP = QStringLiteral("IP 地址");
    QString Mask = QStringLiteral("子网掩码");
    QString Gateway = QStringLiteral("默认网关 ");
    QString ServerIP = QStringLiteral("服务器IP");
    QString DevicePort = QStringLiteral("设备端口号");
    QString ServerPort = QStringLiteral("服务器端口号");
};

// The decisions of the main window without the window: the device list, the transport, replies,
// and the configuration operations. The window and the command-line tool both drive it.
class NetsetSession : public QObject
{
    Q_OBJECT
public:
    NetsetSession(IPrompts &prompts, IDatagramSender &sender, ITcpClient &tcpClient,
                  QObject *parent = nullptr);
    ~NetsetSession() override;

    DeviceListModel &Devices() { return FDevices; }
    TcpLink &Tcp() { return FTcp; }

    // Settings fields of the window.
    quint8 FCommType = 0;
    bool FWriterMode = false;
    bool FAutoEnrol = false;
    quint8 FBindType = 0;
    // The selected item of the option group: 0 single, 1 batch, -1 none.
    int FSetOption = 0;

    // Runs after every accepted report when FAutoEnrol is on.
    std::function<void(const DeviceRecord &, quint8 bindType)> EnrolHook;
    // Reads the batch table for a run; false when it cannot be opened.
    std::function<bool(QList<QSqlRecord> *rows)> OpenAutoSetListHook;
    // Holds UDP replies back while a batch run lasts, so the run never sees its own replies.
    std::function<void(bool hold)> HoldRepliesHook;

    // The search action; false when the button was busy.
    bool SendSearch();
    bool SearchBusy() const { return FSearchBusy; }

    void ProcessReply(const QByteArray &received, const QString &senderIP);
    void RemoveDevices();

    // The editor: the selected row's texts, and the operation that sends them.
    EditorFields FillEditor(int row);
    QString FSelIP;
    int FSelPort = 0;
    void ConfigureSelected(int selectedRow, const EditorFields &fields,
                           const EditorCaptions &captions = EditorCaptions());
    void ConfigureClicked(int selectedRow, const EditorFields &fields,
                          const EditorCaptions &captions = EditorCaptions());
    int PendingSingleCount() const { return int(FPendingSingle.size()); }

    // The batch branch of the configure button.
    void ConfigureBatch();
    bool ConfigureBusy() const { return FConfigureBusy; }
    IPrompts &Prompts() { return FPrompts; }

    // Sends a ConfigCommand the way the communication type says; for the batch run.
    bool SendConfigUdp(const QByteArray &frame);

    // The time-out of a batch run over UDP.
    QTimer tmrCheckTimeOut;
    void tmrCheckTimeOutTimer();

    static QString CountText(int count);

signals:
    void SearchBusyChanged(bool busy);
    void ConfigureBusyChanged(bool busy);
    void CountChanged(int count);
    // A new row was appended (not when a row was updated): the automatic label check runs here.
    void DeviceAdded(int row);

private:
    struct PendingSingle
    {
        QString Key;
        QString OldIP;
        QString NewIP;
        QString Caption;
        QString IPText;
    };
    void SearchOverTcp(const QByteArray &request);
    void HandleSingleReply(const ConfigReplyInfo &reply, const QString &senderIP);
    bool ReportSendError(bool ok, const QString &error);

    IPrompts &FPrompts;
    IDatagramSender &FSender;
    TcpLink FTcp;
    DeviceListModel FDevices;
    bool FSearchBusy = false;
    bool FConfigureBusy = false;
    QList<PendingSingle> FPendingSingle;
    QString FTcpSingleKey; // the device on the open TCP exchange
};
