/*
 * Connects the device list to label printing and works out when automatic printing is due.
 * PrintDeviceLabels wraps the list as label rows and passes it on with a progress callback.
 */
#include "labels/DeviceLabels.h"

#include "workflow/Prompts.h"
#include "workflow/untPublicFunction.h"

#include <QCoreApplication>

int AutoPrintEvery(const QString &text)
{
    bool ok = false;
    // " 5 " gives 5 and "abc" gives 3, but "0" and negative numbers are returned as they are.
    const int n = text.trimmed().toInt(&ok);
    return ok ? n : 3;
}

QString AutoPrintCaption(const QString &text)
{
    return QCoreApplication::translate("untRes", "每超过%1个自动打印").arg(AutoPrintEvery(text));
}

bool AutoPrintDue(bool reportLoaded, bool autoPrintOn, const QString &everyText, int rowCount)
{
    if (!reportLoaded || !autoPrintOn)
        return false;
    const int n = AutoPrintEvery(everyText);
    // With n = 3 this is true at 3, 6 and 9 rows. Testing n > 0 first turns zero into "off" and
    // avoids a division by zero.
    return n > 0 && rowCount % n == 0;
}

QString LabelTemplatePath()
{
    return GetAppPath() + QStringLiteral("report/print.fr3");
}

PrintLabelsResult PrintDeviceLabels(LabelReport &report, DeviceListModel &devices,
                                    const PrintJobLogFn &log, bool reprint, IPrompts *prompts)
{
    DeviceListLabelRows rows(devices);
    PrintProgressFn progress;
    // Set by the callback, so EndProgress is called only after progress was really shown, and then
    // prompts is not null.
    bool shown = false;
    if (prompts)
        progress = [prompts, &shown](int n, int m) {
            shown = true;
            return prompts->ShowProgress(n, m, QStringLiteral("%1 / %2").arg(n).arg(m));
        };
    const PrintLabelsResult result = PrintLabelJobs(report, rows, reprint, log, progress);
    if (shown)
        prompts->EndProgress();
    return result;
}
