#include "workflow/IniFile.h"

#include "workflow/SafeSave.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QStringList>

#include <chrono>
#include <filesystem>

namespace {

const QByteArray kBom("\xEF\xBB\xBF");

struct Line
{
    QByteArray text; // without its line ending
    QByteArray ending;
};

QList<Line> SplitLines(const QByteArray &data)
{
    QList<Line> lines;
    qsizetype start = 0;
    while (start < data.size()) {
        qsizetype nl = data.indexOf('\n', start);
        if (nl < 0) {
            lines.append({data.mid(start), QByteArray()});
            break;
        }
        qsizetype end = nl;
        QByteArray ending("\n");
        if (end > start && data.at(end - 1) == '\r') {
            --end;
            ending = "\r\n";
        }
        lines.append({data.mid(start, end - start), ending});
        start = nl + 1;
    }
    return lines;
}

// Qt 6.4's decoder does not flag every malformed sequence (a lead byte without its
// continuation passes): what survives the round trip unchanged is valid.
bool IsValidUtf8(const QByteArray &bytes)
{
    return QString::fromUtf8(bytes).toUtf8() == bytes;
}

bool IsAscii(const QByteArray &bytes)
{
    for (char c : bytes)
        if (uchar(c) >= 0x80)
            return false;
    return true;
}

// One access's view of the file's text encoding. Settings lines are nearly always ASCII, which
// needs no converter.
class Codec
{
public:
    explicit Codec(bool utf8) : Utf8(utf8) {}

    QString Decode(const QByteArray &bytes) const
    {
        if (Utf8)
            return QString::fromUtf8(bytes);
        if (IsAscii(bytes))
            return QString::fromLatin1(bytes);
        QStringDecoder decoder("GBK");
        return decoder.decode(bytes);
    }
    // False when the text has no exact form in this encoding.
    bool Encode(const QString &text, QByteArray *bytes) const
    {
        if (Utf8) {
            *bytes = text.toUtf8();
            return true;
        }
        QStringEncoder encoder("GBK");
        *bytes = encoder.encode(text);
        return !encoder.hasError() && Decode(*bytes) == text;
    }

    bool Utf8;
};

// The file's bytes without the mark, and whether it had one.
struct Content
{
    bool Bom = false;
    QByteArray Body;
    bool Utf8() const { return IsValidUtf8(Body); }
};

enum class LoadResult
{
    Loaded,
    Missing,
    TooLarge
};

// The file's size and modification time, as the file system tells them.
struct Stamp
{
    std::filesystem::file_time_type Modified;
    std::uintmax_t Size = 0;
    bool operator==(const Stamp &) const = default;
};

bool StampOf(const QString &path, Stamp *stamp)
{
    std::error_code error;
    const std::filesystem::path native(QFile::encodeName(path).toStdString());
    stamp->Modified = std::filesystem::last_write_time(native, error);
    if (error)
        return false;
    stamp->Size = std::filesystem::file_size(native, error);
    return !error;
}

// Start-up reads every setting separately; the file is read once while it stays unchanged. A
// file modified within the last second is read again each time: a change in the same tick of
// a coarse file clock would keep its stamp.
class ContentCache
{
public:
    bool Find(const QString &path, const Stamp &stamp, Content *content)
    {
        QMutexLocker lock(&FMutex);
        const auto it = FEntries.constFind(path);
        if (it == FEntries.cend() || !(it->Of == stamp))
            return false;
        *content = it->Text;
        return true;
    }
    void Keep(const QString &path, const Stamp &stamp, const Content &content)
    {
        using namespace std::chrono_literals;
        if (stamp.Modified > std::filesystem::file_time_type::clock::now() - 1s)
            return Forget(path);
        QMutexLocker lock(&FMutex);
        // A handful of settings files per program; tests go through many.
        if (FEntries.size() >= 16)
            FEntries.clear();
        FEntries.insert(path, {stamp, content});
    }
    void Forget(const QString &path)
    {
        QMutexLocker lock(&FMutex);
        FEntries.remove(path);
    }

private:
    struct Entry
    {
        Stamp Of;
        Content Text;
    };
    QMutex FMutex;
    QHash<QString, Entry> FEntries;
};

ContentCache &Cache()
{
    static ContentCache cache;
    return cache;
}

LoadResult Load(const QString &path, Content *content, QString *error)
{
    Stamp stamp;
    const bool stamped = StampOf(path, &stamp);
    if (stamped && Cache().Find(path, stamp, content))
        return LoadResult::Loaded;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return LoadResult::Missing;
    if (file.size() > IniFile::kMaxFileSize) {
        if (error)
            *error = QStringLiteral("设置文件超过 %1 MiB，未读取：%2")
                         .arg(IniFile::kMaxFileSize / (1024 * 1024))
                         .arg(QFileInfo(path).absoluteFilePath());
        return LoadResult::TooLarge;
    }
    QByteArray data = file.readAll();
    content->Bom = data.startsWith(kBom);
    content->Body = content->Bom ? data.mid(kBom.size()) : data;
    // Read after the stamp was taken: a change in between gives a new stamp next time.
    if (stamped && stamp.Size == std::uintmax_t(data.size()))
        Cache().Keep(path, stamp, *content);
    return LoadResult::Loaded;
}

// The section name of a "[name]" line, or nothing.
bool SectionOf(const QByteArray &line, QByteArray *name)
{
    QByteArray t = line.trimmed();
    if (t.size() < 2 || t.front() != '[')
        return false;
    qsizetype close = t.indexOf(']');
    if (close < 0)
        return false;
    *name = t.mid(1, close - 1).trimmed();
    return true;
}

bool KeyOf(const QByteArray &line, QByteArray *key, QByteArray *value)
{
    QByteArray t = line.trimmed();
    if (t.isEmpty() || t.front() == ';' || t.front() == '#')
        return false;
    qsizetype eq = t.indexOf('=');
    if (eq <= 0)
        return false;
    *key = t.left(eq).trimmed();
    if (value)
        *value = t.mid(eq + 1).trimmed();
    return true;
}

bool SameName(const Codec &codec, const QByteArray &a, const QString &b)
{
    return codec.Decode(a).compare(b, Qt::CaseInsensitive) == 0;
}

// What a line says, as the reader sees it: a GBK pair may end in '[', ']' or '=', so decoding
// a line as a whole can move its structure.
QStringList Meaning(const Codec &codec, const QByteArray &line)
{
    QByteArray name, value;
    if (SectionOf(line, &name))
        return {QStringLiteral("["), codec.Decode(name)};
    if (KeyOf(line, &name, &value))
        return {QStringLiteral("="), codec.Decode(name), codec.Decode(value)};
    return {};
}

QByteArray Join(const QList<Line> &lines)
{
    QByteArray out;
    for (const Line &line : lines)
        out += line.text + line.ending;
    return out;
}

} // namespace

