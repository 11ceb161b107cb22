#pragma once

#include "database/QueuedDeviceStore.h"
#include "database/untDM.h"
#include "link/TcpLink.h"
#include "workflow/NetsetSession.h"
#include "workflow/UdpTransport.h"

#include <QObject>

#include <memory>

struct AppSettings;
class IDeviceStore;
class IPrompts;

// The core as the window, the command-line tool and the benchmark run it: the session, the
// listener that feeds it, and the store it enrols devices in and reads batch rows from.
class NetsetCore : public QObject
{
    Q_OBJECT
public:
    // Given parts (tests pass fakes); store may be missing.
    NetsetCore(IPrompts &prompts, IDatagramSender &sender, ITcpClient &tcpClient,
               IDeviceStore *store, QObject *parent = nullptr);
    // Parts built from settings: a UDP sender, a TCP client, the data module and the store on
    // its database thread, whose problems go to prompts.
    NetsetCore(IPrompts &prompts, const TransportSettings &transport,
               const DatabaseSettings &database, QObject *parent = nullptr);
    ~NetsetCore() override;

    NetsetSession &Session() { return FSession; }
    UdpReceiver &Receiver() { return FReceiver; }
    // The UDP sender when this core built it, else nothing.
    UdpSender *OwnSender() { return FOwnSender.get(); }
    // The data module when this core built it, else nothing.
    TDM *DM() { return FOwnDM.get(); }
    // The store on the database thread when this core built it, else nothing.
    QueuedDeviceStore *Store() { return FOwnStore.get(); }

    // Binds the listener on port and starts handing datagrams to the session.
    bool OpenListener(quint16 port, QString *error);
    void Close();

    // Sees every datagram just before the session handles it.
    void SetDatagramObserver(UdpReceiver::Handler observer) { FObserver = std::move(observer); }

    // Enrolment and binding as NetSet.ini says.
    void ApplySettings(const AppSettings &settings);

private:
    void Connect();

    // Built here for the second constructor; declared first so they outlive the session.
    std::unique_ptr<UdpSender> FOwnSender;
    std::unique_ptr<QtTcpClient> FOwnTcp;
    std::unique_ptr<TDM> FOwnDM;
    std::unique_ptr<QueuedDeviceStore> FOwnStore;
    NetsetSession FSession;
    UdpReceiver FReceiver;
    UdpReceiver::Handler FObserver;
};
