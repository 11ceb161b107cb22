/*
 * Supplies the label tests with fake ends for the print path and with ways to read back what was
 * printed. FakeRows feeds device records in and takes the printed marks, while RecordingPrinter
 * keeps the prepared jobs in memory and can fail a chosen one. For real PDFs, DecodeLabel and
 * LabelText cut one label out of a page and read its barcode or text with outside programs. Those
 * run through RunTool, so a missing or hung program gives a failed result instead of a stuck test.
 */
#pragma once

#include "labels/LabelPrinter.h"
#include "labels/PrintLabels.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <functional>
#include <unistd.h>

inline QString FixturePath(const QString &name)
{
    return QStringLiteral(NETSET_FIXTURES "/labels/") + name;
}

inline QString ShippedTemplatePath()
{
    return QStringLiteral(NETSET_SOURCE_DIR "/report/print.fr3");
}

inline QByteArray ReadAll(const QString &path)
{
    // An unreadable file and an empty one both give an empty array, so callers cannot tell them
    // apart here.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline DeviceRecord Device(quint32 id, bool printed = false)
{
    DeviceRecord record;
    record.DevID = id;
    // Only the last two decimal digits of the ID go in: 5 gives 05 and 4294967295 gives 95, so IDs
    // 100 apart share an address.
    record.MacAddr = QStringLiteral("00-11-22-33-44-%1").arg(id % 100, 2, 10, QChar(u'0'));
    record.Printed = printed;
    return record;
}

// The device list as PrintLabels sees it.
class FakeRows : public ILabelRows
{
public:
    QList<DeviceRecord> Records;
    int RowCount() const override { return int(Records.size()); }
    DeviceRecord Row(int row) const override { return Records[row]; }
    void MarkPrinted(int row) override { Records[row].Printed = true; }
};

// Records every job; fails the job numbered FailAt (1-based) when set.
class RecordingPrinter : public ILabelPrinter
{
public:
    QList<PreparedReport> Jobs;
    int FailAt = 0;
    int Attempts = 0;
    bool PrintJob(const PreparedReport &report, QString *error) override
    {
        // Attempts is raised before the comparison, so the default FailAt of 0 matches no job. A
        // failed job counts in Attempts but is not added to Jobs.
        if (++Attempts == FailAt) {
            *error = QStringLiteral("paper out");
            return false;
        }
        Jobs.append(report);
        return true;
    }
};

struct ToolResult
{
    // Stays -1 when the program did not start, timed out or crashed.
    int ExitCode = -1;
    QByteArray Out;
};

// Runs a command-line tool with a bounded wait.
inline ToolResult RunTool(const QString &program, const QStringList &args, int timeoutMs = 20000)
{
    QProcess process;
    process.start(program, args);
    ToolResult result;
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(1000);
        return result;
    }
    result.ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.Out = process.readAllStandardOutput();
    return result;
}

inline bool HaveTool(const char *name)
{
    return !QStandardPaths::findExecutable(QString::fromLatin1(name)).isEmpty();
}

// Decodes the Code 128 symbols in one label's part of a PDF page at 300 dpi; empty when none.
inline QStringList DecodeLabel(const QString &pdf, int page, double leftMm, double widthMm,
                               const QString &workDir)
{
    // At 300 dpi a width of 29.2 mm becomes 345 pixels and the 10 mm height 118.
    const auto px = [](double mm) { return QString::number(qRound(mm * 300 / 25.4)); };
    const QString stem = QDir(workDir).filePath(QStringLiteral("crop"));
    const ToolResult raster =
        RunTool(QStringLiteral("pdftoppm"),
                {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-f"),
                 QString::number(page), QStringLiteral("-l"), QString::number(page),
                 QStringLiteral("-singlefile"), QStringLiteral("-gray"), QStringLiteral("-x"),
                 px(leftMm), QStringLiteral("-y"), QStringLiteral("0"), QStringLiteral("-W"),
                 px(widthMm), QStringLiteral("-H"), px(10), QStringLiteral("-png"), pdf, stem});
    // A marker instead of an empty list, since empty means "no barcode" and would let a blank
    // position pass when rasterizing failed.
    if (raster.ExitCode != 0)
        return {QStringLiteral("<pdftoppm failed>")};
    // All symbologies are switched off before Code 128 is switched on. The exit code is not looked
    // at: with no symbol found the output is empty, and so is the list.
    const ToolResult decoded =
        RunTool(QStringLiteral("zbarimg"),
                {QStringLiteral("-q"), QStringLiteral("--raw"), QStringLiteral("-Sdisable"),
                 QStringLiteral("-Scode128.enable"), stem + ".png"});
    return QString::fromLatin1(decoded.Out).split(u'\n', Qt::SkipEmptyParts);
}

// The text pdftotext finds in one label's part of a PDF page, whitespace removed.
inline QString LabelText(const QString &pdf, int page, double leftMm, double widthMm)
{
    // With -r 72 the crop is counted in points, so 26 mm becomes 74.
    const auto pt = [](double mm) { return QString::number(qRound(mm * 72 / 25.4)); };
    const ToolResult text = RunTool(
        QStringLiteral("pdftotext"),
        {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"), QString::number(page),
         QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-x"), pt(leftMm),
         QStringLiteral("-y"), QStringLiteral("0"), QStringLiteral("-W"), pt(widthMm),
         QStringLiteral("-H"), pt(10), pdf, QStringLiteral("-")});
    return QString::fromUtf8(text.Out).remove(QRegularExpression(QStringLiteral("\\s")));
}
