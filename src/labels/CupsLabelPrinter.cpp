#include "labels/CupsLabelPrinter.h"

#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <cups/cups.h>
#include <cups/ppd.h>

namespace {

// The queues as CUPS lists them ("name" or "name/instance"), and the default one.
QStringList QueueNames(QString *defaultName)
{
    QStringList names;
    cups_dest_t *dests = nullptr;
    const int count = cupsGetDests(&dests);
    for (int i = 0; i < count; ++i) {
        QString name = QString::fromUtf8(dests[i].name);
        if (dests[i].instance)
            name += u'/' + QString::fromUtf8(dests[i].instance);
        names << name;
        if (dests[i].is_default && defaultName)
            *defaultName = name;
    }
    cupsFreeDests(count, dests);
    return names;
}

// The dots per inch of a PPD resolution text ("300dpi"; of "600x300dpi" the first).
int ParseResolution(const char *text)
{
    QByteArray value = QByteArray(text).split('x').constFirst();
    if (value.endsWith("dpi"))
        value.chop(3);
    return value.toInt();
}

// The resolutions the queue's PPD offers: its Resolution choices, else its default resolution.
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
        if (ppd_option_t *option = ppdFindOption(ppd, "Resolution"))
            for (int i = 0; i < option->num_choices; ++i)
                if (const int dpi = ParseResolution(option->choices[i].choice); dpi > 0)
                    out << dpi;
        if (out.isEmpty())
            if (ppd_attr_t *attr = ppdFindAttr(ppd, "DefaultResolution", nullptr))
                if (const int dpi = ParseResolution(attr->value); dpi > 0)
                    out << dpi;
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
    QString defaultName;
    const QStringList names = QueueNames(&defaultName);
    const QString found = useDefault ? defaultName : names.contains(name) ? name : QString();
    if (found.isEmpty()) {
        if (error)
            *error = useDefault ? QStringLiteral("没有默认打印机")
                                : QStringLiteral("找不到打印机 \"%1\"").arg(name);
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
        return fail(QStringLiteral("没有可打印的内容"));
    const QString name = ResolvePrinterName(report.PrinterName, error);
    if (name.isEmpty())
        return false;

    QTemporaryDir folder;
    if (!folder.isValid())
        return fail(QStringLiteral("无法创建临时文件夹"));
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
                return fail(QStringLiteral("无法为打印机 \"%1\" 生成打印内容").arg(name));
            RenderPreparedPage(painter, page, writer.resolution() / 96.0);
        }
        if (!painter.end())
            return fail(QStringLiteral("无法为打印机 \"%1\" 生成打印内容").arg(name));
    }

    http_t *http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                FTimeoutMs, nullptr);
    if (!http)
        return fail(QStringLiteral("无法连接打印服务: %1").arg(CupsError()));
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
        return fail(QStringLiteral("打印机 \"%1\": %2").arg(name, message));
    return true;
}
