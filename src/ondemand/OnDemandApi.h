#pragma once

#include "sheets/SheetTable.h"

#include <QByteArray>
#include <QString>

// What lives in libnetset-ondemand.so, loaded on first use (OnDemandLibrary): the calls into
// CUPS, zint, libzip and libxlsxwriter, whose libraries a start that prints and reads no
// workbook must not load. Both sides are
// built together; the version only guards against a stray copy of another build.
struct OnDemandApi
{
    static constexpr int kVersion = 1;
    int Version;

    // The default queue as CUPS lists it ("name" or "name/instance"), or empty.
    QString (*DefaultQueue)();
    // Whether the CUPS server knows the queue and has a PPD for it.
    bool (*QueueUsable)(const QString &queue);
    // The resolution labels for the queue are drawn at, in dots per inch.
    int (*PrintResolution)(const QString &queue);
    // Submits a PDF file as one job: 1 when accepted; 0 when the server cannot be reached, -1
    // when the job was refused, with what CUPS said in message.
    int (*SubmitPdf)(const QString &queue, const QString &file, const QString &title,
                     const QByteArray &media, int timeoutMs, QString *message);
    // The Code 128 Set C modules of a digit text, as Code128CModules returns them.
    QString (*Code128CModules)(const QString &digits, QString *error);
    // A zip container in memory (the bytes outlive it), or null; its parts up to maxSize.
    void *(*OpenZip)(const QByteArray &bytes);
    bool (*ReadZipPart)(void *zip, const QString &name, qint64 maxSize, QByteArray *bytes);
    void (*CloseZip)(void *zip);
    // A workbook of one sheet, as XlsxWriter::Write.
    bool (*WriteXlsx)(const SheetOutRows &rows, const QString &sheetName, QByteArray *bytes,
                      QString *error);
};

extern "C" {
// The one symbol the library exports.
using OnDemandApiEntry = const OnDemandApi *(*)();
}
