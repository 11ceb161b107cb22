#pragma once

#include "link/Unt_NetType.h"

#include <QList>
#include <QString>

#include <array>
#include <functional>

class LabelReport;

constexpr int kLabelsPerRow = 3;

// The device rows labels are printed for, in list order.
class ILabelRows
{
public:
    virtual ~ILabelRows() = default;
    virtual int RowCount() const = 0;
    virtual DeviceRecord Row(int row) const = 0;
    virtual void MarkPrinted(int row) = 0;
};

// Called once per label that came out (the data module's AddPrintRecord).
using PrintLogFn = std::function<void(const DeviceRecord &record, bool reprint)>;
// Called once per job with its labels, to log them in one transaction; false, with the reason,
// when they could not be logged.
using PrintJobLogFn =
    std::function<bool(const QList<DeviceRecord> &records, bool reprint, QString *error)>;
// Between jobs of a run of more than one: job n of m done so far; false stops the run.
using PrintProgressFn = std::function<bool(int n, int m)>;

// The digits a label shows and its barcode encodes: the decimal ID, with a leading "0" when its
// length is odd ("5" -> "05", 0 -> "00").
QString LabelDigits(quint32 devId);

// One print job: up to three rows; positions past Rows.size() stay blank.
struct LabelJob
{
    QList<int> Rows;
    std::array<QString, kLabelsPerRow> Digits; // empty for a blank position
};

// Rows not yet printed (all rows with reprint), in list order, three to a job.
QList<LabelJob> PlanLabelJobs(const ILabelRows &rows, bool reprint);

struct PrintLabelsResult
{
    bool Ok = true;
    int Jobs = 0;   // jobs printed
    int Labels = 0; // labels printed, marked and logged
    QString Error;  // why the run stopped
    bool Cancelled = false;
    QString LogError; // why labels that came out were not logged
};

// Prints the planned jobs through the report: sets BarCode1..3 and BarCodeMsg1..3 (blank where a
// short row has no label), prepares and prints each job, and only after a job printed marks its
// rows Printed and logs them. A failed job stops the run and leaves its rows waiting.
PrintLabelsResult PrintLabels(LabelReport &report, ILabelRows &rows, bool reprint,
                              const PrintLogFn &log);
// The same, logging each job's labels at once, and asking progress before each job after the
// first.
PrintLabelsResult PrintLabelJobs(LabelReport &report, ILabelRows &rows, bool reprint,
                                 const PrintJobLogFn &log, const PrintProgressFn &progress = {});
