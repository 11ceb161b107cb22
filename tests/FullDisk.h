#pragma once

// A small tmpfs, mounted for one test and filled up: writes there fail with ENOSPC as on a full
// disk. Needs root; Reason() tells why it is not available.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/mount.h>
#include <unistd.h>

class FullDisk
{
public:
    FullDisk()
    {
        if (geteuid() != 0) {
            FReason = QStringLiteral("mounting a tmpfs needs root");
            return;
        }
        if (!FDir.isValid() || ::mount("netset-test", QFile::encodeName(FDir.path()).constData(),
                                       "tmpfs", 0, "size=64k,mode=0755") != 0) {
            FReason = QStringLiteral("cannot mount a tmpfs: %1").arg(qt_error_string(errno));
            return;
        }
        FMounted = true;
    }
    ~FullDisk()
    {
        if (FMounted)
            ::umount2(QFile::encodeName(FDir.path()).constData(), MNT_DETACH);
    }
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;

    bool IsReady() const { return FMounted; }
    QString Reason() const { return FReason; }
    QString FilePath(const QString &name) const { return FDir.filePath(name); }

    // Takes every free block; the files already there stay readable.
    bool Fill()
    {
        QFile filler(FDir.filePath(QStringLiteral(".filler")));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return false;
        const QByteArray block(4096, 'x');
        for (int i = 0; i < 1024; ++i)
            if (filler.write(block) != block.size())
                return true;
        return false;
    }

private:
    QTemporaryDir FDir;
    QString FReason;
    bool FMounted = false;
};
