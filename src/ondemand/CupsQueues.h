#pragma once

#include <QByteArray>
#include <QString>

// The CUPS calls of label printing; the texts the user reads are made by CupsLabelPrinter.
namespace CupsQueues {

QString DefaultQueue();
bool QueueUsable(const QString &queue);
// Bars are snapped to the printer's dots; below 150 dpi (or unknown) a fine grid is used.
int PrintResolution(const QString &queue);
int SubmitPdf(const QString &queue, const QString &file, const QString &title,
              const QByteArray &media, int timeoutMs, QString *message);

} // namespace CupsQueues
