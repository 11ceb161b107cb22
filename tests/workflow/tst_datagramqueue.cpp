// The listener's queue on its own: datagrams packed into reused blocks, taken in order, bounded.
#include "workflow/DatagramQueue.h"

#include <QElapsedTimer>
#include <QTest>

#include <atomic>
#include <thread>
#include <vector>

namespace {
// Datagram i: its number in the first four bytes (when there is room), then bytes that depend on
// i and their place, so that a datagram moved or overwritten shows.
std::vector<char> Payload(quint32 i, quint32 size)
{
    std::vector<char> d(size);
    for (quint32 b = 0; b < size; ++b)
        d[b] = b < 4 ? char((i >> (8 * b)) & 0xff) : char((i * 31 + b * 7) & 0xff);
    return d;
}

void AppendNumbered(DatagramQueue &q, quint32 i, quint32 size)
{
    const std::vector<char> bytes = Payload(i, size);
    RawDatagram d;
    d.Bytes = bytes.data();
    d.Length = size;
    d.Sender = 0x0a000000u + i;
    d.LocalAddress = 0xc0a80001u + (i % 3);
    d.Card = qint32(i % 5) - 1; // -1: not told
    q.Append(d);
}

// Empty when the datagram is datagram i of that size, else what differs.
QString Mismatch(const RawDatagram &d, quint32 i, quint32 size)
{
    if (d.Length != size)
        return QString("datagram %1: %2 bytes instead of %3").arg(i).arg(d.Length).arg(size);
    const std::vector<char> bytes = Payload(i, size);
    if (size && std::memcmp(d.Bytes, bytes.data(), size) != 0)
        return QString("datagram %1: bytes differ").arg(i);
    if (d.Sender != 0x0a000000u + i || d.LocalAddress != 0xc0a80001u + (i % 3) ||
        d.Card != qint32(i % 5) - 1)
        return QString("datagram %1: addresses or card differ").arg(i);
    return {};
}
} // namespace

class TestDatagramQueue : public QObject
{
    Q_OBJECT
private slots:
    // Published in batches as the reader does, taken in runs of various lengths in between:
    // every datagram comes out once, whole and in order, across many blocks.
    void orderAndContentAcrossBlocks_data()
    {
        QTest::addColumn<QList<int>>("sizes"); // cycled through
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("takeAtOnce");
        QTest::addColumn<int>("batchesPerTake"); // of up to 64 each
        QTest::newRow("search replies") << QList<int>{245} << 20000 << 64 << 1;
        // Takes over several blocks, and several blocks appended while they wait to be read.
        QTest::newRow("search replies, long takes") << QList<int>{245} << 100000 << 4000 << 63;
        QTest::newRow("largest datagrams, one at a time") << QList<int>{2048} << 3000 << 1 << 1;
        QTest::newRow("mixed sizes, empty ones too")
            << QList<int>{0, 1, 7, 8, 9, 2047, 2048, 300} << 10000 << 1000 << 3;
    }
    void orderAndContentAcrossBlocks()
    {
        QFETCH(QList<int>, sizes);
        QFETCH(int, count);
        QFETCH(int, takeAtOnce);
        QFETCH(int, batchesPerTake);
        DatagramQueue q;
        q.Prepare();
        const auto sizeOf = [&](quint32 i) { return quint32(sizes[int(i % sizes.size())]); };
        quint32 appended = 0;
        quint32 next = 0;
        qint64 cost = 0;
        while (next < quint32(count)) {
            // Part of what waits taken, then the reader's next batches appended before the taken
            // ones are read: they must stay as they were.
            const qsizetype taken = q.TakeUpTo(takeAtOnce);
            QCOMPARE(taken, std::min<qsizetype>(takeAtOnce, appended - next));
            for (int b = 0; b < batchesPerTake; ++b) {
                const quint32 before = appended;
                for (int k = 0; k < 64 && appended < quint32(count); ++k, ++appended) {
                    AppendNumbered(q, appended, sizeOf(appended));
                    cost += DatagramQueue::Cost(sizeOf(appended));
                }
                bool firstDrop = false;
                QCOMPARE(q.Publish(&firstDrop), qsizetype(appended - before));
                QVERIFY(!firstDrop);
            }
            RawDatagram d;
            for (qsizetype k = 0; k < taken; ++k, ++next) {
                QCOMPARE(q.InHand(), taken - k);
                QVERIFY(q.Next(&d));
                const QString wrong = Mismatch(d, next, sizeOf(next));
                QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
                cost -= DatagramQueue::Cost(sizeOf(next));
            }
            QVERIFY(!q.Next(&d));
            QCOMPARE(q.Size(), qsizetype(appended - next));
            // Taken ones no longer count against the bound.
            QCOMPARE(q.Bytes(), cost);
        }
        QCOMPARE(q.Size(), 0);
        QCOMPARE(q.Bytes(), 0);
        QCOMPARE(q.Dropped(), 0);
    }

