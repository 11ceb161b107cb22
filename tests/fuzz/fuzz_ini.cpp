// Arbitrary settings files: reading never crashes, a key written reads back as written, and a
// write that fails leaves the file as it was.
#include "workflow/IniFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {

bool IsSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
}

// Text an INI line can carry: no line break, no outer spaces the reader trims.
bool Plain(const QString &text)
{
    if (text.contains(u'\n') || text.contains(u'\r') || text.contains(QChar(0)))
        return false;
    // On the file's first line a leading U+FEFF is the file's byte order mark, not text.
    if (text.startsWith(QChar(0xFEFF)))
        return false;
    return text.isEmpty() || (!IsSpace(text.front()) && !IsSpace(text.back()));
}

QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_ini";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("NetSet.ini"));

    // section NUL key NUL value NUL file; without three NULs the whole input is the file.
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    QString section = QStringLiteral("APPSet"), key = QStringLiteral("AutoBiud"),
            value = QStringLiteral("-1");
    QByteArray file = input;
    const qsizetype a = input.indexOf('\0');
    const qsizetype b = a < 0 ? -1 : input.indexOf('\0', a + 1);
    const qsizetype c = b < 0 ? -1 : input.indexOf('\0', b + 1);
    if (c >= 0) {
        section = QString::fromUtf8(input.left(a));
        key = QString::fromUtf8(input.mid(a + 1, b - a - 1));
        value = QString::fromUtf8(input.mid(b + 1, c - b - 1));
        file = input.mid(c + 1);
    }
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        f.write(file);
    }
    QString before;
    IniFile::Read(path, section, key, &before);

    const bool representable =
        Plain(section) && !section.contains(u']') && Plain(key) && !key.isEmpty() &&
        !key.contains(u'=') && !key.startsWith(u';') && !key.startsWith(u'#') &&
        !key.startsWith(u'[') && Plain(value) &&
        !(value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
          value.back() == value.front());
    if (!representable)
        return 0;
    if (!IniFile::Write(path, section, key, value)) {
        if (ReadAll(path) != file)
            std::abort(); // a failed write must not touch the file
        return 0;
    }
    QString after;
    if (!IniFile::Read(path, section, key, &after) || after != value)
        std::abort();
    return 0;
}
