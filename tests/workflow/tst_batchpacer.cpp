#include "FakeDeviceStore.h"
#include "FakePrompts.h"
#include "FakeSender.h"
#include "FakeTcpClient.h"
#include "SampleDevice.h"
#include "workflow/BatchPacer.h"
#include "workflow/NetsetSession.h"

#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QSqlField>
#include <QTest>

namespace {

// A pacer over frames "0".."n-1", device i answering from 10.0.0.i; the clock is the test's.
struct Paced
{
    BatchPacer pacer;
    QList<int> sent; // ids in the order sent
    explicit Paced(int n, PacerSettings s = {}) : pacer(s)
    {
        pacer.SetSend([this](int id, const QByteArray &) {
            sent << id;
            return true;
        });
        for (int i = 0; i < n; ++i)
            pacer.Add(i, QByteArray::number(i), {Address(i)});
    }
    static QString Address(int i) { return QStringLiteral("10.0.0.%1").arg(i); }
};

} // namespace

class TestBatchPacer : public QObject
{
    Q_OBJECT
private slots:
    // The window bounds what is outstanding; replies and the gap free slots, in the run's order.
    void windowAndGap()
    {
        Paced p(40, {.Window = 4, .GapMs = 20});
        p.pacer.Poll(0);
        QCOMPARE(p.sent, (QList<int>{0, 1, 2, 3}));
        QCOMPARE(p.pacer.NextWake(0), 20);
        p.pacer.Poll(19);
        QCOMPARE(p.sent.size(), 4);
        QVERIFY(p.pacer.Answered(Paced::Address(2), 5));
        QCOMPARE(p.sent.last(), 4);
        QVERIFY(!p.pacer.Answered(Paced::Address(2), 6)); // answered once only
        QVERIFY(!p.pacer.Answered("10.9.9.9", 6));
        p.pacer.Poll(20); // three silent frames lost: the window halves, the gap doubles
        QCOMPARE(p.pacer.Window(), 2);
        QCOMPARE(p.pacer.GapMs(), 40);
        for (int i = 0; i < p.sent.size(); ++i)
            QCOMPARE(p.sent.at(i), i);
    }

    // Replies flowing grow the window back up to the setting, never past it.
    void adaptsUpWhileRepliesFlow()
    {
        Paced p(400, {.Window = 8, .GapMs = 10});
        qint64 now = 0;
        p.pacer.Poll(now);
        now += 10;
        p.pacer.Poll(now); // all lost: 4
        now += 20;
        p.pacer.Poll(now); // again: 2
        QCOMPARE(p.pacer.Window(), 2);
        // Every frame sent after the losses is answered, one per millisecond.
        qsizetype next = p.sent.size() - p.pacer.Outstanding();
        while (!p.pacer.RoundSent() && next < p.sent.size()) {
            QVERIFY(p.pacer.Outstanding() <= 8);
            p.pacer.Answered(Paced::Address(p.sent.at(next++)), ++now);
        }
        QCOMPARE(p.pacer.Window(), 8);
        QCOMPARE(p.pacer.GapMs(), 10);
    }

    // Only frames still unanswered, for which the caller says the device still waits, go again.
    void retriesSkipAnsweredDevices()
    {
        Paced p(6, {.Window = 16, .GapMs = 20, .Retries = 2});
        p.pacer.Poll(0);
        QVERIFY(p.pacer.RoundSent());
        p.pacer.Answered(Paced::Address(1), 1);
        p.pacer.Answered(Paced::Address(4), 1);
        p.sent.clear();
        QVERIFY(p.pacer.NextRound([](int id) { return id != 5; }));
        QCOMPARE(p.pacer.Round(), 1);
        p.pacer.Poll(5000);
        QCOMPARE(p.sent, (QList<int>{0, 2, 3}));
        p.pacer.Answered(Paced::Address(3), 5001);
        p.sent.clear();
        QVERIFY(p.pacer.NextRound([](int) { return true; }));
        p.pacer.Poll(10000);
        QCOMPARE(p.sent, (QList<int>{0, 2, 5}));
        QVERIFY(!p.pacer.NextRound([](int) { return true; })); // no retry left
        p.pacer.Answered(Paced::Address(0), 10001);
        p.pacer.Answered(Paced::Address(2), 10001);
        p.pacer.Answered(Paced::Address(5), 10001);
        QVERIFY(p.pacer.AllAnswered());
    }

