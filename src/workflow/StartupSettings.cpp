/*
 * Turns stored settings and typed text into values within known limits, asking through IPrompts
 * where the technician decides.
 */
#include "workflow/StartupSettings.h"

#include "workflow/Prompts.h"
#include "workflow/untPublicFunction.h"

#include <algorithm>

quint8 SelectCommType(IPrompts &prompts)
{
    const int stored = ReadIntSetting(QStringLiteral("CommuniType"), 0);
    bool nextNo = ReadBoolSetting(QStringLiteral("CommuniTypeNextPrompted"), false);
    // The dialog sees the low byte only: a stored 257 is offered as 1.
    int choice = stored & 0xFF;
    int result = stored;
    if (prompts.AskCommType(&choice, &nextNo)) {
        result = choice;
        WriteSetting(QStringLiteral("CommuniTypeNextPrompted"), BoolToSetting(nextNo));
        WriteSetting(QStringLiteral("CommuniType"), QString::number(result));
    }
    return quint8(result & 0xFF);
}

int AutoSearchIntervalMs(const QString &text)
{
    // "" gives 2000, "-5" gives -1000 and "100000" gives 86400000.
    bool ok = false;
    const int seconds = text.trimmed().toInt(&ok);
    // Clamped so that the product stays an int; a day between searches is plenty.
    return (ok ? std::clamp(seconds, -1, 86400) : 2) * 1000;
}

int OptionIndexFromSetting(int stored, int optionCount)
{
    if (stored < 0)
        return -1;
    // With three options a stored 5 gives 2; with none the result is -1.
    return std::min(stored, optionCount - 1);
}
