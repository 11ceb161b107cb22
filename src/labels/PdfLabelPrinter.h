#pragma once

#include "labels/LabelPrinter.h"

#include <QString>

#include <memory>

class QFile;
class QPainter;
class QPdfWriter;

// Appends every page of every job to one PDF file, so a whole print run can be checked as one
// document. The file is complete after Finish() or destruction; only a Finish() that returned
// true means every byte reached the file (a full disk fails a write, or the flush at the end).
class PdfLabelPrinter : public ILabelPrinter
{
public:
    explicit PdfLabelPrinter(const QString &fileName, int resolution = 1200);
    ~PdfLabelPrinter() override;

    bool PrintJob(const PreparedReport &report, QString *error) override;
    bool Finish(QString *error = nullptr);
    int PageCount() const { return FPages; }

private:
    QString FFileName;
    int FResolution;
    std::unique_ptr<QFile> FFile;
    std::unique_ptr<QPdfWriter> FWriter;
    std::unique_ptr<QPainter> FPainter;
    int FPages = 0;
};
