#pragma once
// A console reporter that also prints the ratio of two benchmarks' mean real times.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <map>
#include <numeric>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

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
            times_[run.run_name.function_name].push_back(run.GetAdjustedRealTime());
        }
    }

    // The ratio of the means; with repetitions also the spread of the ratios
    // of the repetitions taken pairwise (the n-th of one beside the n-th of the other).
    void printRatio(const char *label, const std::string &dataset, const std::string &bare) const
    {
        const auto d = times_.find(dataset), q = times_.find(bare);
        const auto mean = [](const std::vector<double> &v) { return std::accumulate(v.begin(), v.end(), 0.0) / double(v.size()); };
        if (d == times_.end() || q == times_.end() || mean(q->second) <= 0) {
            std::printf("ratio %s: n/a\n", label);
            return;
        }
        std::printf("ratio %s: %.2f\n", label, mean(d->second) / mean(q->second));
        const size_t n = std::min(d->second.size(), q->second.size());
        if (n < 2) return;
        std::vector<double> ratios;
        for (size_t i = 0; i < n; ++i)
            if (q->second[i] > 0) ratios.push_back(d->second[i] / q->second[i]);
        if (ratios.size() < 2) return;
        std::sort(ratios.begin(), ratios.end());
        const size_t m = ratios.size();
        const double median = m % 2 ? ratios[m / 2] : (ratios[m / 2 - 1] + ratios[m / 2]) / 2;
        std::printf("ratio %s per repetition: min %.2f, median %.2f, max %.2f (%zu pairs)\n", label, ratios.front(),
                    median, ratios.back(), m);
    }

private:
    std::map<std::string, std::vector<double>> times_;  // each run's time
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
