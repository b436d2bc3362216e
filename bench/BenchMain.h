#pragma once
// main() of a benchmark tool that works on a scratch database.
#include "bench/Generator.h"
#include "bench/ScratchDb.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <algorithm>
#include <functional>

namespace benchgen {

// Google Benchmark takes its arguments (the tool's own options are taken
// before), the Qt application App is made (offscreen unless QT_QPA_PLATFORM
// names a platform), and body runs on a scratch database named after the tool;
// a failure is printed with the tool's name. Returns the exit code.
template <typename App>
int scratchMain(int &argc, char **argv, const char *tool, const std::function<void(ScratchDb &)> &body)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    App app(argc, argv);
    return reportFailures(tool, [&] {
        ScratchDb scratch(QString::fromLatin1(tool));
        body(scratch);
    });
}

// "PostgreSQL" or "SQLite", for the tools' first line.
inline const char *engineName(data::Db &db) { return db.isPostgres() ? "PostgreSQL" : "SQLite"; }

// Seconds since the timer started.
inline double seconds(const QElapsedTimer &timer) { return double(timer.elapsed()) / 1000.0; }

// The engine's statistics gathered after a fill (PostgreSQL plans by them).
inline void analyze(data::Db &db)
{
    if (db.isPostgres()) db.exec(QStringLiteral("ANALYZE")).finish();
}

// PostgreSQL's statistics as a finished billing run leaves them: `bill` marks
// every ready lab billed, the tables are analysed, `reset` makes the labs
// ready again, and autovacuum leaves the tables' statistics as they are, so
// that every repetition plans with them (before, autovacuum analysed at
// random moments of the benchmark).
inline void statisticsAfterARun(data::Db &db, const std::function<void()> &bill, const std::function<void()> &reset)
{
    if (!db.isPostgres()) return;
    for (const char *table : {"Labs", "Invoices"})
        db.exec(QStringLiteral("ALTER TABLE %1 SET (autovacuum_enabled = false)").arg(QLatin1String(table))).finish();
    bill();
    analyze(db);
    reset();
}

// The generator's options for `labs` labs of a tenth as many customers, 100 at the least.
inline Options labsOptions(int labs)
{
    Options options;
    options.labs = labs;
    options.customers = std::max(100, labs / 10);
    return options;
}

}  // namespace benchgen
