#pragma once

// Stops the throwaway PostgreSQL server of a test run (scripts/pg-test-server) as a hung server
// would be: SIGSTOP on the postmaster alone leaves the backends of open connections answering,
// so its children are stopped too. Only a cluster that pg-test-server made is touched, and it
// is always resumed: by Resume(), by the destructor, and, should the test process die, by a
// small watchdog process.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <csignal>
#include <ctime>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

class PgServerFreeze
{
public:
    PgServerFreeze() = default;
    PgServerFreeze(const PgServerFreeze &) = delete;
    PgServerFreeze &operator=(const PgServerFreeze &) = delete;
    ~PgServerFreeze() { Resume(); }

    // False with Reason() when it cannot; NotOurs() when the server is not one this test run
    // may stop.
    bool Freeze(const QSqlDatabase &db)
    {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("select pg_backend_pid(), current_setting('data_directory')")) ||
            !q.next())
            return Fail(QStringLiteral("cannot ask the server for its processes"));
        const pid_t backend = pid_t(q.value(0).toLongLong());
        const QString data = q.value(1).toString();
        const QDir cluster = QFileInfo(data).dir();
        if (!cluster.exists(QStringLiteral("initdb.log")) ||
            !cluster.exists(QStringLiteral("server.log"))) {
            FNotOurs = true;
            return Fail(QStringLiteral("%1 is not a cluster of scripts/pg-test-server").arg(data));
        }
        const pid_t postmaster = ParentOf(backend);
        QFile pidFile(QDir(data).filePath(QStringLiteral("postmaster.pid")));
        if (postmaster <= 1 || !pidFile.open(QIODevice::ReadOnly) ||
            pidFile.readLine().trimmed().toLongLong() != postmaster)
            return Fail(
                QStringLiteral("the postmaster of %1 is not the parent of our backend").arg(data));
        // The postmaster first, so that it forks no process after the children are listed.
        if (!Stop(postmaster))
            return false;
        for (pid_t child : ChildrenOf(postmaster))
            if (!Stop(child))
                return false;
        StartWatchdog();
        return true;
    }

    void Resume()
    {
        for (pid_t pid : FStopped)
            ::kill(pid, SIGCONT);
        FStopped.clear();
        if (FWatchdog > 0) {
            ::kill(FWatchdog, SIGKILL);
            ::waitpid(FWatchdog, nullptr, 0);
            FWatchdog = 0;
        }
    }

    QString Reason() const { return FReason; }
    bool NotOurs() const { return FNotOurs; }

private:
    bool Fail(const QString &reason)
    {
        FReason = reason;
        Resume();
        return false;
    }

    bool Stop(pid_t pid)
    {
        if (::kill(pid, SIGSTOP) != 0)
            return Fail(QStringLiteral("cannot stop %1: %2").arg(pid).arg(qt_error_string(errno)));
        FStopped.push_back(pid);
        return true;
    }

    // The fourth field of /proc/PID/stat, after the command name in parentheses.
    static pid_t ParentOf(pid_t pid)
    {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return 0;
        const QByteArray text = stat.readAll();
        const qsizetype close = text.lastIndexOf(')');
        if (close < 0)
            return 0;
        const QList<QByteArray> fields = text.mid(close + 2).split(' ');
        return fields.size() > 1 ? pid_t(fields.at(1).toLongLong()) : 0;
    }

    static std::vector<pid_t> ChildrenOf(pid_t parent)
    {
        std::vector<pid_t> children;
        const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
        for (const QString &entry : entries) {
            bool number = false;
            const pid_t pid = pid_t(entry.toLongLong(&number));
            if (number && ParentOf(pid) == parent)
                children.push_back(pid);
        }
        return children;
    }

    // Resumes the server when this process is gone, or after a minute at most. The forked
    // child only sleeps, kills and exits: safe in a process with threads.
    void StartWatchdog()
    {
        const pid_t owner = ::getpid();
        const std::vector<pid_t> stopped = FStopped;
        const pid_t pid = ::fork();
        if (pid == 0) {
            for (int i = 0; i < 600 && ::getppid() == owner; ++i) {
                const timespec tick{0, 100'000'000};
                ::nanosleep(&tick, nullptr);
            }
            for (pid_t p : stopped)
                ::kill(p, SIGCONT);
            ::_exit(0);
        }
        FWatchdog = pid > 0 ? pid : 0;
    }

    std::vector<pid_t> FStopped;
    pid_t FWatchdog = 0;
    QString FReason;
    bool FNotOurs = false;
};
