#pragma once

#include <QString>

class IPrompts;

// The start-up decisions of the main window that need no window.

// Asks for the communication type, pre-set from NetSet.ini; on OK stores the prompt flag, then
// the type. Without OK the stored type stands. Low 8 bits.
quint8 SelectCommType(IPrompts &prompts);

// The automatic search interval for the text of edt1: its integer (2 when unreadable) seconds.
// 0 or less means no ticks.
int AutoSearchIntervalMs(const QString &text);

// The option to select for a stored SetOptions value: past the last option the last one, a
// negative value none (-1).
int OptionIndexFromSetting(int stored, int optionCount);
