#pragma once

#include <QString>

// The modules zint encodes for a Set C digit text (an even number of digits), checked to be
// Set C throughout; empty with the reason in error.
QString ZintCode128Modules(const QString &digits, QString *error);
