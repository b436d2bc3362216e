#pragma once
// One run of presence_probe, killed (SIGKILL, no clean-up) when dropped.
#include <QDeadlineTimer>
#include <QProcess>
#include <QStringList>

class PresenceProbe {
public:
    explicit PresenceProbe(const QStringList &args)
    {
        process_.setProgram(QStringLiteral(PRESENCE_PROBE));
        process_.setArguments(args);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start();
    }
    ~PresenceProbe() { crash(); }
    PresenceProbe(const PresenceProbe &) = delete;
    PresenceProbe &operator=(const PresenceProbe &) = delete;

    // True once the probe says it is present.
    bool waitReady(int ms = 120000)
    {
        QDeadlineTimer deadline(ms);
        while (!output_.contains("ready\n")) {
            if (deadline.hasExpired() || process_.state() == QProcess::NotRunning) return false;
            process_.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
            output_ += process_.readAllStandardOutput();
        }
        return true;
    }
    // Ends the probe as a crash would: no destructor, no leave.
    void crash()
    {
        if (process_.state() == QProcess::NotRunning) return;
        process_.kill();
        process_.waitForFinished(60000);
    }

private:
    QProcess process_;
    QByteArray output_;
};
