/*
 * Checks that a device has taken a write by searching for it again and comparing its report with
 * the written values. A key waits in FWritten until its row shows success, then moves to
 * FVerifying until Decide settles it, or a new write or Clear drops it. Over UDP a timer repeats
 * the search and fails devices whose deadline has passed. Over TCP the queued devices are reached
 * one after another, with calls that block the thread.
 */
#include "workflow/WriteVerifier.h"

#include "link/TcpLink.h"
#include "workflow/DeviceListModel.h"
#include "workflow/UdpTransport.h"

#include <QSet>
#include <QThread>

#include <algorithm>

namespace {

// Between connection attempts to a device that is still bringing up its new address.
constexpr int kTcpRetryMs = 250;
// How long the reports to one search keep coming in (thousands of devices, paced replies).
constexpr int kReportsWindowMs = 2000;

} // namespace

WriteVerifier::WriteVerifier(DeviceListModel &devices, IDatagramSender &sender, TcpLink &tcp,
                             QObject *parent)
    : QObject(parent), FDevices(devices), FSender(sender), FTcp(tcp)
{
    // SearchDue starts the timer again itself as long as a UDP device is still awaited.
    FSearchTimer.setSingleShot(true);
    connect(&FSearchTimer, &QTimer::timeout, this, &WriteVerifier::SearchDue);
    // Over TCP the verification waits until the exchange that brought the answer has ended.
    FTcpTimer.setSingleShot(true);
    // Fires at the next turn of the event loop, so answers handled before then share one run.
    FTcpTimer.setInterval(0);
    connect(&FTcpTimer, &QTimer::timeout, this, &WriteVerifier::RunTcp);
    FClock.start();
}

void WriteVerifier::SetEnabled(bool on)
{
    FEnabled = on;
    if (!on)
        Clear();
}

void WriteVerifier::SetSearchDelays(int firstMs, int repeatMs)
{
    FFirstSearchMs = firstMs;
    // SearchDue uses this as the upper bound of a clamp whose lower bound is 1; a smaller value
    // would make that clamp undefined.
    FRepeatSearchMs = std::max(1, repeatMs);
}

void WriteVerifier::Written(const QString &key, const ConfigValues &values, const QString &card,
                            bool overTcp)
{
    if (!FEnabled)
        return;
    // A new write supersedes whatever the device was still being checked for.
    FVerifying.remove(key);
    FTcpQueue.removeAll(key);
    // The deadline stays 0 here; for UDP it is set in Answered, so the time limit runs from the
    // device's answer and not from the write.
    FWritten.insert(key, Target{values, card, overTcp, 0, {}});
}

void WriteVerifier::Answered(int row)
{
    if (row < 0 || row >= FDevices.Count() || FWritten.isEmpty())
        return;
    const DeviceRecord &record = FDevices.Row(row).Record;
    // No final answer yet: the entry stays for a later call.
    if (record.State == csPending || record.State == csConfiguring)
        return;
    const auto it = FWritten.find(record.SysID);
    if (it == FWritten.end())
        return;
    // Copied because the erase below invalidates the iterator. The entry goes whatever the
    // outcome, so a failed write is not verified.
    Target target = it.value();
    FWritten.erase(it);
    if (!FEnabled || record.State != csSuccess)
        return;
    if (target.OverTcp) {
        FVerifying.insert(record.SysID, target);
        FTcpQueue << record.SysID;
        FTcpTimer.start();
        return;
    }
    target.Deadline = FClock.elapsed() + FTimeOutMs;
    FVerifying.insert(record.SysID, target);
    // A running timer is left alone, otherwise the answers of a batch would keep postponing the
    // search. The new device joins the next one.
    if (!FSearchTimer.isActive())
        FSearchTimer.start(FFirstSearchMs);
}

bool WriteVerifier::Reported(int row)
{
    if (FVerifying.isEmpty() || row < 0 || row >= FDevices.Count())
        return false;
    const DeviceRecord &record = FDevices.Row(row).Record;
    const auto it = FVerifying.find(record.SysID);
    if (it == FVerifying.end())
        return false;
    const QList<FieldDifference> differences = DifferingFields(it->Values, record);
    if (differences.isEmpty())
        Decide(record.SysID, row, csVerified, QString());
    else if (it->OverTcp)
        // Reached at its new address and port, it has taken what it was going to take.
        Decide(record.SysID, row, csVerifyFailed, VerifyFailedToolTip(differences));
    else {
        // Not final over UDP: a later report may still match. The latest differences are kept for
        // the tooltip in case the deadline passes.
        it->Differences = differences;
        FDevices.SetRowState(row, csSuccess);
    }
    // True tells the caller that the report belonged to a device under verification, whether or
    // not it was decided.
    return true;
}

