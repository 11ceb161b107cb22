#pragma once

#include "link/ConfigValues.h"
#include "workflow/WriteVerification.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QTimer>

#include <functional>

class DeviceListModel;
class IDatagramSender;
class TcpLink;

// The verification after a write: a device that answered a configuration with success is searched
// again, and what it then reports is compared with what it was sent. Over UDP the search goes out
// on the card the device was heard on (its reports come back through the listener, matched by key
// as any report); over TCP a connection goes to the address and port it was given. The row ends
// 已验证, or 验证失败 with the differing fields (or the missing report) as its tooltip. Over UDP a
// report that differs is not yet the end: a device may answer before it has taken the values, so
// it has until the time-out to report them.
class WriteVerifier : public QObject
{
    Q_OBJECT
public:
    using ReplyHandler = std::function<void(const QByteArray &reply, const QString &from)>;

    WriteVerifier(DeviceListModel &devices, IDatagramSender &sender, TcpLink &tcp,
                  QObject *parent = nullptr);

    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool on);
    // How long a device has to report after its answer.
    int TimeOutMs() const { return FTimeOutMs; }
    void SetTimeOutMs(int ms) { FTimeOutMs = ms; }
    // The pause before the first search, and between searches while devices are still missing:
    // a device may take a moment to come up on its new address, and a datagram may be lost.
    void SetSearchDelays(int firstMs, int repeatMs);
    // Replies that came over a verification's TCP connection, handled as any TCP reply.
    void SetReplyHandler(ReplyHandler handler) { FHandleReply = std::move(handler); }
    // Told true while a check over TCP blocks (the window shows it is busy), then false.
    void SetBusyHandler(std::function<void(bool)> handler) { FBusy = std::move(handler); }

    // A configuration frame went to the device with this key, carrying these values.
    void Written(const QString &key, const ConfigValues &values, const QString &card, bool overTcp);
    // The row's write has its outcome: 成功 starts the verification, any other ends the wait.
    void Answered(int row);
    // A report has just replaced the row's record: true when its verification was waiting for
    // it (the row is then 已验证 or 验证失败, or over UDP 成功 again while it may still change).
    bool Reported(int row);

    // Verifications started and not yet decided.
    bool Busy() const { return !FVerifying.isEmpty(); }
    bool Verifying(const QString &key) const { return FVerifying.contains(key); }
    // Busy, or a search of ours went out so recently that its reports may still be arriving.
    bool Searching() const;
    // The list was cleared: nothing waits any more.
    void Clear();

signals:
    // The row is 已验证 or 验证失败 now.
    void Decided(int row);

private:
    struct Target
    {
        ConfigValues Values;
        QString Card;
        bool OverTcp = false;
        qint64 Deadline = 0;                // on FClock, once verifying over UDP
        QList<FieldDifference> Differences; // of its last report, over UDP
    };
    void Decide(const QString &key, int row, quint8 state, const QString &toolTip);
    void SearchDue();
    void RunTcp();
    void VerifyOverTcp(const QString &key, const Target &target);

    DeviceListModel &FDevices;
    IDatagramSender &FSender;
    TcpLink &FTcp;
    ReplyHandler FHandleReply;
    std::function<void(bool)> FBusy;
    bool FEnabled = false;
    int FTimeOutMs = 5000;
    int FFirstSearchMs = 300;
    int FRepeatSearchMs = 1000;
    QHash<QString, Target> FWritten;   // sent, awaiting the device's answer
    QHash<QString, Target> FVerifying; // answered with success, awaiting the report
    QStringList FTcpQueue;             // keys of FVerifying whose connection is still to come
    QTimer FSearchTimer;
    QTimer FTcpTimer;
    QElapsedTimer FClock;
    qint64 FLastSearch = -1; // on FClock
    bool FInTcp = false;
};
