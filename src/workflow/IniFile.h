#pragma once

#include <QString>

// Ordinary Windows INI text: section and key names match without regard to case, values are
// kept verbatim, and a write changes only the one line it concerns (comments, other keys and
// their order survive). The file's own text is UTF-8 when it is valid UTF-8, else GBK,
// whatever code page the devices speak; a UTF-8 byte-order mark is skipped and kept. The file's
// text is kept in memory while its size and modification time stay the same (a file changed
// within the last second is read again each time); a write that changes nothing writes nothing.
namespace IniFile {

// Settings files are a few hundred bytes; one far larger is not ours to read or rewrite.
constexpr qint64 kMaxFileSize = 4 * 1024 * 1024;

// The value of key in section, or nothing when the file, section or key is absent. A file
// above kMaxFileSize reads as absent, with the reason in error.
bool Read(const QString &path, const QString &section, const QString &key, QString *value,
          QString *error = nullptr);

// Stores value under key, creating file, section and key as needed. False, with the reason in
// error and the file as it was, when the file is too large or cannot be written.
bool Write(const QString &path, const QString &section, const QString &key, const QString &value,
           QString *error = nullptr);

} // namespace IniFile
