/*
 * Reads and writes whole table files, choosing the CSV or the xlsx code by the file's suffix. Both
 * directions go through memory: Read loads all bytes before parsing, and Write builds all bytes
 * before it opens the target, so a failure while building them touches nothing on disk. Error
 * texts are put together here, with the file name in front of what the format code reports.
 */
#include "sheets/SheetFile.h"

#include "sheets/CsvReader.h"
#include "sheets/CsvWriter.h"
#include "sheets/XlsxReader.h"
#include "sheets/XlsxWriter.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

QString UnknownFormat(const QString &fileName)
{
    return QStringLiteral("%1：只支持 .csv 和 .xlsx 文件").arg(fileName);
}

} // namespace

SheetFile::Format SheetFile::FormatOf(const QString &fileName)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == u"csv")
        return Format::Csv;
    if (suffix == u"xlsx")
        return Format::Xlsx;
    return Format::Unknown;
}

QString SheetFile::FileFilter()
{
    return QStringLiteral("表格文件 (*.xlsx *.csv);;Excel 工作簿 (*.xlsx);;CSV 文件 (*.csv)");
}

bool SheetFile::Read(const QString &fileName, SheetRows *rows, QString *error)
{
    const Format format = FormatOf(fileName);
    if (format == Format::Unknown) {
        if (error)
            *error = UnknownFormat(fileName);
        return false;
    }
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("无法打开 %1：%2").arg(fileName, file.errorString());
        return false;
    }
    // readAll() has no failure result of its own and returns what it got, so only error() tells a
    // short read from a complete one.
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = QStringLiteral("无法读取 %1：%2").arg(fileName, file.errorString());
        return false;
    }
    // The readers report here and not into *error, so that the file name can be added and a null
    // error stays allowed.
    QString problem;
    const bool ok = format == Format::Csv ? CsvReader::Read(bytes, rows, &problem)
                                          : XlsxReader::Read(bytes, rows, &problem);
    if (!ok && error)
        *error = QStringLiteral("%1：%2").arg(fileName, problem);
    return ok;
}

bool SheetFile::Write(const QString &fileName, const SheetOutRows &rows, QString *error)
{
    auto fail = [&](const QString &text) {
        if (error)
            *error = QStringLiteral("无法保存 %1：%2").arg(fileName, text);
        return false;
    };
    const Format format = FormatOf(fileName);
    if (format == Format::Unknown) {
        if (error)
            *error = UnknownFormat(fileName);
        return false;
    }
    QByteArray bytes;
    if (format == Format::Csv) {
        bytes = CsvWriter::Write(rows);
    } else {
        QString problem;
        if (!XlsxWriter::Write(rows, QString(), &bytes, &problem))
            return fail(problem);
    }
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    if (file.write(bytes) != bytes.size()) {
        // Taken before cancelWriting(), so that the message is the one of the failed write.
        const QString problem = file.errorString();
        file.cancelWriting();
        return fail(problem);
    }
    // Up to here the data is in a temporary file; commit() puts it in the place of the target, and
    // its result has to be checked because the save can still fail at this point.
    if (!file.commit())
        return fail(file.errorString());
    return true;
}
