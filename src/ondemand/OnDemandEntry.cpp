/*
 * Exports one C-linkage function that returns the table through which the program reaches the
 * printing, barcode, zip and workbook code of this library.
 */
#include "ondemand/CupsQueues.h"
#include "ondemand/OnDemandApi.h"
#include "ondemand/XlsxWorkbook.h"
#include "ondemand/ZintCode128.h"
#include "ondemand/ZipParts.h"

extern "C" Q_DECL_EXPORT const OnDemandApi *netset_ondemand_api()
{
    // Static, so the returned pointer stays valid for as long as the library is loaded.
    static const OnDemandApi api{
        .Version = OnDemandApi::kVersion,
        .DefaultQueue = CupsQueues::DefaultQueue,
        .QueueUsable = CupsQueues::QueueUsable,
        .PrintResolution = CupsQueues::PrintResolution,
        .SubmitPdf = CupsQueues::SubmitPdf,
        .Code128CModules = ZintCode128Modules,
        .OpenZip = ZipParts::Open,
        .ReadZipPart = ZipParts::Read,
        .CloseZip = ZipParts::Close,
        .WriteXlsx = XlsxWorkbook,
    };
    return &api;
}
