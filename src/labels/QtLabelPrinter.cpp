/*
 * Prints in two steps: the pages are rendered to a temporary PDF through QPrinter, then that file
 * is submitted to the CUPS server. The printer name is resolved first, so that both steps address
 * the same printer. A true result means that CUPS accepted the job, not that the labels have come
 * out.
 */
#include "labels/QtLabelPrinter.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTemporaryDir>

#include <cups/cups.h>

namespace {

// Bars are snapped to the printer's dots; below 150 dpi (or unknown) a fine grid is used instead.
int PrintResolution(const QPrinterInfo &info)
{
    // Picks the highest supported value within the range: 203 and 600 give 600, while a printer
    // offering only 4800 gets 1200.
    int best = 0;
    for (const int dpi : info.supportedResolutions())
        if (dpi >= 150 && dpi <= 2400)
            best = qMax(best, dpi);
    return best > 0 ? best : 1200;
}

// CUPS keeps just the latest status, so read this right after the call it concerns.
QString CupsError()
{
    return QString::fromUtf8(cupsLastErrorString());
}

} // namespace

QtLabelPrinter::QtLabelPrinter(int timeoutMs) : FTimeoutMs(timeoutMs) {}

QString QtLabelPrinter::ResolvePrinterName(const QString &name, QString *error)
{
    const bool useDefault = name.isEmpty() || name.compare(u"Default", Qt::CaseInsensitive) == 0;
    const QPrinterInfo info =
        useDefault ? QPrinterInfo::defaultPrinter() : QPrinterInfo::printerInfo(name);
    if (info.isNull()) {
        if (error)
            *error = useDefault ? QStringLiteral("没有默认打印机")
                                : QStringLiteral("找不到打印机 \"%1\"").arg(name);
        return QString();
    }
    return info.printerName();
}

bool QtLabelPrinter::PrintJob(const PreparedReport &report, QString *error)
{
    auto fail = [&](const QString &message) {
        if (error)
            *error = message;
        return false;
    };
    if (report.Pages.isEmpty())
        return fail(QStringLiteral("没有可打印的内容"));
    // ResolvePrinterName has already filled in the error, so an empty name returns directly.
    const QString name = ResolvePrinterName(report.PrinterName, error);
    if (name.isEmpty())
        return false;
    const QPrinterInfo info = QPrinterInfo::printerInfo(name);

    // The folder and the PDF are deleted when this goes out of scope, so it has to outlive the
    // submission below.
    QTemporaryDir folder;
    if (!folder.isValid())
        return fail(QStringLiteral("无法创建临时文件夹"));
    const QString fileName = folder.filePath(QStringLiteral("labels.pdf"));
    {
        // The inner block destroys painter and printer before CUPS reads the file.
        QPrinter printer(info, QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(fileName);
        printer.setResolution(PrintResolution(info));
        printer.setDocName(report.Title);
        // Puts the origin at the corner of the paper rather than of the printable area.
        printer.setFullPage(true);
        QPainter painter;
        for (qsizetype i = 0; i < report.Pages.size(); ++i) {
            const PreparedPage &page = report.Pages[i];
            printer.setPageLayout(QPageLayout(QPageSize(page.PaperSizeMm, QPageSize::Millimeter,
                                                        QString(), QPageSize::ExactMatch),
                                              QPageLayout::Portrait, QMarginsF()));
            // The first page is opened by begin, later ones by newPage; both need the page's
            // layout set beforehand.
            if (i == 0 ? !painter.begin(&printer) : !printer.newPage())
                return fail(QStringLiteral("无法为打印机 \"%1\" 生成打印内容").arg(name));
            // Dots per 1/96 inch: 600 dpi gives 6.25.
            RenderPreparedPage(painter, page, printer.resolution() / 96.0);
        }
        if (!painter.end() || printer.printerState() == QPrinter::Error)
            return fail(QStringLiteral("无法为打印机 \"%1\" 生成打印内容").arg(name));
    }

    http_t *http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                FTimeoutMs, nullptr);
    if (!http)
        return fail(QStringLiteral("无法连接打印服务: %1").arg(CupsError()));
    // The connection above takes milliseconds, this call seconds: 5000 becomes 5.0.
    httpSetTimeout(http, FTimeoutMs / 1000.0, nullptr, nullptr);
    const QSizeF size = report.Pages.first().PaperSizeMm;
    // A label of 100 by 30 mm gives "Custom.100x30mm". The first page's size is used for the whole
    // job.
    const QByteArray media =
        QStringLiteral("Custom.%1x%2mm").arg(size.width()).arg(size.height()).toLatin1();
    cups_option_t *options = nullptr;
    int optionCount = cupsAddOption("media", media.constData(), 0, &options);
    const int job = cupsPrintFile2(http, name.toUtf8().constData(), fileName.toUtf8().constData(),
                                   report.Title.toUtf8().constData(), optionCount, options);
    // Saved before the cleanup calls, which could replace the last status.
    const QString message = CupsError();
    cupsFreeOptions(optionCount, options);
    httpClose(http);
    // A job number is positive; CUPS returns 0 when the submission failed.
    if (job <= 0)
        return fail(QStringLiteral("打印机 \"%1\": %2").arg(name, message));
    return true;
}
