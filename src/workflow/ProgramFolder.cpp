/*
 * Chooses the folder the program works in and, when it is the per-user one, puts the shipped files
 * there. Current() gathers the facts, lets Decide() pick and calls Fill() if needed. NETSET_HOME
 * wins over the executable's folder, which wins over the per-user one. Decide() also looks at the
 * disk, so its answer does not depend on the facts alone.
 */
#include "workflow/ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <QStandardPaths>

#include <unistd.h>

#ifndef NETSET_SHARED_FROM_BIN
#define NETSET_SHARED_FROM_BIN "../share/netset"
#endif

namespace {
// Callers append relative names directly, so the result must end in a slash.
// "/usr/bin/../share/netset" becomes "/usr/share/netset/"; a relative path is taken from the
// current directory.
QString WithSlash(QString dir)
{
    dir = QDir::cleanPath(QDir(dir).absolutePath());
    if (!dir.endsWith(u'/'))
        dir += u'/';
    return dir;
}
} // namespace

const QStringList &ProgramFolder::ShippedFiles()
{
    // Keep the database first: Decide() takes the first entry as the sign that the shared files
    // are installed.
    static const QStringList files = {QStringLiteral("DATA/data_NetSet.db"),
                                      QStringLiteral("report/print.fr3")};
    return files;
}

ProgramFolder::Facts ProgramFolder::CurrentFacts()
{
    Facts facts;
    facts.Home = qEnvironmentVariable("NETSET_HOME");
    facts.ExecutableDir = QCoreApplication::applicationDirPath();
    // Qt returns an empty path while no application object exists.
    if (facts.ExecutableDir.isEmpty())
        facts.ExecutableDir = QDir::currentPath();
    // access() returns 0 when the real user of the process may write there.
    facts.ExecutableDirWritable =
        ::access(QFile::encodeName(facts.ExecutableDir).constData(), W_OK) == 0;
    // An absolute NETSET_SHARED_FROM_BIN is used unchanged; a relative one keeps its ".." until
    // WithSlash() cleans it.
    facts.SharedDir =
        QDir(facts.ExecutableDir).absoluteFilePath(QStringLiteral(NETSET_SHARED_FROM_BIN));
    // The same folder as AppDataLocation of an application named netset, whichever of the three
    // programs asks.
    facts.UserDir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                    QStringLiteral("/netset");
    return facts;
}

ProgramFolder ProgramFolder::Decide(const Facts &facts)
{
    ProgramFolder folder;
    folder.FExecutableDir = WithSlash(facts.ExecutableDir);
    folder.FSharedDir = WithSlash(facts.SharedDir);
    folder.FExecutableDirWritable = facts.ExecutableDirWritable;
    // The variable is taken as it is, without checking that the folder exists or can be written.
    if (!facts.Home.isEmpty()) {
        folder.FSource = Source::Environment;
        folder.FPath = WithSlash(facts.Home);
        return folder;
    }
    // Root can write /usr/bin: an installed program is also one with the shared files and
    // without a database folder beside it.
    const bool installedForRoot =
        facts.ExecutableDirWritable &&
        !QFileInfo::exists(folder.FExecutableDir + QStringLiteral("DATA")) &&
        QFileInfo::exists(folder.FSharedDir + ShippedFiles().first());
    // Root running from /usr/bin with /usr/share/netset/DATA/data_NetSet.db present and no
    // /usr/bin/DATA goes on to the per-user folder. Once a DATA exists beside the executable, that
    // folder is used.
    if (facts.ExecutableDirWritable && !installedForRoot) {
        folder.FSource = Source::BesideExecutable;
        folder.FPath = folder.FExecutableDir;
        return folder;
    }
    folder.FSource = Source::PerUser;
    folder.FPath = WithSlash(facts.UserDir);
    return folder;
}

ProgramFolder ProgramFolder::Current()
{
    const ProgramFolder folder = Decide(CurrentFacts());
    if (folder.FSource == Source::PerUser) {
        static QMutex mutex;
        static QSet<QString> filled;
        // Held through Fill(), so that a second thread gets the folder only after the copying has
        // ended.
        const QMutexLocker lock(&mutex);
        if (!filled.contains(folder.FPath)) {
            // Entered before the attempt: a failed fill is warned about once and not tried again
            // in this run.
            filled.insert(folder.FPath);
            QStringList copied;
            QString error;
            if (!folder.Fill(&copied, &error))
                qWarning("%s", error.toUtf8().constData());
        }
    }
    return folder;
}

QString ProgramFolder::Reason() const
{
    switch (FSource) {
    case Source::Environment:
        return QStringLiteral("NETSET_HOME is set");
    case Source::BesideExecutable:
        return QStringLiteral("the executable's folder %1 is writable").arg(FExecutableDir);
    case Source::PerUser:
        // A writable folder gets here only through the root case in Decide(). Both paths go into
        // one arg() call, so a "%2" inside the first path is not replaced.
        return (FExecutableDirWritable
                    ? QStringLiteral("installed: the executable's folder %1 has no DATA/ and %2 "
                                     "the shipped files; the per-user data folder, filled from %2")
                    : QStringLiteral("installed: the executable's folder %1 is not writable; the "
                                     "per-user data folder, filled from %2"))
            .arg(FExecutableDir, FSharedDir);
    }
    return QString();
}

bool ProgramFolder::Fill(QStringList *copied, QString *error) const
{
    // A failure does not stop the loop; error then holds the last one. A file missing from the
    // shared folder is skipped without counting as a failure.
    bool ok = true;
    for (const QString &file : ShippedFiles()) {
        const QString target = FPath + file;
        const QString source = FSharedDir + file;
        if (QFileInfo::exists(target) || !QFileInfo::exists(source))
            continue;
        const QString dir = QFileInfo(target).absolutePath();
        // A partial copy must never be taken for the file: copy aside, then rename.
        const QString part = target + QStringLiteral(".part");
        // QFile::copy() refuses to overwrite, so a leftover from an interrupted run would block
        // the copy.
        QFile::remove(part);
        // The copy takes over the source's permissions, which may be read-only, so the owner is
        // given write access before the file gets its final name.
        if (!QDir().mkpath(dir) || !QFile::copy(source, part) ||
            !QFile::setPermissions(part, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                             QFile::ReadOther) ||
            !QFile::rename(part, target)) {
            QFile::remove(part);
            if (error)
                *error = QStringLiteral("cannot copy %1 to %2").arg(source, target);
            ok = false;
            continue;
        }
        if (copied)
            *copied << target;
    }
    return ok;
}
