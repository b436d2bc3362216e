// Start-up as a user sees it: the program's own binary started as a process,
// from its start until its main window is shown with the data buttons enabled
// (its start-up done: single-instance check, settings file, database opened,
// start-up reads), against 100,000 labs; beside a bare Qt window program that
// shows a window, opens the same database, reads one small table and enables
// its button (velmora_bare_window). Both are timed from the process's start
// to that moment, which a small library preloaded into both reports
// (startup_probe.cpp); the process then ends untimed. The program runs as a
// copy beside its own settings file (no first start) in a temporary folder.
// Runs on a temporary SQLite file, or, when VELMORA_BENCH_PG holds a
// postgresql:// address, in a fresh schema of that database; offscreen unless
// QT_QPA_PLATFORM names a platform.
//   bench_startup [--labs=N] [benchmark options]
#include "bench/BenchMain.h"
#include "bench/RatioReporter.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <stdexcept>

namespace {

struct Start {
    QString program;
    QStringList arguments;
};

// One start: the time until the process said it was ready.
double timeStart(const Start &s)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(VELMORA_STARTUP_PROBE));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    p.start(s.program, s.arguments);
    while (!p.canReadLine())
        if (!p.waitForReadyRead(120000)) throw std::runtime_error("a start did not get ready: " + s.program.toStdString());
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    if (p.readLine().trimmed() != "ready") throw std::runtime_error("unexpected output of " + s.program.toStdString());
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit)
        throw std::runtime_error("a start did not end: " + s.program.toStdString());
    return seconds;
}

void run(benchmark::State &state, const Start &s)
{
    try {
        for (auto _ : state) state.SetIterationTime(timeStart(s));
    } catch (const std::exception &e) {
        state.SkipWithError(e.what());
    }
}

void copyFolder(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    for (const QFileInfo &f : QDir(from).entryInfoList(QDir::Files))
        if (!QFile::copy(f.absoluteFilePath(), to + QLatin1Char('/') + f.fileName()))
            throw std::runtime_error("cannot copy " + f.absoluteFilePath().toStdString());
}

}  // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const int labs = benchgen::labsOption(argc, argv);
    QTemporaryDir dir;
    return benchgen::scratchMain<QApplication>(argc, argv, "bench_startup", [&](benchgen::ScratchDb &scratch) {
        data::Db &db = scratch.db();
        const auto n = benchgen::generate(db, benchgen::labsOptions(labs));
        benchgen::analyze(db);
        std::printf("Engine: %s; %lld labs, %lld customers\n", benchgen::engineName(db), n.labs, n.customers);
        std::fflush(stdout);

        // The program's binary with its schema folder and its settings file beside it.
        const QString program = dir.filePath(QStringLiteral("velmora"));
        if (!QFile::copy(QStringLiteral(VELMORA_PROGRAM), program))
            throw std::runtime_error("cannot copy the program " VELMORA_PROGRAM);
        copyFolder(QFileInfo(QStringLiteral(VELMORA_PROGRAM)).absolutePath() + QStringLiteral("/schema"),
                   dir.filePath(QStringLiteral("schema")));
        {
            QSettings ini(dir.filePath(QStringLiteral("velmora.INI")), QSettings::IniFormat);
            ini.setValue(QStringLiteral("System/Data"), scratch.setting());
            ini.setValue(QStringLiteral("System/PDFpreview"), QStringLiteral("False"));
        }
        const Start programStart{program, {}};
        const Start bareStart{QStringLiteral(VELMORA_BARE_WINDOW), {scratch.setting()}};

        for (const auto &[name, start] : {std::pair{"startup_process", &programStart}, std::pair{"bare_window_process", &bareStart}})
            benchmark::RegisterBenchmark(name, [start = start](benchmark::State &s) { run(s, *start); })
                ->Unit(benchmark::kMillisecond)
                ->UseManualTime();
        benchgen::runAndPrintRatios({{"start-up/bare window process", "startup_process", "bare_window_process"}});
    });
}
