#pragma once

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

#ifndef NETSET_BUILD_DIR
#error "NETSET_BUILD_DIR must name the build folder that holds netset-devsim"
#endif

// One running netset-devsim, optionally behind a command prefix such as
// {"ip", "netns", "exec", "NS"} (which execs in place, so the PID is the simulator's).
// Ends it by its PID when stopped or destroyed.
class DevsimProcess
{
public:
    explicit DevsimProcess(QStringList prefix = {}) : FPrefix(std::move(prefix)) {}
    ~DevsimProcess() { Stop(); }
    DevsimProcess(const DevsimProcess &) = delete;
    DevsimProcess &operator=(const DevsimProcess &) = delete;

    static QString Path() { return QStringLiteral(NETSET_BUILD_DIR "/netset-devsim"); }

    // Starts it and waits for its "ready" line; false when it exited or timed out first
    // (ErrorText() then says why).
    bool Start(const QStringList &args, int readyTimeoutMs = 10000)
    {
        Stop();
        FProcess = std::make_unique<QProcess>();
        // A file, not a pipe: a verbose simulator must never block on a full stderr pipe.
        FProcess->setStandardErrorFile(FLogDir.filePath(QStringLiteral("devsim.log")));
        const QStringList command = FPrefix + QStringList{Path()} + args;
        FProcess->start(command.first(), command.mid(1));
        if (!FProcess->waitForStarted(5000))
            return false;
        QByteArray out;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < readyTimeoutMs) {
            while (FProcess->canReadLine()) {
                const QByteArray line = FProcess->readLine().trimmed();
                if (line.startsWith("listen udp "))
                    FListen = QString::fromLatin1(line.mid(11));
                if (line == "ready")
                    return true;
            }
            if (FProcess->state() == QProcess::NotRunning)
                return false;
            FProcess->waitForReadyRead(100);
        }
        return false;
    }

    // The UDP endpoint it listens on ("127.0.0.1:40312"), and its port.
    QString ListenEndpoint() const { return FListen; }
    quint16 ListenPort() const { return quint16(FListen.section(u':', -1).toUInt()); }
    qint64 Pid() const { return FProcess ? FProcess->processId() : 0; }
    bool Running() const { return FProcess && FProcess->state() != QProcess::NotRunning; }

    // SIGTERM to its PID (SIGKILL if it hangs); returns its exit code, -1 if it did not exit
    // normally or never ran.
    int Stop(int timeoutMs = 5000)
    {
        if (!FProcess)
            return -1;
        if (FProcess->state() != QProcess::NotRunning) {
            FProcess->terminate();
            if (!FProcess->waitForFinished(timeoutMs)) {
                FProcess->kill();
                FProcess->waitForFinished(2000);
            }
        }
        const int code = FProcess->exitStatus() == QProcess::NormalExit ? FProcess->exitCode() : -1;
        FProcess.reset();
        return code;
    }

    // Waits for it to end by itself (the time limit); returns its exit code or -1.
    int WaitForExit(int timeoutMs)
    {
        if (!FProcess || !FProcess->waitForFinished(timeoutMs))
            return -1;
        return Stop();
    }

    // Everything it wrote on stderr so far.
    QString ErrorText() const
    {
        QFile log(FLogDir.filePath(QStringLiteral("devsim.log")));
        return log.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(log.readAll()) : QString();
    }

private:
    QStringList FPrefix;
    QTemporaryDir FLogDir;
    std::unique_ptr<QProcess> FProcess;
    QString FListen;
};
