#pragma once

// The benchmarks' copies of the shipped database, one per case so no case sees another's rows.

#include "database/untDM.h"

#include <QFile>
#include <QString>
#include <QTemporaryDir>

inline constexpr const char *kShipped = NETSET_BUILD_DIR "/DATA/data_NetSet.db";

// A writable copy of the shipped database under dir, made anew.
inline QString FreshCopy(const QTemporaryDir &dir, const QString &name)
{
    const QString path = dir.filePath(name);
    QFile::remove(path);
    if (!QFile::copy(QString::fromUtf8(kShipped), path))
        qFatal("cannot copy %s", kShipped);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return path;
}

inline DatabaseSettings Sqlite(const QString &path)
{
    DatabaseSettings s;
    s.Path = path;
    return s;
}
