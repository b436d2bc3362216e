// Start-up to the main window enabled, the program's parts made as the
// program makes them (App), against a database of 100,000 labs, beside a bare
// Qt window shown and closed in the same run.
#include "bench/Generator.h"
#include "bench/RatioReporter.h"
#include "platform/data/SchemaScript.h"
#include "platform/ui/ScriptedSeam.h"
#include "program/App.h"

#include <QApplication>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

QString gDir, gIni, gProgram;

void startup(benchmark::State &state)
{
    ui::ScriptedSeam seam;
    for (auto _ : state) {
        App program(TfrmMain::Options{{QStringLiteral("DEV")}, gProgram, gIni, gDir + QStringLiteral("/velmora.USR")});
        TfrmMain &w = program.mainWindow;
        QSignalSpy done(&w, &TfrmMain::startupFinished);
        w.show();
        if (!done.wait(60000) || !w.databaseReady()) {
            state.SkipWithError("start-up did not finish");
            break;
        }
        w.close();
    }
}

void bareWindow(benchmark::State &state)
{
    for (auto _ : state) {
        QWidget w;
        w.resize(480, 160);
        w.show();
        QCoreApplication::processEvents();
        w.close();
    }
}



}  // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    gDir = dir.path();
    gIni = dir.filePath(QStringLiteral("velmora.INI"));
    gProgram = QCoreApplication::applicationFilePath();
    const QString file = dir.filePath(QStringLiteral("velmora.sqlite"));
    try {
        auto db = data::Db::open(file, QString(), data::Db::OpenMode::Create);
        const QString schema = qEnvironmentVariableIsEmpty("VELMORA_SCHEMA_DIR") ? QStringLiteral(VELMORA_BENCH_SCHEMA_DIR)
                                                                                 : qEnvironmentVariable("VELMORA_SCHEMA_DIR");
        data::createSchema(*db, schema);
        const auto n = benchgen::generate(*db, benchgen::Options{});
        std::printf("Generated %lld labs, %lld customers\n", n.labs, n.customers);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_startup: %s\n", e.what());
        return 1;
    }
    QSettings(gIni, QSettings::IniFormat).setValue(QStringLiteral("System/Data"), file);

    benchmark::RegisterBenchmark("startup_to_enabled", startup)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("bare_window", bareWindow)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchgen::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("start-up/bare window", "startup_to_enabled", "bare_window");
    benchmark::Shutdown();
    return 0;
}
