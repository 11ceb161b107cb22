#pragma once

#include "database/untDM.h"

#include <QStringList>
#include <QTextStream>

// netset-cli db VERB ...: args are the words after "db". settings come from NetSet.ini; options
// override them. Returns the process exit code (0 done, 1 failed, 64 usage).
int RunDbCommand(const QStringList &args, const DatabaseSettings &settings, QTextStream &out,
                 QTextStream &err);
