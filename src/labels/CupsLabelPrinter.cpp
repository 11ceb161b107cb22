/*
 * Resolves a report's printer name to a usable CUPS queue, draws the pages into a temporary PDF
 * and submits that file as one job. The queue comes first because its resolution sets the scale of
 * the drawing. Every failure returns false before or at submission, with a message in *error when
 * the caller passed one.
 */
#include "labels/CupsLabelPrinter.h"

#include "ondemand/OnDemandApi.h"
#include "workflow/OnDemandLibrary.h"

#include <QCoreApplication>
#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

CupsLabelPrinter::CupsLabelPrinter(int timeoutMs) : FTimeoutMs(timeoutMs) {}

QString CupsLabelPrinter::ResolvePrinterName(const QString &name, QString *error)
{
    const OnDemandApi *cups = OnDemandLibrary::Api(error);
    if (!cups)
        return QString();
    const bool useDefault = name.isEmpty() || name.compare(u"Default", Qt::CaseInsensitive) == 0;
    const QString candidate = useDefault ? cups->DefaultQueue() : name;
    // An empty candidate is never looked up. A default queue that exists but is not usable ends in
    // the same message as no default at all.
    const QString found =
        !candidate.isEmpty() && cups->QueueUsable(candidate) ? candidate : QString();
    if (found.isEmpty()) {
        if (error)
            *error = useDefault
                         ? QCoreApplication::translate("untRes", "没有默认打印机")
                         : QCoreApplication::translate("untRes", "找不到打印机 \"%1\"").arg(name);
        return QString();
    }
    return found;
}

bool CupsLabelPrinter::PrintJob(const PreparedReport &report, QString *error)
{
    auto fail = [&](const QString &message) {
        if (error)
            *error = message;
        return false;
    };
    if (report.Pages.isEmpty())
        return fail(QCoreApplication::translate("untRes", "没有可打印的内容"));
    const QString name = ResolvePrinterName(report.PrinterName, error);
    if (name.isEmpty())
        return false;
    // Not checked again: ResolvePrinterName gives a non-empty name only after Api has returned an
    // object.
    const OnDemandApi *cups = OnDemandLibrary::Api(error);

    // Deletes itself and the PDF when the function returns, so it has to outlive SubmitPdf below.
    QTemporaryDir folder;
    if (!folder.isValid())
        return fail(QCoreApplication::translate("untRes", "无法创建临时文件夹"));
    // The block below ends the painter and destroys the writer, so the PDF is complete on disk
    // before it is submitted.
    const QString fileName = folder.filePath(QStringLiteral("labels.pdf"));
    {
        QPdfWriter writer(fileName);
        writer.setResolution(cups->PrintResolution(name));
        writer.setTitle(report.Title);
        QPainter painter;
        for (qsizetype i = 0; i < report.Pages.size(); ++i) {
            const PreparedPage &page = report.Pages[i];
            // Set before begin or newPage, because a page layout applies to the page started next,
            // not to one already open.
            writer.setPageLayout(QPageLayout(QPageSize(page.PaperSizeMm, QPageSize::Millimeter,
                                                       QString(), QPageSize::ExactMatch),
                                             QPageLayout::Portrait, QMarginsF()));
            if (i == 0 ? !painter.begin(&writer) : !writer.newPage())
                return fail(
                    QCoreApplication::translate("untRes", "无法为打印机 \"%1\" 生成打印内容")
                        .arg(name));
            // Template units are 1/96 inch, so a 300 dpi queue gives a scale of 300 / 96 = 3.125.
            RenderPreparedPage(painter, page, writer.resolution() / 96.0);
        }
        if (!painter.end())
            return fail(QCoreApplication::translate("untRes", "无法为打印机 \"%1\" 生成打印内容")
                            .arg(name));
    }

    // The job carries one media size, the first page's: 60 by 40 mm gives "Custom.60x40mm".
    const QSizeF size = report.Pages.first().PaperSizeMm;
    const QByteArray media =
        QStringLiteral("Custom.%1x%2mm").arg(size.width()).arg(size.height()).toLatin1();
    QString message;
    const int submitted =
        cups->SubmitPdf(name, fileName, report.Title, media, FTimeoutMs, &message);
    if (submitted == 0)
        return fail(QCoreApplication::translate("untRes", "无法连接打印服务: %1").arg(message));
    if (submitted < 0)
        return fail(QCoreApplication::translate("untRes", "打印机 \"%1\": %2").arg(name, message));
    return true;
}
