#pragma once

#include <QString>

// Code 128 in Code Set C throughout, with its check character.

// The digits as Set C encodes them: an odd-length digit string gets one leading "0".
// Empty when text is empty or holds anything but the digits 0-9.
QString Code128CDigits(const QString &text);

// The symbol's modules from the start to the stop character, '1' for a bar and '0' for a space,
// no quiet zones. Empty with a message in *error when the text cannot be encoded in Set C.
QString Code128CModules(const QString &text, QString *error = nullptr);
