// The composition: datagrams reaching the listener are handled by the session, in slices the
// store sees, and accepted reports are enrolled there.

#include "FakeDeviceStore.h"
#include "FakePrompts.h"
#include "FakeSender.h"
#include "FakeTcpClient.h"
#include "SampleDevice.h"
#include "workflow/NetsetCore.h"

#include <QHostAddress>
#include <QTest>
#include <QUdpSocket>

namespace {

// A free loopback port for the listener.
quint16 FreeLoopbackPort()
{
    QUdpSocket probe;
    return probe.bind(QHostAddress::LocalHost, 0) ? probe.localPort() : 0;
}

// A device on loopback reporting under this ID.
QByteArray ReportOf(quint32 id)
{
    return EncodeReport(SampleDevice({.DevID = id,
                                      .MacAddr = QStringLiteral("00-00-00-00-00-0%1").arg(id),
                                      .IPAddr = QStringLiteral("127.0.0.1")}),
                        "ABC");
}

} // namespace

class TestCore : public QObject
{
    Q_OBJECT

private slots:
    void listenerFeedsSessionAndStore_data()
    {
        QTest::addColumn<bool>("autoEnrol");
        QTest::newRow("enrolment on") << true;
        QTest::newRow("enrolment off") << false;
    }
    void listenerFeedsSessionAndStore()
    {
        QFETCH(bool, autoEnrol);
        FakePrompts prompts;
        FakeSender sender;
        FakeTcpClient tcp;
        FakeDeviceStore store;
        NetsetCore core(prompts, sender, tcp, &store);
        core.Session().SetAutoEnrol(autoEnrol);
        QStringList seen;
        core.SetDatagramObserver([&](const QByteArray &, const QString &from) { seen << from; });

        const quint16 port = FreeLoopbackPort();
        QVERIFY(port != 0);
        QString error;
        QVERIFY2(core.OpenListener(port, &error), qPrintable(error));

        QUdpSocket device;
        for (quint32 id : {1u, 2u}) {
            const QByteArray report = ReportOf(id);
            QCOMPARE(device.writeDatagram(report, QHostAddress::LocalHost, port), report.size());
        }
        QTRY_COMPARE(core.Session().Devices().Count(), 2);
        QCOMPARE(seen, QStringList({"127.0.0.1", "127.0.0.1"}));
        QCOMPARE(store.Enrolled.size(), autoEnrol ? 2 : 0);
        QVERIFY(store.Begun > 0);
        QCOMPARE(store.Ended, store.Begun);
        core.Close();
    }

    // Once the listener has handed over everything that came, the last rows are shown without
    // waiting for the list's next announcement.
    void rowsShownOnceNothingWaits()
    {
        FakePrompts prompts;
        FakeSender sender;
        FakeTcpClient tcp;
        NetsetCore core(prompts, sender, tcp, nullptr);
        DeviceListModel &list = core.Session().Devices();
        list.SetRowAnnounceInterval(600000);
        const quint16 port = FreeLoopbackPort();
        QVERIFY(port != 0);
        QString error;
        QVERIFY2(core.OpenListener(port, &error), qPrintable(error));
        QUdpSocket device;
        for (quint32 id : {1u, 2u}) {
            const QByteArray report = ReportOf(id);
            QCOMPARE(device.writeDatagram(report, QHostAddress::LocalHost, port), report.size());
            QTRY_COMPARE(list.Count(), int(id));
        }
        QTRY_COMPARE(list.rowCount(), 2);
        core.Close();
    }
};

QTEST_GUILESS_MAIN(TestCore)
#include "tst_core.moc"
