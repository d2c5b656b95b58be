/*
 * Runs Google Benchmark with default flags added, records each benchmark's times through a
 * reporter that wraps the usual console display, then prints each measured benchmark's time as a
 * ratio of its baseline's. The ratios are read only after RunSpecifiedBenchmarks returns, once the
 * Recorder has seen every run.
 */
#include "Baselines.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace bench {
namespace {

// The usual display, and a note of each benchmark's time per iteration
// (the mean of repetitions when there are some).
class Recorder : public benchmark::BenchmarkReporter {
public:
    // Takes ownership of the display reporter and passes every call on to it, so the console
    // output is unchanged.
    explicit Recorder(benchmark::BenchmarkReporter* display) : display_(display) {}

    bool ReportContext(const Context& context) override {
        display_->SetOutputStream(&GetOutputStream());
        display_->SetErrorStream(&GetErrorStream());
        return display_->ReportContext(context);
    }
    void ReportRuns(const std::vector<Run>& runs) override {
        display_->ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            // A median aggregate overwrites any single-run time stored for that name, and once a
            // median is stored, later single runs are skipped. Without repetitions only
            // RT_Iteration runs arrive, and the last one stays.
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type == Run::RT_Iteration || median) {
                const std::string name = run.run_name.str();
                if (!median && medians_.count(name)) continue;
                times_[name] = {run.GetAdjustedCPUTime(), run.GetAdjustedRealTime()};
                if (median) medians_[name] = true;
            }
        }
    }
    void Finalize() override { display_->Finalize(); }

    struct Times {
        double cpu = 0, real = 0;
    };
    std::map<std::string, Times> times_;

private:
    std::unique_ptr<benchmark::BenchmarkReporter> display_;
    std::map<std::string, bool> medians_;
};

}  // namespace

int runWithBaselines(int argc, char** argv, const std::vector<Baseline>& pairs) {
    // Unless told otherwise: 7 runs of each, all runs mixed in random order,
    // medians reported.
    std::vector<char*> args(argv, argv + argc);
    // The three defaults are added only when no --benchmark_repetitions flag was given, so a
    // user's own count also leaves interleaving and aggregates-only off.
    bool repetitions = false;
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]).rfind("--benchmark_repetitions", 0) == 0) repetitions = true;
    // Static writable arrays, because argv holds char*, not pointers to string literals.
    static char r[] = "--benchmark_repetitions=7", mix[] = "--benchmark_enable_random_interleaving=true",
                only[] = "--benchmark_report_aggregates_only=true";
    if (!repetitions) args.insert(args.end(), {r, mix, only});
    int count = static_cast<int>(args.size());
    // argv[argc] stays a null pointer, as in main's argv; count is taken before that null is
    // pushed.
    args.push_back(nullptr);
    argv = args.data();
    argc = count;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Recorder recorder(benchmark::CreateDefaultDisplayReporter());
    benchmark::RunSpecifiedBenchmarks(&recorder);
    bool header = false;
    for (const Baseline& p : pairs) {
        auto m = recorder.times_.find(p.measured), b = recorder.times_.find(p.baseline);
        if (m == recorder.times_.end() || b == recorder.times_.end()) continue;
        const double mt = p.realTime ? m->second.real : m->second.cpu, bt = p.realTime ? b->second.real : b->second.cpu;
        // Skips a zero or NaN baseline. For example, 3.0 ms measured against 1.5 ms prints 2.00x.
        if (!(bt > 0)) continue;
        if (!header) {
            std::printf("\n%-44s %-40s %s\n", "measured", "baseline", "ratio");
            header = true;
        }
        std::printf("%-44s %-40s %.2fx (%s)\n", p.measured.c_str(), p.baseline.c_str(), mt / bt,
                    p.realTime ? "wall" : "CPU");
    }
    benchmark::Shutdown();
    return 0;
}

}  // namespace bench
