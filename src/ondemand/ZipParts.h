#pragma once

#include <QByteArray>
#include <QString>

// The parts of a zip container held in memory, through libzip.
namespace ZipParts {

// The container, or null when the bytes are none; the bytes must outlive it.
void *Open(const QByteArray &bytes);
// One part, unpacked; false when it is absent, unreadable or larger than maxSize.
bool Read(void *zip, const QString &name, qint64 maxSize, QByteArray *bytes);
void Close(void *zip);

} // namespace ZipParts
