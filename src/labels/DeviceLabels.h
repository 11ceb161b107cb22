#pragma once

#include "labels/PrintLabels.h"
#include "workflow/DeviceListModel.h"

class IPrompts;

// The device list as the rows labels are printed for.
class DeviceListLabelRows : public ILabelRows
{
public:
    explicit DeviceListLabelRows(DeviceListModel &devices) : FDevices(devices) {}
    int RowCount() const override { return FDevices.Count(); }
    DeviceRecord Row(int row) const override { return FDevices.Row(row).Record; }
    void MarkPrinted(int row) override { FDevices.SetPrinted(row, true); }

private:
    DeviceListModel &FDevices;
};

// The label job of the window and netset-cli: prints the list's waiting labels (all of them when
// reprint) and logs each job's labels through log, when there is one. A run of more than one job
// shows its progress through prompts, with cancel between jobs.
PrintLabelsResult PrintDeviceLabels(LabelReport &report, DeviceListModel &devices,
                                    const PrintJobLogFn &log, bool reprint,
                                    IPrompts *prompts = nullptr);

// N of "every N devices": the text as an integer, 3 when it is not one.
int AutoPrintEvery(const QString &text);
QString AutoPrintCaption(const QString &text); // "每超过%d个自动打印"

// Whether a new row, making the list rowCount long, triggers automatic printing.
bool AutoPrintDue(bool reportLoaded, bool autoPrintOn, const QString &everyText, int rowCount);

// The template beside the program: <program folder>report/print.fr3.
QString LabelTemplatePath();
