#pragma once
// Programs that run a billing run at the same moment: each probe is started
// with its arguments and says "ready"; then all are told "go" together. Each
// must end with exit code 0; the whole numbers they print, one per line, are
// gathered. Returns an empty text, or what went wrong.
#include <QList>
#include <QProcess>
#include <QStringList>
#include <memory>
#include <vector>

namespace probes {

// As below, with each probe's lines of output, in the order the probes were
// given; finishMs: how long each may run after "go".
inline QString runTogether(const QString &program, const QList<QStringList> &arguments, QList<QStringList> &outputs,
                           int finishMs = 180000)
{
    std::vector<std::unique_ptr<QProcess>> running;
    for (const QStringList &args : arguments) {
        auto p = std::make_unique<QProcess>();
        p->start(program, args);
        if (!p->waitForStarted(60000)) return QStringLiteral("a probe did not start");
        running.push_back(std::move(p));
    }
    for (auto &p : running) {
        while (!p->canReadLine())
            if (!p->waitForReadyRead(120000))
                return QStringLiteral("a probe did not get ready: ") + QString::fromLocal8Bit(p->readAllStandardError());
        if (p->readLine().trimmed() != "ready") return QStringLiteral("a probe said no \"ready\"");
    }
    for (auto &p : running) {
        p->write("go\n");
        p->closeWriteChannel();
    }
    for (auto &p : running) {
        if (!p->waitForFinished(finishMs)) return QStringLiteral("a probe did not finish");
        if (p->exitStatus() != QProcess::NormalExit || p->exitCode() != 0)
            return QString::fromLocal8Bit(p->readAllStandardError());
        outputs << QString::fromUtf8(p->readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    }
    return {};
}

// The whole numbers the probes print, one per line.
inline QString runTogether(const QString &program, const QList<QStringList> &arguments, QList<int> &numbers)
{
    QList<QStringList> outputs;
    const QString failure = runTogether(program, arguments, outputs);
    for (const QStringList &lines : outputs)
        for (const QString &line : lines) numbers << line.toInt();
    return failure;
}

}  // namespace probes
