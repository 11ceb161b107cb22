#pragma once

#include <QString>

struct OnDemandApi;

// libnetset-ondemand.so, loaded with the first label printed or drawn or workbook read or
// written, so that a start that does none of these maps none of CUPS, zint, libzip,
// libxlsxwriter and what they pull in. Looked for beside the program
// (lib/netset, the build folder's layout), where it is installed (../lib/netset from the
// program), then in the build folder (tests run from folders of their own).
namespace OnDemandLibrary {

// The library's calls; null, with the reason in error, when it cannot be loaded. Loaded once;
// safe from any thread.
const OnDemandApi *Api(QString *error = nullptr);

} // namespace OnDemandLibrary
