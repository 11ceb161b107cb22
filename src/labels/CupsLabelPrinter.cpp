#include "labels/CupsLabelPrinter.h"

#include <QCoreApplication>
#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <algorithm>
#include <cups/cups.h>
#include <cups/ppd.h>

namespace {

// The default queue as CUPS lists it ("name" or "name/instance"), or empty.
QString DefaultQueue()
{
    QString found;
    cups_dest_t *dests = nullptr;
    const int count = cupsGetDests(&dests);
    for (int i = 0; i < count && found.isEmpty(); ++i)
        if (dests[i].is_default) {
            found = QString::fromLocal8Bit(dests[i].name);
            if (dests[i].instance)
                found += u'/' + QString::fromLocal8Bit(dests[i].instance);
        }
    cupsFreeDests(count, dests);
    return found;
}

// Whether the CUPS server knows the queue and has a PPD for it.
bool QueueUsable(const QString &queue)
{
    const QByteArray name = queue.section(u'/', 0, 0).toLocal8Bit();
    const QByteArray instance = queue.section(u'/', 1).toLocal8Bit();
    cups_dest_t *dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.constData(),
                                         instance.isEmpty() ? nullptr : instance.constData());
    if (!dest)
        return false;
    cupsFreeDests(1, dest);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    const char *file = cupsGetPPD(name.constData());
#pragma GCC diagnostic pop
    if (!file)
        return false;
    QFile::remove(QString::fromLocal8Bit(file));
    return true;
}

// The dots per inch of a PPD resolution text ("300dpi"; of "600x300dpi" the first).
int ParseResolution(const char *text)
{
    QByteArray value = QByteArray(text).split('x').constFirst();
    if (value.endsWith("dpi"))
        value.chop(3);
    return value.toInt();
}

// The resolutions the queue's PPD offers as options: Resolution, else HP's print quality (a
// bare *DefaultResolution line is no option and offers none).
QList<int> QueueResolutions(const QString &queue)
{
    QList<int> out;
    const QByteArray printer = queue.section(u'/', 0, 0).toUtf8();
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    const char *file = cupsGetPPD(printer.constData());
    if (!file)
        return out;
    if (ppd_file_t *ppd = ppdOpenFile(file)) {
        const std::pair<const char *, bool> options[] = {{"Resolution", true},
                                                         {"DefaultResolution", false},
                                                         {"HPPrintQuality", true},
                                                         {"DefaultHPPrintQuality", false}};
        for (const auto &[name, allChoices] : options) {
            if (!out.isEmpty())
                break;
            if (ppd_option_t *option = ppdFindOption(ppd, name))
                for (int i = 0;
                     i < std::min(option->num_choices, allChoices ? option->num_choices : 1); ++i)
                    if (const int dpi = ParseResolution(option->choices[i].choice); dpi > 0)
                        out << dpi;
        }
        ppdClose(ppd);
    }
#pragma GCC diagnostic pop
    QFile::remove(QString::fromLocal8Bit(file));
    return out;
}

// Bars are snapped to the printer's dots; below 150 dpi (or unknown) a fine grid is used instead.
int PrintResolution(const QString &queue)
{
    int best = 0;
    for (const int dpi : QueueResolutions(queue))
        if (dpi >= 150 && dpi <= 2400)
            best = qMax(best, dpi);
    return best > 0 ? best : 1200;
}

QString CupsError()
{
    return QString::fromUtf8(cupsLastErrorString());
}

} // namespace

CupsLabelPrinter::CupsLabelPrinter(int timeoutMs) : FTimeoutMs(timeoutMs) {}

QString CupsLabelPrinter::ResolvePrinterName(const QString &name, QString *error)
{
    const bool useDefault = name.isEmpty() || name.compare(u"Default", Qt::CaseInsensitive) == 0;
    const QString candidate = useDefault ? DefaultQueue() : name;
    const QString found = !candidate.isEmpty() && QueueUsable(candidate) ? candidate : QString();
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

    QTemporaryDir folder;
    if (!folder.isValid())
        return fail(QCoreApplication::translate("untRes", "无法创建临时文件夹"));
    const QString fileName = folder.filePath(QStringLiteral("labels.pdf"));
    {
        QPdfWriter writer(fileName);
        writer.setResolution(PrintResolution(name));
        writer.setTitle(report.Title);
        QPainter painter;
        for (qsizetype i = 0; i < report.Pages.size(); ++i) {
            const PreparedPage &page = report.Pages[i];
            writer.setPageLayout(QPageLayout(QPageSize(page.PaperSizeMm, QPageSize::Millimeter,
                                                       QString(), QPageSize::ExactMatch),
                                             QPageLayout::Portrait, QMarginsF()));
            if (i == 0 ? !painter.begin(&writer) : !writer.newPage())
                return fail(
                    QCoreApplication::translate("untRes", "无法为打印机 \"%1\" 生成打印内容")
                        .arg(name));
            RenderPreparedPage(painter, page, writer.resolution() / 96.0);
        }
        if (!painter.end())
            return fail(QCoreApplication::translate("untRes", "无法为打印机 \"%1\" 生成打印内容")
                            .arg(name));
    }

    http_t *http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                FTimeoutMs, nullptr);
    if (!http)
        return fail(QCoreApplication::translate("untRes", "无法连接打印服务: %1").arg(CupsError()));
    httpSetTimeout(http, FTimeoutMs / 1000.0, nullptr, nullptr);
    const QSizeF size = report.Pages.first().PaperSizeMm;
    const QByteArray media =
        QStringLiteral("Custom.%1x%2mm").arg(size.width()).arg(size.height()).toLatin1();
    cups_option_t *options = nullptr;
    int optionCount = cupsAddOption("media", media.constData(), 0, &options);
    const int job = cupsPrintFile2(http, name.toUtf8().constData(), fileName.toUtf8().constData(),
                                   report.Title.toUtf8().constData(), optionCount, options);
    const QString message = CupsError();
    cupsFreeOptions(optionCount, options);
    httpClose(http);
    if (job <= 0)
        return fail(QCoreApplication::translate("untRes", "打印机 \"%1\": %2").arg(name, message));
    return true;
}
