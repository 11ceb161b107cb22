/*
 * Draws prepared pages into one PDF that stays open across PrintJob calls. The first page creates
 * file, writer and painter, later pages reuse them, and Finish takes them down in reverse order. A
 * PrintJob after Finish opens the same path again and truncates it.
 */
#include "labels/PdfLabelPrinter.h"

#include <QCoreApplication>
#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

PdfLabelPrinter::PdfLabelPrinter(const QString &fileName, int resolution)
    : FFileName(fileName), FResolution(resolution)
{
}

// The result is dropped here; call Finish first to learn whether writing succeeded.
PdfLabelPrinter::~PdfLabelPrinter()
{
    Finish();
}

bool PdfLabelPrinter::PrintJob(const PreparedReport &report, QString *error)
{
    for (const PreparedPage &page : report.Pages) {
        // ExactMatch keeps the label's own size instead of a nearby standard one.
        const QPageSize size(page.PaperSizeMm, QPageSize::Millimeter, QString(),
                             QPageSize::ExactMatch);
        // Opening waits for the first page, so a run without pages creates no file.
        if (!FWriter) {
            FFile = std::make_unique<QFile>(FFileName);
            if (!FFile->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                if (error)
                    *error = QCoreApplication::translate("untRes", "无法写入 %1：%2")
                                 .arg(FFileName, FFile->errorString());
                FFile.reset();
                return false;
            }
            FWriter = std::make_unique<QPdfWriter>(FFile.get());
            FWriter->setResolution(FResolution);
            FWriter->setTitle(report.Title);
            FWriter->setPageLayout(QPageLayout(size, QPageLayout::Portrait, QMarginsF()));
            FPainter = std::make_unique<QPainter>();
            if (!FPainter->begin(FWriter.get())) {
                if (error)
                    *error = QCoreApplication::translate("untRes", "无法写入 %1").arg(FFileName);
                FPainter.reset();
                FWriter.reset();
                FFile.reset();
                return false;
            }
        } else {
            // The layout has to be set before newPage for the new page to take this size.
            FWriter->setPageLayout(QPageLayout(size, QPageLayout::Portrait, QMarginsF()));
            FWriter->newPage();
        }
        // Pixels per 1/96 inch: a resolution of 1200 gives 12.5.
        RenderPreparedPage(*FPainter, page, FWriter->resolution() / 96.0);
        ++FPages;
    }
    return true;
}

bool PdfLabelPrinter::Finish(QString *error)
{
    // Nothing is open, so a repeated call succeeds without doing anything.
    if (!FPainter)
        return true;
    bool ok = FPainter->end();
    FPainter.reset();
    FWriter.reset();
    // The writer does not look at write errors: a failed write leaves its mark in the file, and
    // the buffered rest fails at the flush.
    ok = ok && FFile->error() == QFileDevice::NoError && FFile->flush();
    // Taken before close(), which resets the file's error text.
    const QString reason = FFile->errorString();
    FFile->close();
    ok = ok && FFile->error() == QFileDevice::NoError;
    FFile.reset();
    if (!ok && error)
        *error = QCoreApplication::translate("untRes", "无法写入 %1：%2").arg(FFileName, reason);
    return ok;
}
