#pragma once

#include "LabelTestSupport.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

// A private cupsd on a unix socket in a temporary folder, never on the network and never touching
// a system cupsd. Clients reach it through CUPS_SERVER, which must be set before the first use of
// libcups in this process (libcups keeps the server name once it has read it).
class TestCupsd
{
public:
    ~TestCupsd() { Stop(); }

    // Empty on success, else why the tests cannot use CUPS here.
    QString Start()
    {
        if (geteuid() != 0)
            return QStringLiteral("cupsd needs root");
        if (!HaveTool("cupsd") && !QFile::exists(QStringLiteral("/usr/sbin/cupsd")))
            return QStringLiteral("cupsd is not installed");
        if (!HaveTool("lpadmin") || !HaveTool("lpstat") || !HaveTool("cupsreject"))
            return QStringLiteral("cups-client tools are not installed");
        if (!FDir.isValid())
            return QStringLiteral("no temporary folder");
        // Filters and the file backend run as lp: they must reach the spool and the output.
        chmod(FDir.path().toLocal8Bit().constData(), 0755);
        for (const char *sub : {"root", "spool", "cache", "state", "tmp", "log", "out"})
            QDir(FDir.path()).mkpath(QString::fromLatin1(sub));
        chmod(OutDir().toLocal8Bit().constData(), 0777);
        FSocket = FDir.filePath(QStringLiteral("cups.sock"));
        Write(QStringLiteral("cupsd.conf"),
              QStringLiteral("Listen %1\nLogLevel warn\nBrowsing No\nWebInterface No\n"
                             "DefaultAuthType None\n<Location />\n  Order allow,deny\n"
                             "  Allow all\n</Location>\n<Policy default>\n  <Limit All>\n"
                             "    Order deny,allow\n  </Limit>\n</Policy>\n")
                  .arg(FSocket));
        const QString d = FDir.path();
        Write(QStringLiteral("cups-files.conf"),
              QStringLiteral("ServerRoot %1/root\nRequestRoot %1/spool\nCacheDir %1/cache\n"
                             "StateDir %1/state\nTempDir %1/tmp\nErrorLog %1/log/error_log\n"
                             "AccessLog %1/log/access_log\nPageLog %1/log/page_log\n"
                             "FileDevice Yes\nSystemGroup root\n")
                  .arg(d));
        qputenv("CUPS_SERVER", FSocket.toLocal8Bit());
        const QString cupsd =
            HaveTool("cupsd") ? QStringLiteral("cupsd") : QStringLiteral("/usr/sbin/cupsd");
        FProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        FProcess.start(cupsd, {QStringLiteral("-f"), QStringLiteral("-c"), d + "/cupsd.conf",
                               QStringLiteral("-s"), d + "/cups-files.conf"});
        if (!FProcess.waitForStarted(5000))
            return QStringLiteral("cupsd did not start");
        QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired()) {
            if (RunTool(QStringLiteral("lpstat"), {QStringLiteral("-r")})
                    .Out.contains("scheduler is running"))
                return QString();
            if (FProcess.state() == QProcess::NotRunning)
                break;
            QThread::msleep(50);
        }
        return QStringLiteral("cupsd did not come up: %1")
            .arg(QString::fromLocal8Bit(ReadAll(d + "/log/error_log")));
    }

    // A file queue with the label PPD; its jobs land in OutDir()/<name>.pdf.
    bool AddQueue(const QString &name, bool makeDefault)
    {
        const ToolResult added =
            RunTool(QStringLiteral("lpadmin"),
                    {QStringLiteral("-p"), name, QStringLiteral("-E"), QStringLiteral("-v"),
                     QStringLiteral("file://") + OutFile(name), QStringLiteral("-P"),
                     FixturePath(QStringLiteral("label.ppd"))});
        if (added.ExitCode != 0)
            return false;
        return !makeDefault ||
               RunTool(QStringLiteral("lpadmin"), {QStringLiteral("-d"), name}).ExitCode == 0;
    }

    bool Reject(const QString &name)
    {
        return RunTool(QStringLiteral("cupsreject"), {name}).ExitCode == 0;
    }

    // Waits until the scheduler has no unfinished job.
    bool WaitIdle(int timeoutMs = 20000)
    {
        QDeadlineTimer deadline(timeoutMs);
        while (!deadline.hasExpired()) {
            const ToolResult jobs = RunTool(QStringLiteral("lpstat"), {QStringLiteral("-o")});
            if (jobs.ExitCode == 0 && jobs.Out.trimmed().isEmpty())
                return true;
            QThread::msleep(50);
        }
        return false;
    }

    QString OutDir() const { return FDir.filePath(QStringLiteral("out")); }
    QString OutFile(const QString &queue) const { return OutDir() + u'/' + queue + ".pdf"; }
    QString Log() const { return QString::fromLocal8Bit(ReadAll(FDir.filePath("log/error_log"))); }

    void Stop()
    {
        if (FProcess.state() == QProcess::NotRunning)
            return;
        FProcess.terminate(); // SIGTERM to our own cupsd's PID
        if (!FProcess.waitForFinished(5000)) {
            FProcess.kill();
            FProcess.waitForFinished(2000);
        }
    }

private:
    void Write(const QString &name, const QString &text)
    {
        QFile file(FDir.filePath(name));
        if (file.open(QIODevice::WriteOnly))
            file.write(text.toUtf8());
    }

    QTemporaryDir FDir;
    QString FSocket;
    QProcess FProcess;
};
