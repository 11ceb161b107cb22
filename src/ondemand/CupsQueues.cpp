/*
 * Finds print queues, reads their resolutions and submits PDF jobs through the CUPS client
 * library. A queue text may be "name" or "name/instance"; the lookups split it at the first slash,
 * because a PPD is fetched by printer name alone. PrintResolution picks its value from what
 * QueueResolutions reads out of the PPD, and SubmitPdf opens a connection of its own for each job.
 * What CUPS allocates, and the PPD file it leaves on disk, is released here before returning.
 */
#include "ondemand/CupsQueues.h"

#include <QFile>
#include <QList>

#include <algorithm>
#include <cups/cups.h>
#include <cups/ppd.h>

namespace {

// The dots per inch of a PPD resolution text ("300dpi"; of "600x300dpi" the first).
int ParseResolution(const char *text)
{
    // "600x300dpi" is cut to "600" and "300dpi" loses its suffix to give 300. A choice that is no
    // number, such as "Normal", gives 0, which the caller drops.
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
        // Tried in this order until one yields a resolution. The flag says whether all choices of
        // the option count or just its first.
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
    // cupsGetPPD leaves a temporary file that its caller must delete. This is reached even when
    // ppdOpenFile could not read it.
    QFile::remove(QString::fromLocal8Bit(file));
    return out;
}

} // namespace

namespace CupsQueues {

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
    // Frees the names and instances too, so found must hold its own copies by now.
    cupsFreeDests(count, dests);
    return found;
}

// Whether the CUPS server knows the queue and has a PPD for it.
bool QueueUsable(const QString &queue)
{
    const QByteArray name = queue.section(u'/', 0, 0).toLocal8Bit();
    const QByteArray instance = queue.section(u'/', 1).toLocal8Bit();
    // Null, not an empty text, is how CUPS is asked for the queue without an instance.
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

// Takes the finest resolution from 150 to 2400: 300 and 600 give 600. If there is none in that
// range, as with 75 alone or no PPD, the result is 1200.
int PrintResolution(const QString &queue)
{
    int best = 0;
    for (const int dpi : QueueResolutions(queue))
        if (dpi >= 150 && dpi <= 2400)
            best = qMax(best, dpi);
    return best > 0 ? best : 1200;
}

int SubmitPdf(const QString &queue, const QString &file, const QString &title,
              const QByteArray &media, int timeoutMs, QString *message)
{
    // Connecting separately from printing lets an unreachable server (0) be told from a refused
    // job (-1).
    http_t *http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                timeoutMs, nullptr);
    if (!http) {
        *message = QString::fromUtf8(cupsLastErrorString());
        return 0;
    }
    // CUPS takes this limit in seconds, so 5000 ms becomes 5.0; the connect call above takes
    // milliseconds.
    httpSetTimeout(http, timeoutMs / 1000.0, nullptr, nullptr);
    cups_option_t *options = nullptr;
    int optionCount = cupsAddOption("media", media.constData(), 0, &options);
    // The job number is positive on success and 0 on failure. The message is fetched in both
    // cases, before the clean-up calls.
    const int job = cupsPrintFile2(http, queue.toUtf8().constData(), file.toUtf8().constData(),
                                   title.toUtf8().constData(), optionCount, options);
    *message = QString::fromUtf8(cupsLastErrorString());
    cupsFreeOptions(optionCount, options);
    httpClose(http);
    return job > 0 ? 1 : -1;
}

} // namespace CupsQueues