    // A failing send stops the run there.
    void sendFailureStops()
    {
        Paced p(10, {.Window = 16});
        p.pacer.SetSend([&](int id, const QByteArray &) {
            p.sent << id;
            return id < 3;
        });
        p.pacer.Poll(0);
        QCOMPARE(p.sent, (QList<int>{0, 1, 2, 3}));
        QVERIFY(p.pacer.Stopped());
        QVERIFY(!p.pacer.NextRound([](int) { return true; }));
    }

    // Through the session: a run larger than the window goes out from the event loop, replies
    // handled as they come; the devices that never answer get their frame once per round, then
    // "超时".
    void sessionPacesAndRetries()
    {
        FakePrompts prompts;
        FakeSender sender;
        FakeTcpClient tcp;
        NetsetSession session{prompts, sender, tcp};
        FakeDeviceStore store;
        session.SetSetOption(1);
        session.SetStore(&store);
        session.SetPacing({.Window = 4, .GapMs = 5, .Retries = 2});
        session.SetCheckTimeOutMs(100);
        const int n = 12;
        for (int i = 1; i <= n; ++i) {
            DeviceRecord d = SampleDevice(
                {.DevID = quint32(i),
                 .MacAddr = QStringLiteral("00-00-00-00-00-%1").arg(i, 2, 16, QChar('0')).toUpper(),
                 .IPAddr = QStringLiteral("10.0.0.%1").arg(i)});
            d.SysID = DeviceKey(d, 0);
            session.Devices().UpsertDevice(d);
            QSqlRecord r;
            const QList<std::pair<const char *, QVariant>> cols = {
                {"IsSet", true},
                {"DevID", QString::number(i)},
                {"MacAddr", d.MacAddr},
                {"IPAddr", QStringLiteral("10.1.0.%1").arg(i)},
                {"SubnetMask", "255.255.255.0"},
                {"Gateway", "10.1.0.254"},
                {"ServerIP", "10.1.0.100"},
                {"Port", 502},
                {"ServerPort", 8080}};
            for (const auto &[name, value] : cols) {
                QSqlField f(QString::fromLatin1(name), value.metaType());
                f.setValue(value);
                r.append(f);
            }
            store.Rows << r;
        }
        // Every device answers its frame at once, except 3 and 7, which never do.
        QHash<QByteArray, int> framesTo;
        QList<QString> answerFrom;
        sender.OnSend = [&](const QByteArray &frame) {
            const int i = quint8(frame.at(55));
            ++framesTo[frame.mid(50, 6)];
            if (i != 3 && i != 7)
                answerFrom << QStringLiteral("10.0.0.%1").arg(i);
        };
        QSignalSpy rounds(&session, &NetsetSession::BatchRound);
        session.ConfigureBatch();
        QCOMPARE(sender.Sent.size(), 4);
        QVERIFY(session.ConfigureBusy());
        QDeadlineTimer guard(5000);
        while (session.BatchWaiting() && !guard.hasExpired()) {
            while (!answerFrom.isEmpty())
                session.ProcessReply(EncodeConfigReply("", 0), answerFrom.takeFirst());
            QTest::qWait(2);
        }
        QVERIFY(!session.BatchWaiting());
        QVERIFY(!session.ConfigureBusy());
        for (int row = 0; row < n; ++row) {
            const DeviceRecord &d = session.Devices().Row(row).Record;
            const bool silent = d.DevID == 3 || d.DevID == 7;
            QCOMPARE(StateText(d.State), silent ? QString("超时") : QString("成功"));
        }
        for (auto it = framesTo.cbegin(); it != framesTo.cend(); ++it) {
            const int i = quint8(it.key().at(5));
            QCOMPARE(it.value(), (i == 3 || i == 7) ? 3 : 1);
        }
        QStringList texts;
        for (const QList<QVariant> &args : rounds)
            texts << NetsetSession::RoundText(args.at(0).toInt(), args.at(1).toInt());
        QCOMPARE(texts, (QStringList{"", "重试 1/2", "重试 2/2", ""}));
    }
};

QTEST_GUILESS_MAIN(TestBatchPacer)
#include "tst_batchpacer.moc"
