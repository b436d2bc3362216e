#pragma once
// A console reporter that also prints the ratio of two benchmarks' mean real times.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <unistd.h>
#include <utility>

namespace benchgen {

// The console output, plus the mean real time of each benchmark for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Colour only on a terminal, so that logs stay plain.
    RatioReporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
            auto &t = times_[run.run_name.function_name];
            t.first += run.GetAdjustedRealTime();
            ++t.second;
        }
    }

    void printRatio(const char *label, const std::string &dataset, const std::string &bare) const
    {
        const auto d = times_.find(dataset), q = times_.find(bare);
        if (d == times_.end() || q == times_.end() || q->second.first <= 0) {
            std::printf("ratio %s: n/a\n", label);
            return;
        }
        const double ratio = (d->second.first / d->second.second) / (q->second.first / q->second.second);
        std::printf("ratio %s: %.2f\n", label, ratio);
    }

private:
    std::map<std::string, std::pair<double, int>> times_;  // sum of times, runs
};

// A ratio to print: the mean real time of benchmark `run` over that of `bare`.
struct Ratio {
    const char *label, *run, *bare;
};

// Runs the registered benchmarks, prints the ratios and shuts the library down.
inline void runAndPrintRatios(std::initializer_list<Ratio> ratios)
{
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const Ratio &r : ratios) reporter.printRatio(r.label, r.run, r.bare);
    benchmark::Shutdown();
}

// Times the program's routine beside its bare equivalent in milliseconds of real
// time (iterations > 0 fixes their number), then prints the ratio run/bare as `label`.
inline void runBesideBare(const char *label, const char *run, const std::function<void(benchmark::State &)> &runBody,
                          const char *bare, const std::function<void(benchmark::State &)> &bareBody, int iterations = 0)
{
    for (const auto &[name, body] : {std::pair{run, runBody}, std::pair{bare, bareBody}}) {
        auto *b = benchmark::RegisterBenchmark(name, body)->Unit(benchmark::kMillisecond)->UseRealTime();
        if (iterations > 0) b->Iterations(iterations);
    }
    runAndPrintRatios({{label, run, bare}});
}

}  // namespace benchgen
