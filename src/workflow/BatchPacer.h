#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// How the frames of a broadcast run are paced and repeated ([Network] in NetSet.ini).
struct PacerSettings
{
    int Window = 16;     // BatchWindow: frames outstanding at most
    int GapMs = 20;      // BatchGapMs: an unanswered frame holds its slot this long
    int Retries = 2;     // BatchRetries: rounds after the first for devices still configuring

    static PacerSettings Read();
};

// Paces the frames of one broadcast run: at most a window of frames is outstanding, a reply or
// the gap frees a slot, and the window and gap follow how replies come back. Times are given by
// the caller in milliseconds, so the pacing runs on any clock.
class BatchPacer
{
public:
    // Sends one frame; false stops the run (the failure has been reported).
    using SendFn = std::function<bool(int id, const QByteArray &frame)>;

    explicit BatchPacer(const PacerSettings &settings = PacerSettings());

    void SetSend(SendFn send) { FSend = std::move(send); }
    // A frame of the run, in the run's order; a reply from one of addresses answers it.
    void Add(int id, const QByteArray &frame, const QStringList &addresses);
    bool IsEmpty() const { return FEntries.isEmpty(); }

    // Sends what the window allows at now.
    void Poll(qint64 now);
    // A configuration reply from address at now; false when no frame of the run waits for it.
    bool Answered(const QString &address, qint64 now);
    // When Poll has something to do next; -1 when nothing until a reply or the next round.
    qint64 NextWake(qint64 now) const;

    // Every frame of the round has gone out (their replies may still come).
    bool RoundSent() const { return FNext >= FQueue.size(); }
    bool AllAnswered() const { return FAnswered == FEntries.size(); }
    bool Stopped() const { return FStopped; }
    // Starts the next round with the frames still unanswered for which stillWaiting holds;
    // false when no retry is left or none waits.
    bool NextRound(const std::function<bool(int id)> &stillWaiting);
    int Round() const { return FRound; } // 0 first pass, 1.. retries
    int Retries() const { return FSettings.Retries; }

    int Window() const { return FWindow; }
    int GapMs() const { return FGap; }
    int Outstanding() const { return int(FSlots.size()); }

private:
    struct Entry
    {
        int Id;
        QByteArray Frame;
        QStringList Addresses;
        bool Answered = false;
    };
    struct Slot
    {
        int Entry;
        qint64 Until;
    };
    void Expire(qint64 now);

    PacerSettings FSettings;
    SendFn FSend;
    QList<Entry> FEntries;
    QHash<QString, QList<int>> FByAddress;
    qsizetype FAnswered = 0;
    bool FPolling = false; // a send may report its failure and let events in
    QList<int> FQueue;     // entries of this round, in order
    qsizetype FNext = 0;
    QList<Slot> FSlots;
    int FWindow;
    int FGap;
    int FFlowing = 0; // replies since the window last grew
    int FRound = 0;
    bool FStopped = false;
};
