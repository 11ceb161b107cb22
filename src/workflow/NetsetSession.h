#pragma once

#include "database/ConfigHistory.h"
#include "link/TcpLink.h"
#include "link/Unt_NetType.h"
#include "workflow/BatchPacer.h"
#include "workflow/DeviceListModel.h"
#include "workflow/WriteVerifier.h"

#include <QElapsedTimer>
#include <QObject>
#include <QSqlRecord>
#include <QTimer>

#include <memory>

class IDeviceStore;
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

    // The settings of the window: 0 UDP, 1 TCP/IP.
    quint8 CommType() const { return FCommType; }
    void SetCommType(quint8 type) { FCommType = type; }
    // Only the writer device is listed.
    bool WriterMode() const { return FWriterMode; }
    void SetWriterMode(bool on) { FWriterMode = on; }
    // Every accepted report is enrolled in the store.
    bool AutoEnrol() const { return FAutoEnrol; }
    void SetAutoEnrol(bool on) { FAutoEnrol = on; }
    quint8 BindType() const { return FBindType; }
    void SetBindType(quint8 type) { FBindType = type; }
    // The selected item of the option group: 0 single, 1 batch, -1 none.
    int SetOption() const { return FSetOption; }
    void SetSetOption(int option) { FSetOption = option; }

    // A batch run shows its plan first ([APPSet] BatchPreview).
    bool BatchPreview() const { return FBatchPreview; }
    void SetBatchPreview(bool on) { FBatchPreview = on; }
    // Devices a batch over TCP configures at once ([APPSet] TcpParallel), each on a connection
    // of its own made by the factory (a QtTcpClient unless set); 1 uses the session's client.
    int TcpParallel() const { return FTcpParallel; }
    void SetTcpParallel(int count) { FTcpParallel = count; }
    void SetTcpClientFactory(std::function<std::unique_ptr<ITcpClient>()> factory)
    {
        FNewTcpClient = std::move(factory);
    }

    // A device that answered a write with success is searched again and checked
    // ([APPSet] VerifyAfterWrite).
    bool VerifyAfterWrite() const { return FVerifier.Enabled(); }
    void SetVerifyAfterWrite(bool on) { FVerifier.SetEnabled(on); }
    WriteVerifier &Verifier() { return FVerifier; }

    // Enrolled devices and batch rows; none: nothing is enrolled and a batch run does not start.
    void SetStore(IDeviceStore *store) { FStore = store; }
    IDeviceStore *Store() const { return FStore; }

    // Bracket the replies handled together in one receive slice.
    void BeginReplies();
    void EndReplies();

    // The search action; false when the button was busy.
    bool SendSearch();
    bool SearchBusy() const { return FSearchBusy; }

    // card and localIP: the card of this host the datagram came in on and this host's address
    // there (empty over TCP); a device's report keeps them for its configuration frames.
    void ProcessReply(const QByteArray &received, const QString &senderIP,
                      const QString &card = QString(), const QString &localIP = QString());
    void RemoveDevices();

    // The editor: the selected row's texts, and the operation that sends them.
    EditorFields FillEditor(int row);
    // The address and port of the row the editor was last filled from.
    QString SelectedIP() const { return FSelIP; }
    int SelectedPort() const { return FSelPort; }
    void ConfigureSelected(int selectedRow, const EditorFields &fields,
                           const EditorCaptions &captions = EditorCaptions());
    void ConfigureClicked(int selectedRow, const EditorFields &fields,
                          const EditorCaptions &captions = EditorCaptions());
    int PendingSingleCount() const { return int(FPendingSingle.size()); }

    // The batch branch of the configure button; false when the run ended with its message
    // (or could not start), so no device was configured.
    bool ConfigureBatch();
    bool ConfigureBusy() const { return FConfigureBusy; }
    IPrompts &Prompts() { return FPrompts; }

    // The time-out of a batch run over UDP: running while its broadcast replies are awaited.
    const QTimer &CheckTimeOut() const { return tmrCheckTimeOut; }
    void tmrCheckTimeOutTimer();
    void SetCheckTimeOutMs(int ms) { tmrCheckTimeOut.setInterval(ms); }

    // Pacing and retries of broadcast runs.
    const PacerSettings &Pacing() const { return FPacing; }
    void SetPacing(const PacerSettings &settings) { FPacing = settings; }
    // A broadcast run still sends or awaits replies.
    bool BatchWaiting() const { return FPacer != nullptr || tmrCheckTimeOut.isActive(); }
    // "重试 1/2" while a retry round runs; empty otherwise.
    static QString RoundText(int round, int retries);
    // The same wait for a single device's broadcast frame: unanswered, it ends as timed out.
    const QTimer &SingleTimeOut() const { return tmrSingleTimeOut; }
    void tmrSingleTimeOutTimer();

    static QString CountText(int count);

