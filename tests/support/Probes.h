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

inline QString runTogether(const QString &program, const QList<QStringList> &arguments, QList<int> &numbers)
{
    std::vector<std::unique_ptr<QProcess>> running;
    for (const QStringList &args : arguments) {
        auto p = std::make_unique<QProcess>();
        p->start(program, args);
        if (!p->waitForStarted(10000)) return QStringLiteral("a probe did not start");
        running.push_back(std::move(p));
    }
    for (auto &p : running) {
        while (!p->canReadLine())
            if (!p->waitForReadyRead(60000)) return QStringLiteral("a probe did not get ready");
        if (p->readLine().trimmed() != "ready") return QStringLiteral("a probe said no \"ready\"");
    }
    for (auto &p : running) {
        p->write("go\n");
        p->closeWriteChannel();
    }
    for (auto &p : running) {
        if (!p->waitForFinished(180000)) return QStringLiteral("a probe did not finish");
        if (p->exitStatus() != QProcess::NormalExit || p->exitCode() != 0)
            return QString::fromLocal8Bit(p->readAllStandardError());
        for (const QString &line : QString::fromUtf8(p->readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts))
            numbers << line.toInt();
    }
    return {};
}

}  // namespace probes