bool WriteVerifier::Searching() const
{
    // Reports may still arrive after the last device is decided: a search sent at 1000 ms counts
    // until 3000 ms. A negative FLastSearch means none was sent.
    return Busy() || (FLastSearch >= 0 && FClock.elapsed() - FLastSearch < kReportsWindowMs);
}

void WriteVerifier::Clear()
{
    // Rows keep the state they show. A TCP run already scheduled finds an empty queue.
    FWritten.clear();
    FVerifying.clear();
    FTcpQueue.clear();
    FSearchTimer.stop();
    FLastSearch = -1;
}

void WriteVerifier::Decide(const QString &key, int row, quint8 state, const QString &toolTip)
{
    FVerifying.remove(key);
    FTcpQueue.removeAll(key);
    if (FVerifying.isEmpty())
        FSearchTimer.stop();
    // Without a row there is nothing to mark; the key is dropped and no signal is sent.
    if (row < 0)
        return;
    FDevices.SetRowState(row, state, toolTip);
    emit Decided(row);
}

void WriteVerifier::SearchDue()
{
    const qint64 now = FClock.elapsed();
    // Collected first and decided after the loop, because Decide removes entries from the map
    // being iterated.
    QList<std::pair<QString, QString>> expired; // key, tooltip
    QSet<QString> cards;
    qint64 next = -1;
    for (auto it = FVerifying.cbegin(); it != FVerifying.cend(); ++it) {
        if (it->OverTcp)
            continue;
        if (it->Deadline <= now) {
            expired.append({it.key(), it->Differences.isEmpty()
                                          ? VerifyNoReportToolTip()
                                          : VerifyFailedToolTip(it->Differences)});
            continue;
        }
        cards.insert(it->Card);
        // The earliest deadline among the devices still awaited; -1 when there are none.
        next = next < 0 ? it->Deadline : std::min(next, it->Deadline);
    }
    FDevices.BeginBulk();
    for (const auto &[key, toolTip] : std::as_const(expired))
        Decide(key, FDevices.LastRowWithKey(key), csVerifyFailed, toolTip);
    FDevices.EndBulk();
    if (next < 0)
        return;
    // Once on each card that a device still to report was heard on; empty: every card.
    const QByteArray request = SearchRequest();
    FLastSearch = now;
    for (const QString &card : std::as_const(cards)) {
        QString error;
        FSender.SendToCard(request, card, &error); // unsent, the device simply does not report
    }
    // Wakes at the repeat interval or at the earliest deadline, whichever comes first. With a
    // repeat of 1000 ms, a deadline 400 ms away gives 400 and one 3000 ms away gives 1000.
    FSearchTimer.start(int(std::clamp<qint64>(next - now, 1, FRepeatSearchMs)));
}

void WriteVerifier::RunTcp()
{
    // Prevents a nested run. Keys queued meanwhile are taken by the running loop, which looks at
    // the queue again on each pass.
    if (FInTcp)
        return;
    FInTcp = true;
    if (FBusy && !FTcpQueue.isEmpty())
        FBusy(true);
    while (!FTcpQueue.isEmpty()) {
        const QString key = FTcpQueue.takeFirst();
        // The key may have been decided or superseded since it was queued.
        if (const auto it = FVerifying.constFind(key); it != FVerifying.cend())
            VerifyOverTcp(key, it.value());
    }
    if (FBusy)
        FBusy(false);
    FInTcp = false;
}

void WriteVerifier::VerifyOverTcp(const QString &key, const Target &target)
{
    QElapsedTimer clock;
    clock.start();
    bool opened = false;
    for (;;) {
        opened = FTcp.OpenTcpLink(target.Values.IPAddr, false, target.Values.Port);
        // At least one attempt is made, and no further one if the pause would reach the time
        // limit: with 3000 ms, retries end once 2750 ms have passed.
        if (opened || clock.elapsed() + kTcpRetryMs >= FTimeOutMs)
            break;
        QThread::msleep(kTcpRetryMs);
    }
    if (opened && FTcp.SendTcpFrame(SearchRequest()))
        FTcp.PollTcpReply([this](const QByteArray &reply, const QString &from) {
            if (FHandleReply)
                FHandleReply(reply, from);
        });
    // A matching or differing report has already removed the key through Reported. If it is still
    // there, no connection or no report from this device came about. The entry behind target may
    // be gone by now, so only key is used.
    if (FVerifying.contains(key))
        Decide(key, FDevices.LastRowWithKey(key), csVerifyFailed, VerifyNoReportToolTip());
}
