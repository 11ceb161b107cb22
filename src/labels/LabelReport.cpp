/*
 * Holds a template and the pages prepared from it, and passes them to a printer or designer
 * supplied from outside. The order is load, set texts, PrepareReport, Print: printing uses the
 * prepared copy, so later text changes need another PrepareReport.
 */
#include "labels/LabelReport.h"

#include "labels/LabelPrinter.h"

#include <QCoreApplication>

LabelReport::LabelReport(ILabelPrinter *printer, ILabelDesigner *designer)
    : FPrinter(printer), FDesigner(designer)
{
    InstallLabelFontSubstitutes();
}

bool LabelReport::LoadFromFile(const QString &fileName, QString *error)
{
    FFileName = fileName;
    // Pages prepared from the previous template are dropped, so Print fails until PrepareReport
    // has run again.
    FPrepared = PreparedReport();
    FWarnings.clear();
    return FTemplate.LoadFile(fileName, error);
}

bool LabelReport::SaveToFile(const QString &fileName, QString *error) const
{
    // An empty name means the file last given to LoadFromFile.
    const QString target = fileName.isEmpty() ? FFileName : fileName;
    if (target.isEmpty() || FTemplate.IsEmpty()) {
        if (error)
            *error = QStringLiteral("no template to save");
        return false;
    }
    return FTemplate.SaveFile(target, error);
}

LabelObject LabelReport::FindObject(const QString &name) const
{
    return FTemplate.FindObject(name);
}

bool LabelReport::SetObjectText(const QString &name, const QString &text)
{
    LabelObject object = FTemplate.FindObject(name);
    if (!object.IsValid())
        return false;
    object.SetText(text);
    return true;
}

QString LabelReport::PrinterName() const
{
    return FPrinterOverride.isEmpty() ? FTemplate.PrinterName() : FPrinterOverride;
}

void LabelReport::PrepareReport()
{
    FWarnings.clear();
    FPrepared = PrepareTemplate(FTemplate, &FWarnings);
    // PrepareTemplate fills in the template's own printer; an override, if set, takes its place
    // here.
    FPrepared.PrinterName = PrinterName();
}

bool LabelReport::Print(QString *error)
{
    auto fail = [&](const QString &message) {
        if (error)
            *error = message;
        return false;
    };
    if (!FPrinter)
        return fail(QCoreApplication::translate("untRes", "没有打印机"));
    if (FPrepared.Pages.isEmpty())
        return fail(QCoreApplication::translate("untRes", "没有可打印的页面"));
    return FPrinter->PrintJob(FPrepared, error);
}

bool LabelReport::DesignReport()
{
    return FDesigner && FDesigner->Design(*this);
}
