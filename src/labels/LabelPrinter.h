#pragma once

#include "labels/LabelRender.h"

#include <QString>

// Where prepared label pages go: a real printer, a PDF file, or a test's recorder.
class ILabelPrinter
{
public:
    virtual ~ILabelPrinter() = default;
    // One print job holding every page of the report, without a dialog. False, with a message,
    // when the printer is unknown or the job fails; it must not block without bound.
    virtual bool PrintJob(const PreparedReport &report, QString *error) = 0;
};