namespace IniFile {

bool Read(const QString &path, const QString &section, const QString &key, QString *value,
          QString *error)
{
    Content content;
    if (Load(path, &content, error) != LoadResult::Loaded)
        return false;
    const Codec codec(content.Utf8());
    const QByteArray &data = content.Body;
    bool inSection = false;
    // Line by line up to the key: one pass over the file, no copy of it.
    qsizetype start = 0;
    while (start < data.size()) {
        qsizetype nl = data.indexOf('\n', start);
        if (nl < 0)
            nl = data.size();
        const QByteArray text = data.mid(start, nl - start);
        start = nl + 1;
        QByteArray name;
        if (SectionOf(text, &name)) {
            inSection = SameName(codec, name, section);
            continue;
        }
        QByteArray k, v;
        if (inSection && KeyOf(text, &k, &v) && SameName(codec, k, key)) {
            // A value wrapped in matching quotes is read without them, as Windows does.
            if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
                v = v.mid(1, v.size() - 2);
            *value = codec.Decode(v);
            return true;
        }
    }
    return false;
}

bool Write(const QString &path, const QString &section, const QString &key, const QString &value,
           QString *error)
{
    Content content;
    if (Load(path, &content, error) == LoadResult::TooLarge)
        return false;
    // A new or plain-ASCII file takes UTF-8, which reads back as written whatever it holds.
    Codec codec(content.Utf8());
    QList<Line> lines = SplitLines(content.Body);
    QByteArray ending = "\r\n";
    for (const Line &line : lines)
        if (!line.ending.isEmpty()) {
            ending = line.ending;
            break;
        }

    qsizetype sectionAt = -1; // line index of the section header
    qsizetype insertAt = -1;  // after the section's last key line
    qsizetype replaceAt = -1;
    bool inSection = false;
    for (qsizetype i = 0; i < lines.size() && replaceAt < 0; ++i) {
        QByteArray name;
        if (SectionOf(lines[i].text, &name)) {
            if (inSection)
                break;
            inSection = SameName(codec, name, section);
            if (inSection) {
                sectionAt = i;
                insertAt = i + 1;
            }
            continue;
        }
        QByteArray k;
        if (!inSection || !KeyOf(lines[i].text, &k, nullptr))
            continue;
        if (SameName(codec, k, key))
            replaceAt = i;
        else
            insertAt = i + 1;
    }

    auto compose = [&](const Codec &c, QByteArray *out) {
        QByteArray keyLine, sectionLine;
        if (!c.Encode(key + u'=' + value, &keyLine) ||
            !c.Encode(u'[' + section + u']', &sectionLine))
            return false;
        QList<Line> result = lines;
        if (replaceAt >= 0) {
            result[replaceAt].text = keyLine;
        } else {
            if (!result.isEmpty() && result.back().ending.isEmpty() &&
                !result.back().text.isEmpty())
                result.back().ending = ending;
            if (sectionAt < 0) {
                result.append({sectionLine, ending});
                result.append({keyLine, ending});
            } else {
                result.insert(insertAt, {keyLine, ending});
            }
        }
        *out = Join(result);
        // The encoding is told from the bytes on every read: it must not flip under the
        // lines already there.
        return IsValidUtf8(*out) == c.Utf8;
    };
    QByteArray out;
    if (!compose(codec, &out)) {
        // GBK cannot hold the text, or the GBK file would now read as UTF-8: the whole file
        // moves to UTF-8, every line keeping its text.
        const Codec utf8(true);
        bool kept = true;
        for (Line &line : lines) {
            const QByteArray converted = codec.Decode(line.text).toUtf8();
            kept = kept && Meaning(codec, line.text) == Meaning(utf8, converted);
            line.text = converted;
        }
        if (!kept || !compose(utf8, &out)) {
            if (error)
                *error = QStringLiteral("text cannot be stored");
            return false;
        }
    }
    // Nothing to change: the file (and its time) stays as it is, and nothing waits on the disk.
    if (out == content.Body)
        return true;
    if (content.Bom)
        out.prepend(kBom);
    Cache().Forget(path);
    // A folder we may not create files in can still hold a writable NetSet.ini.
    return SafeSave::WriteFile(path, out, error, true);
}

} // namespace IniFile
