#pragma once

#include <QStringList>

// netset-cli paths: which program folder is used and why, and the files read from it.
int RunPaths(QStringList args);
