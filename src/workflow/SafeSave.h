#pragma once

#include <QByteArray>
#include <QString>

// Replaces a file's content as a whole or not at all. QSaveFile::commit() of Qt 6.4 renames the
// new file over the old one even when its buffered flush failed (a full disk), leaving an empty
// or cut file behind a reported success; this writes unbuffered and checks every step first.
namespace SafeSave {

// False, with the reason in error, when any part could not be written; the old file is then
// left as it was. allowDirectWrite: a folder we may not create files in can still hold a
// writable file, which is then written in place (and is not protected from a failed write).
bool WriteFile(const QString &path, const QByteArray &bytes, QString *error = nullptr,
               bool allowDirectWrite = false);

} // namespace SafeSave
