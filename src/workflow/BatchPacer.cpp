/*
 * Hands queued frames to the send callback while fewer than FWindow slots are held, and adapts
 * FWindow and FGap to the replies. Poll drops expired slots and then fills the free ones from
 * FQueue; Answered frees a slot and polls again; NextWake tells the caller when to poll next.
 * FQueue, FByAddress and FSlots hold indexes into FEntries, which only grows, so they stay valid
 * across rounds.
 */
#include "workflow/BatchPacer.h"

#include "workflow/untPublicFunction.h"

#include <algorithm>

namespace {

// A burst lost widens the gap up to this many times the setting.
constexpr int kMaxGapFactor = 8;

} // namespace

PacerSettings PacerSettings::Read()
{
    const QString network = QStringLiteral("Network");
    PacerSettings s;
    s.Window = std::clamp(ReadIntSetting(QStringLiteral("BatchWindow"), 16, network), 1, 1024);
    s.GapMs = std::clamp(ReadIntSetting(QStringLiteral("BatchGapMs"), 20, network), 1, 10000);
    s.Retries = std::clamp(ReadIntSetting(QStringLiteral("BatchRetries"), 2, network), 0, 10);
    return s;
}

BatchPacer::BatchPacer(const PacerSettings &settings)
    : FSettings(settings), FWindow(std::max(1, settings.Window)), FGap(std::max(1, settings.GapMs))
{
}

void BatchPacer::Add(int id, const QByteArray &frame, const QStringList &addresses)
{
    const int e = int(FEntries.size());
    FQueue << e;
    FEntries.append({id, frame, addresses});
    for (const QString &a : addresses)
        FByAddress[a] << e;
}

void BatchPacer::Expire(qint64 now)
{
    // One flag for the whole call: however many slots expire together, the window halves once,
    // from 16 at 20 ms to 8 at 40 ms, then 4 at 80 ms.
    bool lost = false;
    FSlots.removeIf([&](const Slot &s) {
        if (s.Until > now)
            return false;
        lost = true;
        return true;
    });
    // Replies stopped coming back: fewer frames at a time, further apart.
    if (lost) {
        FWindow = std::max(1, FWindow / 2);
        FGap = std::min(FSettings.GapMs * kMaxGapFactor, FGap * 2);
        FFlowing = 0;
    }
}

void BatchPacer::Poll(qint64 now)
{
    if (FStopped || FPolling)
        return;
    FPolling = true;
    Expire(now);
    while (FNext < FQueue.size() && FSlots.size() < FWindow) {
        const int e = FQueue.at(FNext++);
        // Answered can match a frame still queued here; it needs no send and takes no slot.
        if (FEntries.at(e).Answered)
            continue;
        if (FSend && !FSend(FEntries.at(e).Id, FEntries.at(e).Frame)) {
            FStopped = true;
            break;
        }
        FSlots.append({e, now + FGap});
    }
    FPolling = false;
}

bool BatchPacer::Answered(const QString &address, qint64 now)
{
    // The oldest outstanding frame to that address first, then any of the run still waiting.
    int found = -1;
    for (qsizetype i = 0; i < FSlots.size() && found < 0; ++i)
        if (FEntries.at(FSlots.at(i).Entry).Addresses.contains(address)) {
            found = FSlots.at(i).Entry;
            FSlots.removeAt(i);
        }
    // A reply may come after its slot expired, so the search goes on through all entries with that
    // address, in the order they were added.
    if (found < 0)
        for (int e : FByAddress.value(address))
            if (!FEntries.at(e).Answered) {
                found = e;
                break;
            }
    if (found < 0)
        return false;
    FEntries[found].Answered = true;
    ++FAnswered;
    // Replies flow: the gap back toward the setting, one more slot per window of replies.
    FGap = std::max(FSettings.GapMs, FGap / 2);
    // From a window of 4, four replies give 5 and five more give 6; a lost frame starts the count
    // again.
    if (++FFlowing >= FWindow && FWindow < FSettings.Window) {
        ++FWindow;
        FFlowing = 0;
    }
    Poll(now);
    return true;
}

qint64 BatchPacer::NextWake(qint64 now) const
{
    if (FStopped || FNext >= FQueue.size())
        return -1;
    if (FSlots.size() < FWindow)
        return now;
    // FSlots is not empty here, since it holds at least FWindow slots and FWindow is at least 1.
    qint64 wake = FSlots.first().Until;
    for (const Slot &s : FSlots)
        wake = std::min(wake, s.Until);
    return std::max(now, wake);
}

bool BatchPacer::NextRound(const std::function<bool(int id)> &stillWaiting)
{
    if (FStopped || FRound >= FSettings.Retries)
        return false;
    QList<int> queue;
    for (qsizetype e = 0; e < FEntries.size(); ++e)
        if (!FEntries.at(e).Answered && stillWaiting(FEntries.at(e).Id))
            queue << int(e);
    if (queue.isEmpty())
        return false;
    ++FRound;
    FQueue = queue;
    FNext = 0;
    // Slots of the old round go without counting as lost, so the window and gap carry over.
    FSlots.clear();
    return true;
}
