// The listener's queue and hand-over, and the kept sending socket, on loopback only.
#include "workflow/UdpTransport.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkDatagram>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QUdpSocket>

#include <ctime>

namespace {
// Datagram i of a test: its number in the first four bytes, padded to size.
QByteArray Numbered(quint32 i, int size)
{
    QByteArray d(size, 'x');
    for (int b = 0; b < 4; ++b)
        d[b] = char((i >> (8 * b)) & 0xff);
    return d;
}

quint32 NumberOf(const QByteArray &d)
{
    quint32 n = 0;
    for (int b = 0; b < 4 && b < d.size(); ++b)
        n |= quint32(quint8(d[b])) << (8 * b);
    return n;
}

qint64 ThreadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Sends count datagrams from `from` to the receiver's port in steps the reader keeps up with, so
// that only the receiver's own queue can lose any. True when all of them were taken off the
// socket (queued or dropped by the queue) in time.
bool Feed(UdpReceiver &receiver, QUdpSocket &from, quint32 first, quint32 count, int size)
{
    const qint64 before = receiver.Queued() + receiver.Dropped();
    QElapsedTimer clock;
    clock.start();
    constexpr quint32 kStep = 200;
    for (quint32 sent = 0; sent < count;) {
        const quint32 n = std::min(kStep, count - sent);
        for (quint32 i = 0; i < n; ++i)
            if (from.writeDatagram(Numbered(first + sent + i, size), QHostAddress::LocalHost,
                                   receiver.LocalPort()) != size)
                return false;
        sent += n;
        while (receiver.Queued() + receiver.Dropped() < before + sent) {
            if (clock.elapsed() > 20000)
                return false;
            QThread::usleep(200);
        }
    }
    return true;
}
} // namespace

