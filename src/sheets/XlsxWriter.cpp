#include "sheets/XlsxWriter.h"

#include "ondemand/OnDemandApi.h"
#include "workflow/OnDemandLibrary.h"

bool XlsxWriter::Write(const SheetOutRows &rows, const QString &sheetName, QByteArray *bytes,
                       QString *error)
{
    // libxlsxwriter is loaded with the first workbook written.
    const OnDemandApi *api = OnDemandLibrary::Api(error);
    return api && api->WriteXlsx(rows, sheetName, bytes, error);
}