    // Over the bound only the datagrams that do not fit are dropped, also in the middle of a
    // batch: a smaller one after a dropped large one is kept, whole and in order. The run of
    // drops is told once, again only after the queue ran empty.
    void boundDropsOnlyWhatDoesNotFit()
    {
        const qint64 small = DatagramQueue::Cost(100);
        DatagramQueue q(3 * small + 50);
        const QList<int> sizes{100, 100, 2048, 100, 2048, 100};
        for (int i = 0; i < sizes.size(); ++i)
            AppendNumbered(q, quint32(i), quint32(sizes[i]));
        bool firstDrop = false;
        QCOMPARE(q.Publish(&firstDrop), 3);
        QVERIFY(firstDrop);
        QCOMPARE(q.Dropped(), 3);
        QCOMPARE(q.Bytes(), 3 * small);
        // Still full: dropped again, not told again.
        AppendNumbered(q, 6, 100);
        firstDrop = false;
        QCOMPARE(q.Publish(&firstDrop), 0);
        QVERIFY(!firstDrop);
        QCOMPARE(q.Dropped(), 4);

        QCOMPARE(q.TakeUpTo(10), 3);
        RawDatagram d;
        for (quint32 i : {0u, 1u, 3u}) {
            QVERIFY(q.Next(&d));
            const QString wrong = Mismatch(d, i, 100);
            QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        }
        QVERIFY(!q.Next(&d));
        QCOMPARE(q.Bytes(), 0);

        // Ran empty: the next run of drops is told again; what fits after it is kept.
        for (quint32 i = 7; i < 12; ++i)
            AppendNumbered(q, i, 100);
        firstDrop = false;
        QCOMPARE(q.Publish(&firstDrop), 3);
        QVERIFY(firstDrop);
        QCOMPARE(q.Dropped(), 6);
        QCOMPARE(q.TakeUpTo(10), 3);
        for (quint32 i = 7; i < 10; ++i) {
            QVERIFY(q.Next(&d));
            QVERIFY(Mismatch(d, i, 100).isEmpty());
        }
    }

    // Reader and taker on two threads as in the listener, the taker slower now and then: every
    // datagram either comes out whole and in order or is counted as dropped.
    void readerAndTakerOnTwoThreads_data()
    {
        QTest::addColumn<qint64>("limit"); // 1: room for every datagram
        QTest::newRow("room for all") << qint64(1);
        QTest::newRow("small bound, many drops") << qint64(40 * (2048 + 192));
    }
    void readerAndTakerOnTwoThreads()
    {
        QFETCH(qint64, limit);
        constexpr quint32 kCount = 100000;
        const auto sizeOf = [](quint32 i) { return quint32((i * 2654435761u) >> 21) % 2049; };
        DatagramQueue q(limit == 1 ? qint64(kCount) * DatagramQueue::Cost(2048) : limit);
        q.Prepare();
        std::atomic<bool> done{false};
        std::atomic<qint64> queued{0};
        std::thread reader([&] {
            for (quint32 i = 0; i < kCount;) {
                for (int k = 0; k < 64 && i < kCount; ++k, ++i)
                    AppendNumbered(q, i, sizeOf(i));
                bool firstDrop = false;
                queued += q.Publish(&firstDrop);
            }
            done = true;
        });
        QElapsedTimer clock;
        clock.start();
        qint64 got = 0;
        qint64 last = -1;
        QString wrong;
        for (int round = 0; wrong.isEmpty() && clock.elapsed() < 60000; ++round) {
            const bool finished = done.load();
            const qsizetype taken = q.TakeUpTo(1 + round % 97);
            // Now and then slow with datagrams in hand, while the reader goes on appending.
            if (round % 10 == 0)
                std::this_thread::sleep_for(std::chrono::microseconds(300));
            RawDatagram d;
            while (wrong.isEmpty() && q.Next(&d)) {
                const quint32 i = d.Sender - 0x0a000000u;
                if (qint64(i) <= last)
                    wrong = QString("datagram %1 after %2").arg(i).arg(last);
                else
                    wrong = Mismatch(d, i, sizeOf(i));
                last = i;
                ++got;
            }
            if (taken == 0 && finished)
                break;
        }
        reader.join();
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        QCOMPARE(got, queued.load());
        QCOMPARE(got + q.Dropped(), qint64(kCount));
        if (limit == 1)
            QCOMPARE(q.Dropped(), 0);
        qInfo("%lld taken, %lld dropped", got, q.Dropped());
    }
};

QTEST_GUILESS_MAIN(TestDatagramQueue)
#include "tst_datagramqueue.moc"