signals:
    void SearchBusyChanged(bool busy);
    void ConfigureBusyChanged(bool busy);
    void CountChanged(int count);
    // A new row was appended (not when a row was updated): the automatic label check runs here.
    void DeviceAdded(int row);
    // True while a batch run lasts: UDP replies wait, so the run never sees its own replies.
    void HoldReplies(bool hold);
    // The round of a broadcast run: 0 the first pass, then each retry.
    void BatchRound(int round, int retries);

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
    // Lists a decoded reply; keeps the other rows' states while written devices are checked.
    int UpsertReported(const DeviceRecord &record, bool isReport, bool *added);
    void HandleSingleReply(const ConfigReplyInfo &reply, const QString &senderIP);
    bool ReportSendError(bool ok, const QString &error);
    bool SendConfigUdp(const QByteArray &frame, const QString &card);
    bool QueueConfigUdp(const QByteArray &frame, const DeviceRecord &device);
    void StartPacer();
    void PumpPacer();
    void StopPacer();
    void CheckTimeOutElapsed();
    bool StillConfiguring(int id) const;
    void SetConfigureBusy(bool busy);
    // The change history: entries recorded together; those still awaiting an outcome are kept by
    // device key until the reply, the time-out or a failure decides it.
    void RecordHistory(QList<ConfigLogEntry> entries);
    void NoteOutcome(int row);
    void FlushOutcomes();
    void VerifyDecided(int row);

    quint8 FCommType = 0;
    bool FWriterMode = false;
    bool FAutoEnrol = false;
    quint8 FBindType = 0;
    int FSetOption = 0;
    QString FSelIP;
    int FSelPort = 0;
    IDeviceStore *FStore = nullptr;
    QTimer tmrCheckTimeOut;
    QTimer tmrSingleTimeOut;
    IPrompts &FPrompts;
    IDatagramSender &FSender;
    TcpLink FTcp;
    DeviceListModel FDevices;
    bool FSearchBusy = false;
    bool FConfigureBusy = false;
    QList<PendingSingle> FPendingSingle;
    QString FTcpSingleKey; // the device on the open TCP exchange
    PacerSettings FPacing;
    std::unique_ptr<BatchPacer> FPacer; // the broadcast run under way
    QTimer FPacerTimer;
    QElapsedTimer FPacerClock;
    struct PacedDevice
    {
        int Row;
        QByteArray Mac; // six bytes, as in the frame
        QString Card;   // the card the device was heard on; empty: every card
    };
    QList<PacedDevice> FPaced;
    QHash<QByteArray, QList<int>> FRowsByMac; // while the run queues its frames
    bool FBatchPreview = true;
    int FTcpParallel = 1;
    std::function<std::unique_ptr<ITcpClient>()> FNewTcpClient;
    QHash<QString, qint64> FHistoryOf; // device key -> ConfigLog entry awaiting its outcome
    QList<ConfigOutcome> FOutcomes;    // decided, not yet written
    int FReplyDepth = 0;
    bool FCountToTell = false; // a reply of the open receive slice changed what the count shows
    WriteVerifier FVerifier{FDevices, FSender, FTcp};
    QHash<QString, qint64> FVerifyHistoryOf; // device key -> ConfigLog entry awaiting its check
};
