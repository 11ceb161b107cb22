#pragma once

#include <QString>

// Ordinary Windows INI text: section and key names match without regard to ASCII case, values
// are kept verbatim, and a write changes only the one line it concerns (comments, other keys
// and their order survive). Values are text in the devices' code page. Every call is a
// separate access to the file; nothing is cached.
namespace IniFile {

// The value of key in section, or nothing when the file, section or key is absent.
bool Read(const QString &path, const QString &section, const QString &key, QString *value);

// Stores value under key, creating file, section and key as needed. False when the file
// cannot be written.
bool Write(const QString &path, const QString &section, const QString &key, const QString &value);

} // namespace IniFile
