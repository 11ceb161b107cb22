#pragma once

#include "labels/LabelPrinter.h"

// Prints through the system's printing (CUPS): each job is drawn with a QPrinter set up for the
// named printer (exact custom page size, no margins, the printer's resolution) and submitted as
// one CUPS job. Qt's own CUPS engine drops the submission's result, so a rejected job would look
// printed; submitting ourselves reports it.
class QtLabelPrinter : public ILabelPrinter
{
public:
    explicit QtLabelPrinter(int timeoutMs = 10000);

    bool PrintJob(const PreparedReport &report, QString *error) override;

    // The CUPS queue a template's printer name means: "Default" or empty is the system default.
    static QString ResolvePrinterName(const QString &name, QString *error);

private:
    int FTimeoutMs;
};