class TestUdpTransport : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        FReceiver = std::make_unique<UdpReceiver>();
        QString error;
        QVERIFY2(FReceiver->Open(0, &error), qPrintable(error));
        FHandled.clear();
        FReceiver->SetDatagramHandler(
            [this](const ReceivedDatagram &d) { FHandled << NumberOf(d.Bytes); });
        QVERIFY(FFrom.bind(QHostAddress::LocalHost, 0));
    }
    void cleanup()
    {
        FReceiver.reset();
        FFrom.close();
    }

    // A flood is cut at the queue's bound, counted and told once; what was queued before it
    // stays, in order, and the next flood after the queue ran empty is told again.
    void queueBoundedByBytes_data()
    {
        QTest::addColumn<qint64>("limit"); // 0: the default
        QTest::addColumn<int>("count");
        QTest::newRow("small bound") << qint64(50 * (2048 + DatagramQueue::kEntryOverhead)) << 300;
        // The probe's flood: 100,000 datagrams of 2,048 bytes queued 215 MB while a batch ran.
        QTest::newRow("default bound, garbage flood") << qint64(0) << 100000;
    }
    void queueBoundedByBytes()
    {
        QFETCH(qint64, limit);
        QFETCH(int, count);
        constexpr int kSize = 2048;
        if (limit)
            FReceiver->SetQueueLimit(limit);
        const int fits = int(FReceiver->QueueLimit() / (kSize + DatagramQueue::kEntryOverhead));
        QVERIFY(fits < count);
        QSignalSpy told(FReceiver.get(), &UdpReceiver::DatagramsDropped);
        FReceiver->SetHeld(true);
        QVERIFY(Feed(*FReceiver, FFrom, 0, quint32(count), kSize));
        QCOMPARE(FReceiver->Queued(), fits);
        QCOMPARE(FReceiver->Dropped(), count - fits);
        QTRY_COMPARE(told.size(), 1);
        QVERIFY(told[0][0].toLongLong() > 0);
        QTest::qWait(50);
        QCOMPARE(told.size(), 1);
        qInfo("%d datagrams of %d bytes: %d kept, %lld dropped", count, kSize, fits,
              FReceiver->Dropped());

        FReceiver->SetHeld(false);
        QTRY_COMPARE_WITH_TIMEOUT(FHandled.size(), fits, 10000);
        for (int i = 0; i < fits; ++i)
            QCOMPARE(FHandled[i], quint32(i));

        FReceiver->SetHeld(true);
        QVERIFY(Feed(*FReceiver, FFrom, quint32(count), quint32(fits + 1), kSize));
        QTRY_COMPARE(told.size(), 2);
        QCOMPARE(FReceiver->Dropped(), count - fits + 1);
    }

    // The default bound keeps every reply of a burst far larger than the biggest one expected
    // (60,000 devices), even when the window's thread takes none of them meanwhile.
    void largeBurstKeptWhole()
    {
        constexpr quint32 kReplies = 60000;
        constexpr int kReplySize = 245; // a search reply
        QVERIFY(FReceiver->QueueLimit() >= 2 * qint64(kReplies) * (kReplySize + 192));
        QSignalSpy told(FReceiver.get(), &UdpReceiver::DatagramsDropped);
        FReceiver->SetHeld(true);
        QVERIFY(Feed(*FReceiver, FFrom, 0, kReplies, kReplySize));
        QCOMPARE(FReceiver->Queued(), qsizetype(kReplies));
        QCOMPARE(FReceiver->Dropped(), 0);
        FReceiver->SetHeld(false);
        QTRY_COMPARE_WITH_TIMEOUT(FHandled.size(), qsizetype(kReplies), 20000);
        for (quint32 i = 0; i < kReplies; ++i)
            if (FHandled[i] != i)
                QFAIL(qPrintable(QString("datagram %1 handed over as %2").arg(i).arg(FHandled[i])));
        QCOMPARE(told.size(), 0);
    }

    // A handler that runs an event loop of its own (a message box) while more datagrams wait:
    // the hand-over waits without spinning, nothing is handed over inside that loop, and after it
    // every datagram follows in order, those that came during the loop included.
    void nestedEventLoopWaitsWithoutSpinning()
    {
        constexpr int kWaiting = 20;
        constexpr int kDuring = 5;
        constexpr int kNestedMs = 400;
        qint64 cpuInNested = -1;
        qsizetype handledInNested = -1;
        FReceiver->SetDatagramHandler([&](const ReceivedDatagram &d) {
            FHandled << NumberOf(d.Bytes);
            if (FHandled.size() != 1)
                return;
            QEventLoop nested;
            QTimer::singleShot(kNestedMs / 4, &nested, [&] {
                for (int i = 0; i < kDuring; ++i)
                    FFrom.writeDatagram(Numbered(kWaiting + i, 64), QHostAddress::LocalHost,
                                        FReceiver->LocalPort());
            });
            QTimer::singleShot(kNestedMs, &nested, &QEventLoop::quit);
            const qint64 cpu = ThreadCpuMs();
            nested.exec();
            cpuInNested = ThreadCpuMs() - cpu;
            handledInNested = FHandled.size();
        });
        for (int i = 0; i < kWaiting; ++i)
            QCOMPARE(FFrom.writeDatagram(Numbered(i, 64), QHostAddress::LocalHost,
                                         FReceiver->LocalPort()),
                     qint64(64));
        QTRY_COMPARE(FHandled.size(), kWaiting + kDuring);
        QCOMPARE(handledInNested, 1);
        qInfo("CPU time of the window's thread in a nested loop of %d ms: %lld ms", kNestedMs,
              cpuInNested);
        QVERIFY2(cpuInNested < kNestedMs / 5,
                 qPrintable(QString("%1 ms of CPU in %2 ms").arg(cpuInNested).arg(kNestedMs)));
        for (int i = 0; i < kWaiting + kDuring; ++i)
            QCOMPARE(FHandled[i], quint32(i));
    }

    // Each datagram comes with the card and this host's address it arrived on; the older
    // handler still gets bytes and sender.
    void cardOfEachDatagram_data()
    {
        QTest::addColumn<QString>("to");
        QTest::newRow("127.0.0.1") << "127.0.0.1";
        QTest::newRow("another loopback address") << "127.0.0.2";
    }
    void cardOfEachDatagram()
    {
        QFETCH(QString, to);
        QList<ReceivedDatagram> got;
        FReceiver->SetDatagramHandler([&](const ReceivedDatagram &d) { got << d; });
        QCOMPARE(FFrom.writeDatagram("abc", QHostAddress(to), FReceiver->LocalPort()), qint64(3));
        QTRY_COMPARE(got.size(), 1);
        QCOMPARE(got[0].Bytes, QByteArray("abc"));
        QCOMPARE(got[0].Sender, QStringLiteral("127.0.0.1"));
        QCOMPARE(got[0].Card, QStringLiteral("lo"));
        QCOMPARE(got[0].LocalAddress, to);

        QList<QPair<QByteArray, QString>> old;
        FReceiver->SetHandler(
            [&](const QByteArray &d, const QString &from) { old << qMakePair(d, from); });
        FFrom.writeDatagram("def", QHostAddress(to), FReceiver->LocalPort());
        QTRY_COMPARE(old.size(), 1);
        QCOMPARE(old[0].first, QByteArray("def"));
        QCOMPARE(old[0].second, QStringLiteral("127.0.0.1"));
    }

    // Frames to an address other than the limited broadcast go there once each, from one kept
    // socket, whatever card is named.
    void keptSocketToOneAddress()
    {
        QUdpSocket device;
        QVERIFY(device.bind(QHostAddress::LocalHost, 0));
        TransportSettings s;
        s.BroadcastAddress = QStringLiteral("127.0.0.1");
        s.DevicePort = device.localPort();
        UdpSender sender(s, [] { return QList<InterfaceInfo>{}; });
        constexpr int kFrames = 1000;
        constexpr int kStep = 50; // what the device's receive buffer surely holds
        QList<quint32> numbers;
        QSet<quint16> ports;
        qint64 sendNs = 0;
        QElapsedTimer wait;
        wait.start();
        QString error;
        for (int i = 0; i < kFrames && wait.elapsed() < 10000;) {
            QElapsedTimer clock;
            clock.start();
            for (const int end = i + kStep; i < end; ++i)
                QVERIFY2(i % 2 ? sender.SendToDevices(Numbered(i, 145), &error)
                               : sender.SendToCard(Numbered(i, 145), "eth9", &error),
                         qPrintable(error));
            sendNs += clock.nsecsElapsed();
            while (numbers.size() < i && wait.elapsed() < 10000) {
                if (!device.hasPendingDatagrams()) {
                    device.waitForReadyRead(50);
                    continue;
                }
                const QNetworkDatagram d = device.receiveDatagram();
                numbers << NumberOf(d.data());
                ports << quint16(d.senderPort());
            }
        }
        qInfo("%d frames of 145 bytes sent in %.2f ms", kFrames, sendNs / 1e6);
        QCOMPARE(numbers.size(), kFrames);
        for (int i = 0; i < kFrames; ++i)
            QCOMPARE(numbers[i], quint32(i));
        QCOMPARE(ports.size(), 1);
    }

private:
    std::unique_ptr<UdpReceiver> FReceiver;
    QUdpSocket FFrom;
    QList<quint32> FHandled;
};

QTEST_GUILESS_MAIN(TestUdpTransport)
#include "tst_udptransport.moc"
