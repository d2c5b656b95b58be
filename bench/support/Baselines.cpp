#include "Baselines.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>

namespace bench {
namespace {

// The usual display, and a note of each benchmark's time per iteration
// (the mean of repetitions when there are some).
class Recorder : public benchmark::BenchmarkReporter {
public:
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
            const bool mean = run.run_type == Run::RT_Aggregate && run.aggregate_name == "mean";
            if (run.run_type == Run::RT_Iteration || mean) {
                const std::string name = run.run_name.str();
                if (!mean && means_.count(name)) continue;
                times_[name] = {run.GetAdjustedCPUTime(), run.GetAdjustedRealTime()};
                if (mean) means_[name] = true;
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
    std::map<std::string, bool> means_;
};

}  // namespace

int runWithBaselines(int argc, char** argv, const std::vector<Baseline>& pairs) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Recorder recorder(benchmark::CreateDefaultDisplayReporter());
    benchmark::RunSpecifiedBenchmarks(&recorder);
    bool header = false;
    for (const Baseline& p : pairs) {
        auto m = recorder.times_.find(p.measured), b = recorder.times_.find(p.baseline);
        if (m == recorder.times_.end() || b == recorder.times_.end()) continue;
        const double mt = p.realTime ? m->second.real : m->second.cpu, bt = p.realTime ? b->second.real : b->second.cpu;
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
