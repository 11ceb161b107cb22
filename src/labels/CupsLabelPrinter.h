#pragma once

#include "labels/LabelPrinter.h"

// Prints through CUPS: each job is drawn into a PDF with the queue's resolution (exact custom
// page size, no margins) and submitted as one CUPS job, whose result is reported, so a rejected
// job never looks printed.
class CupsLabelPrinter : public ILabelPrinter
{
public:
    explicit CupsLabelPrinter(int timeoutMs = 10000);

    bool PrintJob(const PreparedReport &report, QString *error) override;

    // The CUPS queue a template's printer name means: "Default" or empty is the system default.
    static QString ResolvePrinterName(const QString &name, QString *error);

private:
    int FTimeoutMs;
};
