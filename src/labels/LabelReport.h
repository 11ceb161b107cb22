#pragma once

#include "labels/LabelRender.h"
#include "labels/LabelTemplate.h"

#include <QString>

class ILabelPrinter;
class LabelReport;

// Opens the template designer modally on a report; the window itself lives with the widgets.
class ILabelDesigner
{
public:
    virtual ~ILabelDesigner() = default;
    virtual bool Design(LabelReport &report) = 0;
};

// The label report engine: a template, the pages prepared from it, and the seams it prints and
// designs through.
class LabelReport
{
public:
    explicit LabelReport(ILabelPrinter *printer = nullptr, ILabelDesigner *designer = nullptr);

    void SetPrinter(ILabelPrinter *printer) { FPrinter = printer; }
    void SetDesigner(ILabelDesigner *designer) { FDesigner = designer; }

    // Replaces the whole report; a file that is missing or not a template leaves it empty.
    bool LoadFromFile(const QString &fileName, QString *error = nullptr);
    // Writes to fileName, or to the file last loaded when it is empty.
    bool SaveToFile(const QString &fileName = QString(), QString *error = nullptr) const;
    QString FileName() const { return FFileName; }

    LabelTemplate &Template() { return FTemplate; }
    const LabelTemplate &Template() const { return FTemplate; }

    // Case-insensitive; an invalid object when there is none.
    LabelObject FindObject(const QString &name) const;
    // Sets a text or barcode object's text; false when there is no such object.
    bool SetObjectText(const QString &name, const QString &text);

    // Replaces the printer the template names ("Default" included); empty restores it.
    void SetPrinterOverride(const QString &printerName) { FPrinterOverride = printerName; }
    QString PrinterName() const;

    // Discards earlier prepared pages and prepares them anew from the template as it is now.
    void PrepareReport();
    const PreparedReport &PreparedPages() const { return FPrepared; }
    QStringList PrepareWarnings() const { return FWarnings; }

    // Prints the prepared pages as one job without a dialog.
    bool Print(QString *error = nullptr);

    // Opens the designer modally on this report; false when there is none or it failed.
    bool DesignReport();

private:
    ILabelPrinter *FPrinter;
    ILabelDesigner *FDesigner;
    LabelTemplate FTemplate;
    QString FFileName;
    QString FPrinterOverride;
    PreparedReport FPrepared;
    QStringList FWarnings;
};
