#include "workflow/IniFile.h"

#include "link/DeviceText.h"

#include <QFile>
#include <QList>
#include <QSaveFile>

namespace {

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

bool SameName(const QByteArray &a, const QString &b)
{
    return QString::fromLatin1(a).compare(b, Qt::CaseInsensitive) == 0 &&
           a.size() == DeviceText::Encode(b).size();
}

bool Load(const QString &path, QByteArray *data)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    *data = file.readAll();
    return true;
}

} // namespace

namespace IniFile {

bool Read(const QString &path, const QString &section, const QString &key, QString *value)
{
    QByteArray data;
    if (!Load(path, &data))
        return false;
    bool inSection = false;
    for (const Line &line : SplitLines(data)) {
        QByteArray name;
        if (SectionOf(line.text, &name)) {
            inSection = SameName(name, section);
            continue;
        }
        QByteArray k, v;
        if (inSection && KeyOf(line.text, &k, &v) && SameName(k, key)) {
            // A value wrapped in matching quotes is read without them, as Windows does.
            if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
                v = v.mid(1, v.size() - 2);
            *value = DeviceText::Decode(v);
            return true;
        }
    }
    return false;
}

bool Write(const QString &path, const QString &section, const QString &key, const QString &value)
{
    QByteArray data;
    Load(path, &data);
    QList<Line> lines = SplitLines(data);
    QByteArray ending = "\r\n";
    for (const Line &line : lines)
        if (!line.ending.isEmpty()) {
            ending = line.ending;
            break;
        }
    const QByteArray newLine = DeviceText::Encode(key) + '=' + DeviceText::Encode(value);

    qsizetype sectionAt = -1; // line index of the section header
    qsizetype insertAt = -1;  // after the section's last key line
    bool inSection = false;
    bool done = false;
    for (qsizetype i = 0; i < lines.size() && !done; ++i) {
        QByteArray name;
        if (SectionOf(lines[i].text, &name)) {
            if (inSection)
                break;
            inSection = SameName(name, section);
            if (inSection) {
                sectionAt = i;
                insertAt = i + 1;
            }
            continue;
        }
        QByteArray k;
        if (!inSection || !KeyOf(lines[i].text, &k, nullptr))
            continue;
        if (SameName(k, key)) {
            lines[i].text = newLine;
            done = true;
        } else {
            insertAt = i + 1;
        }
    }
    if (!done) {
        if (!lines.isEmpty() && lines.back().ending.isEmpty() && !lines.back().text.isEmpty())
            lines.back().ending = ending;
        if (sectionAt < 0) {
            lines.append({'[' + DeviceText::Encode(section) + ']', ending});
            lines.append({newLine, ending});
        } else {
            lines.insert(insertAt, {newLine, ending});
        }
    }

    QByteArray out;
    for (const Line &line : lines)
        out += line.text + line.ending;
    QSaveFile file(path);
    // A folder we may not create files in can still hold a writable NetSet.ini.
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(out);
    return file.commit();
}

} // namespace IniFile
